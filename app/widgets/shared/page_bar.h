#pragma once
// The top bar of the shared pages: an optional leading button (shown or
// hidden each time the page is mapped, as going back becomes possible or
// not) and an optional title.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

namespace quorvane {

class MIconButton;

// A wrapped, centred line of text with `styleClass` (none when null).
Gtk::Label* centredLabel(const std::string& text, const char* styleClass);

// The router of the page `widget` is on can go back one page.
bool routerCanGoBack(Gtk::Widget& widget);
// Goes back one page through that router; false when it cannot.
bool routerGoBack(Gtk::Widget& widget);

class PageBar : public Gtk::Box {
public:
    struct Leading {
        std::function<std::string()> icon;  // asked at every map
        std::function<std::string()> tooltip;
        std::function<bool()> visible;
        std::function<void()> onPressed;
    };
    PageBar(const std::string& title, Leading leading);
    // "Back" on a page opened over others: pops, or goes to `home` when
    // nothing can be popped.
    static Leading backOr(Gtk::Widget& page, std::string home);
    // Rereads the leading button's look and visibility.
    void refresh();
    Gtk::Button* leadingButton() { return &leading_; }
    const Gtk::Label& title() const { return title_; }
    Gtk::Label& title() { return title_; }

    // A bar titled `title` whose back button goes back one page from `page`,
    // or to "/" when there is nothing to go back to (tooltip and name "Back").
    static PageBar* withBack(const std::string& title, Gtk::Widget& page);

private:
    Leading spec_;
    Gtk::Button leading_;
    Gtk::Label title_;
};

}  // namespace quorvane
