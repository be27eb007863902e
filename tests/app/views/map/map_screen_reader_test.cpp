// Whether the map opens as a list for a member with a screen reader: the
// accessibility bus's own "ScreenReaderEnabled", read from a real bus
// launcher on a session bus of this program's own (so no other test sees
// the switch), decides for a member who never chose a view; a view the
// member chose wins; no accessibility bus at all counts as off.
#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/app/views/map/map_screen_harness.h"
#include "tests/shell/private_session_bus.h"

namespace quorvane::two_member {
namespace {

// The session bus, set for the whole program before GTK or GIO first
// reach for one.
shell_testing::PrivateSessionBus& sessionBus() {
    static shell_testing::PrivateSessionBus bus;
    return bus;
}

class SessionBusEnvironment : public ::testing::Environment {
public:
    SessionBusEnvironment() { setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus().address().c_str(), 1); }
};
[[maybe_unused]] ::testing::Environment* const kSessionBus =
    ::testing::AddGlobalTestEnvironment(new SessionBusEnvironment);

const char* launcherPath() {
    for (const char* p : {"/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher",
                          "/usr/lib/at-spi2/at-spi-bus-launcher"})
        if (access(p, X_OK) == 0) return p;
    return nullptr;
}

GDBusConnection* session() {
    static GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    return bus;
}

bool accessibilityBusRuns() {
    GVariant* owner = g_dbus_connection_call_sync(session(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", "org.a11y.Bus"), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!owner) return false;
    gboolean has = FALSE;
    g_variant_get(owner, "(b)", &has);
    g_variant_unref(owner);
    return has;
}

// What a screen reader does when it starts or stops.
bool setScreenReader(bool on) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        session(), "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        g_variant_new("(ssv)", "org.a11y.Status", "ScreenReaderEnabled", g_variant_new_boolean(on)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    if (!reply) {
        ADD_FAILURE() << (error ? error->message : "no answer");
        g_clear_error(&error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

class MapScreenReaderTest : public MapScreenHarness {
protected:
    void SetUp() override {
        mapAnswer = [](const std::string&) {
            return Json{{"layers", {{"jobs", Json::array({{{"key", "job-one"}, {"lat", 30.27}, {"lng", -97.74}, {"kind", "pin"}}})}}},
                        {"counts", {{"jobs", 1}}}};
        };
        MapScreenHarness::SetUp();
    }
    void TearDown() override {
        MapScreenHarness::TearDown();
        if (launcher_ > 0) {
            kill(launcher_, SIGTERM);
            waitpid(launcher_, nullptr, 0);
        }
    }
    // The desktop's accessibility bus, as a session starts it.
    void startAccessibilityBus() {
        const char* path = launcherPath();
        ASSERT_NE(path, nullptr) << "at-spi-bus-launcher is not installed";
        gchar* argv[] = {const_cast<gchar*>(path), nullptr};
        // No settings daemon on this bus: the launcher keeps its switches in
        // memory.
        gchar** env = g_environ_setenv(g_get_environ(), "GSETTINGS_BACKEND", "memory", TRUE);
        GError* error = nullptr;
        const bool spawned = g_spawn_async(nullptr, argv, env,
                                  GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                              G_SPAWN_STDERR_TO_DEV_NULL),
                                  [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }, nullptr, &launcher_, &error);
        g_strfreev(env);
        ASSERT_TRUE(spawned) << (error ? error->message : "");
        g_clear_error(&error);
        bool up = false;
        for (int i = 0; i < 500 && !(up = accessibilityBusRuns()); ++i) usleep(10'000);
        ASSERT_TRUE(up) << "the accessibility bus did not come up";
    }
    // A screen as the main page opens it; its view is then taken down.
    MapViewMode openedMode(std::optional<MapViewMode> chosen) {
        if (chosen) platform::notifier(*container, mapViewModeProvider)->set(*chosen);
        NetworkMapScreen* screen = openScreen(kMemberA, windowA);
        const MapViewMode mode = screen->mode();
        // The body built is the one the mode names.
        EXPECT_EQ(screen->listView() != nullptr, mode == MapViewMode::list);
        EXPECT_EQ(screen->mapView() != nullptr, mode == MapViewMode::map);
        windowA.reset();
        settleFor(50ms);
        return mode;
    }

    GPid launcher_ = -1;
};

TEST_F(MapScreenReaderTest, WithoutAnAccessibilityBusTheMapOpensAsAMap) {
    ASSERT_FALSE(accessibilityBusRuns());
    EXPECT_FALSE(mapScreenReaderEnabled());
    EXPECT_EQ(openedMode(std::nullopt), MapViewMode::map);
}

TEST_F(MapScreenReaderTest, AScreenReaderMakesTheListTheDefaultAndAChosenViewWins) {
    startAccessibilityBus();
    struct Case {
        bool screenReader;
        std::optional<MapViewMode> chosen;
        MapViewMode opened;
    };
    const Case cases[] = {
        {false, std::nullopt, MapViewMode::map},
        {true, std::nullopt, MapViewMode::list},
        {true, MapViewMode::map, MapViewMode::map},
        {false, MapViewMode::list, MapViewMode::list},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(setScreenReader(c.screenReader));
        EXPECT_EQ(mapScreenReaderEnabled(), c.screenReader);
        EXPECT_EQ(openedMode(c.chosen), c.opened)
            << "screen reader " << c.screenReader << ", chosen " << (c.chosen ? mapViewModeName(*c.chosen) : "none");
    }
}

}  // namespace
}  // namespace quorvane::two_member
