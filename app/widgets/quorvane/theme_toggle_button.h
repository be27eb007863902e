#pragma once
// The desktop top bar's theme toggle and its Create button.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/async/future.h"
#include "platform/state/provider_container.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class MIcon;

// One click switches between light and dark, starting from what is shown.
class ThemeToggleButton : public Gtk::Button {
public:
    explicit ThemeToggleButton(platform::ProviderContainer& container);
    ~ThemeToggleButton() override;
    // The tooltip for a shown brightness and a mode, as the button shows it.
    std::string tooltip() const;
    const MIcon& icon() const { return *icon_; }

private:
    void on_clicked() override;
    void refresh();
    platform::ProviderContainer& container_;
    MIcon* icon_ = nullptr;
    platform::ProviderSubscription mode_, shown_;
};

// What the Create button asks of other features.
struct CreateButtonActions {
    // Whether the member may post (asks for a profile photo first when needed).
    std::function<platform::Future<bool>()> ensureProfilePhotoForPosting;
    // Opens the create menu with its default options, for the desktop.
    std::function<void()> openCreateMenu;
};

class DesktopCreateButton : public Gtk::Button {
public:
    static constexpr std::chrono::milliseconds kHoverDuration{200};
    explicit DesktopCreateButton(CreateButtonActions actions);
    ~DesktopCreateButton() override;

    // 0 at rest, 1 fully hovered (eased: ease-out cubic).
    double hoverProgress() const;
    double scale() const { return 1.0 + 0.02 * hoverProgress(); }
    double rise() const { return -2.0 * hoverProgress(); }
    // Moves the hover animation to `elapsed` since the pointer last entered
    // or left (tests step it themselves; the frame clock does otherwise).
    void stepHover(std::chrono::microseconds elapsed);
    void setHovered(bool hovered);
    void setFrameDriven(bool on) { frameDriven_ = on; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_enter_notify_event(GdkEventCrossing* e) override;
    bool on_leave_notify_event(GdkEventCrossing* e) override;
    void on_size_allocate(Gtk::Allocation& a) override;

private:
    void on_clicked() override;
    CreateButtonActions actions_;
    platform::WidgetLifetime lifetime_;
    bool hovered_ = false;
    double from_ = 0, to_ = 0, linear_ = 1;  // animation from -> to, linear progress
    bool frameDriven_ = true;
    guint tick_ = 0;
    gint64 start_ = -1;
};

}  // namespace quorvane
