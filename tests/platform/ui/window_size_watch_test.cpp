// The size of a widget's window, told after the window's layout pass: what
// the owner asks for from there is laid out, and so is every later request
// from under it.
#include <gtkmm/label.h>

#include <memory>
#include <vector>

#include "platform/async/event_loop.h"
#include "platform/ui/window_size_watch.h"
#include "ui_test_support.h"

namespace {

class WindowSizeWatchTest : public UiTest {
protected:
    WindowSizeWatchTest() {
        // Set while the window's own size-allocate handlers run.
        window->signal_size_allocate().connect([this](Gtk::Allocation&) { inWindowPass = true; }, false);
        panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        line = Gtk::make_managed<Gtk::Label>("One");
        line->set_halign(Gtk::ALIGN_START);
        content->pack_start(*line, Gtk::PACK_SHRINK);
        content->pack_start(*panel, Gtk::PACK_SHRINK);
        window->show_all();
        pump();
    }
    // The watch on the panel; the panel takes a quarter of the window's
    // height as each size is told.
    void watch() {
        inWindowPass = false;
        watcher = std::make_unique<platform::WindowSizeWatch>(*panel, [this](int width, int height) {
            told.push_back({width, height});
            toldInsideThePass = toldInsideThePass || inWindowPass;
            panel->set_size_request(-1, height / 4);
        });
        // Connected after the watch: its handler has run by then.
        window->signal_size_allocate().connect([this](Gtk::Allocation&) { inWindowPass = false; });
    }
    // The window asks the display for the size in its next pass; the
    // display answers, and the window is laid out at it.
    void resizeTo(int width, int height) {
        window->resize(width, height);
        for (int i = 0; i < 5 && window->get_allocated_height() != height; ++i) {
            pump();
            gdk_display_sync(gdk_display_get_default());
        }
        pump();
    }

    Gtk::Box* panel = nullptr;
    Gtk::Label* line = nullptr;
    std::unique_ptr<platform::WindowSizeWatch> watcher;
    std::vector<std::pair<int, int>> told;
    bool inWindowPass = false;
    bool toldInsideThePass = false;
};

TEST_F(WindowSizeWatchTest, ToldAfterTheWindowsPassWhatItAsksForIsLaidOut) {
    watch();
    pump();
    ASSERT_EQ(told, (std::vector<std::pair<int, int>>{{640, 480}}));
    EXPECT_EQ(panel->get_allocated_height(), 120);

    resizeTo(640, 600);
    ASSERT_EQ(window->get_allocated_height(), 600);
    EXPECT_EQ(told.back(), std::make_pair(640, 600));
    EXPECT_EQ(panel->get_allocated_height(), 150);
    EXPECT_FALSE(toldInsideThePass);

    // A later request from beside the panel still reaches the window.
    line->set_text("One line, and then a much longer one after it");
    pump();
    int minimum = 0, natural = 0;
    line->get_preferred_width(minimum, natural);
    EXPECT_GE(line->get_allocated_width(), natural);
}

TEST_F(WindowSizeWatchTest, ANewSizeIsToldOnceAndNothingAfterTheWatchIsGone) {
    watch();
    pump();
    const std::size_t first = told.size();
    // Laid out again at the same size: nothing new to tell.
    content->queue_resize();
    pump();
    EXPECT_EQ(told.size(), first);

    watcher.reset();
    resizeTo(640, 560);
    ASSERT_EQ(window->get_allocated_height(), 560);
    EXPECT_EQ(told.size(), first);
}

TEST_F(WindowSizeWatchTest, FollowsTheOwnerIntoAnotherWindow) {
    watch();
    pump();
    auto other = std::make_unique<Gtk::Window>();
    other->set_default_size(400, 320);
    panel->reference();
    content->remove(*panel);
    other->add(*panel);
    panel->unreference();
    other->show_all();
    gdk_display_sync(gdk_display_get_default());
    for (int i = 0; i < 4; ++i) {
        pump();
        gtk_container_check_resize(GTK_CONTAINER(other->gobj()));
    }
    pump();
    EXPECT_EQ(told.back(), std::make_pair(400, 320));

    // The first window no longer tells it anything.
    const std::size_t before = told.size();
    resizeTo(640, 520);
    EXPECT_EQ(told.size(), before);
    watcher.reset();
}

}  // namespace

// Without the application's loop (a widget shown by plain GTK code), the
// size is told from GTK's own idle.
TEST(WindowSizeWatchWithoutALoop, TellsFromGtksIdle) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Gtk::Main::init_gtkmm_internals();
    ASSERT_EQ(platform::EventLoop::currentOrNull(), nullptr);
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(320, 240);
    auto* label = Gtk::make_managed<Gtk::Label>("Sized");
    window->add(*label);
    std::vector<std::pair<int, int>> told;
    platform::WindowSizeWatch watch(*label, [&](int width, int height) { told.push_back({width, height}); });
    window->show_all();
    for (int i = 0; i < 20 && told.empty(); ++i) {
        gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    }
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{320, 240}}));
}
