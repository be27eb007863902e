// The notifications group of the settings in a real window against the
// local backend: the digest switches saving at once and jumping back when
// the save fails, the wording that follows "weekly_digest", the test push
// only for administrators (and refused by the server to the others), the
// keyboard and the accessible names. Also the reading and wording rules as
// tables.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "app/api/grpc_remote_flags.h"
#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/views/settings/notifications/notification_settings.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/settings/demo_member_backend.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane {
namespace {

namespace vt = viewtest;
using Json = nlohmann::ordered_json;

TEST(NotificationSettingsRules, OnlyTheBooleanFalseTurnsADigestOff) {
    struct Case {
        Json body;
        DigestSettings read;
    };
    const std::vector<Case> cases{
        {Json({{"emailEnabled", false}, {"pushEnabled", false}}), {false, false}},
        {Json({{"emailEnabled", "false"}, {"pushEnabled", false}}), {true, false}},
        {Json({{"emailEnabled", nullptr}, {"pushEnabled", 0}}), {true, true}},
        {Json({{"pushEnabled", true}}), {true, true}},
        {Json::object(), {true, true}},
        {Json::array({false}), {true, true}},
        {Json("false"), {true, true}},
        {Json(), {true, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(DigestSettings::fromJson(c.body), c.read) << c.body.dump();
    const DigestSettings both{true, true};
    EXPECT_EQ(both.copyWith(false, std::nullopt), (DigestSettings{false, true}));
    EXPECT_EQ(both.copyWith(std::nullopt, false), (DigestSettings{true, false}));
    EXPECT_EQ(both.copyWith(std::nullopt, std::nullopt), both);
}

TEST(NotificationSettingsRules, TheTestPushMessageFollowsTheOutcome) {
    using D = PushTestDevice;
    struct Case {
        PushTestOutcome outcome;
        std::string text;
    };
    const std::vector<Case> cases{
        {PushTestFailed{403}, "Only Quorvane staff can send a test notification"},
        {PushTestFailed{429}, "Wait 30 seconds before sending another test"},
        {PushTestFailed{500}, "Could not send the test notification"},
        {PushTestFailed{std::nullopt}, "Could not send the test notification"},
        {PushTestSent{}, "No devices registered on this account"},
        {PushTestSent{{D{"ios", true, std::nullopt}}}, "Sent to 1 device"},
        {PushTestSent{{D{"ios", true, std::nullopt}, D{"macos", true, std::nullopt}}}, "Sent to 2 devices"},
        {PushTestSent{{D{"ios", false, std::nullopt}}}, "Sent to 0 of 1 device. Failed: ios failed"},
        {PushTestSent{{D{"ios", true, std::nullopt}, D{"android", false, std::nullopt}}},
         "Sent to 1 of 2 devices. Failed: android failed"},
        {PushTestSent{{D{"ios", false, "gone"}, D{"android", false, "expired"}, D{"web", true, std::nullopt}}},
         "Sent to 1 of 3 devices. Failed: ios gone, android expired"},
    };
    for (const auto& c : cases) EXPECT_EQ(pushTestMessage(c.outcome), c.text) << c.text;
}

TEST(NotificationSettingsRules, ADeviceIsReadFieldByField) {
    EXPECT_EQ(PushTestDevice::fromJson(Json({{"platform", "ios"}, {"ok", true}, {"provider", "apns"}})),
              (PushTestDevice{"ios", true, std::nullopt}));
    EXPECT_EQ(PushTestDevice::fromJson(Json({{"platform", nullptr}, {"ok", "true"}, {"error", 7}})),
              (PushTestDevice{"", false, "7"}));
    EXPECT_EQ(PushTestDevice::fromJson(Json::object()), (PushTestDevice{"", false, std::nullopt}));
}

TEST(NotificationSettingsRules, TheWeeklyDigestIsOnOnlyForTheTextOn) {
    for (const auto& [value, on] : std::vector<std::pair<Json, bool>>{
             {"on", true}, {" On ", true}, {"off", false}, {true, false}, {"", false}}) {
        EXPECT_EQ(weeklyDigestAllowed(RemoteFlags::fromJsonObject(Json({{"weekly_digest", value}}))), on)
            << value.dump();
    }
    EXPECT_FALSE(weeklyDigestAllowed(RemoteFlags()));
}

class NotificationSettingsUiTest : public ::testing::Test {
protected:
    void SetUp() override { vt::startGtk(); }
    void TearDown() override {
        window.reset();
        vt::settle(loop);
        container.reset();
        loop.runUntilIdle();
        backend.stop();
    }
    void start(std::map<std::string, std::string> settings = {}, bool admin = false,
               std::string member = "dana-reyes", std::string email = "demo@quorvane.test") {
        ASSERT_TRUE(backend.start(settings, member, email));
        platform::ProviderContainer::Options o;
        o.overrides = backend.overrides();
        o.overrides.push_back(remoteFlagsSessionStateProvider.overrideWithValue(RemoteFlagsSessionState{true, 0}));
        // Whether the member is staff comes from the sign-on service; the
        // server's own gate is what these tests try.
        o.overrides.push_back(isQuorvaneAdminProvider.overrideWithValue(admin));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 700);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        snackbars->add(*holder);
        host->add(*snackbars);
        window->add(*host);
        platform::ProviderScope::attach(*host, *container);
        section = Gtk::make_managed<NotificationSettingsSection>(*container);
        holder->pack_start(*section, Gtk::PACK_SHRINK);
        window->show_all();
    }
    template <class P>
    bool until(P done) {
        for (int i = 0; i < 50 && !done(); ++i) {
            vt::settle(loop, 1);
            if (done()) break;
            loop.advanceOpen(std::chrono::milliseconds(20));
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            vt::settle(loop, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    Gtk::Widget* find(const std::string& name) {
        for (Gtk::Widget* w : vt::findAll(window.get(), name))
            if (w->get_mapped()) return w;
        return nullptr;
    }
    template <class W>
    W* first() {
        W* found = nullptr;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
            if (!found) found = dynamic_cast<W*>(x);
            if (auto* c = dynamic_cast<Gtk::Container*>(x))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(window.get());
        return found;
    }
    std::vector<std::string> labelsIn(Gtk::Widget* w) {
        std::vector<std::string> out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
            if (auto* l = dynamic_cast<Gtk::Label*>(x);
                l && !dynamic_cast<MIcon*>(x) && x->get_mapped() && !l->get_text().empty())
                out.push_back(l->get_text());
            if (auto* c = dynamic_cast<Gtk::Container*>(x))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        if (w) walk(w);
        return out;
    }
    static bool has(const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    DigestSettingsTile* digest() { return first<DigestSettingsTile>(); }
    PushTestSettingsTile* pushTest() { return first<PushTestSettingsTile>(); }

    platform::TestEventLoop loop;
    testing_settings::DemoMemberBackend backend;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    Gtk::Box* holder = nullptr;
    NotificationSettingsSection* section = nullptr;
};

TEST_F(NotificationSettingsUiTest, TheSwitchesSaveAtOnceAndJumpBackWhenTheSaveFails) {
    start();
    ASSERT_TRUE(until([&] { return find("settings.digest.push") != nullptr; }));
    const auto texts = labelsIn(find("settings-section-notifications"));
    for (const char* t : {"Notifications", "Weekly digest email", "Your week in Quorvane on Mondays, and renewal reminders",
                          "Weekly digest push", "A Monday notification when there is news", "Notification inbox",
                          "Everything also lands under the bell"})
        EXPECT_TRUE(has(texts, t)) << t;
    EXPECT_EQ(find("settings.pushTest"), nullptr) << "not an administrator";
    ASSERT_TRUE(digest()->pushSwitch()->get_active());

    // Moved: saved at once, the switch showing the new value while it runs.
    backend.server->faults().holdNext("PATCH", "/api/me/digest-settings");
    digest()->pushSwitch()->set_active(false);
    auto held = [&] { return backend.server->faults().holding("PATCH", "/api/me/digest-settings"); };
    for (int i = 0; i < 100 && !held(); ++i) {
        loop.runUntil(held, std::chrono::milliseconds(20));
        while (!held() && gtk_events_pending()) gtk_main_iteration_do(FALSE);
    }
    ASSERT_TRUE(held());
    EXPECT_TRUE(digest()->saving());
    EXPECT_FALSE(digest()->pushSwitch()->get_active());
    EXPECT_FALSE(digest()->pushSwitch()->get_sensitive());
    EXPECT_FALSE(digest()->emailSwitch()->get_sensitive());
    // A second move while the first runs sends nothing.
    digest()->save(false, std::nullopt).ignore();
    backend.server->faults().release("PATCH", "/api/me/digest-settings");
    ASSERT_TRUE(until([&] { return !digest()->saving(); }));
    EXPECT_FALSE(digest()->pushSwitch()->get_active());
    EXPECT_TRUE(digest()->emailSwitch()->get_active());
    EXPECT_EQ(backend.requests("PATCH /api/me/digest-settings"), 1);

    // Refused: the switch jumps back and says so until the next save.
    backend.server->faults().failNext("PATCH", "/api/me/digest-settings", 500, 5);
    digest()->pushSwitch()->set_active(true);
    ASSERT_TRUE(until([&] { return digest()->failed() && !digest()->saving(); }));
    EXPECT_FALSE(digest()->pushSwitch()->get_active());
    EXPECT_TRUE(has(labelsIn(find("settings.digest")), "Could not save that. Try again."));
    backend.server->faults().clear();

    // Tapping the row saves the opposite of the shown value.
    static_cast<MTappable*>(find("settings.digest.email"))->activate();
    ASSERT_TRUE(until([&] { return !digest()->saving() && !digest()->emailSwitch()->get_active(); }));
    EXPECT_FALSE(digest()->failed());
    EXPECT_FALSE(has(labelsIn(find("settings.digest")), "Could not save that. Try again."));

    // The backend holds what was saved.
    auto reading = platform::read(*container, digestSettingsApiProvider)->load();
    ASSERT_TRUE(until([&] { return reading.isReady(); }));
    EXPECT_EQ(reading.get(), (DigestSettings{false, false}));
}

// A switch moved by the member is still the toolkit's own while its change
// runs (it tells assistive technology and lays itself out after): the
// rows are drawn again only after that, then the save goes out.
TEST_F(NotificationSettingsUiTest, AMovedSwitchOutlivesItsOwnChange) {
    start();
    ASSERT_TRUE(until([&] { return digest() && digest()->emailSwitch() && digest()->pushSwitch(); }));
    int saves = 0;
    for (const bool email : {true, false}) {
        SCOPED_TRACE(email ? "email" : "push");
        Gtk::Switch* moved = email ? digest()->emailSwitch() : digest()->pushSwitch();
        ASSERT_TRUE(moved->get_active());
        gpointer alive = moved->gobj();
        g_object_add_weak_pointer(G_OBJECT(alive), &alive);
        moved->set_active(false);
        EXPECT_NE(alive, nullptr) << "released inside its own change";
        if (alive) g_object_remove_weak_pointer(G_OBJECT(alive), &alive);
        ++saves;
        ASSERT_TRUE(until([&] {
            return backend.requests("PATCH /api/me/digest-settings") == saves && !digest()->saving();
        }));
        EXPECT_FALSE(digest()->failed());
        Gtk::Switch* shown = email ? digest()->emailSwitch() : digest()->pushSwitch();
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(shown->get_active());
    }
    auto reading = platform::read(*container, digestSettingsApiProvider)->load();
    ASSERT_TRUE(until([&] { return reading.isReady(); }));
    EXPECT_EQ(reading.get(), (DigestSettings{false, false}));
}

TEST_F(NotificationSettingsUiTest, WithTheWeeklyDigestOffOnlyTheReminderEmailsShow) {
    start({{"weekly-digest", "off"}});
    ASSERT_TRUE(until([&] { return find("settings.digest.email") != nullptr; }));
    const auto texts = labelsIn(find("settings.digest"));
    EXPECT_TRUE(has(texts, "Reminder emails"));
    EXPECT_TRUE(has(texts, "License, credential and renewal deadlines"));
    EXPECT_FALSE(has(texts, "Weekly digest push"));
    EXPECT_EQ(find("settings.digest.push"), nullptr);
}

TEST_F(NotificationSettingsUiTest, AFailedLoadLeavesOnlyTheDigestTileOut) {
    start();
    backend.server->faults().failNext("GET", "/api/me/digest-settings", 500, 10);
    container->invalidate(digestSettingsProvider.def());
    ASSERT_TRUE(until([&] {
        loop.advanceOpen(std::chrono::milliseconds(50));
        return platform::read(*container, digestSettingsProvider).hasError();
    }));
    vt::settle(loop, 1);
    EXPECT_EQ(find("settings.digest.email"), nullptr);
    EXPECT_NE(find("settings.notificationInbox"), nullptr);
}

TEST_F(NotificationSettingsUiTest, TheServerRefusesATestPushToAMemberWhoIsNotStaff) {
    start();
    auto sending = platform::read(*container, pushTestApiProvider)->send();
    ASSERT_TRUE(until([&] { return sending.isReady(); }));
    EXPECT_EQ(sending.get(), PushTestOutcome(PushTestFailed{403}));
    EXPECT_EQ(pushTestMessage(sending.get()), "Only Quorvane staff can send a test notification");
}

TEST_F(NotificationSettingsUiTest, AnAdministratorSendsATestAndReadsTheDevices) {
    start({}, true, "alex-morgan", "alex.morgan@quorvane.test");
    ASSERT_TRUE(until([&] { return find("settings.pushTest") != nullptr; }));
    EXPECT_TRUE(has(labelsIn(find("settings.pushTest")), "Send test notification"));
    EXPECT_TRUE(has(labelsIn(find("settings.pushTest")), "Sends a push to your registered devices"));
    static_cast<MTappable*>(find("settings.pushTest"))->activate();
    ASSERT_TRUE(until([&] { return !snackbars->currentMessage().empty(); }));
    EXPECT_EQ(snackbars->currentMessage(), "Sent to 1 of 2 devices. Failed: android registration token expired");
    EXPECT_FALSE(pushTest()->sending());
    snackbars->clearSnackbars();
    static_cast<MTappable*>(find("settings.pushTest"))->activate();
    ASSERT_TRUE(until([&] { return !snackbars->currentMessage().empty(); }));
    EXPECT_EQ(snackbars->currentMessage(), "Wait 30 seconds before sending another test");
    EXPECT_EQ(backend.requests("POST /push/test"), 2);

    // Keyboard: every control reached and named by what it does.
    std::vector<std::string> names;
    for (Gtk::Widget* f : vt::tabWalk(*window, loop, *find("settings.digest.email"), 20))
        names.push_back(uitest::accessibleOf(*f).name);
    for (const char* n : {"Weekly digest email", "Weekly digest push", "Send test notification", "Notification inbox"})
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& s) { return s.rfind(n, 0) == 0; }))
            << n;
}

}  // namespace
}  // namespace quorvane
