// The school dashboards' client against a loopback REST server that records
// every request: the paths with each id one encoded segment, the query keys
// in their order, the three replace bodies, the "data" envelope, the failure
// texts of JSON, text and byte bodies, and the export's names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

#include "app/api/cbde_api.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/cbde/cbde_dean_api.h"
#include "app/utils/json_fields.h"
#include "platform/async/test_event_loop.h"
#include "platform/time/clock.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

struct Answer {
    int status = 200;
    std::string body;
    std::string type = "application/json";
    std::string exportName;
};

struct Seen {
    std::string method;
    std::string target;
    std::string body;
};

class CbdeDeanApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            Answer answer;
            {
                std::lock_guard<std::mutex> lock(mutex);
                seen.push_back({req.method, req.target, req.body});
                auto it = answers.find(req.method + " " + req.path);
                if (it == answers.end()) {
                    res.status = 404;
                    res.set_content(R"({"error":"Not found"})", "application/json");
                    return;
                }
                answer = it->second;
            }
            res.status = answer.status;
            if (!answer.exportName.empty()) res.set_header("x-export-filename", answer.exportName);
            res.set_content(answer.body, answer.type);
        };
        rest.server().Get(".*", handler);
        rest.server().Put(".*", handler);
        rest.start();
        PollEtagInterceptor::instance()->clear();
        ApiConfig config;
        config.apiBaseUrl = rest.url();
        vexo = VexoInstance::create(session.hooks(), std::nullopt, config);
    }

    void answer(const std::string& route, Answer a) {
        std::lock_guard<std::mutex> lock(mutex);
        answers[route] = std::move(a);
    }
    void answerData(const std::string& route, const std::string& data = "{}") {
        answer(route, {200, R"({"data":)" + data + "}"});
    }

    std::vector<Seen> requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
    Seen last() {
        auto all = requests();
        return all.empty() ? Seen{} : all.back();
    }

    template <class T>
    bool settle(const platform::Future<T>& f) {
        for (int i = 0; i < 4000 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (!f.isReady()) loop.advance(std::chrono::milliseconds(200));
            if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        loop.runUntilIdle();
        return f.isReady();
    }

    template <class T>
    CbdeApiException failureOf(const platform::Future<T>& f) {
        EXPECT_TRUE(f.hasError());
        try {
            f.get();
        } catch (const CbdeApiException& e) {
            return e;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a CbdeApiException: " << e.what();
        }
        return CbdeApiException(-1, "none");
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer rest;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> vexo;
    platform::FixedClock clock{platform::DateTime::local(2026, 3, 5, 23, 30)};
    std::mutex mutex;
    std::map<std::string, Answer> answers;
    std::vector<Seen> seen;

    CbdeDeanApi api() { return CbdeDeanApi(vexo, clock); }
};

TEST_F(CbdeDeanApiTest, TheCohortQuerySendsThePivotAlwaysAndTheFiltersOnlyWhenChosen) {
    answerData("GET /spaces/s1/cohort_progress", R"({"pivot":"epa","students":[{"student_id":"u1"}]})");
    auto plain = api().getCohortProgress("s1", std::nullopt, std::nullopt, DeanPivot::epa);
    ASSERT_TRUE(settle(plain));
    ASSERT_FALSE(plain.hasError());
    EXPECT_EQ(plain.get().pivot, DeanPivot::epa);
    EXPECT_EQ(plain.get().students.size(), 1u);
    EXPECT_EQ(last().target, "/spaces/s1/cohort_progress?pivot=epa");

    auto filtered = api().getCohortProgress("s1", std::string("k1"), 2027, DeanPivot::category);
    ASSERT_TRUE(settle(filtered));
    EXPECT_EQ(last().target, "/spaces/s1/cohort_progress?pivot=category&course_id=k1&graduation_year=2027");
}

TEST_F(CbdeDeanApiTest, EveryIdIsOneEncodedSegmentAndAnEmptyOneAsksNothing) {
    auto odd = api().getCohortProgress("a/b?..", std::nullopt, std::nullopt, DeanPivot::category);
    ASSERT_TRUE(settle(odd));
    EXPECT_EQ(last().target, "/spaces/a%2Fb%3F../cohort_progress?pivot=category");

    auto dots = api().getFramework("..");
    ASSERT_TRUE(settle(dots));
    EXPECT_EQ(last().target, "/spaces/%2E%2E/competency_framework");

    auto tags = api().putEpaTags("c/1", "s 2", {"e1"});
    ASSERT_TRUE(settle(tags));
    EXPECT_EQ(last().target, "/cases/c%2F1/submissions/s%202/epa_domains");

    const std::size_t before = requests().size();
    auto f1 = api().getFramework("");
    auto f2 = api().putAssessmentKind("a1", "", true);
    auto f3 = api().getEpaTags("c1", "");
    auto f4 = api().getCompetencyRecord("s1", "", false);
    CodaExportRequest request;
    auto f5 = api().downloadExport(request);
    ASSERT_TRUE(settle(f1) && settle(f2) && settle(f3) && settle(f4) && settle(f5));
    for (int status : {failureOf(f1).status, failureOf(f2).status, failureOf(f3).status, failureOf(f4).status,
                       failureOf(f5).status})
        EXPECT_EQ(status, 0);
    EXPECT_EQ(failureOf(f1).error, "Missing school id.");
    EXPECT_EQ(requests().size(), before) << "nothing was asked";
}

TEST_F(CbdeDeanApiTest, TheMinimumsBodyAlwaysNamesItsCourseAndLeavesOutAnAbsentExamCount) {
    answerData("PUT /spaces/s1/competency_framework/minimums");
    DeanMinimum a;
    a.targetId = "c1";
    a.requiredCount = 4;
    a.dimension = DeanPivot::epa;
    a.courseSpaceId = "ignored";
    DeanMinimum b;
    b.targetId = "c2";
    b.requiredCount = 2;
    b.requiredExamCount = 1;
    auto schoolWide = api().putMinimums("s1", std::nullopt, DeanPivot::category, {a, b});
    ASSERT_TRUE(settle(schoolWide));
    ASSERT_FALSE(schoolWide.hasError());
    EXPECT_EQ(Json::parse(last().body),
              Json::parse(R"({"course_space_id":null,"dimension":"category","minimums":[
                  {"target_id":"c1","required_count":4},
                  {"target_id":"c2","required_count":2,"required_exam_count":1}]})"));
    EXPECT_NE(last().body.find("\"course_space_id\":null"), std::string::npos) << "present, as null";

    auto course = api().putMinimums("s1", std::string("k1"), DeanPivot::epa, {});
    ASSERT_TRUE(settle(course));
    EXPECT_EQ(Json::parse(last().body), Json::parse(R"({"course_space_id":"k1","dimension":"epa","minimums":[]})"));
}

TEST_F(CbdeDeanApiTest, EpaDomainsAreSentInOrderWithSortOrdersByPosition) {
    answerData("PUT /spaces/s1/competency_framework/epa_domains");
    DeanEpaDomain first;
    first.id = "e1";
    first.name = "Gather";
    first.description = "History";
    first.key = "epa_1";
    first.parentId = "p";
    first.number = "1";
    first.codaCodes = {"2-12"};
    DeanEpaDomain added;
    added.name = "New";
    DeanEpaDomain third;
    third.id = "e3";
    third.name = "Old";
    third.archived = true;
    auto f = api().putEpaDomains("s1", {first, added, third});
    ASSERT_TRUE(settle(f));
    ASSERT_FALSE(f.hasError());
    const Json body = Json::parse(last().body);
    EXPECT_EQ(body, Json::parse(R"({"domains":[
        {"id":"e1","name":"Gather","description":"History","sort_order":10,"archived":false},
        {"name":"New","description":null,"sort_order":20,"archived":false},
        {"id":"e3","name":"Old","description":null,"sort_order":30,"archived":true}]})"));
}

TEST_F(CbdeDeanApiTest, MilestonesGoBackAsTheDatesTheyWereReadAs) {
    answerData("PUT /spaces/s1/competency_framework/milestone_periods");
    // Read in a zone west of UTC and written back unchanged.
    setenv("TZ", "America/Los_Angeles", 1);
    tzset();
    const DeanMilestone fall =
        DeanMilestone::fromJson(Json{{"id", "m1"}, {"name", "Fall"}, {"starts_on", "2026-09-01T00:00:00Z"},
                                     {"ends_on", "2026-12-20"}});
    DeanMilestone spring;
    spring.name = "Spring";
    spring.startsOn = platform::CivilDate(27, 1, 5);
    spring.endsOn = platform::CivilDate(2027, 5, 1);
    auto f = api().putMilestones("s1", {fall, spring});
    ASSERT_TRUE(settle(f));
    unsetenv("TZ");
    tzset();
    ASSERT_FALSE(f.hasError());
    EXPECT_EQ(Json::parse(last().body), Json::parse(R"({"periods":[
        {"id":"m1","name":"Fall","starts_on":"2026-09-01","ends_on":"2026-12-20"},
        {"name":"Spring","starts_on":"0027-01-05","ends_on":"2027-05-01"}]})"));
}

TEST_F(CbdeDeanApiTest, TheAssessmentKindGoesToTheAssignmentsOwnCourse) {
    answerData("PUT /spaces/course-c/assignments/a1/assessment_kind");
    auto exam = api().putAssessmentKind("a1", "course-c", true);
    ASSERT_TRUE(settle(exam));
    ASSERT_FALSE(exam.hasError());
    EXPECT_EQ(last().target, "/spaces/course-c/assignments/a1/assessment_kind");
    EXPECT_EQ(Json::parse(last().body), Json::parse(R"({"assessment_kind":"competency_exam"})"));
    auto practice = api().putAssessmentKind("a1", "course-c", false);
    ASSERT_TRUE(settle(practice));
    EXPECT_EQ(Json::parse(last().body), Json::parse(R"({"assessment_kind":"practice"})"));
}

TEST_F(CbdeDeanApiTest, TheRecordAndTheTagsAreReadFromTheirPaths) {
    answerData("GET /spaces/s1/coda_export", R"({"students":[{"student_id":"u1"}],"ledger":[{"submission_id":"x"}]})");
    auto record = api().getCompetencyRecord("s1", "u1", false);
    ASSERT_TRUE(settle(record));
    ASSERT_FALSE(record.hasError());
    EXPECT_EQ(record.get().ledger.size(), 1u);
    EXPECT_EQ(last().target, "/spaces/s1/coda_export?format=json&student_id=u1");
    auto withComments = api().getCompetencyRecord("s1", "u1", true);
    ASSERT_TRUE(settle(withComments));
    EXPECT_EQ(last().target, "/spaces/s1/coda_export?format=json&student_id=u1&include_comments=true");

    answerData("GET /cases/c1/submissions/s1/epa_domains", R"({"epa_domain_ids":["e2","e1"]})");
    auto tags = api().getEpaTags("c1", "s1");
    ASSERT_TRUE(settle(tags));
    EXPECT_EQ(tags.get().epaDomainIds, (std::vector<std::string>{"e2", "e1"}));
    answerData("PUT /cases/c1/submissions/s1/epa_domains");
    auto put = api().putEpaTags("c1", "s1", {"e2", "e1"});
    ASSERT_TRUE(settle(put));
    EXPECT_EQ(Json::parse(last().body), Json::parse(R"({"epa_domain_ids":["e2","e1"]})"));
}

TEST_F(CbdeDeanApiTest, OnlyAnObjectUnderDataIsAnAnswer) {
    struct Case {
        const char* body;
        bool ok;
    };
    const Case cases[] = {
        {R"({"data":{}})", true},
        {R"({"students":[]})", false},
        {R"({"data":[]})", false},
        {R"({"data":null})", false},
        {R"([])", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        answer("GET /spaces/s1/school_overview", {200, c.body});
        auto f = api().getSchoolOverview("s1");
        ASSERT_TRUE(settle(f));
        if (c.ok) {
            ASSERT_FALSE(f.hasError());
            EXPECT_EQ(f.get().faculty, 0);
        } else {
            const CbdeApiException e = failureOf(f);
            EXPECT_EQ(e.status, 200);
            EXPECT_EQ(e.error, "Unexpected response shape.");
        }
    }
}

TEST_F(CbdeDeanApiTest, ADecodingFailureReachesTheCallerUnchanged) {
    answerData("GET /spaces/s1/cohort_progress", R"({"school":"s1"})");
    auto f = api().getCohortProgress("s1", std::nullopt, std::nullopt, DeanPivot::category);
    ASSERT_TRUE(settle(f));
    ASSERT_TRUE(f.hasError());
    EXPECT_THROW(f.get(), json_fields::JsonTypeError);
}

TEST_F(CbdeDeanApiTest, FailuresCarryTheStatusAndTheServersErrorText) {
    answer("GET /spaces/s1/competency_framework", {403, R"({"error":"Only the school's faculty can see this."})"});
    auto refused = api().getFramework("s1");
    ASSERT_TRUE(settle(refused));
    EXPECT_EQ(failureOf(refused).status, 403);
    EXPECT_EQ(failureOf(refused).error, "Only the school's faculty can see this.");
    EXPECT_EQ(failureOf(refused).code, std::nullopt);

    answer("GET /spaces/s2/competency_framework", {500, "upstream exploded", "text/plain"});
    auto plain = api().getFramework("s2");
    ASSERT_TRUE(settle(plain));
    const CbdeApiException plainError = failureOf(plain);
    EXPECT_EQ(plainError.status, 500);
    EXPECT_NE(plainError.error, "upstream exploded") << "the transport's own message";
    EXPECT_FALSE(plainError.error.empty());

    answer("GET /spaces/s3/competency_framework", {502, R"(<html>"error" : "Gateway down"</html>)", "text/html"});
    auto html = api().getFramework("s3");
    ASSERT_TRUE(settle(html));
    EXPECT_EQ(failureOf(html).error, "Gateway down");

    answer("PUT /spaces/s1/competency_framework/milestone_periods",
           {422, R"({"error":"Fall and Spring overlap."})"});
    auto overlap = api().putMilestones("s1", {});
    ASSERT_TRUE(settle(overlap));
    EXPECT_EQ(failureOf(overlap).status, 422);
    EXPECT_EQ(failureOf(overlap).error, "Fall and Spring overlap.");
}

TEST_F(CbdeDeanApiTest, ARefusedConnectionFailsWithStatusZero) {
    ApiConfig config;
    config.apiBaseUrl = "http://127.0.0.1:1";
    CbdeDeanApi nowhere(VexoInstance::create(session.hooks(), std::nullopt, config), clock);
    auto f = nowhere.getFramework("s1");
    ASSERT_TRUE(settle(f));
    EXPECT_EQ(failureOf(f).status, 0);
    EXPECT_FALSE(failureOf(f).error.empty());
}

TEST_F(CbdeDeanApiTest, AFailedExportsByteBodyStillYieldsTheServersTextDecodedAsUtf8) {
    answer("GET /spaces/s1/coda_export", {403, "{\"error\":\"Acc\xC3\xA8s refus\xC3\xA9 \xFF\"}", "application/pdf"});
    CodaExportRequest request;
    request.schoolId = "s1";
    auto f = api().downloadExport(request);
    ASSERT_TRUE(settle(f));
    const CbdeApiException e = failureOf(f);
    EXPECT_EQ(e.status, 403);
    EXPECT_EQ(e.error, "Acc\xC3\xA8s refus\xC3\xA9 \xEF\xBF\xBD") << "whole letters, a replacement for the bad byte";
}

TEST_F(CbdeDeanApiTest, TheExportQueryFollowsItsOrderAndSendsNoFalseFlag) {
    answer("GET /spaces/s1/coda_export", {200, "%PDF-1", "application/pdf"});
    CodaExportRequest all;
    all.schoolId = "s1";
    all.format = CodaExportFormat::csvSignoffs;
    all.pivot = DeanPivot::epa;
    all.studentId = "u1";
    all.courseId = "k1";
    all.graduationYear = 2027;
    all.includeComments = true;
    all.groupByMilestone = true;
    auto full = api().downloadExport(all);
    ASSERT_TRUE(settle(full));
    ASSERT_FALSE(full.hasError());
    EXPECT_EQ(last().target,
              "/spaces/s1/coda_export?format=csv&section=signoffs&pivot=epa&student_id=u1&course_id=k1"
              "&graduation_year=2027&include_comments=true&group_by=milestone");
    CodaExportRequest pdf;
    pdf.schoolId = "s1";
    auto bare = api().downloadExport(pdf);
    ASSERT_TRUE(settle(bare));
    EXPECT_EQ(last().target, "/spaces/s1/coda_export?format=pdf&pivot=category");
    EXPECT_EQ(bare.get().bytes, (std::vector<std::uint8_t>{'%', 'P', 'D', 'F', '-', '1'}));
    EXPECT_EQ(bare.get().mimeType, "application/pdf");
    EXPECT_EQ(full.get().mimeType, "text/csv");
}

TEST_F(CbdeDeanApiTest, ExportsAreNamedByTodaysLocalDateWithoutAServerName) {
    answer("GET /spaces/s1/coda_export", {200, "a,b\n", "text/csv"});
    struct Case {
        CodaExportFormat format;
        std::optional<std::string> student;
        const char* name;
    };
    const Case cases[] = {
        {CodaExportFormat::csvSummary, std::nullopt, "coda-cohort-summary-2026-03-05.csv"},
        {CodaExportFormat::pdf, "u1", "coda-student-2026-03-05.pdf"},
        {CodaExportFormat::csvSignoffs, "u1", "coda-student-signoffs-2026-03-05.csv"},
        {CodaExportFormat::csvMilestones, std::nullopt, "coda-cohort-milestones-2026-03-05.csv"},
    };
    for (const Case& c : cases) {
        CodaExportRequest request;
        request.schoolId = "s1";
        request.format = c.format;
        request.studentId = c.student;
        auto f = api().downloadExport(request);
        ASSERT_TRUE(settle(f));
        ASSERT_FALSE(f.hasError());
        EXPECT_EQ(f.get().fileName, c.name);
    }
    clock.set(platform::DateTime::local(2027, 1, 2, 0, 5));
    CodaExportRequest later;
    later.schoolId = "s1";
    auto f = api().downloadExport(later);
    ASSERT_TRUE(settle(f));
    EXPECT_EQ(f.get().fileName, "coda-cohort-2027-01-02.pdf");
}

TEST_F(CbdeDeanApiTest, AServerNameKeepsOnlyASafeBaseNameWithTheFormatsExtension) {
    struct Case {
        const char* header;
        const char* name;
    };
    const Case cases[] = {
        {"umich-coda-2026.csv", "umich-coda-2026.csv"},
        {"../../.bashrc", "bashrc.csv"},
        {"reports/umich.pdf", "umich.pdf.csv"},
        {"..", "coda-cohort-summary-2026-03-05.csv"},
        {"a\tb.csv", "ab.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        answer("GET /spaces/s1/coda_export", {200, "a,b\n", "text/csv", c.header});
        CodaExportRequest request;
        request.schoolId = "s1";
        request.format = CodaExportFormat::csvSummary;
        auto f = api().downloadExport(request);
        ASSERT_TRUE(settle(f));
        ASSERT_FALSE(f.hasError());
        EXPECT_EQ(f.get().fileName, c.name);
    }
    answer("GET /spaces/s1/coda_export", {200, "a", "text/csv", std::string(200, 'n') + ".csv"});
    CodaExportRequest request;
    request.schoolId = "s1";
    request.format = CodaExportFormat::csvSummary;
    auto longName = api().downloadExport(request);
    ASSERT_TRUE(settle(longName));
    EXPECT_EQ(longName.get().fileName.size(), 120u);
}

TEST(CodaExportFormatTest, LabelsFormatsAndSections) {
    EXPECT_EQ(std::size(kCodaExportFormats), 4u);
    EXPECT_STREQ(codaExportLabel(CodaExportFormat::pdf), "PDF report");
    EXPECT_STREQ(codaExportLabel(CodaExportFormat::csvMilestones), "CSV: by Milestone period");
    EXPECT_STREQ(codaExportDescription(CodaExportFormat::csvSummary),
                 "One row per student and procedure category or EPA domain.");
    EXPECT_STREQ(codaExportWireFormat(CodaExportFormat::csvSummary), "csv");
    EXPECT_EQ(codaExportSection(CodaExportFormat::pdf), std::nullopt);
    EXPECT_EQ(codaExportSection(CodaExportFormat::csvSignoffs), "signoffs");
}

}  // namespace
}  // namespace quorvane
