// The case grading page in a window on the virtual clock with its drafts in
// a real SQLite file: the member's draft name, a locked or closed slot, the
// case notice, a refused save that keeps the answers, a save that returns
// after 400 ms, the gallery's height by the window's, and two members on
// one device who never see each other's drafts.
#include "tests/app/views/cbde/calibration_pages_fixture.h"

namespace quorvane::calibration_test {
namespace {

TEST(CalibrationGradeTexts, TheDraftNameIsTheMembersRoundAndSlot) {
    EXPECT_EQ(calibrationDraftKey(std::string("u1"), "r9", "s2"), std::string("calibration_u1_r9_s2"));
    EXPECT_EQ(CbdeDraftStore::rowKey(*calibrationDraftKey(std::string("u1"), "r9", "s2")),
              "cbde_draft_calibration_u1_r9_s2");
    EXPECT_EQ(calibrationDraftKey(std::nullopt, "r9", "s2"), std::nullopt);
    EXPECT_EQ(calibrationDraftKey(std::string(""), "r9", "s2"), std::nullopt);
}

TEST(CalibrationGradeTexts, TheNoticeSaysWhenTheCaseTextIsHidden) {
    EXPECT_EQ(calibrationCaseNotice(true),
              "Anonymized calibration case. Student details are hidden. This grade does not count toward the "
              "student's record.");
    EXPECT_EQ(calibrationCaseNotice(false),
              "Anonymized calibration case. Student details are hidden, and the admin has hidden the case text. This "
              "grade does not count toward the student's record.");
}

TEST(CalibrationGradeTexts, TheGalleryTakesAThirdOfTheWindowWithinItsBounds) {
    for (auto [window, height] : std::vector<std::pair<int, int>>{{400, 160}, {600, 180}, {800, 240}, {1200, 320}})
        EXPECT_EQ(calibrationGalleryHeight(window), height) << window;
}

class CalibrationGradePageTest : public CalibrationPagesTest {
protected:
    CalibrationGradePage* page() { return shown<CalibrationGradePage>(); }
    CalibrationGradeBody* body() { return page() ? page()->body() : nullptr; }
    bool formReady() { return body() && body()->form() && !body()->form()->restoring(); }
    Gtk::Entry* notes() {
        return body() && body()->form() ? dynamic_cast<Gtk::Entry*>(body()->form()->inputOf("notes")) : nullptr;
    }
    void openCase(const std::string& slot) {
        router->go("/calibration/rounds/r1/cases/" + slot);
        ASSERT_TRUE(waitFor([&] { return page() && page()->shownState() != "loading"; }));
    }
    void type(const std::string& text) {
        ASSERT_TRUE(waitFor([&] { return formReady(); }));
        ASSERT_NE(notes(), nullptr);
        notes()->set_text(text);
        settle();
        fx.loop.advance(std::chrono::seconds(2));
        settle();
    }
};

TEST_F(CalibrationGradePageTest, TheMembersDraftIsKeptUnderTheirNameForTheSlot) {
    start("/calibration/rounds/r1/cases/s2");
    ASSERT_TRUE(page() && page()->shownState() == "grade");
    EXPECT_EQ(page()->title(), "Case B");
    EXPECT_EQ(body()->draftKey(), std::string("calibration_dana_r1_s2"));
    EXPECT_EQ(body()->form()->get_name(), "calibration_form_s2");
    EXPECT_EQ(body()->noticeText(), calibrationCaseNotice(false));
    type("Apical lesion");
    const auto stored = storedDraft("calibration_dana_r1_s2");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((*stored)["notes"], "Apical lesion");
}

TEST_F(CalibrationGradePageTest, ALockedGradeIsReadOnlyAndNoDraftIsRead) {
    detail["my_grades"] = Json::array({Json{{"slot_id", "s1"}, {"response_json", {{"notes", "Saved answer"}}}, {"locked", true}}});
    detail["round"]["show_case_text"] = true;
    // A draft from before the lock stays unread.
    auto put = drafts->saveDraft("calibration_dana_r1_s1", Json{{"notes", "An old draft"}});
    start("/calibration/rounds/r1/cases/s1");
    ASSERT_TRUE(put.isReady());
    ASSERT_TRUE(waitFor([&] { return formReady(); }));
    EXPECT_FALSE(body()->editable());
    EXPECT_EQ(body()->draftKey(), std::nullopt);
    EXPECT_EQ(body()->form()->response()["notes"], "Saved answer");
    EXPECT_EQ(body()->form()->submitButton(), nullptr);
    EXPECT_EQ(body()->noticeText(), calibrationCaseNotice(true));
    EXPECT_TRUE(shows("Molar endo"));
}

TEST_F(CalibrationGradePageTest, NoGradeAndNoRightToGradeSaysGradingIsClosed) {
    detail["can_grade"] = false;
    start("/calibration/rounds/r1/cases/s3");
    ASSERT_TRUE(page() && page()->shownState() == "grade");
    EXPECT_EQ(body()->form(), nullptr);
    EXPECT_EQ(body()->closedText(), std::string("Grading is closed for you in this round."));
}

TEST_F(CalibrationGradePageTest, ASlotOutsideTheRoundAndAFailedLoadAreSaid) {
    start("/calibration/rounds/r1/cases/s9");
    ASSERT_TRUE(page());
    EXPECT_EQ(page()->shownState(), "missing");
    EXPECT_EQ(page()->messageText(), "This case is not part of the round.");
    EXPECT_EQ(page()->title(), "Calibration case");
    EXPECT_EQ(buttonLabelled("Retry"), nullptr);
    backend.routes["GET /calibration_rounds/r1"] = [](const platform::RequestOptions&) {
        return Answer{503, Json{{"error", "Calibration isn't switched on."}, {"code", "calibration_unavailable"}}};
    };
    platform::invalidate(*container, calibrationRoundProvider("r1"));
    settle();
    EXPECT_EQ(page()->shownState(), "error");
    EXPECT_EQ(page()->messageText(), "Calibration isn't available yet.");
    ASSERT_NE(buttonLabelled("Retry"), nullptr);
}

TEST_F(CalibrationGradePageTest, ARefusedSaveKeepsTheAnswersOnTheDevice) {
    backend.routes["PUT /calibration_rounds/r1/grades/s1"] = [](const platform::RequestOptions&) {
        return Answer{409, Json{{"error", "This round is closed."}, {"code", "failed_precondition:round_closed"}}};
    };
    start("/calibration/rounds/r1");
    router->push("/calibration/rounds/r1/cases/s1").ignore();
    ASSERT_TRUE(waitFor([&] { return formReady(); }));
    type("Periapical radiolucency");
    const int round = backend.asked["GET /calibration_rounds/r1"];
    body()->form()->submitButton()->clicked();
    settle();
    EXPECT_EQ(backend.asked["PUT /calibration_rounds/r1/grades/s1"], 1);
    EXPECT_EQ(snacks->currentMessage(), "This round is closed. Your answers are kept on this device.");
    fx.loop.advance(std::chrono::seconds(1));
    settle();
    ASSERT_TRUE(page());
    EXPECT_EQ(notes()->get_text(), "Periapical radiolucency");
    EXPECT_EQ(backend.asked["GET /calibration_rounds/r1"], round);
    const auto stored = storedDraft("calibration_dana_r1_s1");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((*stored)["notes"], "Periapical radiolucency");
}

TEST_F(CalibrationGradePageTest, ASavedGradeSaysSoAndReturnsFourHundredMillisecondsLater) {
    backend.routes["PUT /calibration_rounds/r1/grades/s1"] = [this](const platform::RequestOptions& o) {
        const Json* body = o.data.jsonValue();
        detail["my_grades"].push_back(
            Json{{"slot_id", "s1"}, {"response_json", body ? (*body)["response_json"] : Json::object()}});
        return Answer{200, Json{{"data", Json{{"slot_id", "s1"}, {"saved", true}}}}};
    };
    start("/calibration");
    router->push("/calibration/rounds/r1").ignore();
    settle();
    router->push("/calibration/rounds/r1/cases/s1").ignore();
    ASSERT_TRUE(waitFor([&] { return formReady(); }));
    type("Done");
    const int mine = backend.asked["GET /calibration_rounds"];
    body()->form()->submitButton()->clicked();
    settle();
    EXPECT_EQ(snacks->currentMessage(), "Case A saved.");
    EXPECT_EQ(backend.asked["GET /calibration_rounds"], mine + 1);
    fx.loop.advance(std::chrono::milliseconds(399));
    settle();
    EXPECT_EQ(topPath(), "/calibration/rounds/r1/cases/s1");
    fx.loop.advance(std::chrono::milliseconds(1));
    settle();
    EXPECT_EQ(topPath(), "/calibration/rounds/r1");
    auto* round = shown<CalibrationRoundPage>();
    ASSERT_NE(round, nullptr);
    std::vector<std::string> states;
    for (auto* icon : uitest::descendantsOf<CalibrationGradeStatusIcon>(*round)) states.push_back(icon->label());
    EXPECT_EQ(states.front(), "Saved");
    EXPECT_EQ(storedDraft("calibration_dana_r1_s1"), std::nullopt);
}

TEST_F(CalibrationGradePageTest, TheGalleryIsAThirdOfTheWindowWithinItsBounds) {
    for (auto [height, gallery] : std::vector<std::pair<int, int>>{{500, 160}, {800, 240}, {1150, 320}}) {
        SCOPED_TRACE(height);
        start("/calibration/rounds/r1/cases/s2", 900, height);
        ASSERT_TRUE(waitFor([&] { return body() && body()->gallery()->height() == gallery; }));
        window.reset();
        router.reset();
        container.reset();
        settle();
    }
}

TEST_F(CalibrationGradePageTest, TwoMembersOnOneDeviceNeverSeeEachOthersDraft) {
    start("/calibration/rounds/r1/cases/s1");
    type("Dana's unsaved answer");
    // Dana is signed out while idle: the page goes, and then the member.
    router->go("/");
    settle();
    setMember(std::nullopt);
    setMember(std::string("helen"));
    openCase("s1");
    ASSERT_TRUE(waitFor([&] { return formReady(); }));
    EXPECT_EQ(body()->draftKey(), std::string("calibration_helen_r1_s1"));
    EXPECT_EQ(notes()->get_text(), "");
    EXPECT_FALSE(body()->form()->response().contains("notes"));
    router->go("/");
    settle();
    setMember(std::nullopt);
    setMember(std::string("dana"));
    openCase("s1");
    ASSERT_TRUE(waitFor([&] { return formReady() && notes()->get_text() != ""; }));
    EXPECT_EQ(notes()->get_text(), "Dana's unsaved answer");
    EXPECT_EQ(storedDraft("calibration_helen_r1_s1"), std::nullopt);
}

}  // namespace
}  // namespace quorvane::calibration_test
