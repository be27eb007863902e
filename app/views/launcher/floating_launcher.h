#pragma once
// The round button that floats at the bottom-right corner of every
// signed-in page, what hides it, where it sits, how it opens its panel and
// runs what the member chose, and the window-wide bug-report shortcut.
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/views/launcher/launcher_model.h"
#include "platform/async/future.h"
#include "platform/router/back_dispatcher.h"
#include "platform/state/provider_types.h"
#include "platform/ui/overlay_host.h"
#include "platform/async/lifetime.h"

namespace platform {
class InputObserver;
class Router;
class Uri;
}  // namespace platform

namespace quorvane {

class LauncherPill;
class CompactFlag;

// The signed-in router's location in launcher form: the path, with
// "?tab=" and the tab when the location names a non-empty one.
class RouterPath {
public:
    explicit RouterPath(platform::Router& router);
    const std::string& value() const { return value_; }
    std::function<void()> listen(std::function<void()> onChange);
    static std::string launcherForm(const platform::Uri& uri);

private:
    void recompute();
    std::weak_ptr<platform::Router> router_;
    std::string value_;
    platform::BackDispatcher::Registration registration_;
    ChangeListeners listeners_;
};

// The one RouterPath of `router`, made on first use.
std::shared_ptr<RouterPath> routerPathFor(platform::Router& router);

// What hides the launcher: nested pushes and the open dialogs, sheets and
// menus. One per container (floatingLauncherSuppressionProvider).
class FloatingLauncherSuppression : public std::enable_shared_from_this<FloatingLauncherSuppression> {
public:
    FloatingLauncherSuppression() = default;
    ~FloatingLauncherSuppression();
    FloatingLauncherSuppression(const FloatingLauncherSuppression&) = delete;
    FloatingLauncherSuppression& operator=(const FloatingLauncherSuppression&) = delete;
    // One that counts every layer the window's overlay hosts open while it
    // lives (the app's own, which the production wiring puts in).
    static std::shared_ptr<FloatingLauncherSuppression> countingWindowLayers();

    void push();
    void pop();
    // Hidden from the start of `action` until it has finished, failed or not.
    template <class T>
    platform::Future<T> hiddenWhile(std::function<platform::Future<T>()> action) {
        push();
        platform::Future<T> running;
        try {
            running = action();
        } catch (...) {
            pop();
            throw;
        }
        return running.whenComplete([self = shared_from_this()] { self->pop(); });
    }
    bool isSuppressed();
    // Forgets layers that went away without being closed.
    void releaseDetachedModals();
    int revision() const { return revision_; }
    std::function<void()> listen(std::function<void()> onChange);

    void modalOpened(const std::shared_ptr<platform::OverlayHost::Layer>& layer);
    void modalClosed(const std::shared_ptr<platform::OverlayHost::Layer>& layer);
    int depth() const { return depth_; }
    std::size_t openModals() const { return modals_.size(); }

private:
    void bump();
    int depth_ = 0;
    std::vector<std::weak_ptr<platform::OverlayHost::Layer>> modals_;
    int revision_ = 0;
    ChangeListeners listeners_;
    std::function<void()> stopCounting_;
};

// The container's suppression (kept; empty by default, the production
// wiring's counts the window's layers).
extern const platform::Provider<std::shared_ptr<FloatingLauncherSuppression>> floatingLauncherSuppressionProvider;
// That of `container`; a fresh one without a container.
std::shared_ptr<FloatingLauncherSuppression> floatingLauncherSuppressionOf(platform::ProviderContainer* container);
// That of the container `context` is shown under (its router's, else its
// scope's); null outside any container.
std::shared_ptr<FloatingLauncherSuppression> floatingLauncherSuppressionNear(Gtk::Widget& context);
// Full-screen viewers hide the launcher of the container they are placed
// under while they live (the wiring puts this in the seam).
platform::ProviderOverride launcherFullScreenHoldOverride();

// Counts every layer the window's overlay hosts open (dialogs, sheets,
// menus) into `suppression` while it lives.
class LauncherModalObserver {
public:
    explicit LauncherModalObserver(std::shared_ptr<FloatingLauncherSuppression> suppression);
    ~LauncherModalObserver();
    LauncherModalObserver(const LauncherModalObserver&) = delete;
    LauncherModalObserver& operator=(const LauncherModalObserver&) = delete;

private:
    std::function<void()> stop_;
};

// Hides the launcher while it exists (full-screen viewers): that of the
// given suppression, else that of the container it is first shown under.
class SuppressFloatingLauncher : public Gtk::Box {
public:
    explicit SuppressFloatingLauncher(Gtk::Widget& child,
                                      std::shared_ptr<FloatingLauncherSuppression> suppression = nullptr);
    ~SuppressFloatingLauncher() override;

private:
    void hold(std::shared_ptr<FloatingLauncherSuppression> suppression);
    std::shared_ptr<FloatingLauncherSuppression> held_;
};

// The window's measures the placement reads.
struct LauncherMedia {
    double width = 0, height = 0;
    double safeInset = 0;        // the larger of the bottom view padding and padding
    double bottomViewInset = 0;  // an on-screen keyboard
    static LauncherMedia of(Gtk::Widget& widget);
};

class FloatingLauncher : public Gtk::Box {
public:
    FloatingLauncher(std::shared_ptr<RouterPath> location, std::weak_ptr<platform::Router> router);
    ~FloatingLauncher() override;

    static bool isWide(const LauncherMedia& media) { return media.width >= 550; }
    static bool hiddenOnPhoneShell(const LauncherMedia& media, const std::string& location);
    static double bottomInsetFor(const LauncherMedia& media, const std::string& location);
    static double bottomNavigationBarExtent(const LauncherMedia& media, const std::string& location);
    static double reservedBottomExtent(const LauncherMedia& media, const std::string& location,
                                       bool insideBottomNavigationBar = false);
    static double reservedBottomExtent(Gtk::Widget& context, const std::string& location,
                                       bool insideBottomNavigationBar = false);
    static double shellListBottomPadding(Gtk::Widget& context);
    // The room a scrolled list keeps free below its last item so that the
    // button, where it floats over the list on the list's route, covers
    // none of it: 0 where the button is hidden or floats beside the list.
    static int clearanceBelow(Gtk::Widget& list);
    // The room a scrolled list keeps free at its end side so that no row
    // reaches under the button where it floats over the list: 0 where the
    // button is hidden or clear of the list.
    static int clearanceBeside(Gtk::Widget& list);
    // The location of the page holding `context`, in launcher form; "/"
    // outside a page.
    static std::string routeLocationOf(Gtk::Widget& context);

    LauncherPill& pill() { return *pill_; }
    bool shown() const { return shown_; }
    bool isOpen() const { return open_; }
    bool textFieldFocused() const { return textFieldFocused_; }
    // Opens the panel as the button does; completes when the chosen flow ends.
    platform::Future<void> expand();
    // Runs a choice; after a surface a bug report waits for it to fade.
    platform::Future<void> run(const LauncherSelection& selection, bool afterSurface = false);
    // The space around the button kept for its shadow and focus ring.
    static constexpr int kHalo = 16;
    // Shows, hides and places the button for the current location and window.
    void refresh();
    // The routed pages the launcher's flows open from (their navigator).
    void setNavigator(Gtk::Widget& navigator);
    Gtk::Widget& actionContext();

private:
    void scheduleRefresh();
    void attachToWindow();
    void onFocusChanged(Gtk::Widget* focus);
    bool onKey(unsigned keyval, unsigned modifiers);
    bool enabledHere() const;
    // Both answer the choice, or null when closed without one.
    using Choice = std::shared_ptr<const LauncherSelection>;
    platform::Future<Choice> showPopover(const LauncherMedia& media);
    platform::Future<Choice> showSheet(const LauncherMedia& media);
    // The router's container, else the window's.
    platform::ProviderContainer* container();

    std::shared_ptr<RouterPath> location_;
    std::weak_ptr<platform::Router> router_;
    std::shared_ptr<FloatingLauncherSuppression> suppression_;
    LauncherPill* pill_ = nullptr;
    std::shared_ptr<CompactFlag> compact_;
    std::function<void()> stopCompact_, stopLocation_, stopRevision_;
    std::unique_ptr<platform::InputObserver> keys_;
    sigc::connection focusConnection_;
    Gtk::Window* window_ = nullptr;
    GtkWidget* navigator_ = nullptr;  // weak
    bool textFieldFocused_ = false;
    bool open_ = false;
    bool shown_ = false;
    bool refreshing_ = false;
    bool refreshPending_ = false;
    platform::WidgetLifetime lifetime_;
};

// The routed pages with the launcher over them; the page comes first in
// keyboard order, the launcher last.
class FloatingLauncherLayer : public Gtk::Overlay {
public:
    FloatingLauncherLayer(Gtk::Widget& child, FloatingLauncher& launcher);
    FloatingLauncher& launcher() { return *launcher_; }
    // The routed pages as a group of their own in keyboard order.
    static Gtk::Widget* routed(Gtk::Widget& child);

protected:
    bool on_focus(Gtk::DirectionType direction) override;

private:
    Gtk::Widget* child_;
    FloatingLauncher* launcher_;
    int width_ = 0, height_ = 0;
    platform::WidgetLifetime lifetime_;
};

// What the launcher runs; the context is the widget dialogs open from.
platform::Future<void> runLauncherAction(const LauncherSelection& selection, Gtk::Widget& context,
                                         const std::string& location);
struct AskVeskaOptions {
    bool openHistory = false;
    std::optional<std::string> sessionId{};
    bool useRouteContext = true;
};
platform::Future<void> openAskVeska(Gtk::Widget& context, const std::string& location,
                                    const std::optional<std::string>& prompt, AskVeskaOptions options = {});

}  // namespace quorvane
