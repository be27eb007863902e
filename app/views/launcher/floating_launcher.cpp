#include "app/views/launcher/floating_launcher.h"

#include <gtk/gtk.h>
#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "app/config/root/main_tab.h"
#include "app/config/router/records/route_locations.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/launcher/launcher_panel.h"
#include "app/views/launcher/launcher_style.h"
#include "app/widgets/shared/full_screen_hold.h"
#include "platform/async/combinators.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/input_observer.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/tween.h"

namespace quorvane {

using namespace platform;

// ---------------------------------------------------------------------------
// RouterPath

std::string RouterPath::launcherForm(const Uri& uri) {
    auto tab = uri.queryParameter("tab");
    if (tab && !tab->empty()) return uri.path() + "?tab=" + *tab;
    return uri.path();
}

RouterPath::RouterPath(Router& router) : router_(router.weak_from_this()) {
    recompute();
    registration_ = router.addLocationListener([this](const Uri&) { recompute(); });
}

void RouterPath::recompute() {
    auto r = router_.lock();
    std::string next = r ? launcherForm(r->locationUri()) : std::string();
    if (next == value_) return;
    value_ = std::move(next);
    listeners_.notify();
}

std::function<void()> RouterPath::listen(std::function<void()> onChange) { return listeners_.add(std::move(onChange)); }

std::shared_ptr<RouterPath> routerPathFor(Router& router) {
    // Held while the router lives; an entry of a router gone is dropped.
    static std::map<const Router*, std::pair<std::weak_ptr<Router>, std::shared_ptr<RouterPath>>> table;
    for (auto it = table.begin(); it != table.end();)
        it = it->second.first.expired() ? table.erase(it) : std::next(it);
    auto& entry = table[&router];
    if (!entry.second || entry.first.expired()) entry = {router.weak_from_this(), std::make_shared<RouterPath>(router)};
    return entry.second;
}

// ---------------------------------------------------------------------------
// Suppression

namespace {

using LayerRef = std::weak_ptr<OverlayHost::Layer>;

bool sameLayer(const LayerRef& a, const std::shared_ptr<OverlayHost::Layer>& b) {
    return !a.owner_before(b) && !std::weak_ptr<OverlayHost::Layer>(b).owner_before(a);
}

// Hands every layer the window's overlay hosts open and close to `suppression`
// while it lives; answers the stop.
std::function<void()> countLayersInto(const std::shared_ptr<FloatingLauncherSuppression>& suppression) {
    std::weak_ptr<FloatingLauncherSuppression> weak = suppression;
    OverlayHost::LayerWatcher w;
    w.opened = [weak](const std::shared_ptr<OverlayHost::Layer>& l) {
        if (auto s = weak.lock()) s->modalOpened(l);
    };
    w.closed = [weak](const std::shared_ptr<OverlayHost::Layer>& l) {
        if (auto s = weak.lock()) s->modalClosed(l);
    };
    return OverlayHost::watchLayers(std::move(w));
}

}  // namespace

FloatingLauncherSuppression::~FloatingLauncherSuppression() {
    if (stopCounting_) stopCounting_();
}

std::shared_ptr<FloatingLauncherSuppression> FloatingLauncherSuppression::countingWindowLayers() {
    auto suppression = std::make_shared<FloatingLauncherSuppression>();
    suppression->stopCounting_ = countLayersInto(suppression);
    return suppression;
}

void FloatingLauncherSuppression::bump() {
    ++revision_;
    listeners_.notify();
}

void FloatingLauncherSuppression::push() {
    ++depth_;
    bump();
}

void FloatingLauncherSuppression::pop() {
    if (depth_ <= 0) return;
    --depth_;
    bump();
}

bool FloatingLauncherSuppression::isSuppressed() {
    releaseDetachedModals();
    return depth_ >= 1 || !modals_.empty();
}

void FloatingLauncherSuppression::releaseDetachedModals() {
    const std::size_t before = modals_.size();
    std::erase_if(modals_, [](const LayerRef& l) { return !OverlayHost::isOpen(l); });
    if (modals_.size() != before) bump();
}

std::function<void()> FloatingLauncherSuppression::listen(std::function<void()> onChange) {
    return listeners_.add(std::move(onChange));
}

void FloatingLauncherSuppression::modalOpened(const std::shared_ptr<OverlayHost::Layer>& layer) {
    if (std::any_of(modals_.begin(), modals_.end(), [&](const LayerRef& l) { return sameLayer(l, layer); })) return;
    modals_.push_back(layer);
    bump();
}

void FloatingLauncherSuppression::modalClosed(const std::shared_ptr<OverlayHost::Layer>& layer) {
    auto it = std::find_if(modals_.begin(), modals_.end(), [&](const LayerRef& l) { return sameLayer(l, layer); });
    if (it == modals_.end()) return;
    modals_.erase(it);
    bump();
}

const platform::Provider<std::shared_ptr<FloatingLauncherSuppression>> floatingLauncherSuppressionProvider(
    "floatingLauncherSuppressionProvider", [](platform::Ref) { return std::make_shared<FloatingLauncherSuppression>(); },
    platform::Lifetime::kept);

std::shared_ptr<FloatingLauncherSuppression> floatingLauncherSuppressionOf(platform::ProviderContainer* container) {
    if (!container) return std::make_shared<FloatingLauncherSuppression>();
    return platform::read(*container, floatingLauncherSuppressionProvider);
}

std::shared_ptr<FloatingLauncherSuppression> floatingLauncherSuppressionNear(Gtk::Widget& context) {
    platform::ProviderContainer* container = launcherContainerOf(context);
    return container ? floatingLauncherSuppressionOf(container) : nullptr;
}

platform::ProviderOverride launcherFullScreenHoldOverride() {
    return fullScreenHoldProvider.overrideWithValue([](Gtk::Widget& viewer) -> std::shared_ptr<void> {
        auto suppression = floatingLauncherSuppressionNear(viewer);
        if (!suppression) return nullptr;
        suppression->push();
        return std::shared_ptr<void>(suppression.get(), [suppression](void*) { suppression->pop(); });
    });
}

LauncherModalObserver::LauncherModalObserver(std::shared_ptr<FloatingLauncherSuppression> suppression)
    : stop_(countLayersInto(suppression)) {}

LauncherModalObserver::~LauncherModalObserver() {
    if (stop_) stop_();
}

SuppressFloatingLauncher::SuppressFloatingLauncher(Gtk::Widget& child,
                                                   std::shared_ptr<FloatingLauncherSuppression> suppression)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    pack_start(child, Gtk::PACK_EXPAND_WIDGET);
    child.show();
    if (suppression) {
        hold(std::move(suppression));
        return;
    }
    // A viewer is made before it is placed: it hides the launcher of the
    // container it is shown under.
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        if (!held_)
            if (auto near = floatingLauncherSuppressionNear(*this)) hold(std::move(near));
    });
}

void SuppressFloatingLauncher::hold(std::shared_ptr<FloatingLauncherSuppression> suppression) {
    held_ = std::move(suppression);
    held_->push();
}

SuppressFloatingLauncher::~SuppressFloatingLauncher() {
    if (held_) held_->pop();
}

// ---------------------------------------------------------------------------
// Measures

LauncherMedia LauncherMedia::of(Gtk::Widget& widget) {
    LauncherMedia m;
    Gtk::Widget* top = widget.get_toplevel();
    if (top && top->get_is_toplevel()) {
        m.width = top->get_allocated_width();
        m.height = top->get_allocated_height();
    } else {
        m.width = widget.get_allocated_width();
        m.height = widget.get_allocated_height();
    }
    // The desktop has no system bars over the window and no on-screen keyboard.
    return m;
}

bool FloatingLauncher::hiddenOnPhoneShell(const LauncherMedia& media, const std::string& location) {
    return !isWide(media) && LauncherLocations::launcherPathOf(location) == "/";
}

double FloatingLauncher::bottomInsetFor(const LauncherMedia& media, const std::string& location) {
    double inset = std::max(media.safeInset, 12.0) + 16;
    if (!isWide(media) && LauncherLocations::hasBottomNavigationBar(location)) inset += 80;
    if (LauncherLocations::reservesBottomRightAction(location)) inset += 72;
    if (LauncherLocations::reservesBottomComposer(location)) inset += 92;
    return inset;
}

double FloatingLauncher::bottomNavigationBarExtent(const LauncherMedia& media, const std::string& location) {
    if (isWide(media) || !LauncherLocations::hasBottomNavigationBar(location)) return 0;
    return std::max(media.safeInset, 12.0) + 80;
}

double FloatingLauncher::reservedBottomExtent(const LauncherMedia& media, const std::string& location,
                                              bool insideBottomNavigationBar) {
    if (hiddenOnPhoneShell(media, location))
        return insideBottomNavigationBar ? 0 : bottomNavigationBarExtent(media, location);
    double extent = bottomInsetFor(media, location) + 48;
    if (insideBottomNavigationBar) extent -= bottomNavigationBarExtent(media, location);
    return std::max(0.0, extent);
}

double FloatingLauncher::reservedBottomExtent(Gtk::Widget& context, const std::string& location,
                                              bool insideBottomNavigationBar) {
    return reservedBottomExtent(LauncherMedia::of(context), location, insideBottomNavigationBar);
}

std::string FloatingLauncher::routeLocationOf(Gtk::Widget& context) {
    const RouterState* s = routeStateOf(context);
    return s ? RouterPath::launcherForm(s->uri) : std::string("/");
}

double FloatingLauncher::shellListBottomPadding(Gtk::Widget& context) {
    return reservedBottomExtent(context, routeLocationOf(context), true);
}

namespace {

// Where the button floats over `list` on the list's route, in the window,
// with the list's own rectangle; none where it is hidden there.
struct LauncherOverList {
    double buttonLeft = 0, buttonTop = 0;
    int listRight = 0, listBottom = 0;
};

std::optional<LauncherOverList> launcherOverList(Gtk::Widget& list) {
    Gtk::Widget* top = list.get_toplevel();
    if (!top || !top->get_is_toplevel()) return std::nullopt;
    const std::string location = FloatingLauncher::routeLocationOf(list);
    const LauncherMedia media = LauncherMedia::of(list);
    if (!LauncherLocations::showsFloatingLauncher(location) || FloatingLauncher::hiddenOnPhoneShell(media, location))
        return std::nullopt;
    LauncherOverList o;
    o.buttonLeft = media.width - (FloatingLauncher::isWide(media) ? 24 : 16) - 48;
    o.buttonTop = media.height - FloatingLauncher::reservedBottomExtent(media, location);
    list.translate_coordinates(*top, list.get_allocated_width(), list.get_allocated_height(), o.listRight, o.listBottom);
    return o;
}

}  // namespace

int FloatingLauncher::clearanceBelow(Gtk::Widget& list) {
    const auto o = launcherOverList(list);
    if (!o || o->listRight <= o->buttonLeft) return 0;
    return std::max(0, static_cast<int>(std::ceil(o->listBottom - o->buttonTop)));
}

int FloatingLauncher::clearanceBeside(Gtk::Widget& list) {
    // The gap kept between a row's end and the button.
    constexpr int kGap = 8;
    const auto o = launcherOverList(list);
    if (!o || o->listBottom <= o->buttonTop) return 0;
    return std::max(0, static_cast<int>(std::ceil(o->listRight - o->buttonLeft)) + kGap);
}

// ---------------------------------------------------------------------------
// The launcher

namespace {

LauncherPanelParams panelParams(const LauncherStyle& style, const LauncherContext& context,
                                const std::vector<VeskaSessionSummary>& summaries, const LauncherMedia& media) {
    LauncherPanelParams p;
    p.style = style;
    p.context = context;
    p.sessions = summaries;
    p.windowWidth = media.width;
    p.windowHeight = media.height;
    p.bottomViewInset = media.bottomViewInset;
    return p;
}

bool isTextField(Gtk::Widget* w) {
    for (GtkWidget* g = w ? w->gobj() : nullptr; g; g = gtk_widget_get_parent(g))
        if (GTK_IS_EDITABLE(g) || GTK_IS_TEXT_VIEW(g)) return true;
    return false;
}

}  // namespace

FloatingLauncher::FloatingLauncher(std::shared_ptr<RouterPath> location, std::weak_ptr<Router> router)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), location_(std::move(location)), router_(std::move(router)) {
    set_name("floating-launcher");
    set_halign(Gtk::ALIGN_END);
    set_valign(Gtk::ALIGN_END);
    LauncherPill::Params p;
    p.style = LauncherStyle::fromTheme(ColorScheme::light());
    p.onTap = [this] { expand().ignore(); };
    p.semanticLabel = "Assistant and feedback";
    pill_ = Gtk::make_managed<LauncherPill>(p);
    pill_->set_name("floating_launcher_pill");
    pill_->set_margin_start(kHalo);
    pill_->set_margin_top(kHalo);
    pill_->set_margin_end(kHalo);
    pill_->set_margin_bottom(kHalo);
    pack_start(*pill_, Gtk::PACK_SHRINK);
    pill_->show();
    suppression_ = floatingLauncherSuppressionOf(container());
    suppression_->releaseDetachedModals();
    stopLocation_ = location_->listen([this] { scheduleRefresh(); });
    stopRevision_ = suppression_->listen([this] { scheduleRefresh(); });
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { attachToWindow(); });
    signal_style_updated().connect([this] { refresh(); });
    refresh();
}

void FloatingLauncher::setNavigator(Gtk::Widget& navigator) {
    if (navigator_) g_object_remove_weak_pointer(G_OBJECT(navigator_), reinterpret_cast<gpointer*>(&navigator_));
    navigator_ = navigator.gobj();
    g_object_add_weak_pointer(G_OBJECT(navigator_), reinterpret_cast<gpointer*>(&navigator_));
}

Gtk::Widget& FloatingLauncher::actionContext() {
    if (navigator_) return *Glib::wrap(navigator_);
    return *this;
}

platform::ProviderContainer* FloatingLauncher::container() {
    if (auto router = router_.lock())
        if (platform::ProviderContainer* c = router->container()) return c;
    return platform::ProviderScope::of(*this);
}

FloatingLauncher::~FloatingLauncher() {
    if (navigator_) g_object_remove_weak_pointer(G_OBJECT(navigator_), reinterpret_cast<gpointer*>(&navigator_));
    lifetime_.end();
    keys_.reset();
    focusConnection_.disconnect();
    if (stopRevision_) stopRevision_();
    if (stopLocation_) stopLocation_();
    if (stopCompact_) stopCompact_();
}

void FloatingLauncher::attachToWindow() {
    if (!compact_) {
        if ((compact_ = LauncherScrollObserver::maybeOf(*this))) stopCompact_ = compact_->listen([this] { refresh(); });
    }
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (!window || !window->get_is_toplevel() || window == window_) return;
    window_ = window;
    focusConnection_.disconnect();
    focusConnection_ = window->signal_set_focus().connect([this](Gtk::Widget* focus) { onFocusChanged(focus); });
    // The shortcut is seen before the focused widget (and its input method).
    keys_ = std::make_unique<InputObserver>(*window, [](const InputEvent&) {});
    keys_->setKeyClaim([this](const InputEvent& e) { return onKey(e.keyval, e.modifiers); });
    refresh();
}

void FloatingLauncher::onFocusChanged(Gtk::Widget* focus) {
    bool text = false;
    try {
        text = isTextField(focus);
    } catch (...) {
        text = false;
    }
    if (text == textFieldFocused_) return;
    textFieldFocused_ = text;
    refresh();
}

bool FloatingLauncher::enabledHere() const {
    return !suppression_->isSuppressed() && LauncherLocations::showsFloatingLauncher(location_->value());
}

bool FloatingLauncher::onKey(unsigned keyval, unsigned modifiers) {
    if (keyval != GDK_KEY_U && keyval != GDK_KEY_u) return false;
    if (!(modifiers & GDK_SHIFT_MASK)) return false;
    if (!(modifiers & (GDK_CONTROL_MASK | GDK_META_MASK | GDK_SUPER_MASK))) return false;
    if (!enabledHere()) return false;
    run(LauncherSelection::shortcut()).ignore();
    return true;
}

void FloatingLauncher::scheduleRefresh() {
    if (!refreshing_) {
        refresh();
        return;
    }
    // A change raised while this refresh runs is taken on the next round.
    if (refreshPending_) return;
    refreshPending_ = true;
    Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
        if (!alive) return;
        refreshPending_ = false;
        refresh();
    });
}

void FloatingLauncher::refresh() {
    refreshing_ = true;
    const std::string location = location_->value();
    const LauncherMedia media = LauncherMedia::of(*this);
    const bool show = enabledHere() && !textFieldFocused_ && media.bottomViewInset <= 0 &&
                      !hiddenOnPhoneShell(media, location);
    shown_ = show;
    const bool wide = isWide(media);
    set_margin_end(static_cast<int>((wide ? 24 : 16)) - kHalo);
    set_margin_bottom(static_cast<int>(bottomInsetFor(media, location)) - kHalo);
    pill_->update(LauncherStyle::of(*this), open_, !wide && compact_ && compact_->value());
    set_visible(show);
    refreshing_ = false;
}

Future<FloatingLauncher::Choice> FloatingLauncher::showPopover(const LauncherMedia& media) {
    OverlayHost* host = OverlayHost::nearest(*this);
    if (!host) return makeReadyFuture(Choice());
    installScreenStyleOnce("launcher-barrier", ".quorvane-scrim.launcher-barrier { background-color: rgba(0,0,0,0.2); }\n");
    auto promise = std::make_shared<Promise<Choice>>();
    auto closer = std::make_shared<std::function<void()>>();
    auto finish = [promise, closer](Choice s) {
        if (!promise->setValue(std::move(s))) return;
        if (auto c = std::move(*closer)) c();
    };
    const std::string location = location_->value();
    auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    frame->set_name("floating_launcher_popover");
    frame->set_margin_start(16);
    frame->set_margin_top(16);
    frame->set_margin_end(24);
    frame->set_margin_bottom(static_cast<int>(bottomInsetFor(media, location) + 48 + 12));
    const LauncherStyle style = LauncherStyle::of(*this);
    const auto [selfId, selfHandle] = launcherSelf(container());
    const LauncherContext context = launcherContextFor(location, selfId, selfHandle);
    auto panel = std::make_shared<LauncherPopoverPanel*>(nullptr);
    auto* sessions = Gtk::make_managed<LauncherSessions>(
        launcherAssistantOf(container()), [&, panel](const std::vector<VeskaSessionSummary>& summaries) -> Gtk::Widget* {
            LauncherPanelParams p = panelParams(style, context, summaries, media);
            p.onSelect = [finish](const LauncherSelection& s) { finish(std::make_shared<const LauncherSelection>(s)); };
            p.onClose = [finish] { finish(nullptr); };
            *panel = Gtk::make_managed<LauncherPopoverPanel>(p);
            return *panel;
        },
        [panel](const std::vector<VeskaSessionSummary>& summaries) { (*panel)->hero().setSessions(summaries); });
    // A window too short for the whole panel scrolls it.
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_propagate_natural_width(true);
    scroller->set_max_content_height(
        std::max(120, static_cast<int>(media.height) - 16 - frame->get_margin_bottom()));
    scroller->add(*sessions);
    frame->pack_start(*scroller, Gtk::PACK_SHRINK);
    frame->show_all();
    LayerOptions options;
    options.placement = LayerPlacement::bottomEnd;
    options.scrimClass = "launcher-barrier";
    options.onDismiss = [promise] { promise->setValue(Choice()); };
    *closer = host->pushLayer(*frame, std::move(options));
    // Fades in over 120 ms.
    auto fade = std::make_shared<Tween>();
    TweenOptions t;
    t.duration = std::chrono::milliseconds(120);
    t.curve = Curve::easeOut;
    t.reducedMotion = reducedMotionFor(*this);
    frame->set_opacity(0);
    fade->start(t, [frame](double v) { frame->set_opacity(v); }).ignore();
    detail::keepWhileAlive(*frame, fade);
    return promise->future();
}

Future<FloatingLauncher::Choice> FloatingLauncher::showSheet(const LauncherMedia& media) {
    const std::string location = location_->value();
    const LauncherStyle style = LauncherStyle::of(*this);
    const auto [selfId, selfHandle] = launcherSelf(container());
    const LauncherContext context = launcherContextFor(location, selfId, selfHandle);
    DialogBuilder<Choice> build = [=, assistant = launcherAssistantOf(container())](
                                      std::shared_ptr<DialogHandle<Choice>> handle) {
        std::weak_ptr<DialogHandle<Choice>> weak = handle;
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        box->set_name("floating_launcher_sheet");
        auto panel = std::make_shared<LauncherSheetBody*>(nullptr);
        auto* sessions = Gtk::make_managed<LauncherSessions>(
            assistant, [=](const std::vector<VeskaSessionSummary>& summaries) -> Gtk::Widget* {
                LauncherPanelParams p = panelParams(style, context, summaries, media);
                p.onSelect = [weak](const LauncherSelection& s) {
                    if (auto h = weak.lock()) h->close(std::make_shared<const LauncherSelection>(s));
                };
                *panel = Gtk::make_managed<LauncherSheetBody>(p);
                return *panel;
            },
            [panel](const std::vector<VeskaSessionSummary>& summaries) { (*panel)->hero().setSessions(summaries); });
        box->pack_start(*sessions, Gtk::PACK_SHRINK);
        box->show_all();
        return box;
    };
    Future<std::optional<Choice>> shown = showBottomSheet<Choice>(*this, build);
    return shown.then([](const std::optional<Choice>& c) { return c ? *c : Choice(); });
}

Future<void> FloatingLauncher::expand() {
    if (!lifetime_.alive()) return makeReadyFuture();
    const LauncherMedia media = LauncherMedia::of(*this);
    std::shared_ptr<FloatingLauncherSuppression> suppression = suppression_;
    suppression->push();
    open_ = true;
    refresh();
    Future<Choice> surface;
    try {
        surface = isWide(media) ? showPopover(media) : showSheet(media);
    } catch (...) {
        suppression->pop();
        open_ = false;
        refresh();
        throw;
    }
    auto alive = lifetime_.token();
    Future<void> flow = surface.then([this, alive](const Choice& s) -> Future<void> {
        if (!s || !alive) return makeReadyFuture();
        return run(*s, true);
    });
    return flow.whenComplete([this, alive, suppression] {
        suppression->pop();
        if (!alive) return;
        open_ = false;
        refresh();
    });
}

Future<void> FloatingLauncher::run(const LauncherSelection& selection, bool afterSurface) {
    auto alive = lifetime_.token();
    auto go = [this, alive, selection]() -> Future<void> {
        if (!alive) return makeReadyFuture();
        return runLauncherAction(selection, actionContext(), location_->value());
    };
    if (afterSurface && selection.action == LauncherAction::reportBug) {
        // The popover's fade-out finishes first.
        Future<void> wait = delay(std::chrono::milliseconds(300));
        return wait.then(go);
    }
    return go();
}

// ---------------------------------------------------------------------------
// The layer

FloatingLauncherLayer::FloatingLauncherLayer(Gtk::Widget& child, FloatingLauncher& launcher)
    : child_(&child), launcher_(&launcher) {
    set_name("floating-launcher-layer");
    set_hexpand(true);
    set_vexpand(true);
    add(child);
    child.show();
    launcher.setNavigator(child);
    add_overlay(launcher);
    // Only the button takes the pointer; the rest of its square lets it through.
    set_overlay_pass_through(launcher, true);
    // A new window size moves the button after this allocation.
    signal_size_allocate().connect([this](Gtk::Allocation& a) {
        if (a.get_width() == width_ && a.get_height() == height_) return;
        width_ = a.get_width();
        height_ = a.get_height();
        Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
            if (alive) launcher_->refresh();
        });
    });
}

Gtk::Widget* FloatingLauncherLayer::routed(Gtk::Widget& child) { return &child; }

bool FloatingLauncherLayer::on_focus(Gtk::DirectionType direction) {
    // The page first, the launcher last (and the reverse going back).
    std::vector<Gtk::Widget*> order{child_, launcher_};
    if (direction == Gtk::DIR_TAB_BACKWARD) std::reverse(order.begin(), order.end());
    if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) return Gtk::Overlay::on_focus(direction);
    Gtk::Widget* current = get_focus_child();
    auto it = order.begin();
    if (current) it = std::find(order.begin(), order.end(), current);
    for (; it != order.end(); ++it) {
        Gtk::Widget* w = *it;
        if (!w->get_visible() || !w->get_child_visible()) continue;
        if (w->child_focus(direction)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Running a choice

Future<void> openAskVeska(Gtk::Widget& context, const std::string& location, const std::optional<std::string>& prompt,
                          AskVeskaOptions options) {
    platform::ProviderContainer* container = launcherContainerOf(context);
    const std::shared_ptr<LauncherAssistant> assistant = launcherAssistantOf(container);
    if (options.useRouteContext) {
        auto caseId = LauncherLocations::launcherCaseId(location);
        if (caseId && !options.sessionId && !options.openHistory) {
            if (assistant->showAskVeskaSheet) return assistant->showAskVeskaSheet(context, *caseId, prompt);
            return makeReadyFuture();
        }
    }
    if (auto capture = launcherSupportOf(container).captureUIEvent) capture("VeskaChatPageTabPressed");
    VeskaIntent intent{prompt, options.sessionId, options.openHistory};
    if (!intent.isEmpty() && assistant->requestIntent) assistant->requestIntent(intent);
    Router* router = routerOf(context);
    std::shared_ptr<Router> signedIn;
    if (!router) {
        // Outside a navigator: the signed-in router of the window's container.
        if (!container) return makeReadyFuture();
        const LauncherSupport support = launcherSupportOf(container);
        if (support.signedInRouter) signedIn = support.signedInRouter(*container);
        if (!signedIn) return makeReadyFuture();
        router = signedIn.get();
    }
    const Uri current = router->locationUri();
    const bool onAssistant = current.path() == "/" && mainTabFromUri(current) == MainTab::veska;
    if (!onAssistant) router->go(MainTabs::location(MainTab::veska));
    return makeReadyFuture();
}

Future<void> runLauncherAction(const LauncherSelection& selection, Gtk::Widget& context, const std::string& location) {
    const LauncherSupport support = launcherSupportOf(launcherContainerOf(context));
    switch (selection.action) {
        case LauncherAction::reportBug:
            if (support.captureUIEvent) support.captureUIEvent("ReportBugButtonPressed");
            if (support.openBugReportDialog) return support.openBugReportDialog(context, location);
            return makeReadyFuture();
        case LauncherAction::requestFeature:
            if (support.captureUIEvent) support.captureUIEvent("RequestFeatureButtonPressed");
            if (support.openFeatureRequestDialog) return support.openFeatureRequestDialog(context);
            return makeReadyFuture();
        case LauncherAction::askVeska:
            return openAskVeska(context, location, selection.prompt,
                                {selection.openHistory, selection.sessionId, selection.useRouteContext});
    }
    return makeReadyFuture();
}

}  // namespace quorvane
