// The CODA export sheet: which options show for which format, what Export
// asks the backend for, the note while comments are on, and the sheet over
// a loopback backend with a saver that answers shared or dismissed.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <mutex>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/services/export/export_file_saver.h"
#include "app/views/cbde/dean/coda_export_sheet.h"
#include "app/views/cbde/dean/dean_providers.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/postable/postable_fixture.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

TEST(CodaExportOptionsTest, FormatsAndTheirOptionsByVisibilityRules) {
    EXPECT_EQ(codaOfferedFormats(false).size(), 3u);
    EXPECT_EQ(codaOfferedFormats(true).back(), CodaExportFormat::csvMilestones);
    struct Case {
        CodaExportFormat format;
        bool epa, student, shown;
    };
    const Case cases[] = {
        {CodaExportFormat::pdf, true, false, true},        {CodaExportFormat::pdf, true, true, false},
        {CodaExportFormat::pdf, false, false, false},      {CodaExportFormat::csvSummary, true, true, true},
        {CodaExportFormat::csvSignoffs, true, false, false}, {CodaExportFormat::csvMilestones, true, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codaGroupByShown(c.format, c.epa, c.student), c.shown) << static_cast<int>(c.format);
    EXPECT_TRUE(codaMilestoneOrderShown(CodaExportFormat::csvSignoffs, true));
    EXPECT_FALSE(codaMilestoneOrderShown(CodaExportFormat::csvSignoffs, false));
    EXPECT_FALSE(codaMilestoneOrderShown(CodaExportFormat::csvSummary, true));
}

TEST(CodaExportOptionsTest, TheNoteNeverPromisesNoClinicalDetailWhileCommentsAreIncluded) {
    EXPECT_EQ(codaFerpaNote(false),
              "This file contains student education records protected by FERPA. Your export is logged. No case "
              "content or patient information is included.");
    EXPECT_EQ(codaFerpaNote(true),
              "This file contains student education records protected by FERPA. Your export is logged. Grader "
              "comments are included and may mention clinical detail.");
}

class RecordingSaver : public ExportFileSaver {
public:
    platform::Future<ExportDelivery> deliver(Gtk::Widget&, std::vector<unsigned char> bytes, std::string fileName,
                                             std::optional<platform::ShareOrigin> origin, std::string mimeType,
                                             std::optional<std::string> subject) override {
        delivered.push_back(fileName);
        lastBytes = std::string(bytes.begin(), bytes.end());
        lastMime = mimeType;
        lastSubject = subject.value_or("");
        lastOrigin = origin;
        if (late) return late->future();
        return platform::makeReadyFuture(answer);
    }
    // Set: the share answers when the test says.
    std::optional<platform::Promise<ExportDelivery>> late;
    ExportDelivery answer = ExportDelivery::shared;
    std::vector<std::string> delivered;
    std::string lastBytes, lastMime, lastSubject;
    std::optional<platform::ShareOrigin> lastOrigin;
};

class CodaExportSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        server.server().Get(R"(/spaces/([^/]+)/coda_export)", [this](const httplib::Request& req,
                                                                     httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            std::string q;
            for (const auto& [k, v] : req.params) q += k + "=" + v + "&";
            queries.push_back(q);
            res.status = status;
            if (status != 200) {
                res.set_content(refusal, "application/json");
                return;
            }
            if (named) res.set_header("x-export-filename", "coda-cohort-summary.csv");
            res.set_content("a,b\n1,2\n", "text/csv");
        });
        server.start();
        api = postable_test::clientOf(session, server.url());
        platform::ProviderContainer::Options o;
        o.overrides.push_back(cbdeDeanApiProvider.overrideWithValue(std::make_shared<CbdeDeanApi>(api, clock)));
        o.overrides.push_back(
            exportFileSaverProvider.overrideWithValue(std::static_pointer_cast<ExportFileSaver>(saver)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }

    CodaExportSheetView& show(CodaExportParams params) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 800);
        view = Gtk::make_managed<CodaExportSheetView>(*container, std::move(params), [this] { ++done; });
        window->add(*view);
        window->show_all();
        settle();
        return *view;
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

    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
    }

    class FixedClock : public platform::Clock {
    public:
        platform::DateTime now() const override { return platform::DateTime::local(2026, 3, 5, 23, 30); }
    } clock;
    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::shared_ptr<RecordingSaver> saver = std::make_shared<RecordingSaver>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    CodaExportSheetView* view = nullptr;
    int done = 0;
    std::mutex mutex;
    std::vector<std::string> queries;
    int status = 200;
    std::string refusal = R"({"error":"Only school faculty can export."})";
    bool named = true;
};

const CodaExportParams kCohortWithEverything{.schoolId = "umich",
                                             .scopeLabel = "All students",
                                             .hasEpaDomains = true,
                                             .hasMilestones = true,
                                             .courseId = std::string("k-op"),
                                             .graduationYear = 2027,
                                             .pivot = DeanPivot::epa};

TEST_F(CodaExportSheetTest, TheMilestoneOrderIsSentOnlyWithTheLedgerWhileItsSwitchShows) {
    auto& sheet = show(kCohortWithEverything);
    EXPECT_TRUE(sheet.groupByRow().get_visible()) << "pdf for the cohort with EPA domains";
    EXPECT_FALSE(sheet.milestoneRow().get_visible());
    sheet.choose(CodaExportFormat::csvSignoffs);
    EXPECT_FALSE(sheet.groupByRow().get_visible());
    EXPECT_TRUE(sheet.milestoneRow().get_visible());
    sheet.milestoneSwitch().set_active(true);
    EXPECT_TRUE(sheet.request().groupByMilestone);
    sheet.choose(CodaExportFormat::csvSummary);
    EXPECT_FALSE(sheet.request().groupByMilestone) << "its switch no longer shows";
    EXPECT_EQ(sheet.request().pivot, DeanPivot::epa);
    EXPECT_EQ(sheet.request().courseId, std::optional<std::string>("k-op"));
}

TEST_F(CodaExportSheetTest, TheNoteFollowsTheCommentsSwitch) {
    auto& sheet = show(kCohortWithEverything);
    EXPECT_EQ(sheet.note().get_text(), codaFerpaNote(false));
    sheet.commentsSwitch().set_active(true);
    EXPECT_EQ(sheet.note().get_text(), codaFerpaNote(true));
    EXPECT_TRUE(sheet.request().includeComments);
}

TEST_F(CodaExportSheetTest, ASharedFileClosesTheSheet) {
    auto& sheet = show(kCohortWithEverything);
    sheet.choose(CodaExportFormat::csvSummary);
    sheet.exportButton().clicked();
    settle();
    ASSERT_EQ(saver->delivered, (std::vector<std::string>{"coda-cohort-summary.csv"}));
    EXPECT_EQ(saver->lastBytes, "a,b\n1,2\n");
    EXPECT_EQ(saver->lastSubject, "CODA competency export");
    EXPECT_EQ(saver->lastMime, "text/csv");
    ASSERT_TRUE(saver->lastOrigin.has_value());
    EXPECT_GT(saver->lastOrigin->width, 0);
    EXPECT_EQ(done, 1);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_NE(queries[0].find("course_id=k-op"), std::string::npos) << queries[0];
    EXPECT_NE(queries[0].find("pivot=epa"), std::string::npos) << queries[0];
    EXPECT_EQ(queries[0].find("group_by"), std::string::npos) << queries[0];
}

TEST_F(CodaExportSheetTest, ADismissedShareKeepsTheSheetOpen) {
    saver->answer = ExportDelivery::dismissed;
    auto& sheet = show(kCohortWithEverything);
    sheet.exportButton().clicked();
    settle();
    EXPECT_EQ(saver->delivered.size(), 1u);
    EXPECT_EQ(done, 0) << "a dismissed share is no finished export";
    EXPECT_FALSE(sheet.busy());
    EXPECT_TRUE(sheet.exportButton().get_sensitive());
}

TEST_F(CodaExportSheetTest, ARefusedDownloadShowsTheServersWords) {
    status = 403;
    auto& sheet = show(kCohortWithEverything);
    sheet.exportButton().clicked();
    settle();
    EXPECT_TRUE(saver->delivered.empty());
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(sheet.errorText().get_visible());
    EXPECT_FALSE(sheet.errorText().get_text().empty());
    EXPECT_FALSE(sheet.busy());
}

TEST_F(CodaExportSheetTest, AFileTheServerDoesNotNameIsNamedByTodaysLocalDate) {
    named = false;
    struct Case {
        CodaExportFormat format;
        std::optional<std::string> student;
        std::string name;
    };
    const Case cases[] = {
        {CodaExportFormat::csvSummary, std::nullopt, "coda-cohort-summary-2026-03-05.csv"},
        {CodaExportFormat::pdf, std::string("s-aisha"), "coda-student-2026-03-05.pdf"},
    };
    for (const Case& c : cases) {
        CodaExportParams params = kCohortWithEverything;
        params.studentId = c.student;
        auto& sheet = show(params);
        sheet.choose(c.format);
        sheet.exportButton().clicked();
        settle();
        ASSERT_FALSE(saver->delivered.empty());
        EXPECT_EQ(saver->delivered.back(), c.name);
    }
}

TEST_F(CodaExportSheetTest, ASheetClosedBeforeTheShareAnswersDropsTheResult) {
    saver->late.emplace();
    auto& sheet = show(kCohortWithEverything);
    sheet.exportButton().clicked();
    settle();
    ASSERT_EQ(saver->delivered.size(), 1u);
    EXPECT_TRUE(sheet.busy());
    window.reset();
    view = nullptr;
    saver->late->setValue(ExportDelivery::shared);
    settle();
    EXPECT_EQ(done, 0) << "a sheet that is gone is not closed again";
}

TEST_F(CodaExportSheetTest, ARefusalReadsAsTheServersSentenceOrAPlainOne) {
    struct Case {
        int status;
        std::string body;
        std::string shown;
    };
    const Case cases[] = {
        {403, R"({"error":"Only school faculty can export."})", "Only school faculty can export."},
        {500, R"({"error":"NoMethodError: undefined method for nil\n#0 app/exports.rb:12"})",
         "Export failed. Please try again."},
    };
    for (const Case& c : cases) {
        status = c.status;
        refusal = c.body;
        auto& sheet = show(kCohortWithEverything);
        sheet.exportButton().clicked();
        settle();
        EXPECT_EQ(sheet.errorText().get_text(), c.shown) << c.status;
    }
}

}  // namespace
}  // namespace quorvane
