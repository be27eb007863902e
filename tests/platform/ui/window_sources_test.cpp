#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <memory>

#include "platform/async/glib_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/app_lifecycle.h"
#include "platform/ui/connectivity.h"
#include "platform/ui/desktop_preferences.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/frame_clock_binding.h"
#include "platform/ui/input_observer.h"
#include "platform/ui/provider_binding.h"
#include "ui_test_support.h"

using platform::AppLifecycleState;
using platform::InputEvent;

namespace {

TEST(LifecycleStepsTest, PassThroughTheStatesBetween) {
    using S = AppLifecycleState;
    const std::vector<std::tuple<S, S, std::vector<S>>> cases = {
        {S::resumed, S::resumed, {}},
        {S::resumed, S::inactive, {S::inactive}},
        {S::resumed, S::paused, {S::inactive, S::hidden, S::paused}},
        {S::paused, S::resumed, {S::hidden, S::inactive, S::resumed}},
        {S::detached, S::resumed, {S::paused, S::hidden, S::inactive, S::resumed}},
        {S::inactive, S::detached, {S::hidden, S::paused, S::detached}},
    };
    for (const auto& [from, to, steps] : cases)
        EXPECT_EQ(platform::lifecycleSteps(from, to), steps) << platform::toString(from) << "->" << platform::toString(to);
}

class WindowSourcesTest : public UiTest {};

TEST_F(WindowSourcesTest, LifecycleFollowsTheWindow) {
    platform::AppLifecycle lifecycle(*below);
    std::vector<AppLifecycleState> seen;
    auto sub = lifecycle.changes().listen([&](AppLifecycleState s) { seen.push_back(s); });
    // Shown; focus depends on the display's window manager.
    EXPECT_TRUE(lifecycle.state() == AppLifecycleState::resumed || lifecycle.state() == AppLifecycleState::inactive);
    AppLifecycleState start = lifecycle.state();
    window->hide();
    pump();
    EXPECT_EQ(lifecycle.state(), AppLifecycleState::paused);
    auto expected = platform::lifecycleSteps(start, AppLifecycleState::paused);
    EXPECT_EQ(seen, expected);
    seen.clear();
    window->show();
    pump();
    EXPECT_NE(lifecycle.state(), AppLifecycleState::paused);
    EXPECT_EQ(seen.front(), AppLifecycleState::hidden);
    delete window;
    window = nullptr;
    pump();
    EXPECT_EQ(lifecycle.state(), AppLifecycleState::detached);
    EXPECT_EQ(seen.back(), AppLifecycleState::detached);
    window = new Gtk::Window();
}

TEST_F(WindowSourcesTest, ObserverSeesKeysWithoutTakingThem) {
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    content->pack_start(*entry, Gtk::PACK_SHRINK);
    entry->show();
    entry->grab_focus();
    pump();
    std::vector<InputEvent> seen;
    platform::InputObserver observer(*window, [&](const InputEvent& e) { seen.push_back(e); });
    key(GDK_KEY_a);
    key(GDK_KEY_b);
    EXPECT_EQ(entry->get_text(), "ab");
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0].kind, InputEvent::Kind::keyPress);
    EXPECT_EQ(seen[0].keyval, unsigned(GDK_KEY_a));
    EXPECT_EQ(seen[1].kind, InputEvent::Kind::keyRelease);
}

// A key that closes what owns the observer: the observer goes inside its
// own callback, and the key is neither claimed nor lost.
TEST_F(WindowSourcesTest, AnObserverDestroyedByTheKeyItSawLetsTheKeyThrough) {
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    content->pack_start(*entry, Gtk::PACK_SHRINK);
    entry->show();
    entry->grab_focus();
    pump();
    int claims = 0;
    std::unique_ptr<platform::InputObserver> observer;
    observer = std::make_unique<platform::InputObserver>(*window, [&](const InputEvent& e) {
        if (e.kind == InputEvent::Kind::keyPress) observer.reset();
    });
    observer->setKeyClaim([&claims](const InputEvent&) { return ++claims > 0; });
    key(GDK_KEY_a);
    EXPECT_EQ(observer, nullptr);
    EXPECT_EQ(claims, 0);
    EXPECT_EQ(entry->get_text(), "a");
    key(GDK_KEY_b);
    EXPECT_EQ(entry->get_text(), "ab");
}

TEST_F(WindowSourcesTest, ObserverSeesClicksWithoutTakingThem) {
    int clicked = 0;
    below->signal_clicked().connect([&] { ++clicked; });
    std::vector<InputEvent> seen;
    platform::InputObserver observer(*window, [&](const InputEvent& e) { seen.push_back(e); });
    GdkWindow* target = gtk_button_get_event_window(GTK_BUTTON(below->gobj()));
    ASSERT_NE(target, nullptr);
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE})
        quorvane::testing::sendButtonEvent(target, type, 3, 3);
    pump();
    EXPECT_EQ(clicked, 1);
    bool pressed = false, released = false;
    for (const auto& e : seen) {
        pressed |= e.kind == InputEvent::Kind::buttonPress;
        released |= e.kind == InputEvent::Kind::buttonRelease;
    }
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(released);
}

TEST_F(WindowSourcesTest, BoundWidgetUpdatesInPlaceUntilDestroyed) {
    platform::StateProvider<int> counter("counterProvider", [](platform::Ref) { return 1; });
    platform::ProviderContainer container;
    platform::ProviderScope::attach(*window, container);
    auto* label = Gtk::make_managed<Gtk::Label>();
    content->pack_start(*label, Gtk::PACK_SHRINK);
    EXPECT_EQ(platform::ProviderScope::of(*label), &container);
    int updates = 0;
    platform::ProviderBinding::watch(*label, counter, [label, &updates](int v) {
        ++updates;
        label->set_text(std::to_string(v));
    });
    EXPECT_EQ(label->get_text(), "1");
    EXPECT_EQ(platform::ProviderBinding::subscriptionCount(*label), 1u);
    platform::notifier(container, counter)->setState(5);
    pump();
    EXPECT_EQ(label->get_text(), "5");
    EXPECT_EQ(updates, 2);
    delete label;
    pump();
    platform::notifier(container, counter)->setState(9);
    pump();
    EXPECT_EQ(updates, 2);
}

TEST_F(WindowSourcesTest, ReducedMotionFollowsTheAnimationsSwitch) {
    platform::ProviderContainer container;
    GtkSettings* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-enable-animations", TRUE, nullptr);
    std::vector<bool> seen;
    auto sub = platform::listen(container, platform::reducedMotionProvider, [&](const bool*, const bool& v) { seen.push_back(v); },
                                true);
    g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
    pump();
    g_object_set(settings, "gtk-enable-animations", TRUE, nullptr);
    pump();
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
    sub.close();
}

TEST_F(WindowSourcesTest, DarkPreferenceFollowsGtkSettings) {
    platform::ProviderContainer container;
    GtkSettings* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, "gtk-theme-name", "Adwaita", nullptr);
    std::vector<bool> seen;
    auto sub = platform::listen(container, platform::darkPreferenceProvider, [&](const bool*, const bool& v) { seen.push_back(v); },
                                true);
    g_object_set(settings, "gtk-theme-name", "Adwaita-dark", nullptr);
    pump();
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    sub.close();
    g_object_set(settings, "gtk-theme-name", "Adwaita", nullptr);
}

TEST(ConnectivityTest, NetworkManagerTypesMapToKinds) {
    using K = platform::ConnectionKind;
    const std::vector<std::pair<const char*, K>> cases = {
        {"802-11-wireless", K::wifi}, {"802-3-ethernet", K::ethernet}, {"gsm", K::mobile}, {"cdma", K::mobile},
        {"vpn", K::vpn},              {"wireguard", K::vpn},           {"bluetooth", K::bluetooth},
        {"bridge", K::other},         {"", K::other},                  {nullptr, K::other},
    };
    for (const auto& [type, kind] : cases) EXPECT_EQ(platform::connectionKindFromNetworkManagerType(type), kind) << (type ? type : "null");
}

TEST(ConnectivityTest, CheckAnswersWithTheCurrentKinds) {
    platform::GLibEventLoop loop;
    platform::Connectivity connectivity;
    auto f = connectivity.check();
    gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!f.isReady() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(f.isReady());
    ASSERT_EQ(f.get().size(), 1u);
}

TEST(FrameClockTest, AfterFrameCallbacksRunAfterARealPaint) {
    gtk_init_check(nullptr, nullptr);
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;
    Gtk::Window window;
    Gtk::Label label("frames");
    window.add(label);
    window.show_all();
    platform::FrameClockBinding binding(loop, GTK_WIDGET(label.gobj()));
    gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!gtk_widget_get_mapped(GTK_WIDGET(window.gobj())) && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(label.gobj()));
    ASSERT_NE(clock, nullptr);
    gint64 requestedAt = gdk_frame_clock_get_frame_counter(clock);
    gint64 ranAt = -1;
    platform::addPostFrameCallback([&] { ranAt = gdk_frame_clock_get_frame_counter(clock); });
    while (ranAt < 0 && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    EXPECT_GT(ranAt, requestedAt);
    // Asking again asks for another frame.
    gint64 second = -1;
    platform::addPostFrameCallback([&] { second = gdk_frame_clock_get_frame_counter(clock); });
    while (second < 0 && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    EXPECT_GT(second, ranAt);
}

}  // namespace
