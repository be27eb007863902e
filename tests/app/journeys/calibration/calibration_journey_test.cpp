// Calibration in the application built as main() builds it, against the
// local backend in this process. Dana Reyes opens "Calibration (2)" in the
// rail, a round and a case, answers and leaves, finds her answers again,
// saves every case and submits, and sees the round move and the count drop;
// Helen Brooks closes her round and exports the CSV; Sam Okafor, sent to
// the round's location, is told it is not his.
#include <atk/atk.h>
#include <gtkmm/combobox.h>

#include "app/config/router/app_router.h"
#include "app/db/db_helper.h"
#include "app/services/export/export_file_saver.h"
#include "app/views/cbde/calibration/calibration_grade_page.h"
#include "app/views/cbde/calibration/calibration_round_page.h"
#include "app/views/cbde/calibration/calibration_widgets.h"
#include "app/views/cbde/calibration/my_calibration_page.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/widgets/cbde/dynamic_assessment_form.h"
#include "app/widgets/quorvane/m_button.h"
#include "devserver/server/demo_seed.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/config/quorvane_app/app_journey.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class RecordingSaver final : public ExportFileSaver {
public:
    platform::Future<ExportDelivery> deliver(Gtk::Widget&, std::vector<unsigned char> bytes, std::string fileName,
                                             std::optional<platform::ShareOrigin>, std::string mimeType,
                                             std::optional<std::string> subject) override {
        files.push_back({std::string(bytes.begin(), bytes.end()), fileName, mimeType, subject.value_or("")});
        return platform::makeReadyFuture(ExportDelivery::shared);
    }
    struct File {
        std::string text, name, mimeType, subject;
    };
    std::vector<File> files;
};

std::string helenOpen() { return devserver::demoId("calibration-round", "helen-open"); }
std::string slotOf(int n) { return devserver::demoId("calibration-slot", "helen-open-" + std::to_string(n)); }

class CalibrationJourneyTest : public AppJourneyTest {
protected:
    void signIn(const std::string& email) {
        wireAsTheStartUp();
        LocalDatabaseSettings settings;
        settings.directory = dir;
        openTheApp(1440, 900, {localDatabaseProvider.overrideWithValue(std::make_shared<LocalDatabase>(settings)),
                               exportFileSaverProvider.overrideWithValue(saver)});
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(email, kDemoPassword));
    }
    template <class W>
    W* shownPage() {
        W* found = nullptr;
        for (auto* w : uitest::descendantsOf<Gtk::Widget>(*window))
            if (auto* page = dynamic_cast<W*>(w); page && page->get_mapped()) found = page;
        return found;
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    CalibrationGradeBody* gradeBody() {
        auto* page = shownPage<CalibrationGradePage>();
        return page ? page->body() : nullptr;
    }
    DynamicAssessmentForm* form() {
        auto* body = gradeBody();
        return body && body->form() && !body->form()->restoring() ? body->form() : nullptr;
    }
    Gtk::Button* tileOf(const std::string& slot) {
        auto* page = shownPage<CalibrationRoundPage>();
        if (!page || page->shownState() != "round") return nullptr;
        for (auto* t : page->body()->caseTiles())
            if (t->get_name() == "calibration-case-tile-" + slot) return t;
        return nullptr;
    }
    void fillCase() {
        ASSERT_TRUE(runAdvancing([&] { return form() != nullptr; }));
        auto* signoff = dynamic_cast<Gtk::ComboBox*>(form()->inputOf("competency_signoff"));
        ASSERT_NE(signoff, nullptr);
        signoff->set_active_id("signed_off");
        auto* asepsis = dynamic_cast<Gtk::ComboBox*>(form()->inputOf("asepsis"));
        ASSERT_NE(asepsis, nullptr);
        asepsis->set_active_id("Maintained");
        viewtest::settle(loop);
        if (form()->response().value("preparation", 0) == 0) press(*form()->scaleButtons("preparation")[3]);
        if (!form()->response().value("infection_control", false)) press(*form()->inputOf("infection_control"));
        EXPECT_EQ(form()->response().value("preparation", 0), 4);
        EXPECT_TRUE(form()->response().value("infection_control", false));
    }
    // As assistive technology presses it.
    void press(Gtk::Widget& widget) {
        viewtest::pressAccessibly(widget, loop);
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
    std::shared_ptr<RecordingSaver> saver = std::make_shared<RecordingSaver>();
};

TEST_F(CalibrationJourneyTest, DanaGradesEveryCaseFromTheRailAndSubmits) {
    ASSERT_NO_FATAL_FAILURE(signIn(kDemoEmail));
    auto rail = [&] { return dynamic_cast<CNavItem*>(onScreen("nav-calibration")); };
    ASSERT_TRUE(runAdvancing([&] { return rail() && rail()->get_mapped(); }));
    EXPECT_EQ(rail()->label(), "Calibration (2)");
    rail()->activate();
    ASSERT_TRUE(runAdvancing([&] {
        auto* p = shownPage<MyCalibrationPage>();
        return p && p->shownState() == "list";
    }));
    MyCalibrationPage* mine = shownPage<MyCalibrationPage>();
    std::vector<std::string> todo;
    for (auto* t : mine->tiles("To do")) todo.push_back(t->roundId());
    ASSERT_NE(std::find(todo.begin(), todo.end(), helenOpen()), todo.end());
    for (auto* t : mine->tiles("To do"))
        if (t->roundId() == helenOpen()) t->clicked();
    ASSERT_TRUE(runAdvancing([&] { return tileOf(slotOf(2)) != nullptr; }));
    saveScreenshot("calibration_journey_round");

    // Case B: answered, left, and found again.
    tileOf(slotOf(2))->clicked();
    ASSERT_NO_FATAL_FAILURE(fillCase());
    const auto answered = form()->response();
    loop.advance(std::chrono::seconds(2));
    viewtest::settle(loop);
    router().pop();
    ASSERT_TRUE(runAdvancing([&] { return tileOf(slotOf(2)) != nullptr; }));
    tileOf(slotOf(2))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return form() && form()->response().contains("competency_signoff"); }));
    EXPECT_EQ(form()->response(), answered);
    saveScreenshot("calibration_journey_grade");

    // Every case saved: each save says so and returns to the round.
    for (int n : {2, 3}) {
        SCOPED_TRACE(n);
        if (n == 3) {
            ASSERT_TRUE(runAdvancing([&] { return tileOf(slotOf(3)) != nullptr && !shownPage<CalibrationGradePage>(); }));
            tileOf(slotOf(3))->clicked();
            ASSERT_NO_FATAL_FAILURE(fillCase());
        }
        form()->submitButton()->clicked();
        const bool saved = runAdvancing([&] { return snack() == std::string("Case ") + (n == 2 ? "B" : "C") + " saved."; });
        if (!saved && form()) {
            for (const auto& [k, m] : form()->errors()) ADD_FAILURE() << k << ": " << m;
            ADD_FAILURE() << form()->response().dump() << " / " << snack();
        }
        ASSERT_TRUE(saved);
        ASSERT_TRUE(runAdvancing([&] { return shownPage<CalibrationGradePage>() == nullptr; }));
    }
    auto* round = shownPage<CalibrationRoundPage>();
    ASSERT_TRUE(runAdvancing([&] {
        round = shownPage<CalibrationRoundPage>();
        return round && round->body()->submitButton() && round->body()->submitButton()->get_sensitive();
    }));
    EXPECT_EQ(round->body()->submitButton()->get_label(), "Submit my grades");
    round->body()->submitButton()->clicked();
    ASSERT_TRUE(runAdvancing([&] { return buttonLabelled("Submit") != nullptr; }));
    buttonLabelled("Submit")->clicked();
    ASSERT_TRUE(runAdvancing([&] { return snack() == "Grades submitted."; }));

    router().pop();
    ASSERT_TRUE(runAdvancing([&] {
        auto* p = shownPage<MyCalibrationPage>();
        if (!p) return false;
        for (auto* t : p->tiles("Submitted and closed"))
            if (t->roundId() == helenOpen()) return true;
        return false;
    }));
    // Back on the main page, the rail counts one round fewer.
    router().pop();
    EXPECT_TRUE(runAdvancing([&] { return rail() && rail()->get_mapped() && rail()->label() == "Calibration (1)"; }));
}

TEST_F(CalibrationJourneyTest, HelenClosesHerRoundAndExportsTheCsv) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test"));
    router().go(CalibrationPaths::round(helenOpen()));
    CalibrationRoundPage* page = nullptr;
    ASSERT_TRUE(runAdvancing([&] {
        page = shownPage<CalibrationRoundPage>();
        return page && page->shownState() == "round" && page->body()->closeButton();
    }));
    EXPECT_TRUE(viewtest::showsText(window.get(), "Your grading"));
    EXPECT_TRUE(viewtest::showsText(window.get(), "Graders"));
    EXPECT_TRUE(viewtest::showsText(window.get(), "Cases"));
    page->body()->closeButton()->clicked();
    ASSERT_TRUE(runAdvancing([&] { return buttonLabelled("Close round") != nullptr && buttonLabelled("Cancel"); }));
    buttonLabelled("Close round")->clicked();
    ASSERT_TRUE(runAdvancing([&] { return snack() == "Round closed."; }));
    ASSERT_TRUE(runAdvancing([&] {
        page = shownPage<CalibrationRoundPage>();
        return page && page->shownState() == "round" && !page->body()->closeButton();
    }));
    page->body()->exportCsvButton()->clicked();
    ASSERT_TRUE(runAdvancing([&] { return saver->files.size() == 1; }));
    EXPECT_EQ(saver->files[0].mimeType, "text/csv");
    EXPECT_EQ(saver->files[0].subject, "Faculty calibration evidence");
    EXPECT_NE(saver->files[0].name.find(".csv"), std::string::npos);
    EXPECT_FALSE(saver->files[0].text.empty());
}

TEST_F(CalibrationJourneyTest, SamIsToldTheRoundIsNotHis) {
    ASSERT_NO_FATAL_FAILURE(signIn("sam.okafor@quorvane.test"));
    EXPECT_EQ(onScreen("nav-calibration"), nullptr);
    router().go(CalibrationPaths::round(helenOpen()));
    ASSERT_TRUE(runAdvancing([&] {
        auto* p = shownPage<CalibrationRoundPage>();
        return p && p->shownState() == "error";
    }));
    EXPECT_EQ(shownPage<CalibrationRoundPage>()->messageText(), "This round is not available to you.");
}

}  // namespace
