#include "app/views/auth/primer/notification_primer.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/config/root/root_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/main/main_page.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/async/event_loop.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/widget_watch.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;
using namespace std::chrono_literals;

namespace {

constexpr auto kSystemCheckLimit = 2s;
constexpr std::int64_t kSnoozeMilliseconds = 7LL * 24 * 60 * 60 * 1000;

// A failing callback counts as done; errors stay here.
Future<void> runIgnoringErrors(const std::function<Future<void>()>& step) {
    return platform::settled("push registration", step);
}

Future<std::optional<bool>> pushPrimer(Gtk::Widget& context) {
    platform::WidgetWatch watch(context);
    if (!watch.mounted()) return Future<std::optional<bool>>::ready(std::nullopt);
    return NotificationPrimerPage::show(context);
}

Future<bool> firstVariant(Gtk::Widget& context, platform::Preferences& prefs, NotificationPrimerOptions o) {
    if (o.isWeb) co_return false;
    if (prefs.getBool(kNotificationSoftPromptShownKey).value_or(false)) co_return false;
    bool available = true;
    try {
        Future<bool> asked = platform::timeout(o.osPromptStillAvailable(), kSystemCheckLimit);
        available = co_await std::move(asked);
    } catch (...) {
        // Failing or slow: show the primer all the same.
        available = true;
    }
    Future<bool> marked = prefs.setBool(kNotificationSoftPromptShownKey, true);
    co_await std::move(marked);
    if (!available) co_return false;
    platform::WidgetWatch watch(context);
    if (!watch.mounted()) co_return false;
    Future<std::optional<bool>> page = pushPrimer(context);
    std::optional<bool> answer = co_await std::move(page);
    if (answer == true) {
        bool granted = false;
        try {
            Future<bool> asked = o.requestPermission();
            granted = co_await std::move(asked);
        } catch (...) {
            granted = false;
        }
        if (granted) {
            Future<void> registered = runIgnoringErrors(o.onPermissionGranted);
            co_await std::move(registered);
        }
    }
    co_return true;
}

Future<bool> secondVariant(Gtk::Widget& context, platform::Preferences& prefs, NotificationPrimerOptions o) {
    if (prefs.getBool(kNotificationPromptDeniedKey).value_or(false)) co_return false;
    PushPermissionStatus status = PushPermissionStatus::unsupported;
    try {
        Future<PushPermissionStatus> read = platform::timeout(o.permissionService->status(), kSystemCheckLimit);
        status = co_await std::move(read);
    } catch (...) {
        status = PushPermissionStatus::unsupported;
    }
    switch (status) {
        case PushPermissionStatus::granted: {
            if (!prefs.getBool(kPushDeviceOptedOutKey).value_or(false)) {
                Future<void> registered = runIgnoringErrors(o.onPermissionGranted);
                co_await std::move(registered);
            }
            co_return false;
        }
        case PushPermissionStatus::denied: {
            Future<bool> stored = prefs.setBool(kNotificationPromptDeniedKey, true);
            co_await std::move(stored);
            co_return false;
        }
        case PushPermissionStatus::unsupported:
            co_return false;
        case PushPermissionStatus::notDetermined:
            break;
    }
    const std::int64_t nowMs = o.now().millisecondsSinceEpoch();
    if (auto until = prefs.getInt(kNotificationPromptSnoozedUntilKey); until && nowMs < *until) co_return false;
    Future<bool> snoozed = prefs.setInt(kNotificationPromptSnoozedUntilKey, nowMs + kSnoozeMilliseconds);
    co_await std::move(snoozed);
    platform::WidgetWatch watch(context);
    if (!watch.mounted()) co_return false;
    Future<std::optional<bool>> page = pushPrimer(context);
    std::optional<bool> answer = co_await std::move(page);
    if (answer == true) {
        PushPermissionStatus after = PushPermissionStatus::unsupported;
        try {
            Future<PushPermissionStatus> asked = o.permissionService->request();
            after = co_await std::move(asked);
        } catch (...) {
            after = PushPermissionStatus::unsupported;
        }
        if (after == PushPermissionStatus::granted) {
            Future<bool> removed = prefs.remove(kNotificationPromptSnoozedUntilKey);
            co_await std::move(removed);
            Future<void> registered = runIgnoringErrors(o.onPermissionGranted);
            co_await std::move(registered);
        } else if (after == PushPermissionStatus::denied) {
            Future<bool> stored = prefs.setBool(kNotificationPromptDeniedKey, true);
            co_await std::move(stored);
        }
    }
    co_return true;
}

}  // namespace

bool NotificationPrimerSettled::build() {
    auto previous = std::make_shared<std::optional<std::string>>(ref().read(currentUserIdProvider));
    ref().listen(currentUserIdProvider, [this, previous](const auto*, const std::optional<std::string>& next) {
        // Another member, or signed out: the next gate starts afresh.
        if (*previous && next != *previous && mounted()) setState(false);
        *previous = next;
    });
    return false;
}

void NotificationPrimerSettled::markSettled() {
    if (!state()) setState(true);
}

const platform::NotifierProvider<NotificationPrimerSettled> notificationPrimerSettledProvider(
    "notificationPrimerSettledProvider", platform::Lifetime::kept);
const platform::StateProvider<bool> firstFeedLoadedProvider("firstFeedLoadedProvider",
                                                            [](platform::Ref) { return false; });

Future<void> registerPushAfterPermissionGranted() { return platform::makeReadyFuture(); }

Future<bool> maybeAskForNotificationPermission(Gtk::Widget& context, platform::Preferences& preferences,
                                               NotificationPrimerOptions options) {
    if (!options.requestPermission) options.requestPermission = [] { return Future<bool>::ready(false); };
    if (!options.osPromptStillAvailable) options.osPromptStillAvailable = [] { return Future<bool>::ready(false); };
    if (!options.onPermissionGranted) options.onPermissionGranted = registerPushAfterPermissionGranted;
    if (!options.permissionService) options.permissionService = nativePushPermissionService();
    if (!options.now)
        options.now = [] { return platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow()); };
    if (options.permissionV2) return secondVariant(context, preferences, std::move(options));
    return firstVariant(context, preferences, std::move(options));
}

const platform::Provider<NotificationPrimerLauncher> notificationPrimerLauncherProvider(
    "notificationPrimerLauncherProvider", [](platform::Ref) -> NotificationPrimerLauncher {
        return [](Gtk::Widget& context, platform::Preferences& prefs) {
            return maybeAskForNotificationPermission(context, prefs);
        };
    });

// ---------------------------------------------------------------------------
// The page

NotificationPrimerPage::NotificationPrimerPage(std::function<void(std::optional<bool>)> onClose)
    : Glib::ObjectBase("QuorvaneNotificationPrimerPage"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), onClose_(std::move(onClose)) {
    set_name(kName);
    get_style_context()->add_class("m-surface");
    set_hexpand(true);
    set_vexpand(true);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_size_request(480, -1);
    column->pack_start(*Gtk::make_managed<MIcon>("notifications_active", 56), Gtk::PACK_SHRINK);
    auto* heading = Gtk::make_managed<Gtk::Label>("Know when colleagues respond");
    heading->get_style_context()->add_class("q-headline");
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    column->pack_start(*heading, Gtk::PACK_SHRINK);
    auto* line = Gtk::make_managed<Gtk::Label>(
        "Only comments on your cases, replies to you, and messages from colleagues. No marketing.");
    line->set_line_wrap(true);
    line->set_justify(Gtk::JUSTIFY_CENTER);
    column->pack_start(*line, Gtk::PACK_SHRINK);

    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    card->set_name("notificationPrimer.example");
    card->get_style_context()->add_class("m-card");
    card->pack_start(*Gtk::make_managed<MIcon>("chat_bubble", 32), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* app = Gtk::make_managed<Gtk::Label>("Quorvane");
    app->set_xalign(0);
    app->get_style_context()->add_class("q-caption");
    auto* example = Gtk::make_managed<Gtk::Label>();
    example->set_markup("<b>Jordan Ellis, DDS</b> commented on your case");
    example->set_xalign(0);
    texts->pack_start(*app, Gtk::PACK_SHRINK);
    texts->pack_start(*example, Gtk::PACK_SHRINK);
    card->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    a11y::setName(*card, "Example notification: Jordan Ellis, DDS commented on your case");
    column->pack_start(*card, Gtk::PACK_SHRINK);

    accept_.set_name("notificationPrimer.accept");
    accept_.get_style_context()->add_class("m-button");
    accept_.signal_clicked().connect([this] {
        if (auto close = std::move(onClose_)) close(true);
    });
    decline_.set_name("notificationPrimer.decline");
    decline_.get_style_context()->add_class("m-button");
    decline_.get_style_context()->add_class("tertiary");
    decline_.signal_clicked().connect([this] {
        if (auto close = std::move(onClose_)) close(false);
    });
    column->pack_start(accept_, Gtk::PACK_SHRINK);
    column->pack_start(decline_, Gtk::PACK_SHRINK);
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

Future<std::optional<bool>> NotificationPrimerPage::show(Gtk::Widget& context) {
    platform::OverlayHost* host = platform::OverlayHost::nearest(context);
    if (!host) return Future<std::optional<bool>>::ready(std::nullopt);
    struct Open {
        platform::Promise<std::optional<bool>> promise;
        std::function<void()> remove;
        void finish(std::optional<bool> answer) {
            if (promise.isCompleted()) return;
            if (auto r = std::move(remove)) r();
            promise.setValue(answer);
        }
    };
    auto open = std::make_shared<Open>();
    auto* page = Gtk::make_managed<NotificationPrimerPage>([open](std::optional<bool> a) { open->finish(a); });
    platform::LayerOptions options;
    options.dismissOnScrimClick = false;
    options.onDismiss = [open] { open->finish(std::nullopt); };
    open->remove = host->pushLayer(*page, std::move(options));
    return open->promise.future();
}

// ---------------------------------------------------------------------------
// The gate

NotificationPrimerGate::NotificationPrimerGate(Gtk::Widget& child, platform::ProviderContainer& container, bool mobile)
    : Glib::ObjectBase("QuorvaneNotificationPrimerGate"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("notificationPrimerGate");
    pack_start(child, Gtk::PACK_EXPAND_WIDGET);
    child.show();
    if (mobile) {
        feed_ = platform::listen(
            container_, firstFeedLoadedProvider,
            [this, alive = lifetime_.token()](const auto*, const bool& loaded) {
                if (alive) onFeedLoaded(loaded);
            },
            true);
        return;
    }
    platform::addPostFrameCallback(lifetime_.guard([this] { settle(); }));
}

NotificationPrimerGate::~NotificationPrimerGate() {
    lifetime_.end();
    feed_.close();
}

void NotificationPrimerGate::onFeedLoaded(bool loaded) {
    // A feed that loads again does not start the primer twice.
    if (!loaded || launched_) return;
    launched_ = true;
    platform::addPostFrameCallback(lifetime_.guard([this] {
        feed_.close();
        NotificationPrimerLauncher launch = platform::read(container_, notificationPrimerLauncherProvider);
        launchThenSettle(std::move(launch)).ignore();
    }));
}

Future<void> NotificationPrimerGate::launchThenSettle(NotificationPrimerLauncher launch) {
    auto alive = lifetime_.token();
    try {
        auto prefs = platform::read(container_, sharedPreferencesProvider);
        if (prefs && launch) {
            Future<bool> ran = launch(*this, *prefs);
            co_await std::move(ran);
        }
    } catch (...) {
        platform::noteIgnoredFailure("notification primer launch", std::current_exception());
    }
    if (alive) settle();
}

void NotificationPrimerGate::settle() { platform::notifier(container_, notificationPrimerSettledProvider)->markSettled(); }

void addNotificationPrimerGate(MainPageSlots& slots) {
    slots.mainViewGate = [](Gtk::Widget& child, platform::ProviderContainer* container) -> Gtk::Widget* {
        if (!container) return &child;
        return Gtk::make_managed<NotificationPrimerGate>(child, *container);
    };
}

}  // namespace quorvane
