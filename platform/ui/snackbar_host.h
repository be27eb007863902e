#pragma once
// Short messages at the bottom of an area, one at a time. A host wraps the
// area's content; it is found as the nearest one from any widget inside it,
// or as the root one. Messages shown while one is up wait their turn. A
// window's host wraps its OverlayHost, so the sheets and dialogs drawn there
// find it too and its messages show above them.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/overlay.h>

#include "platform/async/event_loop.h"
#include "platform/async/future.h"

namespace platform {

enum class SnackbarClosedReason { action, dismiss, hide, remove, timeout };

struct SnackbarOptions {
    std::string message;
    Duration duration = std::chrono::seconds(4);
    // Stays until it is closed, replaced or its action is taken.
    bool persistent = false;
    // An action button when the label is not empty.
    std::string actionLabel;
    std::function<void()> onAction;
    // The colour role it is drawn in, added to the bar as a style class
    // ("danger", "warning", ...); empty for the plain look.
    std::string colorRole;
    // Builds a widget put before the message (an icon); may be empty.
    std::function<Gtk::Widget*()> leading;
    // The bar's widget name, its key for tests and assistive tools; it is
    // given whenever the bar shows, also after waiting its turn.
    std::string name;
    // Called with the bar each time it is built, before it goes on screen:
    // at once, or after waiting its turn.
    std::function<void(Gtk::Widget& bar)> onShown;
};

// A strip across the top of the area with a message and its actions; it
// stays until an action or the code hides it. One shows at a time.
struct BannerAction {
    std::string label;
    bool filled = false;
    // The button's widget name, so tests and assistive tools can find it.
    std::string name;
    std::function<void()> onPressed;
};
struct BannerOptions {
    std::string message;
    std::vector<BannerAction> actions;
};

class SnackbarHost;

class SnackbarController {
public:
    Future<SnackbarClosedReason> closed() const { return promise_.future(); }
    // Closes it (or takes it out of the queue) with the reason `dismiss`.
    void close();
    // Does what its action button does: closes it ("action"), then runs the action.
    void runAction();
    // On screen now (not waiting, not closed).
    bool showing() const;
    // Its bar while it shows, else null.
    Gtk::Widget* widget() const;
    const SnackbarOptions& options() const { return options_; }

private:
    friend class SnackbarHost;
    Promise<SnackbarClosedReason> promise_;
    SnackbarOptions options_;
    SnackbarHost* host_ = nullptr;
};

class SnackbarHost : public Gtk::Overlay {
public:
    SnackbarHost();
    ~SnackbarHost() override;

    // The nearest host among `widget` and its ancestors; null when none.
    static SnackbarHost* of(Gtk::Widget& widget);
    // The outermost host created that is still alive; null when none.
    static SnackbarHost* root();

    std::shared_ptr<SnackbarController> showSnackbar(SnackbarOptions options);
    // Closes the current one ("hide"); the next in line shows.
    void hideCurrentSnackbar();
    // Takes the current one away at once ("remove"); the next in line shows.
    void removeCurrentSnackbar();
    // Removes the current one and every waiting one.
    void clearSnackbars();

    // Shows a banner, or queues it behind the one showing.
    void showBanner(BannerOptions options);
    // Takes the banner showing away; the next in line shows.
    void hideCurrentBanner();
    // The banner's strip while one shows, else null; its message, or "".
    Gtk::Widget* currentBannerWidget() const { return bannerWidget_; }
    std::string currentBannerMessage() const;

    // What is on screen now, or "" when nothing.
    std::string currentMessage() const;
    std::size_t waitingCount() const { return queue_.size(); }
    Gtk::Widget* currentWidget() const { return currentWidget_; }

private:
    friend class SnackbarController;
    void showNext();
    void closeCurrent(SnackbarClosedReason reason);
    void forget(SnackbarController* controller);
    void takeAction(const std::shared_ptr<SnackbarController>& controller);
    void showNextBanner();

    std::shared_ptr<SnackbarController> current_;
    Gtk::Widget* currentWidget_ = nullptr;
    TimerHandle timer_;
    std::deque<std::shared_ptr<SnackbarController>> queue_;
    std::optional<BannerOptions> banner_;
    Gtk::Widget* bannerWidget_ = nullptr;
    std::deque<BannerOptions> bannerQueue_;
};

// A host pointer that turns null when the host goes: taken before a
// request, it lets the answer's notice show after its page has closed.
std::shared_ptr<SnackbarHost*> watchedSnackbarHost(SnackbarHost* found);

}  // namespace platform
