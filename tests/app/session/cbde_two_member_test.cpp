// Education across a change of member: A, who grades, has the queue summary
// and a course's assignments cached; A signs out while a refresh of A's
// summary is held on the wire and B, a student, signs in; A's late answer
// is dropped and B sees none of A's queue or assignments.
#include "tests/app/session/two_member_harness.h"

#include "app/core/startup_trace/startup_gate.h"
#include "app/providers/cbde/grading_queue_summary.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/cbde/providers/cbde_providers.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

struct OpenGate : StartupGate {
    bool build() override { return true; }
};

class CbdeTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/users/me/grading_queue", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = memberOf(req);
            if (member == kMemberA) queueHold.pass();
            const bool grader = member == kMemberA;
            res.set_content(Json{{"summary", {{"can_grade", grader}, {"pending_count", grader ? 7 : 0}}},
                                 {"data", Json::array()}}
                                .dump(),
                            "application/json");
        });
        server.server().Get(R"(/spaces/([^/]+)/assignments)", [this](const httplib::Request& req, httplib::Response& res) {
            Json data = Json::array();
            if (memberOf(req) == kMemberA)
                data.push_back({{"id", "a-only"}, {"course_space_id", req.matches[1]}, {"name", "A's draft assignment"}});
            res.set_content(Json{{"data", data}}.dump(), "application/json");
        });
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        std::vector<platform::ProviderOverride> o;
        o.push_back(gradingQueueSummaryOverride());
        o.push_back(isCbdeStudentOverride());
        o.push_back(startupWorkReleasedProvider.overrideWith([] { return std::make_shared<OpenGate>(); }));
        return o;
    }
    std::string memberOf(const httplib::Request& req) {
        const std::string auth = req.get_header_value("Authorization");
        return subjectOf(auth.size() > 7 ? std::optional<std::string>(auth.substr(7)) : std::nullopt).value_or("");
    }
    GradingQueueResult summary() {
        const auto v = platform::read(*container, gradingQueueSummaryProvider);
        return v.valueOrNull() ? *v.valueOrNull() : GradingQueueResult{};
    }
    std::vector<std::string> assignmentIds() {
        const auto v = platform::read(*container, assignmentsProvider(AssignmentsKey{"course-1"}));
        std::vector<std::string> out;
        if (v.valueOrNull())
            for (const auto& a : *v.valueOrNull()) out.push_back(a.id);
        return out;
    }

    WireHold queueHold;
};

TEST_F(CbdeTwoMemberTest, ALateSummaryOfAIsDroppedAndBSeesNoneOfAsQueueOrAssignments) {
    signIn(kMemberA);
    auto member = platform::listen(*container, currentUserProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, currentUserIdProvider) == kMemberA; }));
    auto badge = platform::listen(*container, gradingQueueSummaryProvider, [](auto*, auto&) {});
    auto list = platform::listen(*container, assignmentsProvider(AssignmentsKey{"course-1"}), [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return summary().pendingCount == 7 && !assignmentIds().empty(); }));
    EXPECT_TRUE(summary().canGrade);

    // A's summary is asked again and its answer held on the wire.
    queueHold.hold();
    const int before = queueHold.arrived();
    platform::invalidate(*container, gradingQueueSummaryProvider);
    ASSERT_TRUE(loop.runUntil([&] { return queueHold.arrived() == before + 1; }));

    switchToB();
    queueHold.release();
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, currentUserIdProvider) == kMemberB; }));
    badge = platform::listen(*container, gradingQueueSummaryProvider, [](auto*, auto&) {});
    list = platform::listen(*container, assignmentsProvider(AssignmentsKey{"course-1"}), [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] {
        const auto v = platform::read(*container, assignmentsProvider(AssignmentsKey{"course-1"}));
        return v.hasValue() && !v.isLoading() && !platform::read(*container, gradingQueueSummaryProvider).isLoading();
    }));
    settleFor(std::chrono::seconds(1));
    EXPECT_FALSE(summary().canGrade);
    EXPECT_EQ(summary().pendingCount, 0);
    EXPECT_TRUE(assignmentIds().empty());
}

}  // namespace
}  // namespace quorvane::two_member
