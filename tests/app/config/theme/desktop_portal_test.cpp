// "System" theme mode against a desktop portal on a private session bus: the
// Settings interface's org.freedesktop.appearance color-scheme decides the
// shown theme and its SettingChanged signal changes it live; GTK's own
// settings decide only while no portal answers.
#include <gtest/gtest.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include "app/config/root/root_providers.h"
#include "app/config/theme/theme_provider.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/file_preferences.h"
#include "platform/state/providers.h"
#include "platform/ui/desktop_preferences.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

const char* const kSettingsXml =
    "<node><interface name='org.freedesktop.portal.Settings'>"
    "<method name='Read'><arg type='s' name='namespace' direction='in'/><arg type='s' name='key' direction='in'/>"
    "<arg type='v' name='value' direction='out'/></method>"
    "<signal name='SettingChanged'><arg type='s' name='namespace'/><arg type='s' name='key'/>"
    "<arg type='v' name='value'/></signal>"
    "</interface></node>";

// The portal's Settings interface on a connection of its own.
class FakePortal {
public:
    explicit FakePortal(guint32 scheme) : scheme_(scheme) {
        const gchar* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
        connection_ = g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        info_ = g_dbus_node_info_new_for_xml(kSettingsXml, nullptr);
        static const GDBusInterfaceVTable vtable = {&FakePortal::onCall, nullptr, nullptr, {}};
        registration_ = g_dbus_connection_register_object(connection_, kPortalPath, info_->interfaces[0], &vtable,
                                                          this, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", kPortalName, 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
            nullptr);
        if (reply) g_variant_unref(reply);
    }
    ~FakePortal() {
        g_dbus_connection_unregister_object(connection_, registration_);
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
        g_dbus_node_info_unref(info_);
    }
    void publish(guint32 scheme) {
        scheme_ = scheme;
        g_dbus_connection_emit_signal(connection_, nullptr, kPortalPath, "org.freedesktop.portal.Settings",
                                      "SettingChanged",
                                      g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                                    g_variant_new_uint32(scheme)),
                                      nullptr);
        g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    }
    int reads = 0;

private:
    static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* params, GDBusMethodInvocation* invocation, gpointer self) {
        auto* portal = static_cast<FakePortal*>(self);
        const gchar *ns = nullptr, *key = nullptr;
        g_variant_get(params, "(&s&s)", &ns, &key);
        if (g_strcmp0(method, "Read") != 0 || g_strcmp0(ns, "org.freedesktop.appearance") != 0 ||
            g_strcmp0(key, "color-scheme") != 0) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                       "no such setting");
            return;
        }
        ++portal->reads;
        // As the portal answers Read: the value inside a variant.
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(portal->scheme_))));
    }

    guint32 scheme_;
    GDBusConnection* connection_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    guint registration_ = 0;
};

class DesktopPortalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A session bus of this test alone, before anything asks for one.
        // Starting it forgets the display, which GTK still needs.
        const std::string display = g_getenv("DISPLAY") ? g_getenv("DISPLAY") : "";
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus_);
        if (!display.empty()) g_setenv("DISPLAY", display.c_str(), TRUE);
        uitest::ensureGtk();
    }
    static void TearDownTestSuite() {
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
    }
    void SetUp() override {
        gchar* dir = g_dir_make_tmp("desktop-portal-XXXXXX", nullptr);
        dir_ = dir;
        g_free(dir);
        platform::FilePreferences::Options o;
        o.path = dir_ + "/preferences.json";
        auto f = platform::FilePreferences::open(o);
        loop_.runUntilIdle();
        prefs_ = f.get();
        platform::ProviderContainer::Options options;
        options.overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs_));
        container_ = std::make_unique<platform::ProviderContainer>(options);
    }
    void TearDown() override {
        container_.reset();
        prefs_.reset();
        loop_.runUntilIdle();
        (void)std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    // Runs the GLib loop and this test's loop until `done()`, at most 5 s.
    template <class P>
    bool pumpUntil(P done) {
        const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
        while (!done() && g_get_monotonic_time() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
            loop_.runUntilIdle();
        }
        return done();
    }
    // Lets whatever is on its way arrive.
    void drain() {
        const gint64 until = g_get_monotonic_time() + 300 * 1000;
        while (g_get_monotonic_time() < until) {
            g_main_context_iteration(nullptr, FALSE);
            loop_.runUntilIdle();
        }
    }

    static GTestDBus* bus_;
    platform::TestEventLoop loop_;
    std::string dir_;
    std::shared_ptr<platform::FilePreferences> prefs_;
    std::unique_ptr<platform::ProviderContainer> container_;
};

GTestDBus* DesktopPortalTest::bus_ = nullptr;

TEST_F(DesktopPortalTest, SystemModeFollowsThePortalLiveAndGtkOnlyWithoutOne) {
    GtkSettings* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, "gtk-theme-name", "Adwaita-dark", nullptr);

    // No portal on the bus: GTK's dark theme decides.
    RootThemeBinding binding(*container_);
    drain();
    EXPECT_FALSE(platform::desktopPortalAnswered());
    EXPECT_EQ(platform::read(*container_, themeProvider), ThemeMode::system);
    EXPECT_EQ(binding.shown(), Brightness::dark);

    // A portal comes up and publishes "prefer light": it wins over GTK.
    FakePortal portal(0);
    portal.publish(2);
    EXPECT_TRUE(pumpUntil([&] { return binding.shown() == Brightness::light; }));
    EXPECT_TRUE(platform::desktopPortalAnswered());
    EXPECT_FALSE(platform::darkPreferenceNow());

    // Live, both ways.
    portal.publish(1);
    EXPECT_TRUE(pumpUntil([&] { return binding.shown() == Brightness::dark; }));
    portal.publish(0);
    EXPECT_TRUE(pumpUntil([&] { return binding.shown() == Brightness::light; }));

    // A mode of the member's own is not moved by the desktop.
    platform::notifier(*container_, themeProvider)->setThemeWithCallback(ThemeMode::light, nullptr);
    loop_.runUntilIdle();
    portal.publish(1);
    drain();
    EXPECT_EQ(binding.shown(), Brightness::light);
    platform::notifier(*container_, themeProvider)->setThemeWithCallback(ThemeMode::system, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return binding.shown() == Brightness::dark; }));
    g_object_set(settings, "gtk-theme-name", "Adwaita", nullptr);
}

}  // namespace
