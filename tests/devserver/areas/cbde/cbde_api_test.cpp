// The education area over real HTTP as students, faculty and hostile
// callers: who may change a course's assignments, submit, assess, claim and
// grade; the refusal shapes; the duplicate submission; the 24-hour claim.
#include "devserver/areas/cbde/cbde_api.h"

#include <map>
#include <set>

#include "devserver/server/demo_seed.h"
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class CbdeAreaTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        helen = api().signIn(memberEmail("helen-brooks")).access;
        sam = api().signIn(memberEmail("sam-okafor")).access;
        marcus = api().signIn(memberEmail("marcus-chen")).access;
        chloe = api().signIn(memberEmail("chloe-dumont")).access;
        dana = api().signIn().access;
    }
    static std::string course(const char* name) { return ::quorvane::devserver::demoId("space", name); }
    static std::string caseOf(const char* name) { return ::quorvane::devserver::demoId("case", name); }
    static std::string submissionOf(const char* name) { return ::quorvane::devserver::demoId("submission", name); }
    std::string submissionPath(const char* name) {
        return "/cases/" + caseOf(name) + "/submissions/" + submissionOf(name);
    }
    static void expectRefusal(const Answer& a, int status, const std::string& code) {
        EXPECT_EQ(a.status, status) << a.body.dump();
        EXPECT_EQ(a.body.value("code", ""), code) << a.body.dump();
        // A sentence for people, not a code word.
        EXPECT_NE(a.body.value("error", "").find(' '), std::string::npos) << a.body.dump();
    }
    std::string helen, sam, marcus, chloe, dana;
    const std::string fixedPros = course("umich-fixed-pros-3");
    const std::string operative = course("umich-operative-2");
};

TEST_F(CbdeAreaTest, OnlyTheCoursesFacultyChangeItsAssignments) {
    const std::string path = "/spaces/" + fixedPros + "/assignments";
    Answer created = api().post(path, Json{{"name", " Endo Lab 1 "}, {"due_at", "2026-06-01T17:00:00Z"}}, helen);
    ASSERT_EQ(created.status, 201) << created.body.dump();
    EXPECT_EQ(created.body["data"]["name"], "Endo Lab 1");
    EXPECT_EQ(created.body["data"]["created_by"], demoMemberId("helen-brooks"));
    EXPECT_EQ(created.body["data"]["due_at"], "2026-06-01T17:00:00Z");
    const std::string id = created.body["data"]["id"];
    // Students read them, and nobody outside the course does.
    EXPECT_EQ(api().get(path, sam).status, 200);
    EXPECT_EQ(api().get(path, marcus).status, 403);
    EXPECT_EQ(api().get(path).status, 401);
    EXPECT_EQ(api().post(path, Json{{"name", "Mine"}}, sam).status, 403);
    EXPECT_EQ(api().patch(path + "/" + id, Json{{"archived_at", "2026-02-01T00:00:00Z"}}, sam).status, 403);
    EXPECT_EQ(api().patch(path + "/" + id, Json{{"name", "x"}}, marcus).status, 403);
    // An assignment of one course is not reachable through another.
    EXPECT_EQ(api().patch("/spaces/" + operative + "/assignments/" + id, Json{{"name", "x"}}, helen).status, 404);
    EXPECT_EQ(api().get("/spaces/no-such-course/assignments", helen).status, 404);
    // Wrong types and blanks name their field; nothing changes.
    for (const Json& bad : {Json{{"name", "  "}}, Json{{"name", 5}}, Json{{"due_at", "soon"}}, Json{{"description", 3}}}) {
        Answer refused = api().patch(path + "/" + id, bad, helen);
        EXPECT_EQ(refused.status, 400) << bad.dump();
    }
    EXPECT_EQ(api().post(path, Json{{"description", "no name"}}, helen).status, 400);
    Answer archived = api().patch(path + "/" + id, Json{{"archived_at", "2026-02-01T00:00:00Z"}, {"due_at", nullptr}}, helen);
    ASSERT_EQ(archived.status, 200);
    EXPECT_TRUE(archived.body["data"]["due_at"].is_null());
    EXPECT_EQ(archived.body["data"]["name"], "Endo Lab 1");
    EXPECT_EQ(api().get(path, helen).body["data"].size(), 2u);
    EXPECT_EQ(api().get(path + "?include_archived=true", helen).body["data"].size(), 4u);
}

TEST_F(CbdeAreaTest, StudentsSubmitOnlyTheirOwnCasesToTheirCoursesAndOnce) {
    const std::string path = "/cases/" + caseOf("student-crown-sam") + "/submissions";
    // Sam's crown case goes to his second course too.
    Answer made = api().post(path, Json{{"course_space_id", operative}}, sam);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    EXPECT_EQ(made.body["data"]["status"], "draft");
    EXPECT_EQ(made.body["data"]["student_id"], demoMemberId("sam-okafor"));
    // A second submission of the case to the same course.
    Answer again = api().post(path, Json{{"course_space_id", operative}}, sam);
    expectRefusal(again, 409, "duplicate_submission");
    EXPECT_EQ(again.body["details"]["submission_id"], made.body["data"]["id"]);
    // Another student's case, and a course the student is not in.
    EXPECT_EQ(api().post(path, Json{{"course_space_id", operative}}, chloe).status, 403);
    expectRefusal(api().post("/cases/" + caseOf("student-composite-chloe") + "/submissions",
                             Json{{"course_space_id", fixedPros}}, chloe),
                  403, "not_enrolled");
    expectRefusal(api().post(path, Json{{"course_space_id", ::quorvane::devserver::demoId("space", "endo-forum")}}, sam), 404,
                  "course_not_found");
    expectRefusal(api().post(path, Json{{"course_space_id", fixedPros}, {"assignment_id", ::quorvane::devserver::demoId("assignment", "composite-lab")}},
                             sam),
                  409, "duplicate_submission");
    EXPECT_EQ(api().post(path, Json{{"course_space_id", 7}}, sam).status, 400);
    EXPECT_EQ(api().post("/cases/no-such-case/submissions", Json{{"course_space_id", operative}}, sam).status, 404);
    EXPECT_EQ(api().post(path, Json{{"course_space_id", operative}}).status, 401);
}

TEST_F(CbdeAreaTest, AClaimHeldByAnotherIsRefusedUntilItLapses) {
    // Aisha's crown is claimed by Helen Brooks; Dana Reyes teaches the course too.
    Answer refused = api().patch(submissionPath("student-crown-aisha"), Json{{"status", "faculty_reviewing"}}, dana);
    expectRefusal(refused, 409, "already_claimed");
    EXPECT_EQ(refused.body["details"]["claimed_by"], demoMemberId("helen-brooks"));
    expectRefusal(api().patch(submissionPath("student-crown-aisha"), Json{{"status", "signed_off"}}, dana), 409,
                  "already_claimed");
    // Helen still holds it; a day later the server lets go (of Dana's claim on
    // Chloe's composite too).
    EXPECT_EQ(api().get("/users/me/grading_queue", helen).body["summary"]["pending_count"], 3);
    clock().advance(std::chrono::hours(24));
    dana = api().signIn().access;
    Answer queue = api().get("/users/me/grading_queue", dana);
    EXPECT_EQ(queue.body["summary"]["pending_count"], 4);
    Answer claimed = api().patch(submissionPath("student-crown-aisha"), Json{{"status", "faculty_reviewing"}}, dana);
    ASSERT_EQ(claimed.status, 200) << claimed.body.dump();
    EXPECT_EQ(claimed.body["data"]["claimed_by"], demoMemberId("dana-reyes"));
    Answer graded = api().patch(submissionPath("student-crown-aisha"), Json{{"status", "needs_work"}}, dana);
    ASSERT_EQ(graded.status, 200);
    EXPECT_TRUE(graded.body["data"]["claimed_by"].is_null());
}

TEST_F(CbdeAreaTest, TheLifeCycleRefusesMovesItDoesNotAllow) {
    // Claiming a signed-off submission.
    Answer late = api().patch(submissionPath("student-crown-ben"), Json{{"status", "faculty_reviewing"}}, helen);
    expectRefusal(late, 409, "invalid_transition");
    EXPECT_EQ(late.body["details"]["status"], "signed_off");
    // A student cannot grade himself, nor claim.
    EXPECT_EQ(api().patch(submissionPath("student-crown-sam"), Json{{"status", "signed_off"}}, sam).status, 403);
    // Faculty grade only in their courses.
    EXPECT_EQ(api().patch(submissionPath("student-crown-sam"), Json{{"status", "faculty_reviewing"}}, marcus).status, 403);
    EXPECT_EQ(api().patch(submissionPath("student-crown-sam"), Json{{"status", 3}}, helen).status, 400);
    EXPECT_EQ(api().patch(submissionPath("student-crown-sam"), Json{{"status", "honors"}}, helen).status, 400);
    EXPECT_EQ(api().patch("/cases/" + caseOf("student-crown-sam") + "/submissions/" + submissionOf("student-crown-ben"),
                          Json{{"status", "draft"}}, helen)
                  .status,
              404);
    // Approving as submitted signs it off with the student's answers.
    Answer approved = api().post(submissionPath("student-crown-sam") + "/approve",
                                 Json{{"template_id", ::quorvane::devserver::demoId("rubric", "faculty-crown")}, {"comments", "  Good.  "}}, helen);
    ASSERT_EQ(approved.status, 200) << approved.body.dump();
    EXPECT_EQ(approved.body["data"]["response_json"]["competency_signoff"], "signed_off");
    EXPECT_EQ(approved.body["data"]["response_json"]["comments"], "Good.");
    EXPECT_EQ(approved.body["data"]["response_json"]["preparation"], 4);
    expectRefusal(api().post(submissionPath("student-crown-sam") + "/approve",
                             Json{{"template_id", ::quorvane::devserver::demoId("rubric", "faculty-crown")}}, helen),
                  409, "invalid_transition");
}

TEST_F(CbdeAreaTest, AssessmentsFollowTheirAuthorsRole) {
    const std::string path = "/cases/" + caseOf("student-composite-sam") + "/assessments";
    const Json answers{{"preparation", 3}};
    Json self{{"submission_id", submissionOf("student-composite-sam")},
              {"template_id", ::quorvane::devserver::demoId("rubric", "self-default")},
              {"response_json", answers}};
    // Another student may not assess Sam's case; faculty need a sign-off.
    EXPECT_EQ(api().post(path, self, chloe).status, 403);
    Answer mine = api().post(path, self, sam);
    ASSERT_EQ(mine.status, 201) << mine.body.dump();
    EXPECT_EQ(mine.body["data"]["kind"], "self");
    // A second one supersedes the first; the student then moves the submission on.
    ASSERT_EQ(api().post(path, self, sam).status, 201);
    EXPECT_EQ(api().get(submissionPath("student-composite-sam").substr(0, submissionPath("student-composite-sam").rfind('/')), sam)
                  .body["data"][0]["status"],
              "needs_work");
    ASSERT_EQ(api().patch(submissionPath("student-composite-sam"), Json{{"status", "self_submitted"}}, sam).status, 200);
    Json faculty = self;
    faculty["template_id"] = ::quorvane::devserver::demoId("rubric", "faculty-default");
    expectRefusal(api().post(path, faculty, helen), 400, "invalid_request");
    faculty["response_json"] = Json{{"competency_signoff", "signed_off"}, {"preparation", 4}};
    EXPECT_EQ(api().post(path, faculty, marcus).status, 403);
    Answer graded = api().post(path, faculty, helen);
    ASSERT_EQ(graded.status, 201) << graded.body.dump();
    Answer list = api().get(path, sam);
    ASSERT_EQ(list.status, 200);
    // The superseded ones stay out unless asked for.
    EXPECT_EQ(list.body["data"].size(), 2u);
    EXPECT_EQ(api().get(path + "?include_superseded=true", sam).body["data"].size(), 5u);
    EXPECT_EQ(api().get(path, marcus).body["data"].size(), 0u);
}

TEST_F(CbdeAreaTest, AStudentsRecordIsForHimHisFacultyAndHisSchoolsAdministrators) {
    const std::string samRecord = "/users/" + demoMemberId("sam-okafor");
    struct Reader {
        const char* who;
        std::string token;
        int status;
    };
    // Helen Brooks and Dana Reyes teach Sam's courses and run the school;
    // Marcus Chen teaches none of them; Chloe Dumont is a classmate.
    const std::vector<Reader> readers = {{"sam", sam, 200},   {"helen", helen, 200}, {"dana", dana, 200},
                                         {"marcus", marcus, 403}, {"chloe", chloe, 403}, {"nobody", "", 401}};
    for (const char* what : {"/competency_progress", "/cbde_feedback"})
        for (const Reader& r : readers) {
            SCOPED_TRACE(std::string(what) + " as " + r.who);
            EXPECT_EQ(api().get(samRecord + what, r.token).status, r.status);
        }
    // An id that is no student's is nobody's record but its own.
    EXPECT_EQ(api().get("/users/no-such-member/competency_progress", helen).status, 403);
    EXPECT_EQ(api().get("/users/" + demoMemberId("chloe-dumont") + "/cbde_feedback", sam).status, 403);
}

TEST_F(CbdeAreaTest, ProgressAndFeedbackFollowTheStoredAssessments) {
    const std::string samRecord = "/users/" + demoMemberId("sam-okafor");
    Answer feedback = api().get(samRecord + "/cbde_feedback", sam);
    ASSERT_EQ(feedback.status, 200);
    // The latest faculty decisions first: the needs-work composite, then the signed-off one.
    ASSERT_EQ(feedback.body["data"].size(), 2u) << feedback.body.dump();
    EXPECT_EQ(feedback.body["data"][0]["decision"], "needs_work");
    EXPECT_EQ(feedback.body["data"][0]["case_id"], caseOf("student-composite-sam"));
    EXPECT_EQ(feedback.body["data"][1]["decision"], "signed_off");
    auto composite = [&](const Answer& a) {
        for (const Json& c : a.body["data"]["by_category"])
            if (c["category_id"] == "class_ii_composite") return c;
        return Json();
    };
    Answer before = api().get(samRecord + "/competency_progress", sam);
    EXPECT_EQ(composite(before)["signed_off_count"], 1);
    EXPECT_EQ(composite(before)["needs_work_count"], 1);
    EXPECT_EQ(composite(before)["minimum_required"], 8);
    EXPECT_EQ(before.body["data"]["total_signed_off"], 1);

    // Sam resubmits the needs-work case: his newer self-assessment supersedes the older one.
    const std::string path = "/cases/" + caseOf("student-composite-sam") + "/assessments";
    Answer resubmitted = api().post(path,
                                    Json{{"submission_id", submissionOf("student-composite-sam")},
                                         {"template_id", ::quorvane::devserver::demoId("rubric", "self-default")},
                                         {"response_json", {{"preparation", 5}}}},
                                    sam);
    ASSERT_EQ(resubmitted.status, 201) << resubmitted.body.dump();
    // Adding it moves nothing: the student moves the submission on.
    EXPECT_EQ(composite(api().get(samRecord + "/competency_progress", sam))["needs_work_count"], 1);
    ASSERT_EQ(api().patch(submissionPath("student-composite-sam"), Json{{"status", "self_submitted"}}, sam).status, 200);
    Answer selfs = api().get(path, sam);
    int current = 0;
    for (const Json& a : selfs.body["data"])
        if (a["kind"] == "self" && a["submission_id"] == submissionOf("student-composite-sam")) ++current;
    EXPECT_EQ(current, 1);
    Answer after = api().get(samRecord + "/competency_progress", sam);
    EXPECT_EQ(composite(after)["needs_work_count"], 0);
    EXPECT_EQ(composite(after)["signed_off_count"], 1);
}

TEST_F(CbdeAreaTest, ListingsAndRubricsAnswerTheirReaders) {
    // With Aisha Bello's two signed-off crowns, seeded for the school dashboards.
    EXPECT_EQ(api().get("/spaces/" + fixedPros + "/submissions", helen).body["data"].size(), 6u);
    expectRefusal(api().get("/spaces/" + fixedPros + "/submissions", sam), 403, "forbidden");
    EXPECT_EQ(api().get("/spaces/" + ::quorvane::devserver::demoId("space", "umich-dentistry") + "/submissions?cross_course=true", helen)
                  .body["data"]
                  .size(),
              2u);
    Answer studentQueue = api().get("/users/me/grading_queue", sam);
    EXPECT_EQ(studentQueue.body["summary"]["can_grade"], false);
    EXPECT_EQ(studentQueue.body["data"].size(), 0u);
    EXPECT_EQ(api().get("/procedure_categories", sam).body["data"].size(), 4u);
    EXPECT_EQ(api().get("/case_review_templates/access?space_id=" + fixedPros, sam).body["data"]["can_edit"], false);
    const std::string rubric = "/case_review_templates/" + ::quorvane::devserver::demoId("rubric", "faculty-crown");
    EXPECT_EQ(api().post(rubric + "/archive", Json::object(), sam).status, 403);
    EXPECT_EQ(api().post(rubric + "/archive", Json::object(), helen).status, 200);
    EXPECT_EQ(api().post("/case_review_templates/nope/archive", Json::object(), helen).status, 404);
    EXPECT_EQ(api().post("/cases/" + caseOf("student-crown-sam") + "/procedure_tags",
                         Json{{"procedure_category_id", "srp"}}, chloe)
                  .status,
              403);
    EXPECT_EQ(api().post("/cases/" + caseOf("student-crown-sam") + "/procedure_tags",
                         Json{{"procedure_category_id", "nope"}}, sam)
                  .status,
              404);
}

Json rubricSchema() {
    return Json{{"version", 1},
                {"fields",
                 {{{"key", "competency_signoff"}, {"type", "select"}, {"label", "Sign-off"},
                   {"options", {"signed_off", "needs_work"}}},
                  {{"key", "new_question"}, {"type", "text"}, {"label", "A new question"}, {"epa_domain", "epa_1_1"}}}}};
}

TEST_F(CbdeAreaTest, PublishingMakesANewVersionAndKeepsTheEditedOneReadable) {
    const std::string id = ::quorvane::devserver::demoId("rubric", "faculty-crown");
    const std::string path = "/case_review_templates/" + id + "/version";
    const Json body{{"schema_json", rubricSchema()}, {"epa_domain", nullptr}};
    // Access: no token, a student, a wrong type, an unknown id.
    EXPECT_EQ(api().post(path, body, "").status, 401);
    EXPECT_EQ(api().post(path, body, sam).status, 403);
    EXPECT_EQ(api().post(path, Json{{"schema_json", rubricSchema()}, {"name", 3}}, helen).status, 400);
    EXPECT_EQ(api().post(path, Json{{"schema_json", "{}"}}, helen).status, 400);
    EXPECT_EQ(api().post("/case_review_templates/nope/version", body, helen).status, 404);
    Answer published = api().post(path, body, helen);
    ASSERT_EQ(published.status, 201) << published.body.dump();
    const Json next = published.body["data"];
    EXPECT_NE(next["id"], id);
    EXPECT_EQ(next["version"], 2);
    EXPECT_EQ(next["parent_template_id"], id);
    EXPECT_EQ(next["schema_json"]["fields"][1]["key"], "new_question");
    EXPECT_TRUE(next["archived_at"].is_null());
    // The edited version is archived but still listed with the history.
    const std::string org = ::quorvane::devserver::demoId("organization", "umich-dentistry");
    const Json history =
        api().get("/case_review_templates?organization_id=" + org + "&include_archived=true", helen).body["data"];
    bool oldKept = false;
    for (const Json& t : history)
        if (t["id"] == id) oldKept = t["version"] == 1 && !t["archived_at"].is_null() && t["schema_json"]["fields"].size() > 2;
    EXPECT_TRUE(oldKept);
    // Grading resolves the new version.
    Answer resolved = api().get("/case_review_templates/resolve?procedure_category_id=crown_prep&kind=faculty&space_id=" + fixedPros, helen);
    EXPECT_EQ(resolved.body["data"]["id"], next["id"]);
    // Publishing from the superseded version is stale.
    expectRefusal(api().post(path, body, helen), 409, "rubric_version_stale");
}

TEST_F(CbdeAreaTest, TheSchoolsAdministratorsCustomiseADefaultOncePerSlot) {
    const std::string org = ::quorvane::devserver::demoId("organization", "umich-dentistry");
    const std::string endo = "/case_review_templates/" + ::quorvane::devserver::demoId("rubric", "faculty-endo-default");
    const Json body{{"organization_id", org}, {"name", "Molar endodontics grading"}, {"procedure_category_id", "endo_molar"}};
    EXPECT_EQ(api().post(endo + "/clone", body, "").status, 401);
    EXPECT_EQ(api().post(endo + "/clone", body, sam).status, 403);
    EXPECT_EQ(api().post(endo + "/clone", Json{{"organization_id", "someone-else"}, {"name", "x"}, {"procedure_category_id", "endo_molar"}},
                         helen)
                  .status,
              403);
    EXPECT_EQ(api().post(endo + "/clone", Json{{"organization_id", 4}, {"name", "x"}, {"procedure_category_id", "endo_molar"}}, helen)
                  .status,
              400);
    EXPECT_EQ(api().post("/case_review_templates/nope/clone", body, helen).status, 404);
    Answer cloned = api().post(endo + "/clone", body, helen);
    ASSERT_EQ(cloned.status, 201) << cloned.body.dump();
    EXPECT_EQ(cloned.body["data"]["organization_id"], org);
    EXPECT_EQ(cloned.body["data"]["is_default"], false);
    // The school holds that slot now: a second copy, or another rubric
    // published onto it, is refused.
    expectRefusal(api().post(endo + "/clone", body, helen), 409, "rubric_slot_taken");
    const std::string crown = "/case_review_templates/" + ::quorvane::devserver::demoId("rubric", "faculty-crown");
    expectRefusal(api().post(crown + "/version", Json{{"schema_json", rubricSchema()}, {"procedure_category_id", "endo_molar"}}, helen),
                  409, "rubric_slot_taken");
    // Resolution prefers the school's rubric, else the default.
    EXPECT_EQ(api().get("/case_review_templates/resolve?procedure_category_id=endo_molar&kind=faculty&space_id=" + fixedPros, helen)
                  .body["data"]["id"],
              cloned.body["data"]["id"]);
    EXPECT_EQ(api().get("/case_review_templates/resolve?procedure_category_id=class_ii_composite&kind=faculty&space_id=" + fixedPros,
                        helen)
                  .body["data"]["id"],
              ::quorvane::devserver::demoId("rubric", "faculty-default"));
    // The retired rubric shows only in the history.
    auto ids = [&](const std::string& query) {
        std::set<std::string> out;
        const Answer listed = api().get("/case_review_templates?organization_id=" + org + query, helen);
        for (const Json& t : listed.body["data"]) out.insert(t["id"].get<std::string>());
        return out;
    };
    const std::string retired = ::quorvane::devserver::demoId("rubric", "faculty-srp-retired");
    EXPECT_EQ(ids("").count(retired), 0u);
    EXPECT_EQ(ids("&include_archived=true").count(retired), 1u);
    // Archiving is the school's administrators' too.
    EXPECT_EQ(api().post(endo + "/archive", Json::object(), helen).status, 403);
}

}  // namespace
TEST_F(CbdeAreaTest, TheCoursesGradersReadASubmittedCaseAndNobodyElseDoes) {
    const std::string one = "/postables/" + caseOf("student-crown-sam");
    EXPECT_EQ(api().get(one, helen).status, 200);
    EXPECT_EQ(api().get(one, sam).status, 200);     // its author
    EXPECT_EQ(api().get(one, marcus).status, 404);  // outside the course
    EXPECT_EQ(api().get(one, chloe).status, 404);   // a classmate
    EXPECT_EQ(api().get(one).status, 401);
    // Read one by one only: the grader's feed does not list it.
    Answer feed = api().get("/postables/feed", helen);
    ASSERT_EQ(feed.status, 200) << feed.body.dump();
    EXPECT_EQ(feed.body.dump().find(caseOf("student-crown-sam")), std::string::npos);
}

TEST_F(CbdeAreaTest, HelensQueueShowsAColleaguesClaimAndALateOneAndTheSchoolSignsOffWhatCameFromOutsideACourse) {
    Answer queue = api().get("/users/me/grading_queue", helen);
    ASSERT_EQ(queue.status, 200);
    // Waiting for her: Sam's crown, Ben's late provisional crown, Aisha's crown she holds.
    EXPECT_EQ(queue.body["summary"]["pending_count"], 3);
    std::map<std::string, Json> items;
    for (const Json& item : queue.body["data"]) items[item["id"].get<std::string>()] = item;
    ASSERT_TRUE(items.count(submissionOf("student-composite-chloe-claimed"))) << queue.body.dump();
    EXPECT_EQ(items[submissionOf("student-composite-chloe-claimed")]["claimed_by"], demoMemberId("dana-reyes"));
    ASSERT_TRUE(items.count(submissionOf("student-crown-ben-provisional"))) << queue.body.dump();
    const Json& late = items[submissionOf("student-crown-ben-provisional")];
    EXPECT_LT(late["assignment_due_at"].get<std::string>(), late["created_at"].get<std::string>());
    EXPECT_FALSE(items.count(submissionOf("student-extramural-aisha")));

    // The school's inbox: only what was logged outside its courses, for its
    // administrators.
    const std::string inbox = "/spaces/" + course("umich-dentistry") + "/submissions?cross_course=true";
    Answer all = api().get(inbox, helen);
    ASSERT_EQ(all.status, 200);
    std::set<std::string> ids;
    for (const Json& s : all.body["data"]) ids.insert(s["id"].get<std::string>());
    EXPECT_EQ(ids, (std::set<std::string>{submissionOf("student-extramural-aisha"), submissionOf("student-extramural-ben")}));
    EXPECT_EQ(api().get(inbox + "&status=self_submitted", helen).body["data"].size(), 1u);
    expectRefusal(api().get(inbox, sam), 403, "forbidden");
    EXPECT_EQ(api().get(inbox, marcus).status, 403);
    EXPECT_EQ(api().get(inbox).status, 401);
    // A course's cross-course list is its school's.
    EXPECT_EQ(api().get("/spaces/" + fixedPros + "/submissions?cross_course=true", helen).body["data"].size(), 2u);

    // An administrator claims and grades it; a classmate may not, and the
    // other administrator meets the claim.
    const std::string aisha = submissionPath("student-extramural-aisha");
    const std::string rubric = ::quorvane::devserver::demoId("rubric", "faculty-crown");
    EXPECT_EQ(api().patch(aisha, Json{{"status", "faculty_reviewing"}}, sam).status, 403);
    Answer claimed = api().patch(aisha, Json{{"status", "faculty_reviewing"}}, helen);
    ASSERT_EQ(claimed.status, 200) << claimed.body.dump();
    EXPECT_EQ(claimed.body["data"]["claimed_by"], demoMemberId("helen-brooks"));
    expectRefusal(api().post(aisha + "/approve", Json{{"template_id", rubric}}, dana), 409, "already_claimed");
    Answer graded = api().post("/cases/" + caseOf("student-extramural-aisha") + "/assessments",
                               Json{{"submission_id", submissionOf("student-extramural-aisha")},
                                    {"template_id", rubric},
                                    {"response_json", {{"competency_signoff", "signed_off"}}}},
                               helen);
    ASSERT_EQ(graded.status, 201) << graded.body.dump();
    // Its case reads for the school's administrators, not for a classmate.
    EXPECT_EQ(api().get("/postables/" + caseOf("student-extramural-aisha"), helen).status, 200);
    EXPECT_EQ(api().get("/postables/" + caseOf("student-extramural-aisha"), sam).status, 404);
}

}  // namespace quorvane::devserver::testing
