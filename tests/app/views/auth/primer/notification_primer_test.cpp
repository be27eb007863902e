// The notification primer's gate and both variants, under Xvfb, with a
// fake push permission service and a preferences file of their own.
#include "../auth_view_test_support.h"

#include "app/views/auth/primer/notification_primer.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"

using namespace quorvane;
using namespace quorvane::authviewtest;
using namespace std::chrono_literals;

namespace {

class FakePermission final : public PushPermissionService {
public:
    PushPermissionStatus current = PushPermissionStatus::notDetermined;
    PushPermissionStatus afterRequest = PushPermissionStatus::granted;
    bool hangs = false;
    int statusCalls = 0, requestCalls = 0;
    platform::Future<PushPermissionStatus> status() override {
        ++statusCalls;
        if (hangs) return pending.future();
        return platform::Future<PushPermissionStatus>::ready(current);
    }
    platform::Future<PushPermissionStatus> request() override {
        ++requestCalls;
        return platform::Future<PushPermissionStatus>::ready(afterRequest);
    }
    platform::Promise<PushPermissionStatus> pending;
};

class NotificationPrimerTest : public AuthViewTest {
protected:
    void SetUp() override {
        inProcessBackend = false;
        AuthViewTest::SetUp();
        openStore();
        makeContainer();
        host = Gtk::make_managed<platform::OverlayHost>();
        under = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        host->add(*under);
        show(*host);
    }
    NotificationPrimerOptions fakes(bool v2) {
        NotificationPrimerOptions o;
        o.permissionV2 = v2;
        o.permissionService = permission;
        o.requestPermission = [this] {
            ++systemRequests;
            return platform::Future<bool>::ready(true);
        };
        o.osPromptStillAvailable = [this] {
            ++availabilityChecks;
            if (availabilityHangs) return availability.future();
            return platform::Future<bool>::ready(promptAvailable);
        };
        o.onPermissionGranted = [this] {
            ++registrations;
            return platform::makeReadyFuture();
        };
        o.now = [this] { return now; };
        return o;
    }
    NotificationPrimerPage* primer() { return find<NotificationPrimerPage>(NotificationPrimerPage::kName); }
    // Runs the flow, answering the primer with `press` when it shows.
    bool ask(bool v2, std::optional<bool> press) {
        auto shown = maybeAskForNotificationPermission(*under, *store, fakes(v2));
        runAdvancing([&] { return shown.isReady() || primer() != nullptr; });
        if (primer()) {
            EXPECT_NE(find<Gtk::Widget>("notificationPrimer.example"), nullptr);
            if (press == true) primer()->acceptButton().clicked();
            if (press == false) primer()->declineButton().clicked();
        }
        runAdvancing([&] { return shown.isReady(); });
        EXPECT_TRUE(shown.isReady());
        return shown.isReady() && shown.get();
    }

    platform::OverlayHost* host = nullptr;
    Gtk::Box* under = nullptr;
    std::shared_ptr<FakePermission> permission = std::make_shared<FakePermission>();
    int systemRequests = 0, availabilityChecks = 0, registrations = 0;
    bool promptAvailable = true, availabilityHangs = false;
    platform::Promise<bool> availability;
    platform::DateTime now = platform::DateTime::utc(2030, 1, 1);
};

TEST_F(NotificationPrimerTest, OnTheDesktopTheGateSettlesAfterItsFirstFrameAndShowsNothing) {
    window.reset();
    viewtest::settle(loop, 2);
    auto* content = Gtk::make_managed<Gtk::Label>("the main view");
    auto* gate = Gtk::make_managed<NotificationPrimerGate>(*content, *container);
    EXPECT_FALSE(platform::read(*container, notificationPrimerSettledProvider));
    show(*gate);
    EXPECT_TRUE(viewtest::runUntil(loop, [&] { return platform::read(*container, notificationPrimerSettledProvider); }));
    EXPECT_EQ(content->get_parent(), gate);
    EXPECT_FALSE(gate->launched());
    EXPECT_EQ(primer(), nullptr);
}

TEST_F(NotificationPrimerTest, OnAMobilePlatformTheGateWaitsForTheFirstFeedAndLaunchesOnce) {
    int launches = 0;
    window.reset();
    viewtest::settle(loop, 2);
    container.reset();
    makeContainer({notificationPrimerLauncherProvider.overrideWithValue(
        [&launches](Gtk::Widget&, platform::Preferences&) {
            ++launches;
            return platform::Future<bool>::ready(false);
        })});
    auto* content = Gtk::make_managed<Gtk::Label>("the main view");
    auto* gate = Gtk::make_managed<NotificationPrimerGate>(*content, *container, true);
    show(*gate);
    viewtest::settle(loop, 3);
    EXPECT_FALSE(platform::read(*container, notificationPrimerSettledProvider));
    platform::notifier(*container, firstFeedLoadedProvider)->setState(true);
    viewtest::settle(loop, 3);
    platform::notifier(*container, firstFeedLoadedProvider)->setState(false);
    platform::notifier(*container, firstFeedLoadedProvider)->setState(true);
    EXPECT_TRUE(viewtest::runUntil(loop, [&] { return platform::read(*container, notificationPrimerSettledProvider); }));
    EXPECT_EQ(launches, 1);
    EXPECT_TRUE(gate->launched());
}

TEST_F(NotificationPrimerTest, TheFirstVariant) {
    // Already shown once on this device: no system call at all.
    store->setBool(kNotificationSoftPromptShownKey, true).ignore();
    EXPECT_FALSE(ask(false, true));
    EXPECT_EQ(availabilityChecks, 0);
    store->remove(kNotificationSoftPromptShownKey).ignore();

    // The system can no longer prompt: remembered, nothing shown.
    promptAvailable = false;
    EXPECT_FALSE(ask(false, true));
    EXPECT_EQ(store->getBool(kNotificationSoftPromptShownKey), true);
    store->remove(kNotificationSoftPromptShownKey).ignore();

    // A check that never answers: after 2 s the primer shows; accepting asks the system.
    availabilityHangs = true;
    EXPECT_TRUE(ask(false, true));
    EXPECT_EQ(systemRequests, 1);
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(store->getBool(kNotificationSoftPromptShownKey), true);
    availabilityHangs = false;

    // Declined: shown, nothing asked of the system.
    store->remove(kNotificationSoftPromptShownKey).ignore();
    promptAvailable = true;
    EXPECT_TRUE(ask(false, false));
    EXPECT_EQ(systemRequests, 1);
    // The web never shows it.
    store->remove(kNotificationSoftPromptShownKey).ignore();
    auto o = fakes(false);
    o.isWeb = true;
    auto web = maybeAskForNotificationPermission(*under, *store, o);
    loop.runUntilIdle();
    EXPECT_FALSE(web.get());
}

TEST_F(NotificationPrimerTest, TheSecondVariant) {
    struct Case {
        PushPermissionStatus status;
        bool optedOut;
        bool shown;
        int registrations;
        bool denied;
    };
    const std::vector<Case> cases = {
        {PushPermissionStatus::granted, false, false, 1, false},
        {PushPermissionStatus::granted, true, false, 0, false},
        {PushPermissionStatus::unsupported, false, false, 0, false},
        {PushPermissionStatus::denied, false, false, 0, true},
    };
    for (const auto& c : cases) {
        registrations = 0;
        store->remove(kNotificationPromptDeniedKey).ignore();
        store->setBool(kPushDeviceOptedOutKey, c.optedOut).ignore();
        permission->current = c.status;
        EXPECT_EQ(ask(true, true), c.shown);
        EXPECT_EQ(registrations, c.registrations);
        EXPECT_EQ(store->getBool(kNotificationPromptDeniedKey).value_or(false), c.denied);
    }
    // Denied on record: not even the status is read.
    const int reads = permission->statusCalls;
    EXPECT_FALSE(ask(true, true));
    EXPECT_EQ(permission->statusCalls, reads);
    store->remove(kNotificationPromptDeniedKey).ignore();

    // Not decided: shown, snoozed for a week; a grant lifts the snooze.
    permission->current = PushPermissionStatus::notDetermined;
    permission->afterRequest = PushPermissionStatus::denied;
    registrations = 0;
    EXPECT_TRUE(ask(true, false));
    EXPECT_EQ(store->getInt(kNotificationPromptSnoozedUntilKey), now.millisecondsSinceEpoch() + 604800000LL);
    EXPECT_EQ(permission->requestCalls, 0);
    now = now.add(std::chrono::hours(24 * 7) - 1ms);
    EXPECT_FALSE(ask(true, true));
    now = now.add(1ms);
    EXPECT_TRUE(ask(true, true));
    EXPECT_EQ(store->getBool(kNotificationPromptDeniedKey), true);
    store->remove(kNotificationPromptDeniedKey).ignore();
    store->remove(kNotificationPromptSnoozedUntilKey).ignore();
    permission->afterRequest = PushPermissionStatus::granted;
    EXPECT_TRUE(ask(true, true));
    EXPECT_FALSE(store->containsKey(kNotificationPromptSnoozedUntilKey));
    EXPECT_EQ(registrations, 1);

    // A status that never comes counts as unsupported after 2 s.
    permission->hangs = true;
    EXPECT_FALSE(ask(true, true));
}

}  // namespace
