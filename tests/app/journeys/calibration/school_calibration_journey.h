#pragma once
// A school's calibration as Helen Brooks runs it through the wired
// application: the steps both journeys take, whichever backend answers.
#include <atk/atk.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>

#include <functional>
#include <string>

#include "app/config/router/app_router.h"
#include "app/config/router/records/admin.h"
#include "app/views/cbde/calibration/calibration_report_page.h"
#include "app/views/cbde/calibration/calibration_report_widgets.h"
#include "app/views/cbde/calibration/calibration_round_page.h"
#include "app/views/cbde/calibration/calibration_section.h"
#include "app/views/cbde/calibration/calibration_widgets.h"
#include "app/views/cbde/calibration/create_calibration_round_page.h"
#include "app/widgets/quorvane/m_text_field.h"
#include "devserver/server/demo_seed.h"
#include "platform/router/router.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/config/quorvane_app/app_journey.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

namespace quorvane::school_calibration_journey {

using namespace quorvane::authviewtest;

class SchoolCalibrationFlow : public AppJourneyTest {
protected:
    // Waits for `done` the way the test's backend needs.
    virtual bool until(const std::function<bool()>& done) = 0;
    template <class W>
    W* shownPage() {
        W* found = nullptr;
        for (auto* w : uitest::descendantsOf<Gtk::Widget>(*window))
            if (auto* page = dynamic_cast<W*>(w); page && page->get_mapped()) found = page;
        return found;
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    // From the school's page: "Manage Space", then the "Calibration" tab.
    CalibrationSection* openTab() {
        router().push("/space/" + devserver::demoId("space", "umich-dentistry")).ignore();
        EXPECT_TRUE(until([&] { return button("space-manage-button") != nullptr; }));
        if (Gtk::Button* manage = button("space-manage-button")) press(*manage);
        EXPECT_TRUE(until([&] { return button("admin-space-tab-calibration") != nullptr; }));
        if (Gtk::Button* tab = button("admin-space-tab-calibration")) {
            EXPECT_NE(std::string(atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(tab->gobj())))).find("Calibration"),
                      std::string::npos);
            press(*tab);
        }
        CalibrationSection* section = nullptr;
        EXPECT_TRUE(until([&] {
            section = shownPage<CalibrationSection>();
            return section && section->shownState() != "loading";
        }));
        return section;
    }
    // As assistive technology presses it.
    void press(Gtk::Widget& widget) {
        viewtest::pressAccessibly(widget, loop);
    }
    Gtk::Button* button(const std::string& key) {
        for (auto* w : viewtest::findAll(window.get(), key))
            if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_mapped()) return b;
        return nullptr;
    }
    Gtk::Button* buttonLabelled(const std::string& text) {
        for (auto* b : uitest::descendantsOf<Gtk::Button>(*window))
            if (b->get_mapped() && b->get_label() == text) return b;
        return nullptr;
    }
    std::string snack() {
        for (auto* host : uitest::descendantsOf<platform::SnackbarHost>(*window))
            if (!host->currentMessage().empty()) return host->currentMessage();
        return "";
    }
    // Helen, signed in: a round from the school's Calibration tab, closed,
    // an anchor from its report, and the library that holds it.
    void startCloseAnchorAndFindInTheLibrary() {
        CalibrationSection* section = openTab();
        ASSERT_NE(section, nullptr);
        ASSERT_EQ(section->shownState(), "admin");
        ASSERT_TRUE(until([&] { return button("calibration-round-tile-" + devserver::demoId("calibration-round", "helen-open")); }));
        EXPECT_TRUE(viewtest::showsText(window.get(), "Trend across rounds"));
        saveScreenshot("school_calibration_tab");

        // A new round from the tab: three cases, two graders.
        ASSERT_NE(button("calibration-new-round"), nullptr);
        press(*button("calibration-new-round"));
        CreateCalibrationRoundPage* create = nullptr;
        ASSERT_TRUE(until([&] {
            create = shownPage<CreateCalibrationRoundPage>();
            return create && create->shownState() == "form";
        }));
        create->nameField()->entry().set_text("Winter operative calibration");
        ASSERT_NE(create->rubricBox(), nullptr);
        create->rubricBox()->set_active(0);
        int ticked = 0;
        for (auto* box : uitest::descendantsOf<Gtk::CheckButton>(*create)) {
            const std::string name = box->get_name();
            if (name.rfind("calibration-case-", 0) == 0 && ticked < 3) {
                press(*box);
                ++ticked;
            }
        }
        ASSERT_EQ(ticked, 3);
        for (const char* who : {"helen-brooks", "priya-natarajan"}) {
            Gtk::CheckButton* grader = create->graderBox(devserver::demoMemberId(who));
            ASSERT_NE(grader, nullptr) << who;
            press(*grader);
        }
        EXPECT_EQ(create->casesHeading()->get_text(), "Cases (3 of 3-10)");
        EXPECT_EQ(create->gradersHeading()->get_text(), "Graders (2)");
        saveScreenshot("school_calibration_create");
        press(*create->submitButton());
        ASSERT_TRUE(until([&] { return snack() == "Round created. Graders have been notified."; })) << snack();
        CalibrationRoundPage* round = nullptr;
        ASSERT_TRUE(until([&] {
            round = shownPage<CalibrationRoundPage>();
            return round && round->shownState() == "round" && round->body()->closeButton();
        }));
        EXPECT_EQ(round->title(), "Winter operative calibration");
        EXPECT_EQ(shownPage<CreateCalibrationRoundPage>(), nullptr);

        // Closed, its report offers anchors.
        press(*round->body()->closeButton());
        ASSERT_TRUE(until([&] { return buttonLabelled("Close round") != nullptr && buttonLabelled("Cancel"); }));
        press(*buttonLabelled("Close round"));
        ASSERT_TRUE(until([&] {
            round = shownPage<CalibrationRoundPage>();
            return round && round->shownState() == "round" && !round->body()->closeButton();
        }));
        press(*round->body()->adminReportButton());
        CalibrationReportPage* report = nullptr;
        ASSERT_TRUE(until([&] {
            report = shownPage<CalibrationReportPage>();
            return report && report->shownState() == "report" && report->view() && report->view()->canAnchor();
        }));
        CalibrationItemCard* card = nullptr;
        // A rating or yes/no item offers its values as chips.
        for (auto* c : report->view()->itemCards())
            if (!card && (c->item().type == "likert5" || c->item().type == "boolean")) card = c;
        ASSERT_NE(card, nullptr);
        card->expander().set_expanded(true);
        viewtest::settle(loop, 2);
        ASSERT_NE(card, nullptr);
        const std::string item = card->key();
        press(*card->anchorButtons().begin()->second);
        CalibrationAnchorSheet* sheet = nullptr;
        ASSERT_TRUE(until([&] { return (sheet = shownPage<CalibrationAnchorSheet>()) != nullptr; }));
        ASSERT_FALSE(sheet->chips().empty());
        press(*sheet->chips().front());
        sheet->setRationale("Agreed at the faculty meeting after the round.");
        saveScreenshot("school_calibration_anchor_sheet");
        press(*sheet->saveButton());
        ASSERT_TRUE(until([&] { return shownPage<CalibrationAnchorSheet>() == nullptr; })) << snack();
        ASSERT_TRUE(until([&] {
            report = shownPage<CalibrationReportPage>();
            if (!report || !report->view()) return false;
            CalibrationItemCard* again = report->view()->itemCard(item);
            return again && again->expander().get_expanded() && viewtest::showsText(again, "Edit");
        }));
        saveScreenshot("school_calibration_report");

        // Back on the tab, the library holds the anchor.
        router().pop();
        ASSERT_TRUE(until([&] { return shownPage<CalibrationRoundPage>() != nullptr; }));
        router().pop();
        ASSERT_TRUE(until([&] { return button("calibration-exemplar-library") != nullptr; }));
        press(*button("calibration-exemplar-library"));
        ASSERT_TRUE(until([&] {
            auto* library = shownPage<CalibrationExemplarsPage>();
            return library && library->shownState() == "library";
        }));
        EXPECT_TRUE(viewtest::showsText(window.get(), "Winter operative calibration"));
        EXPECT_TRUE(viewtest::showsText(window.get(), "Agreed at the faculty meeting after the round."));
        saveScreenshot("school_calibration_library");
    }
};

}  // namespace quorvane::school_calibration_journey
