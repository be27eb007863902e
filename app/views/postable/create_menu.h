#pragma once
// What the member can create, behind the desktop Create button and the "+"
// of the narrow layout: with one option its action runs at once; with more
// a small card of buttons opens at the top right.
#include <functional>
#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>

#include "platform/async/lifetime.h"

namespace quorvane {

struct CreateMenuOption {
    std::string label;
    // Given the widget the menu was opened from.
    std::function<void(Gtk::Widget& context)> action;
};

// "Create Case": the create-case page with several spaces allowed, in
// place of the current location.
std::vector<CreateMenuOption> defaultCreateMenuOptions();

void openCreateMenu(Gtk::Widget& context, std::vector<CreateMenuOption> options, bool desktop = false);

// The card both menus show: one button per option, right-aligned, of one
// width; a press closes the menu (`close`) and then runs the option.
class CreatePostablesCard : public Gtk::EventBox {
public:
    CreatePostablesCard(Gtk::Widget& opener, std::vector<CreateMenuOption> options, std::function<void()> close);
    const std::vector<Gtk::Button*>& buttons() const { return buttons_; }

private:
    std::vector<Gtk::Button*> buttons_;
};

// The menu of the narrow layout: a dialog layer, the card 90 from the top
// and 16 from the right.
struct CreatePostablesDialog {
    static void show(Gtk::Widget& opener, std::vector<CreateMenuOption> options);
};
// The desktop's: over a clear layer covering the window (a tap on it closes
// the menu), the card 80 from the top and 128 from the right.
struct DesktopCreatePostablesDialog {
    static void show(Gtk::Widget& opener, std::vector<CreateMenuOption> options);
};

// The round "+" of the narrow top bar: asks for a profile photo first when
// the member needs one, then opens the menu with the default options.
class MobileCreateButton : public Gtk::Button {
public:
    MobileCreateButton();
    ~MobileCreateButton() override;

protected:
    void on_clicked() override;

private:
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
