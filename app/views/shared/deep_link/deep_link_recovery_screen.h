#pragma once
// What a linked page shows when it cannot serve its link: the page's title,
// why, a way back and one action that may mend it. And the image-comment
// route's entry, which needs the comment handed over by the page that
// opened it.
#include <any>
#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace platform {
class RouteContext;
struct RouterState;
}  // namespace platform

namespace quorvane {

class PageBar;

class DeepLinkRecoveryScreen : public Gtk::Box {
public:
    static constexpr const char* kName = "deep-link-recovery-screen";
    DeepLinkRecoveryScreen(std::string title, std::string message, std::string actionLabel, std::function<void()> action);

    Gtk::Button& backButton() { return back_; }
    Gtk::Button& actionButton() { return action_; }
    const Gtk::Label& message() const { return message_; }
    PageBar* bar() const { return bar_; }

    // Back one page when there is one, else the home location "/".
    static void goBack(Gtk::Widget& context);

private:
    PageBar* bar_ = nullptr;
    Gtk::Label message_;
    Gtk::Button back_;
    Gtk::Button action_;
    std::function<void()> onAction_;
};

// The image comment view when the page that opened the route handed over
// its arguments; otherwise (a link, a restored location) the recovery
// screen that offers the case.
struct ImageCommentRouteEntry {
    static constexpr const char* kPageName = "ImageCommentRouteEntry";
    // Null when the arguments were handed over: the route shows the view.
    static Gtk::Widget* build(const std::string& caseId, const std::any& arguments);
    static Gtk::Widget* buildPage(platform::RouteContext& ctx, const platform::RouterState& state);
};

}  // namespace quorvane
