#include <gtest/gtest.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <vector>

#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_overlays.h"
#include "platform/async/test_event_loop.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

using namespace quorvane;
using namespace std::chrono_literals;

namespace {

class Overlays : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        window_.set_default_size(480, 640);
        page_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        page_->pack_start(*Gtk::make_managed<Gtk::Label>("page"));
        // As the root widget mounts them: the snackbar host over the overlay
        // host over the pages.
        host_.add(*page_);
        snackbars_.add(host_);
        window_.add(snackbars_);
        window_.show_all();
        uitest::pumpGtk();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            loop_.runUntilIdle();
            uitest::pumpGtk();
        }
    }
    struct GtkUp {
        GtkUp() { uitest::ensureGtk(); }
    } gtkUp_;
    platform::TestEventLoop loop_;
    Gtk::Window window_;
    platform::SnackbarHost snackbars_;
    platform::OverlayHost host_;
    Gtk::Box* page_ = nullptr;
};

MButton* buttonNamed(Gtk::Widget& root, const std::string& name) {
    for (auto* b : uitest::descendantsOf<MButton>(root))
        if (b->params().label == name) return b;
    return nullptr;
}

// The toast's action, a plain button of the snackbar.
Gtk::Button* actionNamed(Gtk::Widget& root, const std::string& label) {
    for (auto* b : uitest::descendantsOf<Gtk::Button>(root))
        if (b->get_label() == label) return b;
    return nullptr;
}

}  // namespace

TEST_F(Overlays, ToastWithoutAHostDoesNothing) {
    Gtk::Label orphan("x");
    EXPECT_EQ(showMToast(orphan, "Saved"), nullptr);
}

TEST_F(Overlays, ToastTimes) {
    auto plain = showMToast(*page_, "Saved", MToastTone::success);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->showing());
    EXPECT_EQ(plain->displayTime(), 4s);
    loop_.advance(3999ms);
    EXPECT_TRUE(plain->showing());
    loop_.advance(1ms);
    EXPECT_FALSE(plain->showing());

    // A label without an action: no action, gone after 4 s whatever the tone.
    auto labelOnly = showMToast(*page_, "Failed", MToastTone::error, std::string("Undo"));
    EXPECT_FALSE(labelOnly->hasAction());
    EXPECT_FALSE(labelOnly->persistent());
    EXPECT_EQ(labelOnly->displayTime(), 4s);
    labelOnly->close();

    // An error with an action but no label: no action, 10 s.
    auto noLabel = showMToast(*page_, "Failed", MToastTone::error, std::nullopt, [] {});
    EXPECT_FALSE(noLabel->hasAction());
    EXPECT_EQ(noLabel->displayTime(), 10s);
    loop_.advance(9s);
    EXPECT_TRUE(noLabel->showing());
    loop_.advance(1s);
    EXPECT_FALSE(noLabel->showing());
}

TEST_F(Overlays, ToastWithActionStaysUntilTaken) {
    int undone = 0;
    auto t = showMToast(*page_, "Deleted", MToastTone::neutral, std::string("Undo"), [&] { ++undone; });
    EXPECT_TRUE(t->hasAction());
    EXPECT_TRUE(t->persistent());
    loop_.advance(60s);
    EXPECT_TRUE(t->showing());
    Gtk::Button* undo = actionNamed(*t->widget(), "Undo");
    ASSERT_NE(undo, nullptr);
    undo->clicked();
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(t->showing());
}

TEST_F(Overlays, NewToastReplacesTheShownOneAtOnce) {
    auto first = showMToast(*page_, "One");
    auto second = showMToast(*page_, "Two");
    EXPECT_FALSE(first->showing());
    EXPECT_TRUE(second->showing());
    EXPECT_EQ(snackbars_.currentMessage(), "Two");
    EXPECT_EQ(snackbars_.waitingCount(), 0u);
    EXPECT_EQ(uitest::accessibleOf(*second->widget()).role, ATK_ROLE_NOTIFICATION);
    loop_.advance(4s);
    EXPECT_FALSE(second->showing());
    EXPECT_EQ(snackbars_.currentMessage(), "");
}

TEST_F(Overlays, ConfirmDialogAnswers) {
    auto yes = showMConfirmDialog(*page_);
    uitest::pumpGtk();
    EXPECT_EQ(host_.layerCount(), 1);
    MButton* del = buttonNamed(host_, "Delete case");
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->params().variant, MButtonVariant::destructive);
    del->clicked();
    settle();
    ASSERT_TRUE(yes.isReady());
    EXPECT_TRUE(yes.get());
    EXPECT_EQ(host_.layerCount(), 0);

    auto no = showMConfirmDialog(*page_);
    uitest::pumpGtk();
    buttonNamed(host_, "Cancel")->clicked();
    settle();
    EXPECT_FALSE(no.get());
}

TEST_F(Overlays, ConfirmDialogDismissedByEscapeIsFalse) {
    auto answer = showMConfirmDialog(*page_);
    uitest::pumpGtk();
    Gtk::Widget* dialog = nullptr;
    uitest::forEachDescendant(host_, [&](Gtk::Widget& w) {
        if (w.get_style_context()->has_class("m-dialog")) dialog = &w;
    });
    ASSERT_NE(dialog, nullptr);
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    ev->key.window = GDK_WINDOW(g_object_ref(window_.get_window()->gobj()));
    ev->key.keyval = GDK_KEY_Escape;
    // Through the window, to the focus inside the dialog and up from there.
    gtk_widget_event(GTK_WIDGET(window_.gobj()), ev);
    gdk_event_free(ev);
    settle();
    ASSERT_TRUE(answer.isReady());
    EXPECT_FALSE(answer.get());
}

TEST_F(Overlays, SheetClosesWithItsValueOrNothing) {
    auto chosen = showMSheet(
        *page_,
        [](MSheetHandle& h) -> Gtk::Widget* {
            auto* b = Gtk::make_managed<MButton>(
                MButton::Params{.label = "Pick", .onPressed = [&h] { h.close(std::string("picked")); }});
            return b;
        },
        "Share to");
    uitest::pumpGtk();
    bool heading = false;
    uitest::forEachDescendant(host_, [&](Gtk::Widget& w) {
        if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && l->get_text() == "Share to")
            heading = uitest::accessibleOf(*l).role == ATK_ROLE_HEADING;
    });
    EXPECT_TRUE(heading);
    buttonNamed(host_, "Pick")->clicked();
    settle();
    ASSERT_TRUE(chosen.isReady());
    ASSERT_TRUE(chosen.get().has_value());
    EXPECT_EQ(std::any_cast<std::string>(*chosen.get()), "picked");
    EXPECT_EQ(host_.layerCount(), 0);

    auto dismissed = showMSheet(*page_, [](MSheetHandle& h) -> Gtk::Widget* {
        h.dismiss();
        return nullptr;
    }, "Empty");
    settle();
    ASSERT_TRUE(dismissed.isReady());
    EXPECT_FALSE(dismissed.get().has_value());
}

// A toast raised by a widget inside a sheet or a dialog finds the window's
// host and shows on screen over the layer, not under its scrim.
TEST_F(Overlays, AToastRaisedInsideASheetOrDialogShowsAboveIt) {
    struct Case {
        const char* kind;
        std::function<void(Gtk::Widget* body)> open;
    };
    auto content = [](Gtk::Widget* body) {
        body->show_all();
        return body;
    };
    const std::vector<Case> cases = {
        {"bottom-sheet",
         [&](Gtk::Widget* body) {
             platform::showBottomSheet<bool>(*page_, [&](auto) { return content(body); }, {.title = "Share"}).ignore();
         }},
        {"draggable-sheet",
         [&](Gtk::Widget* body) {
             platform::DraggableSheetOptions o;
             o.title = "Share";
             o.snaps = {0.9, 0.9, 0.9, {}};
             platform::showDraggableSheet<bool>(*page_, [&](auto) { return content(body); }, o).ignore();
         }},
        {"dialog",
         [&](Gtk::Widget* body) {
             platform::showDialog<bool>(*page_, [&](auto) { return content(body); }, {.title = "Share"}).ignore();
         }},
        {"sheet", [&](Gtk::Widget* body) {
             showMSheet(*page_, [&](MSheetHandle&) { return content(body); }, "Share").ignore();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        body->set_size_request(360, 480);
        body->pack_start(*Gtk::make_managed<Gtk::Label>("Link"));
        c.open(body);
        settle();
        ASSERT_EQ(host_.layerCount(), 1);
        ASSERT_TRUE(body->get_mapped());
        EXPECT_EQ(platform::SnackbarHost::of(*body), &snackbars_);

        auto toast = showMToast(*body, "Link copied", MToastTone::success);
        ASSERT_TRUE(toast);
        ASSERT_TRUE(toast->showing());
        viewtest::paintFrames(window_, loop_, 3);
        ASSERT_NE(toast->widget(), nullptr);
        EXPECT_TRUE(toast->widget()->get_mapped());
        EXPECT_TRUE(uitest::drawnOnTop(*toast->widget(),
                                       uitest::screenshotDir() + "/toast_over_" + std::string(c.kind) + ".png"));

        snackbars_.clearSnackbars();
        host_.closeAll();
        settle();
    }
}

// Assistive technology is told of a toast when it shows, also when it waited
// behind another first.
TEST_F(Overlays, AToastIsALiveRegionWhetherItShowsAtOnceOrAfterWaiting) {
    auto atOnce = showMToast(*page_, "Saved");
    ASSERT_TRUE(atOnce && atOnce->widget());
    EXPECT_TRUE(uitest::accessibleOf(*atOnce->widget()).liveRegion);
    snackbars_.clearSnackbars();

    // Two notices in line: the toast makes the first go, then waits behind
    // the second.
    snackbars_.showSnackbar({.message = "Uploading", .persistent = true});
    snackbars_.showSnackbar({.message = "Still uploading", .persistent = true});
    auto waiting = showMToast(*page_, "Link copied", MToastTone::success);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(snackbars_.currentMessage(), "Still uploading");
    EXPECT_EQ(waiting->widget(), nullptr);
    snackbars_.hideCurrentSnackbar();
    uitest::pumpGtk();
    ASSERT_TRUE(waiting->showing());
    ASSERT_NE(waiting->widget(), nullptr);
    EXPECT_TRUE(waiting->widget()->get_mapped());
    const auto told = uitest::accessibleOf(*waiting->widget());
    EXPECT_TRUE(told.liveRegion);
    EXPECT_EQ(told.role, ATK_ROLE_NOTIFICATION);
    EXPECT_EQ(told.name, "Link copied");
}
