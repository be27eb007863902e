// A school manager's cohort grid is still on the wire when she signs out
// and a student of the school signs in: her answer reaches nothing of his
// session, and everything he reads of the school is read with his bearer.
#include "tests/app/session/two_member_harness.h"

#include "app/api/cbde_api.h"
#include "app/views/cbde/dean/dean_providers.h"

namespace quorvane::two_member {
namespace {

class DeanTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/spaces/umich/cohort_progress", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                cohortReaders.push_back(member);
            }
            if (member == kMemberA) cohortHold.pass();
            nlohmann::json body{{"data",
                                 {{"school", {{"id", "umich"}, {"name", "University of Michigan"}}},
                                  {"summary", {{"students", member == kMemberA ? 4 : 0}}},
                                  {"students", member == kMemberA
                                                   ? nlohmann::json::array({{{"student_id", "sam"},
                                                                             {"display_name", "Sam Okafor"}}})
                                                   : nlohmann::json::array()}}}};
            if (member != kMemberA) {
                res.status = 403;
                body = {{"error", "Only the school's faculty can see its cohort."}};
            }
            res.set_content(body.dump(), "application/json");
        });
        server.server().Get("/spaces/umich/coda_export", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                recordReaders.push_back(member);
            }
            if (member == kMemberA) recordHold.pass();
            if (member != kMemberA) {
                res.status = 403;
                res.set_content(R"({"error":"Only the school's faculty can see this record."})", "application/json");
                return;
            }
            res.set_content(R"({"data":{"school":{"id":"umich"},"students":[{"student_id":"sam",
                "display_name":"Sam Okafor"}],"ledger":[{"submission_id":"sub-1","case_id":"case-1",
                "status":"signed_off","submitted_at":"2026-03-01T10:00:00"}]}})",
                            "application/json");
        });
    }

    WireHold cohortHold;
    WireHold recordHold;
    std::vector<std::string> recordReaders;
    std::vector<std::string> cohortReaders;
};

TEST_F(DeanTwoMemberTest, TheManagersCohortAnswerReachesNothingOfTheNextMember) {
    const auto cohort = cohortProgressProvider(CohortProgressKey{"umich", std::nullopt, std::nullopt, DeanPivot::category});
    cohortHold.hold();
    auto watchA = platform::listen(*container, cohort, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return cohortHold.arrived() == 1; }));

    // A's screens go with A's session; her answer is still held.
    watchA.close();
    switchToB();
    auto watchB = platform::listen(*container, cohort, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] {
        auto v = platform::read(*container, cohort);
        return v.hasError() && !v.isLoading();
    }));
    cohortHold.release();
    settleFor(500ms);

    const auto shown = platform::read(*container, cohort);
    ASSERT_TRUE(shown.hasError()) << "B sees his own refusal, not A's grid";
    EXPECT_EQ(shown.valueOrNull(), nullptr);
    try {
        std::rethrow_exception(shown.error());
    } catch (const CbdeApiException& e) {
        EXPECT_EQ(e.status, 403);
        EXPECT_EQ(e.error, "Only the school's faculty can see its cohort.");
    }
    std::lock_guard<std::mutex> lock(backendMutex);
    ASSERT_GE(cohortReaders.size(), 2u);
    EXPECT_EQ(cohortReaders.front(), kMemberA);
    for (std::size_t i = 1; i < cohortReaders.size(); ++i) EXPECT_EQ(cohortReaders[i], kMemberB) << i;
    watchB.close();
}

TEST_F(DeanTwoMemberTest, TheManagersStudentRecordReachesNothingOfTheNextMember) {
    const auto record = studentCompetencyRecordProvider(StudentRecordKey{"umich", "sam", false});
    recordHold.hold();
    auto watchA = platform::listen(*container, record, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return recordHold.arrived() == 1; }));

    watchA.close();
    switchToB();
    auto watchB = platform::listen(*container, record, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] {
        auto v = platform::read(*container, record);
        return v.hasError() && !v.isLoading();
    }));
    recordHold.release();
    settleFor(500ms);

    const auto shown = platform::read(*container, record);
    ASSERT_TRUE(shown.hasError()) << "B sees his own refusal, not A's ledger";
    EXPECT_EQ(shown.valueOrNull(), nullptr);
    std::lock_guard<std::mutex> lock(backendMutex);
    ASSERT_GE(recordReaders.size(), 2u);
    EXPECT_EQ(recordReaders.front(), kMemberA);
    for (std::size_t i = 1; i < recordReaders.size(); ++i) EXPECT_EQ(recordReaders[i], kMemberB) << i;
    watchB.close();
}

}  // namespace
}  // namespace quorvane::two_member
