// A student's competency record: the count rows' texts, the ledger cards'
// lines, then the page and the EPA tagging sheet in a window against a
// loopback backend that counts reads and keeps what it is sent.
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/views/cbde/dean/epa_domain_tag_sheet.h"
#include "app/views/cbde/dean/student_competency_record_page.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/state_views.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/postable/postable_fixture.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

using platform::DateTime;
using Json = nlohmann::json;

DeanCell cellOf(const char* json) { return DeanCell::fromJson(nlohmann::ordered_json::parse(json)); }

TEST(RecordCountsTest, SubtitleAndTrailingByTheCell) {
    DeanTarget crown{"crown", "Crown preparation", std::string("2-23"), std::nullopt, std::string("Fixed: crowns")};
    struct Case {
        const char* cell;
        std::string trailing;
        std::string subtitle;
    };
    const Case cases[] = {
        {nullptr, "0", "Fixed \u00b7 2-23"},
        {R"({"signed_off_count": 3, "minimum_required": 5, "exam_signed_off_count": 2, "status": "behind",
             "expected_now": 4})",
         "3 / 5", "Fixed \u00b7 2-23 \u00b7 2 competency exams \u00b7 Behind pace (4 expected by now)"},
        {R"({"signed_off_count": 5, "exam_signed_off_count": 2, "exam_minimum_required": 3, "needs_work_count": 1,
             "status": "met"})",
         "5", "Fixed \u00b7 2-23 \u00b7 2 of 3 competency exams \u00b7 1 needs work \u00b7 Met"},
        {R"({"signed_off_count": 1, "status": "on_track"})", "1", "Fixed \u00b7 2-23 \u00b7 On track"},
    };
    for (const Case& c : cases) {
        std::optional<DeanCell> cell;
        if (c.cell) cell = cellOf(c.cell);
        EXPECT_EQ(recordCountTrailing(cell ? &*cell : nullptr), c.trailing);
        EXPECT_EQ(recordCountSubtitle(crown, cell ? &*cell : nullptr), c.subtitle);
    }
}

RecordEntry entryOf(const char* json) { return RecordEntry::fromJson(nlohmann::ordered_json::parse(json)); }

TEST(RecordLedgerTest, TitleContextAndDateLines) {
    const std::vector<DeanTarget> categories{{"crown", "Crown preparation", std::string("2-23"), {}, {}},
                                             {"endo", "Endodontics", {}, {}, {}}};
    const std::vector<DeanMilestone> periods{
        DeanMilestone::fromJson(nlohmann::ordered_json::parse(
            R"({"id":"m1","name":"Milestone 1","starts_on":"2026-03-02","ends_on":"2026-03-06"})"))};
    const RecordEntry untagged = entryOf(R"({"status":"self_submitted","submitted_at":"2026-03-09T15:00:00"})");
    EXPECT_EQ(recordLedgerTitle(untagged, categories), "Untagged case");
    EXPECT_EQ(recordContextLine(untagged, periods), "Cross-course clinic log");
    EXPECT_EQ(recordDateLine(untagged), "Submitted Mar 9, 2026");
    EXPECT_EQ(recordStatusText("self_submitted"), "Submitted");
    EXPECT_EQ(recordStatusText("faculty_reviewing"), "In review");
    EXPECT_EQ(recordStatusText("sent_back_twice"), "sent back twice");

    const RecordEntry first = entryOf(R"({"category_ids":["crown","gone","endo"],"course_name":"Fixed III",
        "assignment_name":"Crown lab","assessment_kind":"competency_exam","status":"signed_off",
        "submitted_at":"2026-02-27T10:00:00","signed_off_at":"2026-03-02T09:00:00","signed_off_by_name":"Helen Brooks"})");
    EXPECT_EQ(recordLedgerTitle(first, categories), "Crown preparation (2-23), gone, Endodontics");
    EXPECT_EQ(recordContextLine(first, periods), "Fixed III \u00b7 Crown lab \u00b7 Competency exam \u00b7 Milestone 1")
        << "the first day of the period";
    EXPECT_EQ(recordDateLine(first), "Signed off Mar 2, 2026 by Helen Brooks");
    const RecordEntry last = entryOf(R"({"course_name":"Fixed III","status":"signed_off",
        "submitted_at":"2026-03-01T10:00:00","signed_off_at":"2026-03-06T23:00:00"})");
    EXPECT_EQ(recordContextLine(last, periods), "Fixed III \u00b7 Milestone 1") << "the last day of the period";
    const RecordEntry after = entryOf(R"({"course_name":"Fixed III","status":"signed_off",
        "submitted_at":"2026-03-01T10:00:00","signed_off_at":"2026-03-07T00:30:00"})");
    EXPECT_EQ(recordContextLine(after, periods), "Fixed III");
    const RecordEntry undated = entryOf(R"({"status":"signed_off","submitted_at":"2026-03-01T10:00:00",
        "decisions":[{"decision":"signed_off","decided_at":"2026-03-04T10:00:00","grader_name":"Dana Reyes"}]})");
    EXPECT_EQ(recordDateLine(undated), "Signed off Mar 4, 2026") << "a sign-off without its time: its decision's";
    EXPECT_EQ(recordDecisionLine(undated.decisions[0]), "Signed off \u00b7 Mar 4, 2026 \u00b7 Dana Reyes");
    const std::vector<RecordEntry> ledger{untagged, first, last};
    const auto sorted = recordSortedLedger(ledger);
    EXPECT_EQ(sorted[0], &ledger[0]);
    EXPECT_EQ(sorted[1], &ledger[2]);
    EXPECT_EQ(sorted[2], &ledger[1]);
}

TEST(EpaTagSheetTest, TitleSubtitleAndTheOrderedSelection) {
    EXPECT_EQ(epaTagSheetTitle({{"e1", "One", {}, {}, {}}}), "EPA domains");
    EXPECT_EQ(epaTagSheetTitle({{"e1", "One", {}, {}, {}}, {"e2", "Two", {}, {}, std::string("Care")}}), "Nested EPAs");
    EXPECT_EQ(epaTagSubtitle({"e1", "One", std::string("1.1"), std::string("Why"), {}}), std::optional<std::string>("1.1"));
    EXPECT_EQ(epaTagSubtitle({"e1", "One", {}, std::string("Why"), {}}), std::optional<std::string>("Why"));
    std::vector<std::string> s{"gone", "e1", "e2"};
    s = epaTagToggled(s, "e1", false);
    s = epaTagToggled(s, "e3", true);
    s = epaTagToggled(s, "e1", true);
    EXPECT_EQ(s, (std::vector<std::string>{"gone", "e2", "e3", "e1"}));
}

const char* kRecord = R"({"data":{
    "school": {"id": "umich", "name": "University of Michigan"},
    "features": {"competency_framework": true},
    "categories": [{"id": "crown", "name": "Crown preparation"}],
    "epa_domains": [{"id": "e1", "name": "Keep the field aseptic"}],
    "milestone_periods": [],
    "students": [{"student_id": "s-aisha", "display_name": "Aisha Bello", "graduation_year": 2026,
                  "at_risk_reasons": ["behind_pace"],
                  "cells": [{"target_id": "crown", "signed_off_count": 2, "minimum_required": 2, "status": "met"}]}],
    "epa_students": [{"student_id": "s-aisha", "display_name": "Aisha Bello", "at_risk_reasons": ["behind_pace", "inactive"],
                      "cells": []}],
    "ledger": [
      {"submission_id": "sub-1", "case_id": "case-1", "category_ids": ["crown"], "epa_domain_ids": ["e1", "old"],
       "course_name": "Fixed III", "status": "signed_off", "submitted_at": "2026-03-01T10:00:00",
       "signed_off_at": "2026-03-05T10:00:00",
       "decisions": [{"decision": "needs_work", "decided_at": "2026-03-02T10:00:00", "grader_name": "Dana Reyes",
                      "comments": "Redo the shoulder."}]},
      {"submission_id": "sub-2", "case_id": "case-2", "status": "self_submitted", "submitted_at": "2026-03-09T10:00:00"}
    ]}})";

class StudentRecordPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        server.server().Get(R"(/spaces/umich/coda_export)", [this](const httplib::Request& req,
                                                                  httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            reads.push_back(req.get_param_value("include_comments"));
            res.status = status;
            std::string b = body;
            if (!req.has_param("include_comments")) {
                const auto at = b.find(R"(, "comments": "Redo the shoulder.")");
                if (at != std::string::npos) b.erase(at, std::string(R"(, "comments": "Redo the shoulder.")").size());
            }
            res.set_content(status == 200 ? b : R"({"error":"Only the school's faculty can see this."})",
                            "application/json");
        });
        server.server().Get(R"(/cases/case-1/submissions/sub-1/epa_domains)",
                            [this](const httplib::Request&, httplib::Response& res) {
                                res.set_content(tags, "application/json");
                            });
        server.server().Put(R"(/cases/case-1/submissions/sub-1/epa_domains)",
                            [this](const httplib::Request& req, httplib::Response& res) {
                                std::lock_guard<std::mutex> lock(mutex);
                                tagPuts.push_back(Json::parse(req.body));
                                res.status = tagStatus;
                                res.set_content(tagStatus == 200 ? R"({"data":{}})"
                                                                 : R"({"error":"This submission is not graded yet."})",
                                                "application/json");
                            });
        server.start();
        api = postable_test::clientOf(session, server.url());
        platform::ProviderContainer::Options o;
        o.overrides.push_back(cbdeDeanApiProvider.overrideWithValue(std::make_shared<CbdeDeanApi>(api)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }

    void show() {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1200, 900);
        platform::ProviderScope::attach(*window, *container);
        page = Gtk::make_managed<StudentCompetencyRecordPage>(*container, "umich", "s-aisha", "Aisha");
        window->add(*page);
        window->show_all();
        settle();
    }

    void settle() {
        for (int i = 0; i < 100; ++i) {
            loop.runUntilIdle();
            uitest::pumpGtk();
            loop.advance(std::chrono::milliseconds(50));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        loop.runUntilIdle();
        uitest::pumpGtk();
    }

    template <class T = Gtk::Widget>
    std::vector<T*> all(Gtk::Widget& root, const std::string& name) {
        std::vector<T*> out;
        for (auto* w : uitest::descendantsOf<Gtk::Widget>(root))
            if (w->get_name() == name && w->get_mapped())
                if (auto* t = dynamic_cast<T*>(w)) out.push_back(t);
        return out;
    }
    bool shows(const std::string& text) {
        for (auto* l : uitest::descendantsOf<Gtk::Label>(*window))
            if (l->get_mapped() && l->get_text() == text) return true;
        return false;
    }
    bool showsContaining(const std::string& text) {
        for (auto* l : uitest::descendantsOf<Gtk::Label>(*window))
            if (l->get_mapped() && std::string(l->get_text()).find(text) != std::string::npos) return true;
        return false;
    }
    std::size_t readCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return reads.size();
    }

    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    StudentCompetencyRecordPage* page = nullptr;
    std::mutex mutex;
    std::vector<std::string> reads;
    int status = 200;
    std::string body = kRecord;
    std::string tags = R"({"data":{"epa_domain_ids":["old","e2"],"available":[
        {"id":"e1","name":"Keep the field aseptic","code":"1.1","group":"EPA 1: Deliver patient care"},
        {"id":"e2","name":"Prepare the tooth","description":"Reduction and margins","group":"EPA 1: Deliver patient care"},
        {"id":"e5","name":"Plan the care"}]}})";
    int tagStatus = 200;
    std::vector<Json> tagPuts;
};

TEST_F(StudentRecordPageTest, TheRecordWithItsCountsLedgerAndTheCommentsOnlyWithTheSwitch) {
    show();
    EXPECT_EQ(page->shownName(), "Aisha Bello");
    EXPECT_TRUE(page->exportButton().get_sensitive());
    EXPECT_TRUE(shows("Class of 2026 \u00b7 No submission activity yet"));
    EXPECT_TRUE(shows("Behind pace \u00b7 No recent activity")) << "both rows' reasons, each once";
    EXPECT_TRUE(shows("EPA domain entrustment"));
    EXPECT_TRUE(shows("2 / 2"));
    EXPECT_TRUE(shows("Met"));
    auto titles = all<Gtk::Label>(*window, "record-entry-title");
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0]->get_text(), "Untagged case") << "newest first";
    EXPECT_EQ(titles[1]->get_text(), "Crown preparation");
    EXPECT_TRUE(shows("Keep the field aseptic"));
    EXPECT_TRUE(shows("EPA domain")) << "an id the school no longer lists";
    auto edits = all<Gtk::Button>(*window, "record-edit-epa");
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_FALSE(showsContaining("Redo the shoulder."));
    page->commentsSwitch().set_active(true);
    settle();
    EXPECT_TRUE(showsContaining("\u201cRedo the shoulder.\u201d"));
    ASSERT_EQ(readCount(), 2u);
    EXPECT_EQ(reads.back(), "true");
}

TEST_F(StudentRecordPageTest, TabReachesTheBarTheCommentsSwitchAndEveryEpaButton) {
    show();
    std::vector<Gtk::Widget*> walk;
    for (int i = 0; i < 40; ++i) {
        window->child_focus(Gtk::DIR_TAB_FORWARD);
        Gtk::Widget* f = window->get_focus();
        if (f == nullptr || (!walk.empty() && f == walk.front())) break;
        walk.push_back(f);
    }
    auto reached = [&](Gtk::Widget& w) { return std::find(walk.begin(), walk.end(), &w) != walk.end(); };
    EXPECT_TRUE(reached(page->portfolioButton()));
    EXPECT_TRUE(reached(page->exportButton()));
    EXPECT_TRUE(reached(page->commentsSwitch()));
    auto edits = all<Gtk::Button>(*window, "record-edit-epa");
    ASSERT_EQ(edits.size(), 2u);
    for (auto* b : edits) EXPECT_TRUE(reached(*b));
}

TEST_F(StudentRecordPageTest, WithTheFrameworkOffTheChipsStayButNoEpaButton) {
    const auto at = body.find(R"("competency_framework": true)");
    body.replace(at, 28, R"("competency_framework": false)");
    show();
    EXPECT_TRUE(shows("Keep the field aseptic"));
    EXPECT_TRUE(all<Gtk::Button>(*window, "record-edit-epa").empty());
}

TEST_F(StudentRecordPageTest, AFailedReadShowsTheErrorWithTheRoutesName) {
    status = 403;
    show();
    EXPECT_TRUE(shows("Couldn't load this student's record."));
    EXPECT_EQ(page->shownName(), "Aisha");
    EXPECT_FALSE(page->exportButton().get_sensitive());
    status = 200;
    all<ErrorStateView>(*window, "record-error").at(0)->state()->retryButton()->clicked();
    settle();
    EXPECT_EQ(page->shownName(), "Aisha Bello");
}

TEST_F(StudentRecordPageTest, AnEmptyLedgerSaysSo) {
    body = R"({"data":{"school":{"name":"U"},"students":[{"student_id":"s","display_name":"Sam"}],"ledger":[]}})";
    show();
    EXPECT_TRUE(shows("No submissions yet."));
    EXPECT_FALSE(shows("EPA domain entrustment"));
}

class EpaSheetHost : public StudentRecordPageTest {
protected:
    EpaDomainTagSheetView& open() {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(700, 800);
        sheet = Gtk::make_managed<EpaDomainTagSheetView>(*container, "case-1", "sub-1", [this] { ++saved; });
        window->add(*sheet);
        window->show_all();
        // The tags come from the loopback server's thread: wait for them.
        for (int i = 0; i < 20 && !sheet->loaded() && sheet->errorText().get_text().empty(); ++i) settle();
        return *sheet;
    }
    EpaDomainTagSheetView* sheet = nullptr;
    int saved = 0;
};

TEST_F(EpaSheetHost, GroupedBoxesAndTheSelectionKeepingIdsNoLongerOffered) {
    auto& s = open();
    EXPECT_EQ(s.title().get_text(), "Nested EPAs");
    EXPECT_TRUE(shows("EPA 1: Deliver patient care"));
    ASSERT_NE(s.boxFor("e2"), nullptr);
    EXPECT_TRUE(s.boxFor("e2")->get_active());
    EXPECT_FALSE(s.boxFor("e1")->get_active());
    EXPECT_TRUE(shows("Reduction and margins"));
    s.boxFor("e2")->set_active(false);
    s.boxFor("e5")->set_active(true);
    s.boxFor("e1")->set_active(true);
    s.saveButton().clicked();
    settle();
    ASSERT_EQ(tagPuts.size(), 1u);
    EXPECT_EQ(tagPuts[0], Json::parse(R"({"epa_domain_ids":["old","e5","e1"]})"));
    EXPECT_EQ(saved, 1);
}

TEST_F(EpaSheetHost, ARefusedSaveKeepsTheSelectionAndSaysWhy) {
    tagStatus = 409;
    auto& s = open();
    s.boxFor("e1")->set_active(true);
    s.saveButton().clicked();
    settle();
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(s.errorText().get_text(), "This submission is not graded yet.");
    EXPECT_EQ(s.selection(), (std::vector<std::string>{"old", "e2", "e1"}));
    EXPECT_TRUE(s.saveButton().get_sensitive());
    EXPECT_TRUE(s.boxFor("e1")->get_sensitive());
}

TEST_F(EpaSheetHost, EveryBoxAndSaveTakeTheKeyboard) {
    auto& s = open();
    for (const char* id : {"e1", "e2", "e5"}) {
        Gtk::CheckButton* box = s.boxFor(id);
        ASSERT_NE(box, nullptr) << id;
        EXPECT_TRUE(box->get_mapped() && box->get_can_focus() && box->is_sensitive()) << id;
        box->grab_focus();
        EXPECT_EQ(window->get_focus(), box) << id;
    }
    s.saveButton().grab_focus();
    EXPECT_EQ(window->get_focus(), &s.saveButton());
}

TEST_F(EpaSheetHost, ASchoolWithoutDomainsSaysSo) {
    tags = R"({"data":{"epa_domain_ids":[],"available":[]}})";
    auto& s = open();
    EXPECT_TRUE(shows("This school has no EPA domains set up."));
    EXPECT_EQ(s.title().get_text(), "EPA domains");
}


// Pictures for a person to look at when QUORVANE_SCREENSHOT_DIR is set.
TEST_F(StudentRecordPageTest, ThePageAtTheWidthsItIsLookedAt) {
    for (auto [w, h] : {std::pair{1440, 900}, std::pair{900, 600}}) {
        window.reset();
        settle();
        show();
        window->resize(w, h);
        settle();
        viewtest::shotLightAndDark(*window, loop, "student-record-" + std::to_string(w) + "x" + std::to_string(h));
        EXPECT_EQ(page->shownName(), "Aisha Bello");
    }
}

TEST_F(EpaSheetHost, TheSheetAsAPicture) {
    open();
    viewtest::shotLightAndDark(*window, loop, "epa-tag-sheet");
    EXPECT_TRUE(sheet->loaded());
}

}  // namespace
}  // namespace quorvane
