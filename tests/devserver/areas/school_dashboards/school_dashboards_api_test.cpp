// The school dashboards over real HTTP: who reads and who edits a school's
// cohort, framework, records and exports; the cohort as the stored work
// counts it; the EPA merge; the Milestone overlap; the CSV and PDF files.
#include "devserver/areas/school_dashboards/school_dashboards_api.h"

#include <set>

#include "devserver/server/demo_seed.h"
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

// 1 December 2026, 12:00 UTC: the fourth year of the Class of 2027, after
// the seeded courses ended.
constexpr std::int64_t kMoment = 1'796'126'400;

class SchoolDashboardsTest : public DevServerTest {
protected:
    void SetUp() override {
        clock().advance(std::chrono::seconds(kMoment - kStartTime));
        startServer(testOptions(clock()));
        for (const char* name : {"helen-brooks", "dana-reyes", "sam-okafor", "aisha-bello", "marcus-chen", "rafael-ortiz",
                                 "alex-morgan"})
            tokens[name] = api().signIn(std::string(name) == "dana-reyes" ? kTestEmail : memberEmail(name)).access;
    }
    static std::string id(const char* kind, const char* name) { return ::quorvane::devserver::demoId(kind, name); }
    static std::string space(const char* name) { return id("space", name); }
    static std::string school() { return space("umich-dentistry"); }
    static std::string epa(const char* key) { return id("epa-domain", key); }
    Answer put(const std::string& path, const Json& body, const std::string& token) {
        return api().send("PUT", path, body.dump(), token);
    }
    // Helen makes Marcus Chen faculty of the operative course alone.
    void makeMarcusOperativeFaculty() {
        Answer added = api().post("/api/spaces/" + space("umich-operative-2") + "/members",
                                  Json{{"userId", demoMemberId("marcus-chen")}, {"role", "admin"}}, tokens["helen-brooks"]);
        ASSERT_EQ(added.status, 201) << added.body.dump();
    }
    static const Json* student(const Json& cohort, const char* name) {
        for (const Json& s : cohort["students"])
            if (s["student_id"] == demoMemberId(name)) return &s;
        return nullptr;
    }
    static Json cell(const Json& row, const std::string& target) {
        for (const Json& c : row["cells"])
            if (c["target_id"] == target) return c;
        return Json();
    }
    static void expectSentence(const Answer& a, int status, const std::string& code) {
        EXPECT_EQ(a.status, status) << a.body.dump();
        EXPECT_EQ(a.body.value("code", ""), code) << a.body.dump();
        EXPECT_NE(a.body.value("error", "").find(' '), std::string::npos) << a.body.dump();
    }
    // A file answer, read as bytes.
    httplib::Result download(const std::string& path, const std::string& token) {
        httplib::Client client("127.0.0.1", server_->port());
        return client.Get(path.c_str(), httplib::Headers{{"Authorization", "Bearer " + token}});
    }
    std::map<std::string, std::string> tokens;
};

TEST_F(SchoolDashboardsTest, TheSchoolsReadsAreForItsAdministratorsAndItsCoursesFacultyAlone) {
    const std::string base = "/spaces/" + school();
    const std::vector<std::string> reads = {base + "/cohort_progress", base + "/competency_framework",
                                            base + "/coda_export?format=json&student_id=" + demoMemberId("sam-okafor")};
    struct Reader {
        const char* who;
        int status;
    };
    // Sam and Aisha are students of the school; Marcus Chen teaches none of
    // its courses; Rafael Ortiz runs another school; Alex Morgan runs the
    // platform, which reads no student records.
    const std::vector<Reader> readers = {{"helen-brooks", 200}, {"dana-reyes", 200},  {"sam-okafor", 403},
                                         {"aisha-bello", 403},  {"marcus-chen", 403}, {"rafael-ortiz", 403},
                                         {"alex-morgan", 403},  {"", 401}};
    for (const auto& path : reads)
        for (const Reader& r : readers) {
            SCOPED_TRACE(path + " as " + r.who);
            EXPECT_EQ(api().get(path, r.who[0] ? std::optional(tokens[r.who]) : std::nullopt).status, r.status);
        }
    // The overview is the managers' (a platform administrator manages every space).
    EXPECT_EQ(api().get(base + "/school_overview", tokens["helen-brooks"]).status, 200);
    EXPECT_EQ(api().get(base + "/school_overview", tokens["alex-morgan"]).status, 200);
    EXPECT_EQ(api().get(base + "/school_overview", tokens["sam-okafor"]).status, 403);
    EXPECT_EQ(api().get(base + "/school_overview").status, 401);
    // A space that is not a school, and no space at all.
    for (const std::string& other : {space("umich-operative-2"), space("endo-forum"), std::string("no-such-space")}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(api().get("/spaces/" + other + "/cohort_progress", tokens["helen-brooks"]).status, 404);
        EXPECT_EQ(api().get("/spaces/" + other + "/school_overview", tokens["helen-brooks"]).status, 404);
    }
}

TEST_F(SchoolDashboardsTest, ACourseTeacherSeesOnlyTheirCoursesStudentsAndEditsOnlyTheirAssignments) {
    makeMarcusOperativeFaculty();
    const std::string base = "/spaces/" + school();
    const std::string marcus = tokens["marcus-chen"];
    Answer cohort = api().get(base + "/cohort_progress", marcus);
    ASSERT_EQ(cohort.status, 200) << cohort.body.dump();
    EXPECT_EQ(cohort.body["data"]["scope"]["faculty_scoped"], true);
    EXPECT_EQ(cohort.body["data"]["can_edit_framework"], false);
    std::set<std::string> seen;
    for (const Json& s : cohort.body["data"]["students"]) seen.insert(s["display_name"].get<std::string>());
    EXPECT_EQ(seen, (std::set<std::string>{"Chloe Dumont", "Sam Okafor"}));
    // Aisha's crown was signed off in Fixed Prosthodontics, which he does not
    // teach: nothing of it counts here.
    EXPECT_EQ(cohort.body["data"]["summary"]["signed_off"], 2);
    EXPECT_EQ(api().get(base + "/cohort_progress?course_id=" + space("umich-fixed-pros-3"), marcus).status, 403);
    EXPECT_EQ(api().get(base + "/cohort_progress?course_id=" + space("umich-operative-2"), marcus).status, 200);
    // Another course's student is no student of his.
    Answer aisha = api().get(base + "/coda_export?format=json&student_id=" + demoMemberId("aisha-bello"), marcus);
    expectSentence(aisha, 404, "student_not_found");
    EXPECT_EQ(api().get(base + "/coda_export?format=json&student_id=" + demoMemberId("sam-okafor"), marcus).status, 200);
    // The framework reads, with his courses' assignments only; edits are the administrators'.
    Answer framework = api().get(base + "/competency_framework", marcus);
    ASSERT_EQ(framework.status, 200);
    EXPECT_EQ(framework.body["data"]["can_edit"], false);
    for (const Json& a : framework.body["data"]["assignments"]) EXPECT_EQ(a["course_space_id"], space("umich-operative-2"));
    EXPECT_EQ(put(base + "/competency_framework/minimums",
                  Json{{"course_space_id", nullptr}, {"dimension", "category"}, {"minimums", Json::array()}}, marcus)
                  .status,
              403);
    EXPECT_EQ(put(base + "/competency_framework/epa_domains", Json{{"domains", Json::array()}}, marcus).status, 403);
    EXPECT_EQ(put(base + "/competency_framework/milestone_periods", Json{{"periods", Json::array()}}, marcus).status, 403);
    EXPECT_EQ(api().get(base + "/school_overview", marcus).status, 403);
    // His own assignment's kind, and not another course's.
    const std::string own = "/spaces/" + space("umich-operative-2") + "/assignments/" + id("assignment", "composite-lab") +
                            "/assessment_kind";
    Answer marked = put(own, Json{{"assessment_kind", "competency_exam"}}, marcus);
    ASSERT_EQ(marked.status, 200) << marked.body.dump();
    EXPECT_EQ(marked.body["data"]["assessment_kind"], "competency_exam");
    const std::string other = "/spaces/" + space("umich-fixed-pros-3") + "/assignments/" + id("assignment", "crown-lab") +
                              "/assessment_kind";
    EXPECT_EQ(put(other, Json{{"assessment_kind", "practice"}}, marcus).status, 403);
    // The assignment must be the course's; wrong kinds and types are refused.
    EXPECT_EQ(put("/spaces/" + space("umich-operative-2") + "/assignments/" + id("assignment", "crown-lab") + "/assessment_kind",
                  Json{{"assessment_kind", "practice"}}, marcus)
                  .status,
              404);
    EXPECT_EQ(put(own, Json{{"assessment_kind", 1}}, marcus).status, 400);
    EXPECT_EQ(put(own, Json{{"assessment_kind", "final"}}, marcus).status, 400);
    EXPECT_EQ(put(own, Json{{"assessment_kind", "practice"}}, tokens["sam-okafor"]).status, 403);
    EXPECT_EQ(api().send("PUT", own, Json{{"assessment_kind", "practice"}}.dump()).status, 401);
}

TEST_F(SchoolDashboardsTest, TheCohortIsCountedFromTheStoredSubmissionsAndAssessments) {
    const std::string path = "/spaces/" + school() + "/cohort_progress";
    Answer answer = api().get(path, tokens["helen-brooks"]);
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    const Json& data = answer.body["data"];
    EXPECT_EQ(data["pivot"], "category");
    EXPECT_EQ(data["features"]["competency_framework"], true);
    EXPECT_EQ(data["inactive_days"], 14);
    EXPECT_EQ(data["scope"]["faculty_scoped"], false);
    EXPECT_EQ(data["scope"]["pace_source"], "graduation");
    EXPECT_EQ(data["graduation_years"], Json::array({2026, 2027, 2028}));
    EXPECT_EQ(data["summary"], (Json{{"students", 4}, {"at_risk", 2}, {"behind_pace", 1}, {"inactive", 1},
                                     {"minimums_configured", 1}, {"signed_off", 6}}));
    const Json* sam = student(data, "sam-okafor");
    const Json* chloe = student(data, "chloe-dumont");
    const Json* ben = student(data, "ben-carter");
    const Json* aisha = student(data, "aisha-bello");
    ASSERT_TRUE(sam && chloe && ben && aisha) << data.dump();
    // Two crowns by graduation; two thirds of the window gone, one is due.
    EXPECT_EQ((*sam)["at_risk_reasons"], Json::array({"behind_pace"}));
    EXPECT_EQ((*sam)["behind_target_ids"], Json::array({"crown_prep"}));
    const Json samCrown = cell(*sam, "crown_prep");
    EXPECT_EQ(samCrown["signed_off_count"], 0);
    EXPECT_EQ(samCrown["expected_now"], 1);
    EXPECT_EQ(samCrown["status"], "behind");
    // Work without a minimum is in progress, with its needs-work count.
    const Json samComposite = cell(*sam, "class_ii_composite");
    EXPECT_EQ(samComposite["signed_off_count"], 1);
    EXPECT_EQ(samComposite["needs_work_count"], 1);
    EXPECT_TRUE(samComposite["minimum_required"].is_null());
    EXPECT_EQ(samComposite["status"], "in_progress");
    EXPECT_EQ((*chloe)["at_risk_reasons"], Json::array({"inactive"}));
    EXPECT_EQ(cell(*ben, "crown_prep")["status"], "met");
    EXPECT_EQ(cell(*ben, "crown_prep")["exam_signed_off_count"], 1);
    // Aisha (Class of 2026, her window over) has both crowns and her exam.
    EXPECT_EQ(cell(*aisha, "crown_prep")["status"], "met");
    EXPECT_EQ(cell(*chloe, "crown_prep")["status"], "on_track");
    EXPECT_TRUE((*aisha)["at_risk_reasons"].empty());
    EXPECT_EQ((*sam)["pace_window"]["start"], "2025-07-01T00:00:00Z");

    // Signing off Sam's crown moves him back on pace.
    Answer approved = api().post("/cases/" + id("case", "student-crown-sam") + "/submissions/" +
                                     id("submission", "student-crown-sam") + "/approve",
                                 Json{{"template_id", id("rubric", "faculty-crown")}}, tokens["helen-brooks"]);
    ASSERT_EQ(approved.status, 200) << approved.body.dump();
    Answer after = api().get(path, tokens["helen-brooks"]);
    EXPECT_EQ(after.body["data"]["summary"]["behind_pace"], 0);
    EXPECT_EQ(cell(*student(after.body["data"], "sam-okafor"), "crown_prep")["status"], "on_track");

    // Over the operative course's dates (over by now) all of its minimum is due.
    Answer course = api().get(path + "?course_id=" + space("umich-operative-2"), tokens["helen-brooks"]);
    ASSERT_EQ(course.status, 200);
    EXPECT_EQ(course.body["data"]["scope"]["pace_source"], "course");
    const Json composite = cell(*student(course.body["data"], "sam-okafor"), "class_ii_composite");
    EXPECT_EQ(composite["minimum_required"], 2);
    EXPECT_EQ(composite["expected_now"], 2);
    EXPECT_EQ(composite["status"], "behind");
    EXPECT_EQ(course.body["data"]["students"].size(), 2u);
    // EPA columns are the domains a sign-off attaches to: no archived one,
    // none with live nested domains.
    Answer epa = api().get(path + "?pivot=epa", tokens["helen-brooks"]);
    std::vector<std::string> columns;
    for (const Json& t : epa.body["data"]["targets"]) columns.push_back(t["id"].get<std::string>());
    EXPECT_EQ(columns, (std::vector<std::string>{this->epa("epa_1_1"), this->epa("epa_1_2_1"), this->epa("care_plan")}));
    EXPECT_EQ(epa.body["data"]["targets"][0]["group"], "EPA 1: Deliver patient care");
    EXPECT_EQ(cell(*student(epa.body["data"], "ben-carter"), this->epa("epa_1_1"))["status"], "met");
    EXPECT_EQ(api().get(path + "?graduation_year=2026", tokens["helen-brooks"]).body["data"]["students"].size(), 1u);
    EXPECT_EQ(api().get(path + "?graduation_year=2030", tokens["helen-brooks"]).body["data"]["students"].size(), 0u);
    // Bad filters name themselves.
    for (const std::string& bad : {std::string("?pivot=EPA"), std::string("?graduation_year=soon"),
                                   std::string("?graduation_year=-1")}) {
        Answer refused = api().get(path + bad, tokens["helen-brooks"]);
        EXPECT_EQ(refused.status, 400) << bad;
        EXPECT_FALSE(refused.body.value("field", "").empty()) << bad;
    }
    expectSentence(api().get(path + "?course_id=" + space("ucsf-ortho-diagnosis"), tokens["helen-brooks"]), 404,
                   "course_not_found");
}

TEST_F(SchoolDashboardsTest, SavingTheEpaDomainsMergesByIdAndKeepsWhatTheListDoesNotCarry) {
    const std::string path = "/spaces/" + school() + "/competency_framework/epa_domains";
    const std::string helen = tokens["helen-brooks"];
    // What the framework page sends: the two levels it shows, each with
    // name, description, sort order and archived, and one new domain.
    const Json domains = Json::array({
        {{"id", epa("epa_1")}, {"name", "Deliver safe patient care"}, {"description", nullptr}, {"sort_order", 10}, {"archived", false}},
        {{"id", epa("epa_1_1")}, {"name", "Keep the field aseptic"}, {"description", "Barriers and instruments."}, {"sort_order", 20}, {"archived", false}},
        {{"name", "Manage the schedule"}, {"description", nullptr}, {"sort_order", 30}, {"archived", false}},
        {{"id", epa("epa_1_2")}, {"name", "Prepare the tooth"}, {"description", nullptr}, {"sort_order", 40}, {"archived", false}},
        {{"id", epa("care_plan")}, {"name", "Plan care"}, {"description", nullptr}, {"sort_order", 50}, {"archived", true}},
        {{"id", epa("epa_3")}, {"name", "Run the front desk"}, {"description", nullptr}, {"sort_order", 60}, {"archived", false}},
    });
    // Refusals first: nothing of them is kept.
    EXPECT_EQ(put(path, Json{{"domains", domains}}, tokens["sam-okafor"]).status, 403);
    EXPECT_EQ(api().send("PUT", path, Json{{"domains", domains}}.dump()).status, 401);
    Json unknown = domains;
    unknown[3]["id"] = epa("not-a-domain");
    expectSentence(put(path, Json{{"domains", unknown}}, helen), 400, "unknown_epa_domain");
    Json blank = domains;
    blank[0]["name"] = "  ";
    EXPECT_EQ(put(path, Json{{"domains", blank}}, helen).status, 400);
    for (const Json& bad : {Json{{"domains", "all"}}, Json{{"domains", {{{"name", 5}}}}},
                            Json{{"domains", {{{"name", "x"}, {"archived", "yes"}}}}},
                            Json{{"domains", {{{"name", "x"}, {"sort_order", "1"}}}}}}) {
        EXPECT_EQ(put(path, bad, helen).status, 400) << bad.dump();
    }
    EXPECT_EQ(api().get("/spaces/" + school() + "/competency_framework", helen).body["data"]["epa_domains"][0]["name"],
              "Deliver patient care");

    Answer saved = put(path, Json{{"domains", domains}}, helen);
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    const Json stored = api().get("/spaces/" + school() + "/competency_framework", helen).body["data"]["epa_domains"];
    std::map<std::string, Json> byId;
    Json added;
    for (const Json& d : stored) {
        if (d["name"] == "Manage the schedule") added = d;
        else byId[d["id"].get<std::string>()] = d;
    }
    // The nested domain keeps its parent, key, number and CODA codes.
    const Json& aseptic = byId[epa("epa_1_1")];
    EXPECT_EQ(aseptic["parent_id"], epa("epa_1"));
    EXPECT_EQ(aseptic["key"], "epa_1_1");
    EXPECT_EQ(aseptic["number"], "1.1");
    EXPECT_EQ(aseptic["coda_codes"], Json::array({"2-23", "2-24"}));
    EXPECT_EQ(aseptic["description"], "Barriers and instruments.");
    EXPECT_EQ(byId[epa("epa_1")]["name"], "Deliver safe patient care");
    EXPECT_EQ(byId[epa("care_plan")]["archived"], true);
    EXPECT_EQ(byId[epa("care_plan")]["coda_codes"], Json::array({"2-25"}));
    EXPECT_EQ(byId[epa("epa_3")]["archived"], false);
    // The deeper-nested domain, not in the list, stays under its parent.
    ASSERT_TRUE(byId.count(epa("epa_1_2_1")));
    EXPECT_EQ(byId[epa("epa_1_2_1")]["parent_id"], epa("epa_1_2"));
    EXPECT_EQ(byId[epa("epa_1_2_1")]["coda_codes"], Json::array({"2-23"}));
    // The new row has an id of its own and no parent.
    ASSERT_TRUE(added.is_object()) << stored.dump();
    EXPECT_TRUE(added["id"].is_string());
    EXPECT_TRUE(added["parent_id"].is_null());
    EXPECT_EQ(added["sort_order"], 30);
}

TEST_F(SchoolDashboardsTest, OverlappingMilestonePeriodsAreRefusedWithASentence) {
    const std::string path = "/spaces/" + school() + "/competency_framework/milestone_periods";
    const std::string helen = tokens["helen-brooks"];
    auto period = [](const char* name, const char* from, const char* to) {
        return Json{{"name", name}, {"starts_on", from}, {"ends_on", to}};
    };
    // Ends count: a period ending on the day the next begins overlaps it.
    Answer refused = put(path, Json{{"periods", Json::array({period("Milestone A", "2027-01-04", "2027-01-08"),
                                                              period("Milestone B", "2027-01-08", "2027-01-12")})}},
                         helen);
    expectSentence(refused, 422, "periods_overlap");
    EXPECT_NE(refused.body["error"].get<std::string>().find("Milestone A"), std::string::npos);
    EXPECT_NE(refused.body["error"].get<std::string>().find("Milestone B"), std::string::npos);
    EXPECT_EQ(api().get("/spaces/" + school() + "/competency_framework", helen).body["data"]["milestone_periods"].size(), 2u);
    for (const Json& bad : {Json{{"periods", Json::array({period("A", "2027-02-30", "2027-03-01")})}},
                            Json{{"periods", Json::array({period("A", "2027-03-05", "2027-03-01")})}},
                            Json{{"periods", Json::array({period("A", "03/01/2027", "2027-03-05")})}},
                            Json{{"periods", Json::array({period(" ", "2027-03-01", "2027-03-05")})}},
                            Json{{"periods", {{{"name", "A"}, {"starts_on", 20270301}, {"ends_on", "2027-03-05"}}}}},
                            Json{{"periods", {{{"id", "nope"}, {"name", "A"}, {"starts_on", "2027-03-01"}, {"ends_on", "2027-03-05"}}}}}}) {
        EXPECT_EQ(put(path, bad, helen).status, 400) << bad.dump();
    }
    EXPECT_EQ(put(path, Json{{"periods", Json::array()}}, tokens["sam-okafor"]).status, 403);
    // Kept as the calendar dates sent, the existing one by its id.
    Json kept = period("Milestone 1", "2026-10-26", "2026-10-30");
    kept["id"] = id("milestone", "umich-1");
    Answer saved = put(path, Json{{"periods", {kept, period("Milestone 3", "2027-01-04", "2027-01-08")}}}, helen);
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    const Json periods = saved.body["data"]["milestone_periods"];
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(periods[0]["id"], id("milestone", "umich-1"));
    EXPECT_EQ(periods[0]["starts_on"], "2026-10-26");
    EXPECT_EQ(periods[1]["ends_on"], "2027-01-08");
    EXPECT_TRUE(periods[1]["id"].is_string());
}

TEST_F(SchoolDashboardsTest, MinimumsAreReplacedPerDimensionAndCourse) {
    const std::string path = "/spaces/" + school() + "/competency_framework/minimums";
    const std::string helen = tokens["helen-brooks"];
    const std::string operative = space("umich-operative-2");
    auto minimums = [&] {
        return api().get("/spaces/" + school() + "/competency_framework", helen).body["data"]["minimums"];
    };
    const std::size_t before = minimums().size();
    // The course key must be there, null for school-wide.
    EXPECT_EQ(put(path, Json{{"dimension", "category"}, {"minimums", Json::array()}}, helen).status, 400);
    for (const Json& bad :
         {Json{{"course_space_id", nullptr}, {"dimension", "cases"}, {"minimums", Json::array()}},
          Json{{"course_space_id", 4}, {"dimension", "category"}, {"minimums", Json::array()}},
          Json{{"course_space_id", space("ucsf-ortho-diagnosis")}, {"dimension", "category"}, {"minimums", Json::array()}},
          Json{{"course_space_id", nullptr}, {"dimension", "category"}, {"minimums", {{{"target_id", "crown_prep"}, {"required_count", "3"}}}}},
          Json{{"course_space_id", nullptr}, {"dimension", "category"}, {"minimums", {{{"target_id", "crown_prep"}, {"required_count", 2}, {"required_exam_count", 3}}}}},
          Json{{"course_space_id", nullptr}, {"dimension", "category"}, {"minimums", {{{"target_id", "bridges"}, {"required_count", 2}}}}},
          Json{{"course_space_id", nullptr}, {"dimension", "epa"}, {"minimums", {{{"target_id", "crown_prep"}, {"required_count", 2}}}}}}) {
        EXPECT_EQ(put(path, bad, helen).status, 400) << bad.dump();
    }
    EXPECT_EQ(minimums().size(), before);
    Answer saved = put(path,
                       Json{{"course_space_id", operative},
                            {"dimension", "category"},
                            {"minimums", {{{"target_id", "class_ii_composite"}, {"required_count", 3}, {"required_exam_count", 3}},
                                          {{"target_id", "srp"}, {"required_count", 1}}}}},
                       helen);
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    int course = 0, schoolWide = 0;
    for (const Json& m : minimums()) {
        if (m["course_space_id"] == operative) {
            ++course;
            if (m["target_id"] == "class_ii_composite") EXPECT_EQ(m["required_exam_count"], 3);
            if (m["target_id"] == "srp") EXPECT_TRUE(m["required_exam_count"].is_null());
        }
        if (m["course_space_id"].is_null() && m["dimension"] == "category") ++schoolWide;
    }
    EXPECT_EQ(course, 2);
    EXPECT_EQ(schoolWide, 1);  // the school-wide crown minimum is another list
    // An empty list clears that list alone.
    ASSERT_EQ(put(path, Json{{"course_space_id", nullptr}, {"dimension", "category"}, {"minimums", Json::array()}}, helen).status,
              200);
    EXPECT_EQ(api().get("/spaces/" + school() + "/cohort_progress", helen).body["data"]["summary"]["behind_pace"], 0);
}

TEST_F(SchoolDashboardsTest, ASubmissionsEpaTagsAreItsGradersAndOnlyTheSchoolsDomains) {
    const std::string path =
        "/cases/" + id("case", "student-crown-ben") + "/submissions/" + id("submission", "student-crown-ben") + "/epa_domains";
    const std::string helen = tokens["helen-brooks"];
    Answer tags = api().get(path, helen);
    ASSERT_EQ(tags.status, 200) << tags.body.dump();
    EXPECT_EQ(tags.body["data"]["epa_domain_ids"], Json::array({epa("epa_1_1"), epa("epa_1_2_1")}));
    EXPECT_EQ(tags.body["data"]["available"].size(), 3u);
    // Sam (a classmate), Marcus Chen (outside the course) and nobody.
    EXPECT_EQ(api().get(path, tokens["sam-okafor"]).status, 403);
    EXPECT_EQ(api().get(path, tokens["marcus-chen"]).status, 403);
    EXPECT_EQ(api().get(path).status, 401);
    EXPECT_EQ(put(path, Json{{"epa_domain_ids", Json::array()}}, tokens["sam-okafor"]).status, 403);
    // The case must be the submission's; the submission must exist.
    EXPECT_EQ(api().get("/cases/" + id("case", "student-crown-sam") + "/submissions/" + id("submission", "student-crown-ben") +
                            "/epa_domains",
                        helen)
                  .status,
              404);
    EXPECT_EQ(api().get("/cases/x/submissions/no-such/epa_domains", helen).status, 404);
    expectSentence(put(path, Json{{"epa_domain_ids", {epa("epa_1_1"), "someone-elses"}}}, helen), 400, "unknown_epa_domain");
    EXPECT_EQ(put(path, Json{{"epa_domain_ids", "care_plan"}}, helen).status, 400);
    EXPECT_EQ(put(path, Json{{"epa_domain_ids", {3}}}, helen).status, 400);
    EXPECT_EQ(api().get(path, helen).body["data"]["epa_domain_ids"].size(), 2u);
    // Saved in the order sent.
    Answer saved = put(path, Json{{"epa_domain_ids", {epa("care_plan"), epa("epa_1_1")}}}, helen);
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    EXPECT_EQ(api().get(path, helen).body["data"]["epa_domain_ids"], Json::array({epa("care_plan"), epa("epa_1_1")}));
    ASSERT_EQ(put(path, Json{{"epa_domain_ids", Json::array()}}, helen).status, 200);
    EXPECT_TRUE(api().get(path, helen).body["data"]["epa_domain_ids"].empty());
}

TEST_F(SchoolDashboardsTest, TheRecordShowsCommentsOnlyWhenAskedAndTheFilesCarryTheirNames) {
    const std::string base = "/spaces/" + school() + "/coda_export";
    const std::string helen = tokens["helen-brooks"];
    const std::string aisha = demoMemberId("aisha-bello");
    Answer plain = api().get(base + "?format=json&student_id=" + aisha, helen);
    ASSERT_EQ(plain.status, 200) << plain.body.dump();
    const Json* first = nullptr;
    for (const Json& e : plain.body["data"]["ledger"])
        if (e["submission_id"] == id("submission", "student-crown-aisha-first")) first = &e;
    ASSERT_NE(first, nullptr) << plain.body.dump();
    ASSERT_EQ((*first)["decisions"].size(), 2u);
    EXPECT_EQ((*first)["decisions"][0]["decision"], "needs_work");
    EXPECT_EQ((*first)["decisions"][0]["grader_name"], "Dana Reyes");
    EXPECT_TRUE((*first)["decisions"][0]["comments"].is_null());
    EXPECT_EQ((*first)["epa_domain_ids"], Json::array({epa("epa_1_1")}));
    EXPECT_EQ((*first)["signed_off_by_name"], "Helen Brooks");
    EXPECT_EQ(plain.body["data"]["students"].size(), 1u);
    EXPECT_EQ(plain.body["data"]["epa_students"].size(), 1u);
    Answer commented = api().get(base + "?format=json&include_comments=true&student_id=" + aisha, helen);
    bool shown = false;
    for (const Json& e : commented.body["data"]["ledger"])
        for (const Json& d : e["decisions"]) shown = shown || d["comments"] == "Margins too deep on the lingual; redo the shoulder.";
    EXPECT_TRUE(shown);

    // A domain named like a formula reaches the CSV as text.
    const Json formula{{"name", "=HYPERLINK(\"http://x\")"}, {"description", nullptr}, {"sort_order", 70}, {"archived", false}};
    const Json domains = Json::array({formula});
    ASSERT_EQ(put("/spaces/" + school() + "/competency_framework/epa_domains", Json{{"domains", domains}}, helen).status, 200);
    auto csv = download(base + "?format=csv&section=summary&pivot=epa", helen);
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->status, 200) << csv->body;
    EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv");
    EXPECT_EQ(csv->get_header_value("x-export-filename"), "coda-cohort-summary-2026-12-01.csv");
    EXPECT_NE(csv->body.find("\"'=HYPERLINK(\"\"http://x\"\")\""), std::string::npos) << csv->body;
    EXPECT_EQ(csv->body.find(",\"=HYPERLINK"), std::string::npos);
    EXPECT_NE(csv->body.find("\"Aisha Bello\""), std::string::npos);

    auto ledger = download(base + "?format=csv&section=signoffs&group_by=milestone&include_comments=true&student_id=" + aisha, helen);
    ASSERT_TRUE(ledger);
    EXPECT_EQ(ledger->status, 200);
    EXPECT_EQ(ledger->get_header_value("x-export-filename"), "coda-student-signoffs-2026-12-01.csv");
    EXPECT_NE(ledger->body.find("Milestone 1"), std::string::npos) << ledger->body;
    // Work not signed off yet is in no period (no EPA domain, no Milestone).
    EXPECT_NE(ledger->body.find("\"All-ceramic crown prep on #8\",\"Crown preparation\",\"2-23\",\"\",\"\","), std::string::npos)
        << ledger->body;
    EXPECT_NE(ledger->body.find("Shoulder redone cleanly."), std::string::npos);
    EXPECT_EQ(download(base + "?format=csv&section=signoffs&student_id=" + aisha, helen)->body.find("Shoulder redone"),
              std::string::npos);

    auto pdf = download(base + "?format=pdf&student_id=" + aisha, helen);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->status, 200);
    EXPECT_EQ(pdf->get_header_value("Content-Type"), "application/pdf");
    EXPECT_EQ(pdf->get_header_value("x-export-filename"), "coda-student-2026-12-01.pdf");
    EXPECT_EQ(pdf->body.rfind("%PDF-", 0), 0u);
    // The whole cohort runs over more than one page.
    auto cohortPdf = download(base + "?format=pdf&include_comments=true", helen);
    ASSERT_TRUE(cohortPdf);
    EXPECT_EQ(cohortPdf->get_header_value("x-export-filename"), "coda-cohort-2026-12-01.pdf");
    const auto count = cohortPdf->body.find("/Count ");
    ASSERT_NE(count, std::string::npos);
    EXPECT_GT(std::stoi(cohortPdf->body.substr(count + 7, 4)), 1);
    EXPECT_EQ(download(base + "?format=csv&section=milestones", helen)->status, 200);

    for (const std::string& bad : {std::string("?format=xlsx"), std::string("?format=json"), std::string("?format=csv&section=all"),
                                   std::string("?format=csv&group_by=week"), std::string("?format=csv&include_comments=yes"),
                                   std::string("?format=csv&pivot=epas")})
        EXPECT_EQ(api().get(base + bad, helen).status, 400) << bad;
    expectSentence(api().get(base + "?format=json&student_id=" + demoMemberId("lena-fischer"), helen), 404, "student_not_found");
}

TEST_F(SchoolDashboardsTest, ASchoolWithTheFrameworkOffShowsCountsAndRefusesFrameworkWrites) {
    const std::string ucsf = "/spaces/" + space("ucsf-dentistry");
    const std::string rafael = tokens["rafael-ortiz"];
    Answer cohort = api().get(ucsf + "/cohort_progress", rafael);
    ASSERT_EQ(cohort.status, 200) << cohort.body.dump();
    EXPECT_EQ(cohort.body["data"]["features"]["competency_framework"], false);
    EXPECT_TRUE(cohort.body["data"]["epa_domains"].empty());
    EXPECT_TRUE(cohort.body["data"]["milestone_periods"].empty());
    EXPECT_EQ(cohort.body["data"]["summary"]["minimums_configured"], 0);
    EXPECT_EQ(api().get("/spaces/" + school() + "/cohort_progress", rafael).status, 403);
    expectSentence(put(ucsf + "/competency_framework/minimums",
                       Json{{"course_space_id", nullptr}, {"dimension", "category"}, {"minimums", Json::array()}}, rafael),
                   409, "framework_off");
    expectSentence(put(ucsf + "/competency_framework/epa_domains", Json{{"domains", Json::array()}}, rafael), 409,
                   "framework_off");
}

TEST_F(SchoolDashboardsTest, TheOverviewCountsTheSchoolsPeopleCoursesAndSetUp) {
    Answer overview = api().get("/spaces/" + school() + "/school_overview", tokens["helen-brooks"]);
    ASSERT_EQ(overview.status, 200) << overview.body.dump();
    const Json& data = overview.body["data"];
    EXPECT_EQ(data["people"]["faculty"], 3);
    EXPECT_EQ(data["people"]["students"], 4);
    EXPECT_EQ(data["clinics"], 0);
    ASSERT_EQ(data["courses"].size(), 2u);
    EXPECT_EQ(data["courses"][0]["name"], "Fixed Prosthodontics III");
    EXPECT_EQ(data["courses"][0]["students"], 3);
    EXPECT_EQ(data["courses"][0]["active_assignments"], 2);
    EXPECT_EQ(data["courses"][0]["starts_at"], "2026-01-12T09:00:00Z");
    EXPECT_EQ(data["checklist"]["description_set"], false);
    EXPECT_EQ(data["checklist"]["assignment_created"], true);
    EXPECT_EQ(data["checklist"]["rubric_published"], true);
    EXPECT_EQ(data["checklist"]["student_joined"], true);
    EXPECT_EQ(data["checklist"]["submission_graded"], true);
    EXPECT_TRUE(data["people"]["pending_invites"].is_number_integer());
}

TEST(DevserverGeneratedCohort, ASettingPutsThatManyRosterStudentsInTheSchoolsCohort) {
    FakeClock clock;
    clock.advance(std::chrono::seconds(kMoment - kStartTime));
    const std::string path = "/spaces/" + demoId("space", "umich-dentistry") + "/cohort_progress";
    for (const char* size : {"0", "1200"}) {
        SCOPED_TRACE(size);
        DevServerOptions options = testOptions(clock);
        options.settings["generated-cohort"] = size;
        DevServer server(std::move(options));
        server.start();
        ApiClient api(server.port());
        const std::string helen = api.signIn("helen.brooks@quorvane.test").access;
        Answer all = api.get(path, helen);
        ASSERT_EQ(all.status, 200) << all.body.dump();
        const Json& students = all.body["data"]["students"];
        const std::size_t generated = std::string(size) == "0" ? 0 : 1200;
        ASSERT_EQ(students.size(), 4 + generated);
        EXPECT_EQ(all.body["data"]["summary"]["students"], 4 + generated);
        std::set<std::string> names;
        std::size_t ofTheClassOf2027 = 0;
        for (const Json& s : students) {
            names.insert(s.value("display_name", ""));
            EXPECT_NE(s["display_name"], "Student");
            ofTheClassOf2027 += s["graduation_year"] == 2027;
        }
        // Every name its own, each student in one of the three classes.
        EXPECT_EQ(names.size(), 4 + generated);
        EXPECT_EQ(all.body["data"]["graduation_years"], Json::array({2026, 2027, 2028}));
        Answer classOf2027 = api.get(path + "?graduation_year=2027", helen);
        ASSERT_EQ(classOf2027.status, 200);
        EXPECT_EQ(classOf2027.body["data"]["students"].size(), ofTheClassOf2027);
        EXPECT_GE(ofTheClassOf2027, 2 + generated / 3);
        // The generated students add no one who may read the cohort.
        EXPECT_EQ(api.get(path, api.signIn("sam.okafor@quorvane.test").access).status, 403);
    }
    for (const char* bad : {"-1", "5001", "many", ""}) {
        DevServerOptions options = testOptions(clock);
        options.settings["generated-cohort"] = bad;
        EXPECT_THROW(DevServer{std::move(options)}, std::invalid_argument) << bad;
    }
}

TEST(CodaCsvCells, FormulaLeadersAreTurnedIntoText) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : {Case{"=SUM(A1)", "'=SUM(A1)"}, Case{"+1", "'+1"}, Case{"-2", "'-2"}, Case{"@cmd", "'@cmd"},
                          Case{"\tx", "'\tx"}, Case{"\rx", "'\rx"}, Case{"Plan care", "Plan care"}, Case{"", ""},
                          Case{"a=b", "a=b"}})
        EXPECT_EQ(guardedCsvCell(c.in), c.out) << c.in;
    EXPECT_EQ(csvText({{"a \"b\"", "=1"}, {"x,y"}}), "\"a \"\"b\"\"\",\"'=1\"\r\n\"x,y\"\r\n");
}

}  // namespace
}  // namespace quorvane::devserver::testing
