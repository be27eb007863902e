// The calibration area over real HTTP and over vorn.v1.CbdeService on real
// TLS, as the school's administrators, its faculty, its students and
// hostile members meet it: who sees which round, the grading and submitting
// rules, the blind slots, the photos, the export log and a test's gRPC faults.
#include "devserver/areas/calibration/calibration_api.h"
#include "devserver/areas/calibration/calibration_export.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <set>

#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "google/rpc/error_details.pb.h"
#include "google/rpc/status.pb.h"
#include "tests/devserver/areas/calibration/calibration_area_fixture.h"
#include "tests/devserver/dev_server_fixture.h"
#include "vorn/v1/cbde_service.grpc.pb.h"

namespace quorvane::devserver::testing {
namespace {

TEST_F(CalibrationAreaTest, EachMemberListsTheRoundsTheyMadeOrGradeAndNoOthers) {
    Answer mine = api().get("/calibration_rounds", dana);
    ASSERT_EQ(mine.status, 200) << mine.body.dump();
    EXPECT_EQ(idsOf(mine.body["data"]),
              (std::vector<std::string>{roundId("dana-open"), roundId("helen-closed"), roundId("helen-open"),
                                        roundId("helen-autumn"), roundId("helen-summer")}));
    const Json open = mine.body["data"][2];
    EXPECT_EQ(open["my_graded"], 1);
    EXPECT_EQ(open["cases"], 3);
    EXPECT_EQ(open["participants"], 2);
    EXPECT_EQ(open["school_name"], "University of Michigan School of Dentistry");
    EXPECT_TRUE(open["my_submitted_at"].is_null());
    EXPECT_EQ(open["template_name"], "Crown preparation grading");
    EXPECT_EQ(mine.body["data"][1]["status"], "closed");
    EXPECT_TRUE(mine.body["data"][1]["my_submitted_at"].is_string());
    // Helen's count is her own.
    EXPECT_EQ(api().get("/calibration_rounds", helen).body["data"][2]["my_graded"], 2);
    // A student and an outsider grade nothing.
    EXPECT_EQ(api().get("/calibration_rounds", sam).body["data"], Json::array());
    EXPECT_EQ(api().get("/calibration_rounds", marcus).body["data"], Json::array());
    EXPECT_EQ(api().get("/calibration_rounds").status, 401);

    // The same list over gRPC.
    v1::ListMyCalibrationRoundsResponse reply;
    auto c = call(dana);
    ASSERT_TRUE(cbde->ListMyCalibrationRounds(c.get(), {}, &reply).ok());
    EXPECT_EQ(reply.error(), "");
    ASSERT_EQ(reply.rounds_size(), 5);
    EXPECT_EQ(reply.rounds(2).round().id(), roundId("helen-open"));
    EXPECT_EQ(reply.rounds(2).my_graded(), 1);
    EXPECT_TRUE(reply.rounds(2).round().has_due_at());
    EXPECT_FALSE(reply.rounds(2).has_my_submitted_at());
    EXPECT_TRUE(reply.rounds(1).has_my_submitted_at());
    EXPECT_FALSE(reply.rounds(2).has_flagged_items());
    v1::ListMyCalibrationRoundsResponse samReply;
    auto c2 = call(sam);
    ASSERT_TRUE(cbde->ListMyCalibrationRounds(c2.get(), {}, &samReply).ok());
    EXPECT_EQ(samReply.rounds_size(), 0);
}

TEST_F(CalibrationAreaTest, OnlyMichiganOffersCalibrationAndOnlyToItsFaculty) {
    struct Case {
        std::string token;
        std::string school;
        int status;
        bool available, admin, staff;
    };
    for (const Case& c : {Case{helen, umich, 200, true, true, true}, Case{dana, umich, 200, true, true, true},
                          Case{priya, umich, 200, true, false, true},
                          Case{sam, umich, 200, false, false, false}, Case{marcus, umich, 200, false, false, false},
                          Case{helen, ucsf, 404, false, false, false}, Case{dana, "no-such-school", 404, false, false, false}}) {
        Answer a = api().get("/spaces/" + c.school + "/calibration/access", c.token);
        ASSERT_EQ(a.status, c.status) << a.body.dump();
        if (c.status != 200) continue;
        EXPECT_EQ(a.body["data"], (Json{{"available", c.available}, {"is_admin", c.admin}, {"is_staff", c.staff}}));
    }
    EXPECT_EQ(api().get("/spaces/" + umich + "/calibration/access").status, 401);

    v1::GetCalibrationAccessRequest request;
    request.set_school_space_id(ucsf);
    v1::GetCalibrationAccessResponse reply;
    auto c = call(helen);
    ASSERT_TRUE(cbde->GetCalibrationAccess(c.get(), request, &reply).ok());
    EXPECT_EQ(reply.error(), "not_found");
    request.set_school_space_id(umich);
    auto c2 = call(helen);
    ASSERT_TRUE(cbde->GetCalibrationAccess(c2.get(), request, &reply).ok());
    EXPECT_EQ(reply.error(), "");
    EXPECT_TRUE(reply.available() && reply.is_admin());
}

TEST_F(CalibrationAreaTest, AnotherMembersRoundIsNotFoundOnEveryRoad) {
    const std::string open = "/calibration_rounds/" + roundId("helen-open");
    for (const std::string& token : {sam, marcus}) {
        EXPECT_EQ(api().get(open, token).status, 404);
        EXPECT_EQ(grade("helen-open", 1, token).status, 404);
        EXPECT_EQ(submit("helen-open", token).status, 404);
        EXPECT_EQ(api().post(open + "/close", Json::object(), token).status, 404);
        EXPECT_EQ(api().get(open + "/cases/" + slotId("helen-open", 1) + "/photos", token).status, 404);
        EXPECT_EQ(api().get("/calibration_rounds/no-such-round", token).status, 404);
        // The school's lists and making rounds are its administrators'.
        EXPECT_EQ(api().get("/spaces/" + umich + "/calibration/rounds", token).status, 403);
        EXPECT_EQ(api().get("/spaces/" + umich + "/calibration/candidates", token).status, 403);
        EXPECT_EQ(api().post("/spaces/" + umich + "/calibration/rounds", newRound(), token).status, 403);
    }
    EXPECT_EQ(api().get("/spaces/" + ucsf + "/calibration/rounds", helen).status, 404);
    // A slot of another round, through a round the member grades.
    EXPECT_EQ(api().get(open + "/cases/" + slotId("dana-open", 1) + "/photos", dana).status, 404);

    v1::GetCalibrationRoundRequest request;
    request.set_round_id(roundId("helen-open"));
    v1::GetCalibrationRoundResponse reply;
    auto c = call(marcus);
    ASSERT_TRUE(cbde->GetCalibrationRound(c.get(), request, &reply).ok());
    EXPECT_EQ(reply.error(), "not_found");
    EXPECT_EQ(reply.cases_size(), 0);
    v1::SaveCalibrationGradeRequest save;
    save.set_round_id(roundId("helen-open"));
    save.set_slot_id(slotId("helen-open", 1));
    save.set_response_json("{}");
    v1::SaveCalibrationGradeResponse saved;
    auto c2 = call(sam);
    ASSERT_TRUE(cbde->SaveCalibrationGrade(c2.get(), save, &saved).ok());
    EXPECT_EQ(saved.error(), "not_found");
    v1::ListSchoolCalibrationRoundsRequest school;
    school.set_school_space_id(umich);
    v1::ListSchoolCalibrationRoundsResponse rounds;
    auto c3 = call(sam);
    ASSERT_TRUE(cbde->ListSchoolCalibrationRounds(c3.get(), school, &rounds).ok());
    EXPECT_EQ(rounds.error(), "permission_denied");
}

TEST_F(CalibrationAreaTest, WithoutATokenNothingIsAnsweredAndWrongTypesNameTheirField) {
    const std::string open = "/calibration_rounds/" + roundId("helen-open");
    for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
             {"GET", "/calibration_rounds"},
             {"GET", open},
             {"GET", "/spaces/" + umich + "/calibration/rounds"},
             {"GET", "/spaces/" + umich + "/calibration/candidates"},
             {"POST", "/spaces/" + umich + "/calibration/rounds"},
             {"PUT", open + "/grades/" + slotId("helen-open", 2)},
             {"POST", open + "/submit"},
             {"POST", open + "/close"},
             {"GET", open + "/cases/" + slotId("helen-open", 1) + "/photos"}})
        EXPECT_EQ(api().send(method, path, method == "GET" ? "" : "{}").status, 401) << method << " " << path;
    v1::GetCalibrationRoundRequest request;
    request.set_round_id(roundId("helen-open"));
    v1::GetCalibrationRoundResponse reply;
    auto c = call(std::nullopt);
    EXPECT_EQ(cbde->GetCalibrationRound(c.get(), request, &reply).error_code(), grpc::StatusCode::UNAUTHENTICATED);

    const std::string rounds = "/spaces/" + umich + "/calibration/rounds";
    for (const auto& [key, bad] : std::vector<std::pair<std::string, Json>>{{"name", 5},
                                                                            {"template_id", Json::array()},
                                                                            {"submission_ids", "one"},
                                                                            {"submission_ids", Json{1, 2, 3}},
                                                                            {"participant_ids", Json::object()},
                                                                            {"due_at", "soon"},
                                                                            {"due_at", 12},
                                                                            {"reveal_policy", true},
                                                                            {"show_case_text", "yes"}}) {
        Json body = newRound();
        body[key] = bad;
        Answer a = api().post(rounds, body, helen);
        EXPECT_EQ(a.status, 400) << key << " " << bad.dump() << " " << a.body.dump();
    }
    EXPECT_EQ(api().send("POST", rounds, "[1]", helen).status, 400);
    for (const Json& bad : {Json(3), Json("{}"), Json::array()}) {
        Answer a = put(open + "/grades/" + slotId("helen-open", 2), Json{{"response_json", bad}}, dana);
        EXPECT_EQ(a.status, 400) << bad.dump() << " " << a.body.dump();
    }
    EXPECT_EQ(put(open + "/grades/" + slotId("helen-open", 2), Json::object(), dana).status, 400);
    // Nothing was made or saved by any of them.
    EXPECT_EQ(api().get("/calibration_rounds", helen).body["data"].size(), 5u);
    EXPECT_EQ(detail("helen-open", dana)["my_grades"].size(), 1u);

    v1::SaveCalibrationGradeRequest save;
    save.set_round_id(roundId("helen-open"));
    save.set_slot_id(slotId("helen-open", 2));
    save.set_response_json("not json");
    v1::SaveCalibrationGradeResponse saved;
    auto c2 = call(dana);
    ASSERT_TRUE(cbde->SaveCalibrationGrade(c2.get(), save, &saved).ok());
    EXPECT_EQ(saved.error(), "invalid_argument");
}

TEST_F(CalibrationAreaTest, AnAdministratorMakesARoundOfSubmittedCasesAndFaculty) {
    const std::string rounds = "/spaces/" + umich + "/calibration/rounds";
    Answer candidates = api().get("/spaces/" + umich + "/calibration/candidates", helen);
    ASSERT_EQ(candidates.status, 200) << candidates.body.dump();
    std::set<std::string> offered;
    for (const Json& c : candidates.body["data"]["cases"]) offered.insert(c["submission_id"].get<std::string>());
    EXPECT_EQ(offered.count(submission("student-crown-sam")), 1u);
    // A draft is not a submitted case.
    EXPECT_EQ(offered.count(submission("student-composite-chloe")), 0u);
    std::set<std::string> faculty;
    for (const Json& f : candidates.body["data"]["faculty"]) faculty.insert(f["name"].get<std::string>());
    EXPECT_EQ(faculty, (std::set<std::string>{"Helen Brooks", "Dana Reyes", "Priya Natarajan"}));
    std::set<std::string> rubrics;
    for (const Json& r : candidates.body["data"]["rubrics"]) rubrics.insert(r["id"].get<std::string>());
    EXPECT_EQ(rubrics.count(::quorvane::devserver::demoId("rubric", "faculty-crown")), 1u);
    EXPECT_EQ(rubrics.count(::quorvane::devserver::demoId("rubric", "self-crown")), 0u);
    EXPECT_EQ(rubrics.count(::quorvane::devserver::demoId("rubric", "faculty-srp-retired")), 0u);

    Answer made = api().post(rounds, newRound(), helen);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    EXPECT_TRUE(made.body["data"]["due_at"].is_null());
    EXPECT_EQ(made.body["data"]["status"], "open");
    EXPECT_EQ(made.body["data"]["reveal_policy"], "after_close");
    const std::string id = made.body["data"]["id"];
    Answer withDue = api().post(rounds, newRound("2027-05-01T09:30:00.000Z"), helen);
    ASSERT_EQ(withDue.status, 201) << withDue.body.dump();
    EXPECT_EQ(withDue.body["data"]["due_at"], "2027-05-01T09:30:00Z");

    const Json round = api().get("/calibration_rounds/" + id, helen).body["data"];
    EXPECT_EQ(round["role"], "admin");
    std::vector<std::string> labels;
    for (const Json& c : round["cases"]) {
        labels.push_back(c["label"]);
        // The round does not show case text.
        EXPECT_FALSE(c.contains("title"));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Case A", "Case B", "Case C"}));
    EXPECT_EQ(api().get("/calibration_rounds/" + id, dana).body["data"]["role"], "participant");

    auto refusedWith = [&](const char* key, Json value) {
        Json body = newRound();
        body[key] = std::move(value);
        return api().post(rounds, body, helen);
    };
    expectRefusal(refusedWith("submission_ids", {submission("student-crown-sam"), submission("student-crown-aisha"),
                                                 submission("student-composite-chloe")}),
                  400, "unknown_case");
    expectRefusal(refusedWith("submission_ids", {submission("student-crown-sam"), submission("student-crown-aisha")}), 400,
                  "invalid_argument");
    expectRefusal(refusedWith("participant_ids", {demoMemberId("helen-brooks")}), 400, "invalid_argument");
    expectRefusal(refusedWith("participant_ids", {demoMemberId("helen-brooks"), demoMemberId("sam-okafor")}), 400,
                  "invalid_argument");
    expectRefusal(refusedWith("template_id", ::quorvane::devserver::demoId("rubric", "self-crown")), 400, "invalid_argument");
    expectRefusal(refusedWith("name", "   "), 400, "invalid_argument");
    expectRefusal(refusedWith("reveal_policy", "never"), 400, "invalid_argument");

    // Over gRPC, a due time only when one is set.
    v1::CreateCalibrationRoundRequest request;
    request.set_school_space_id(umich);
    request.set_name("Over gRPC");
    request.set_template_id(::quorvane::devserver::demoId("rubric", "faculty-crown"));
    for (const char* s : {"student-crown-sam", "student-crown-aisha", "student-crown-ben"})
        request.add_submission_ids(submission(s));
    request.add_participant_ids(demoMemberId("helen-brooks"));
    request.add_participant_ids(demoMemberId("dana-reyes"));
    request.set_reveal_policy("after_submit");
    v1::CreateCalibrationRoundResponse reply;
    auto c = call(helen);
    ASSERT_TRUE(cbde->CreateCalibrationRound(c.get(), request, &reply).ok());
    EXPECT_EQ(reply.error(), "");
    EXPECT_FALSE(reply.round().has_due_at());
    EXPECT_EQ(api().get("/calibration_rounds/" + reply.round().id(), dana).status, 200);
    request.add_submission_ids(submission("student-composite-chloe"));
    auto c2 = call(helen);
    ASSERT_TRUE(cbde->CreateCalibrationRound(c2.get(), request, &reply).ok());
    EXPECT_EQ(reply.error(), "failed_precondition:unknown_case");
    EXPECT_FALSE(reply.has_round());
}

TEST_F(CalibrationAreaTest, GradersGradeAnOpenRoundUntilTheySubmitEveryCase) {
    expectRefusal(submit("helen-open", dana), 400, "incomplete");
    ASSERT_EQ(grade("helen-open", 2, dana).status, 200);
    // Saving again keeps one grade per case.
    ASSERT_EQ(grade("helen-open", 2, dana, Json{{"preparation", 2}}).status, 200);
    EXPECT_EQ(grade("helen-open", 9, dana).status, 404);
    expectRefusal(submit("helen-open", dana), 400, "incomplete");
    ASSERT_EQ(grade("helen-open", 3, dana).status, 200);
    Answer submitted = submit("helen-open", dana);
    ASSERT_EQ(submitted.status, 200) << submitted.body.dump();
    EXPECT_TRUE(submitted.body["data"]["submitted_at"].is_string());
    const Json mine = detail("helen-open", dana);
    EXPECT_FALSE(mine["can_grade"]);
    ASSERT_EQ(mine["my_grades"].size(), 3u);
    for (const Json& g : mine["my_grades"]) EXPECT_TRUE(g["locked"]);
    EXPECT_EQ(mine["my_grades"][1]["response_json"], (Json{{"preparation", 2}}));
    EXPECT_EQ(mine["progress"], (Json{{"participants", 2}, {"submitted", 1}}));
    // Locked once submitted.
    expectRefusal(grade("helen-open", 1, dana), 409, "already_submitted");
    expectRefusal(submit("helen-open", dana), 409, "already_submitted");
    // Only the round's admin closes it; then nobody grades.
    EXPECT_EQ(api().post("/calibration_rounds/" + roundId("helen-open") + "/close", Json::object(), dana).status, 403);
    Answer closed = api().post("/calibration_rounds/" + roundId("helen-open") + "/close", Json::object(), helen);
    ASSERT_EQ(closed.status, 200) << closed.body.dump();
    EXPECT_EQ(closed.body["data"]["round"]["status"], "closed");
    expectRefusal(grade("helen-open", 3, helen), 409, "round_closed");
    expectRefusal(submit("helen-open", helen), 409, "round_closed");
    expectRefusal(api().post("/calibration_rounds/" + roundId("helen-open") + "/close", Json::object(), helen), 409,
                  "round_closed");

    // The refusals over gRPC carry code and reason.
    v1::SubmitCalibrationRoundRequest request;
    request.set_round_id(roundId("helen-open"));
    v1::SubmitCalibrationRoundResponse reply;
    auto c = call(helen);
    ASSERT_TRUE(cbde->SubmitCalibrationRound(c.get(), request, &reply).ok());
    EXPECT_EQ(reply.error(), "failed_precondition:round_closed");
    v1::CloseCalibrationRoundRequest close;
    close.set_round_id(roundId("dana-open"));
    v1::CloseCalibrationRoundResponse closeReply;
    auto c2 = call(helen);
    ASSERT_TRUE(cbde->CloseCalibrationRound(c2.get(), close, &closeReply).ok());
    EXPECT_EQ(closeReply.error(), "permission_denied");
}

TEST_F(CalibrationAreaTest, AnAdminWhoStillGradesSeesNoSourceBehindTheSlots) {
    auto sources = [](const Json& round) {
        int n = 0;
        for (const Json& c : round["cases"]) n += c.contains("source") ? 1 : 0;
        return n;
    };
    // Helen made the open round and grades it, not yet submitted.
    const Json before = detail("helen-open", helen);
    EXPECT_EQ(before["role"], "admin");
    EXPECT_EQ(sources(before), 0);
    EXPECT_FALSE(before["report_access"]["allowed"]);
    EXPECT_EQ(before["participants"].size(), 2u);
    v1::GetCalibrationRoundRequest request;
    request.set_round_id(roundId("helen-open"));
    v1::GetCalibrationRoundResponse reply;
    auto c = call(helen);
    ASSERT_TRUE(cbde->GetCalibrationRound(c.get(), request, &reply).ok());
    ASSERT_EQ(reply.cases_size(), 3);
    for (const auto& slot : reply.cases()) EXPECT_FALSE(slot.has_source());

    ASSERT_EQ(grade("helen-open", 3, helen).status, 200);
    ASSERT_EQ(submit("helen-open", helen).status, 200);
    const Json after = detail("helen-open", helen);
    EXPECT_EQ(sources(after), 3);
    EXPECT_EQ(after["cases"][0]["source"]["course_name"], "Fixed Prosthodontics III");
    EXPECT_EQ(after["cases"][0]["source"]["case_id"], demoCaseId("student-crown-sam"));
    // A grader who is not the admin never sees them, nor the graders' list.
    const Json grader = detail("helen-open", dana);
    EXPECT_EQ(sources(grader), 0);
    EXPECT_FALSE(grader.contains("participants"));
    EXPECT_EQ(grader["cases"][0]["title"], "Crown prep on #30");
    // The closed round shows its admin where each case came from.
    EXPECT_EQ(sources(detail("helen-closed", helen)), 3);
    EXPECT_EQ(sources(detail("helen-closed", dana)), 0);
    // Dana made her own open round and grades it: blind too.
    EXPECT_EQ(sources(detail("dana-open", dana)), 0);
}

TEST_F(CalibrationAreaTest, PhotosOfASlotsCaseComeSignedAndWithheldAsSeeded) {
    const std::string path = "/calibration_rounds/" + roundId("helen-open") + "/cases/";
    Answer first = api().get(path + slotId("helen-open", 1) + "/photos", dana);
    ASSERT_EQ(first.status, 200) << first.body.dump();
    const Json& photos = first.body["data"]["photos"];
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_FALSE(first.body["data"]["withheld"]);
    EXPECT_EQ(photos[0]["caption"], "Occlusal view");
    EXPECT_EQ(photos[0]["tooth_number"], "30");
    for (const char* tier : {"thumb", "medium", "original"})
        EXPECT_EQ(photos[0]["urls"][tier].get<std::string>().rfind("http://127.0.0.1:", 0), 0u) << photos[0].dump();
    Answer second = api().get(path + slotId("helen-open", 2) + "/photos", helen);
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(second.body["data"]["photos"].size(), 2u);
    EXPECT_TRUE(second.body["data"]["withheld"]);
    EXPECT_EQ(second.body["data"]["withheld_count"], 1);
    EXPECT_EQ(second.body["data"]["reason"], "identifiable_features");
    EXPECT_EQ(api().get(path + slotId("helen-open", 3) + "/photos", dana).body["data"]["photos"], Json::array());

    v1::GetCalibrationCasePhotosRequest request;
    request.set_round_id(roundId("helen-open"));
    request.set_slot_id(slotId("helen-open", 2));
    v1::GetCalibrationCasePhotosResponse reply;
    auto c = call(dana);
    ASSERT_TRUE(cbde->GetCalibrationCasePhotos(c.get(), request, &reply).ok());
    ASSERT_EQ(reply.photos_size(), 2);
    EXPECT_TRUE(reply.photos(0).has_url());
    EXPECT_EQ(reply.photos(0).urls().count("medium"), 1u);
    EXPECT_EQ(reply.withheld_count(), 1);
    EXPECT_EQ(reply.withheld_reason(), "identifiable_features");
}

TEST_F(CalibrationAreaTest, ATestsFaultAnswersTheNextCalibrationCallOnly) {
    auto listMine = [&] {
        v1::ListMyCalibrationRoundsResponse reply;
        auto c = call(dana);
        return cbde->ListMyCalibrationRounds(c.get(), {}, &reply);
    };
    for (int code : {4, 12, 13, 14}) {
        ASSERT_EQ(api().post("/test/calibration", Json{{"grpcStatus", code}}).status, 200);
        EXPECT_EQ(static_cast<int>(listMine().error_code()), code);
        EXPECT_TRUE(listMine().ok());
    }
    ASSERT_EQ(api().post("/test/calibration", Json{{"grpcStatus", 9}, {"reason", "failed_precondition:round_closed"}}).status,
              200);
    const grpc::Status refused = listMine();
    EXPECT_EQ(refused.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
    google::rpc::Status details;
    ASSERT_TRUE(details.ParseFromString(refused.error_details()));
    ASSERT_EQ(details.details_size(), 1);
    google::rpc::ErrorInfo info;
    ASSERT_TRUE(details.details(0).UnpackTo(&info));
    EXPECT_EQ(info.reason(), "failed_precondition:round_closed");
    EXPECT_EQ(info.domain(), "quorvane.com");
    for (const Json& bad : {Json{{"grpcStatus", 5}}, Json{{"grpcStatus", "13"}}, Json{{"grpcStatus", 9}}})
        EXPECT_EQ(api().post("/test/calibration", bad).status, 400) << bad.dump();
    EXPECT_TRUE(listMine().ok());
}

}  // namespace
}  // namespace quorvane::devserver::testing

namespace quorvane::devserver::testing {
namespace {

TEST(CalibrationCsvCell, AFormulaStartIsLedByAQuote) {
    for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
             {"=SUM(A1)", "'=SUM(A1)"}, {"+1", "'+1"}, {"-2", "'-2"}, {"@cmd", "'@cmd"}, {"Maintained", "Maintained"},
             {"", ""}, {"a=b", "a=b"}})
        EXPECT_EQ(calibrationCsvCell(in), out) << in;
}

class CalibrationExportTest : public CalibrationAreaTest {
protected:
    httplib::Result raw(const std::string& format, const std::optional<std::string>& bearer,
                        const char* round = "helen-open") {
        httplib::Client client("127.0.0.1", server_->port());
        httplib::Headers headers;
        if (bearer) headers.emplace("Authorization", "Bearer " + *bearer);
        return client.Get(("/calibration_rounds/" + roundId(round) + "/export?format=" + format).c_str(), headers);
    }
};

TEST_F(CalibrationExportTest, TheAdminGetsTheEvidenceAsCsvAndPdfNamingNoStudent) {
    // A formula in a grader's comment reaches the file as text.
    ASSERT_EQ(grade("helen-open", 3, helen, Json{{"preparation", 2}, {"comments", "=HYPERLINK(\"http://x\")"}}).status, 200);
    auto csv = raw("csv", helen);
    ASSERT_TRUE(csv);
    ASSERT_EQ(csv->status, 200) << csv->body;
    EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv");
    EXPECT_EQ(csv->get_header_value("x-export-filename"), "calibration-crown-preparations-spring.csv");
    EXPECT_EQ(csv->body.rfind("\"Round\",\"Rubric\",\"Case\",\"Question\",\"Grader\",\"Answer\"\r\n", 0), 0u) << csv->body;
    EXPECT_NE(csv->body.find("Case A"), std::string::npos);
    EXPECT_NE(csv->body.find("Grader 1"), std::string::npos);
    EXPECT_NE(csv->body.find("\"'=HYPERLINK(\"\"http://x\"\")\""), std::string::npos) << csv->body;
    for (const char* student : {"Okafor", "Aisha", "Ben "}) EXPECT_EQ(csv->body.find(student), std::string::npos) << student;

    auto pdf = raw("pdf", helen);
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->status, 200);
    EXPECT_EQ(pdf->get_header_value("Content-Type"), "application/pdf");
    EXPECT_EQ(pdf->get_header_value("x-export-filename"), "calibration-crown-preparations-spring.pdf");
    EXPECT_EQ(pdf->body.rfind("%PDF", 0), 0u);

    v1::ExportCalibrationRoundRequest request;
    request.set_round_id(roundId("helen-open"));
    request.set_format("csv");
    v1::ExportCalibrationRoundResponse reply;
    auto c = call(helen);
    ASSERT_TRUE(cbde->ExportCalibrationRound(c.get(), request, &reply).ok());
    EXPECT_EQ(reply.error(), "");
    EXPECT_EQ(reply.file_name(), "calibration-crown-preparations-spring.csv");
    EXPECT_EQ(reply.file().rfind("\"Round\",\"Rubric\"", 0), 0u);
}

TEST_F(CalibrationExportTest, OnlyTheRoundsAdminExports) {
    struct Row {
        const char* who;
        std::optional<std::string> token;
        std::string format;
        int status;
    };
    for (const Row& r : std::vector<Row>{{"a grader", dana, "csv", 403},
                                         {"an outsider", marcus, "csv", 404},
                                         {"a student", sam, "pdf", 404},
                                         {"no token", std::nullopt, "csv", 401},
                                         {"another format", helen, "xlsx", 400}}) {
        auto a = raw(r.format, r.token);
        ASSERT_TRUE(a) << r.who;
        EXPECT_EQ(a->status, r.status) << r.who << ": " << a->body;
        EXPECT_EQ(a->get_header_value("x-export-filename"), "") << r.who;
    }
    // A grader of another admin's round is refused too.
    auto theirs = raw("csv", helen, "dana-open");
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->status, 403) << theirs->body;

    v1::ExportCalibrationRoundRequest request;
    request.set_round_id(roundId("helen-open"));
    request.set_format("pdf");
    v1::ExportCalibrationRoundResponse reply;
    auto c = call(dana);
    ASSERT_TRUE(cbde->ExportCalibrationRound(c.get(), request, &reply).ok());
    EXPECT_EQ(reply.error(), "permission_denied");
    EXPECT_TRUE(reply.file().empty());
}

TEST_F(CalibrationExportTest, EachExportIsNotedInTheAreasLogAndARefusalIsNot) {
    ASSERT_TRUE(calibrationStore.exports().empty());
    clock().advance(std::chrono::seconds(90));
    auto csv = raw("csv", helen);
    ASSERT_TRUE(csv);
    ASSERT_EQ(csv->status, 200);
    const std::int64_t csvAt = clock().now();
    clock().advance(std::chrono::seconds(30));
    v1::ExportCalibrationRoundRequest request;
    request.set_round_id(roundId("helen-open"));
    request.set_format("pdf");
    v1::ExportCalibrationRoundResponse reply;
    auto c = call(helen);
    ASSERT_TRUE(cbde->ExportCalibrationRound(c.get(), request, &reply).ok());
    ASSERT_EQ(reply.error(), "");

    // Refused: a grader, an outsider, no token, another format, over either road.
    for (const auto& [token, format] : std::vector<std::pair<std::optional<std::string>, std::string>>{
             {dana, "csv"}, {marcus, "pdf"}, {std::nullopt, "csv"}, {helen, "xlsx"}}) {
        auto refused = raw(format, token);
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->status, 200);
    }
    v1::ExportCalibrationRoundResponse theirs;
    auto d = call(dana);
    ASSERT_TRUE(cbde->ExportCalibrationRound(d.get(), request, &theirs).ok());
    EXPECT_EQ(theirs.error(), "permission_denied");

    const std::vector<StoredCalibrationExport> log = calibrationStore.exports();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].roundId, roundId("helen-open"));
    EXPECT_EQ(log[0].memberId, demoMemberId("helen-brooks"));
    EXPECT_EQ(log[0].format, "csv");
    EXPECT_EQ(log[0].at, csvAt);
    EXPECT_EQ(log[0].bytes, static_cast<std::int64_t>(csv->body.size()));
    EXPECT_EQ(log[1].roundId, roundId("helen-open"));
    EXPECT_EQ(log[1].memberId, demoMemberId("helen-brooks"));
    EXPECT_EQ(log[1].format, "pdf");
    EXPECT_EQ(log[1].at, clock().now());
    EXPECT_EQ(log[1].bytes, static_cast<std::int64_t>(reply.file().size()));
}

TEST_F(CalibrationExportTest, BothPhotosOfDanasFirstCaseAreWithheldFromOutsideTheSchool) {
    Answer a = api().get("/calibration_rounds/" + roundId("dana-open") + "/cases/" + slotId("dana-open", 1) + "/photos", dana);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    EXPECT_EQ(a.body["data"]["photos"], Json::array());
    EXPECT_EQ(a.body["data"]["withheld_count"], 2);
    EXPECT_EQ(a.body["data"]["reason"], "no_photo_access");
}

}  // namespace
}  // namespace quorvane::devserver::testing
