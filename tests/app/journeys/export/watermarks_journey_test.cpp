// The demo member's export mark, through the application wired as main
// wires it, in a real window against the local backend: Settings shows the
// "Watermarks" row with the Quorvane mark, the row opens the Watermarks
// page, a text mark is added through its sheet and made the default, and
// back on Settings the row names it, as another process reads the window
// over the accessibility bus.
#include "tests/app/journeys/export/export_journey.h"

#include <gtkmm/entry.h>

#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/views/settings/watermarks/watermarks_settings_page.h"
#include "app/widgets/quorvane/m_rows.h"
#include "platform/router/router.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class WatermarksJourneyTest : public ExportJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
        openTheApp(1280, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    }
    platform::Router& signedIn() { return *AppRouter::authenticatedRouterConfig(*container); }
    void tap(Gtk::Widget* w) {
        ASSERT_NE(w, nullptr);
        if (auto* b = dynamic_cast<Gtk::Button*>(w))
            b->clicked();
        else
            ASSERT_TRUE(gtk_widget_activate(w->gobj()) || (g_signal_emit_by_name(w->gobj(), "clicked"), true));
    }
    WatermarksSettingsTile* settingsRow() {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "settings.watermarks.slot"))
            if (w->get_mapped()) return dynamic_cast<WatermarksSettingsTile*>(w);
        return nullptr;
    }
};

TEST_F(WatermarksJourneyTest, TheMemberAddsATextMarkAndMakesItTheDefault) {
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    signedIn().go("/settings/privacy");
    ASSERT_TRUE(waitAnsweringInRealTime([&] {
        return settingsRow() && settingsRow()->subtitle() == "On your exports: Quorvane mark";
    }));
    EXPECT_TRUE(busHolds(overTheBus(), "On your exports: Quorvane mark"));

    auto* row = dynamic_cast<MGroupedRow*>(keyed("settings.watermarks"));
    ASSERT_NE(row, nullptr);
    row->activate();
    const bool pageShown = waitAnsweringInRealTime([&] { return keyed("watermarks.settings.add") != nullptr; });
    if (!pageShown) saveScreenshot("watermarks-journey-page");
    ASSERT_TRUE(pageShown) << signedIn().location() << (keyed("watermarks.settings.unavailable") ? " unavailable" : "")
                           << (keyed("placeholder-title") ? " placeholder" : "");
    EXPECT_EQ(signedIn().location(), "/settings/watermarks");
    tap(keyed("watermarks.settings.add"));
    ASSERT_TRUE(waitAnsweringInRealTime([&] { return keyed("watermarks.settings.add.text") != nullptr; }));
    auto* textRow = dynamic_cast<MGroupedRow*>(keyed("watermarks.settings.add.text"));
    ASSERT_NE(textRow, nullptr);
    textRow->activate();
    ASSERT_TRUE(waitAnsweringInRealTime([&] { return keyed("watermarks.textMark.field") != nullptr; }));
    type(*dynamic_cast<Gtk::Entry*>(keyed("watermarks.textMark.field")), "  @journey  ");
    tap(keyed("watermarks.textMark.save"));

    // The new mark's row, then the default.
    WatermarksSettingsPage* page = nullptr;
    WatermarkMarkTile* added = nullptr;
    ASSERT_TRUE(waitAnsweringInRealTime([&] {
        page = dynamic_cast<WatermarksSettingsPage*>(keyed("watermarks.settings"));
        added = nullptr;
        if (!page) return false;
        for (Gtk::Widget* w : viewtest::findAll(page, "watermarks.settings.list"))
            if (auto* box = dynamic_cast<Gtk::Box*>(w))
                for (Gtk::Widget* c : box->get_children())
                    if (auto* t = dynamic_cast<WatermarkMarkTile*>(c); t && t->params().title == "@journey") added = t;
        return added != nullptr && !page->busy();
    }));
    EXPECT_TRUE(busHolds(overTheBus(), "@journey"));
    added->chooseButton().clicked();
    ASSERT_TRUE(waitAnsweringInRealTime([&] {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "watermarks.settings.list"))
            if (auto* box = dynamic_cast<Gtk::Box*>(w))
                for (Gtk::Widget* c : box->get_children())
                    if (auto* t = dynamic_cast<WatermarkMarkTile*>(c); t && t->params().title == "@journey")
                        return t->params().selected;
        return false;
    }));

    // Back on Settings the row names the new default.
    signedIn().go("/settings/privacy");
    ASSERT_TRUE(waitAnsweringInRealTime([&] {
        return settingsRow() && settingsRow()->subtitle() == "On your exports: @journey";
    }));
    EXPECT_TRUE(busHolds(overTheBus(), "On your exports: @journey"));
}

}  // namespace
