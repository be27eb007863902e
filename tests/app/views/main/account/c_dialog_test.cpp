// The classic alert dialog in a real window whose root is the overlay host.
#include "../../view_test_support.h"

#include <atk/atk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "app/config/theme/theme_style.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "platform/ui/overlay_host.h"

using namespace quorvane;
using namespace quorvane::viewtest;

namespace {

class CDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
    }
    void SetUp() override {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(800, 600);
        host = Gtk::make_managed<platform::OverlayHost>();
        below = Gtk::make_managed<Gtk::Button>("Below");
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        content->pack_start(*below, Gtk::PACK_SHRINK);
        host->add(*content);
        window->add(*host);
        window->show_all();
        settle(loop);
        // No window manager gives the test window the focus.
        GdkEvent* e = gdk_event_new(GDK_FOCUS_CHANGE);
        e->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window->gobj()))));
        e->focus_change.in = TRUE;
        gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(e);
        gdk_event_free(e);
        settle(loop);
    }
    void TearDown() override {
        window.reset();
        settle(loop, 2);
    }
    Gtk::Widget* named(const std::string& name) {
        auto found = findAll(window.get(), name);
        return found.empty() ? nullptr : found.front();
    }
    Gtk::Button* button(const char* name) { return dynamic_cast<Gtk::Button*>(named(name)); }
    platform::Future<bool> open(CDialog dialog) {
        auto shown = dialog.show(*below);
        settle(loop);
        return shown;
    }
    // The buttons of the open dialog, left to right.
    std::vector<std::string> buttonLabels() {
        std::vector<std::pair<int, std::string>> found;
        for (const char* name : {CDialog::kCancelName, CDialog::kConfirmName})
            if (Gtk::Button* b = button(name)) {
                int x = 0, y = 0;
                b->translate_coordinates(*host, 0, 0, x, y);
                found.emplace_back(x, b->get_label());
            }
        std::sort(found.begin(), found.end());
        std::vector<std::string> out;
        for (auto& f : found) out.push_back(f.second);
        return out;
    }

    platform::TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
    platform::OverlayHost* host = nullptr;
    Gtk::Button* below = nullptr;
};

TEST_F(CDialogTest, ConfirmClosesTheDialogFirstThenRunsTheAction) {
    int runs = 0;
    bool openDuringAction = true;
    auto shown = open(CDialog{.title = "Sign out",
                              .content = "Are you sure you want to sign out?",
                              .type = DialogType::confirmation,
                              .onConfirm =
                                  [&] {
                                      ++runs;
                                      openDuringAction = host->layerCount() > 0 || named(CDialog::kName);
                                  },
                              .confirmLabel = "Sign out"});
    ASSERT_NE(named(CDialog::kName), nullptr);
    EXPECT_FALSE(shown.isReady());
    button(CDialog::kConfirmName)->clicked();
    settle(loop);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(openDuringAction);
    ASSERT_TRUE(shown.isReady());
    EXPECT_TRUE(shown.get());
    EXPECT_EQ(named(CDialog::kName), nullptr);
}

TEST_F(CDialogTest, CancelAndEscapeCloseWithoutRunningTheAction) {
    for (bool escape : {false, true}) {
        int runs = 0;
        auto shown = open(
            CDialog{.title = "Delete?", .content = "It goes for good.", .type = DialogType::deleteConfirmation,
                    .onConfirm = [&] { ++runs; }});
        ASSERT_NE(named(CDialog::kName), nullptr);
        if (escape)
            sendKey(*window, loop, GDK_KEY_Escape);
        else
            button(CDialog::kCancelName)->clicked();
        settle(loop);
        EXPECT_EQ(runs, 0) << escape;
        ASSERT_TRUE(shown.isReady()) << escape;
        EXPECT_FALSE(shown.get()) << escape;
        EXPECT_EQ(named(CDialog::kName), nullptr) << escape;
        EXPECT_EQ(host->layerCount(), 0) << escape;
    }
}

TEST_F(CDialogTest, TheButtonsFollowTheType) {
    struct Case {
        DialogType type;
        std::optional<std::string> confirmLabel;
        std::vector<std::string> labels;
        bool danger;
    };
    const Case cases[] = {
        {DialogType::alert, std::nullopt, {"OK"}, false},
        {DialogType::alert, "Got it", {"Got it"}, false},
        {DialogType::confirmation, std::nullopt, {"Cancel", "OK"}, false},
        {DialogType::deleteConfirmation, "Delete", {"Cancel", "Delete"}, true},
    };
    for (const auto& c : cases) {
        auto shown = open(CDialog{.title = "T", .content = "C", .type = c.type, .confirmLabel = c.confirmLabel});
        EXPECT_EQ(buttonLabels(), c.labels);
        EXPECT_EQ(button(CDialog::kConfirmName)->get_style_context()->has_class("c-dialog-danger"), c.danger);
        button(CDialog::kConfirmName)->clicked();  // an alert without an action closes too
        settle(loop);
        ASSERT_TRUE(shown.isReady());
        EXPECT_TRUE(shown.get());
        EXPECT_EQ(host->layerCount(), 0);
    }
}

TEST_F(CDialogTest, TheKeyboardStaysInsideAndTheDialogSaysWhatItIs) {
    below->grab_focus();
    auto shown = open(CDialog{.title = "Sign out", .content = "Are you sure you want to sign out?",
                              .type = DialogType::confirmation});
    Gtk::Widget* card = named(CDialog::kName);
    ASSERT_NE(card, nullptr);
    AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(card->gobj()));
    EXPECT_EQ(atk_object_get_role(a), ATK_ROLE_ALERT);
    EXPECT_STREQ(atk_object_get_name(a), "Sign out");
    EXPECT_STREQ(atk_object_get_description(a), "Are you sure you want to sign out?");
    EXPECT_EQ(window->get_focus(), button(CDialog::kCancelName));
    sendKey(*window, loop, GDK_KEY_Tab);
    EXPECT_EQ(window->get_focus(), button(CDialog::kConfirmName));
    sendKey(*window, loop, GDK_KEY_Tab);
    EXPECT_EQ(window->get_focus(), button(CDialog::kCancelName));
    sendKey(*window, loop, GDK_KEY_Escape);
    ASSERT_TRUE(shown.isReady());
    EXPECT_FALSE(shown.get());
    EXPECT_EQ(window->get_focus(), below);
}

TEST_F(CDialogTest, WithoutAPlaceForDialogsNothingShowsAndItCountsAsCancelled) {
    Gtk::Button loose("Not in a window");
    window.reset();
    settle(loop, 2);
    int runs = 0;
    auto shown = CDialog{.title = "T", .content = "C", .onConfirm = [&] { ++runs; }}.show(loose);
    loop.runUntilIdle();
    ASSERT_TRUE(shown.isReady());
    EXPECT_FALSE(shown.get());
    EXPECT_EQ(runs, 0);
}

}  // namespace
