// The education providers on the virtual clock: the grading-queue summary
// waits for the start-up gate, turns failures into the empty result and
// asks again 120 s later; the one refresh after a grade clears every
// member of the families; the student and faculty roles.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/core/startup_trace/startup_gate.h"
#include "app/providers/cbde/grading_queue_summary.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/rubrics/grading_rubric.h"
#include "app/views/cbde/rubrics/rubric_providers.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "platform/http/interceptor.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/services/error_reporting/service_fixture.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

struct ClosedGate : StartupGate {
    bool build() override { return false; }
};

// Answers every request on the loop: the queued answer of its path, else
// an empty list; counts what was asked.
struct ScriptedBackend {
    std::map<std::string, int> asked;
    // Each request's path and query, in order.
    std::vector<std::pair<std::string, platform::QueryParameters>> requests;
    std::map<std::string, std::deque<std::pair<int, Json>>> answers;

    void install(const std::shared_ptr<VexoInstance>& api) {
        auto self = this;
        api->client()->interceptors().insert(
            api->client()->interceptors().begin(),
            std::make_shared<platform::InterceptorsWrapper>([self](platform::RequestOptions o) {
                ++self->asked[o.path];
                self->requests.push_back({o.path, o.queryParameters});
                std::pair<int, Json> a{200, Json{{"data", Json::array()}}};
                auto& q = self->answers[o.path];
                if (!q.empty()) {
                    a = q.front();
                    q.pop_front();
                }
                platform::Response r;
                r.requestOptions = o;
                r.statusCode = a.first;
                r.data = platform::ResponseData::fromJson(a.second);
                if (a.first >= 400)
                    return platform::makeReadyFuture(platform::RequestStep::reject(platform::VexoException::badResponse(o, r)));
                return platform::makeReadyFuture(platform::RequestStep::resolve(std::move(r)));
            }));
    }
};

SpaceModel spaceOf(const std::string& id, SpaceRole role, std::optional<SubspaceKind> kind,
                   std::optional<std::string> templateId = std::nullopt) {
    SpaceModel s;
    s.id = id;
    s.name = id;
    s.currentUserRole = role;
    s.subspaceKind = kind;
    s.templateId = std::move(templateId);
    return s;
}

class CbdeProvidersTest : public ::testing::Test {
protected:
    void make(std::optional<std::string> member, bool faculty, std::vector<SpaceModel> spaces) {
        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:9";
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        backend.install(api);
        platform::ProviderContainer::Options o;
        o.overrides.push_back(cbdeApiProvider.overrideWithValue(std::make_shared<CbdeApi>(api, nullptr, ChannelCbdeGrpc())));
        o.overrides.push_back(startupWorkReleasedProvider.overrideWith([] { return std::make_shared<ClosedGate>(); }));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(member));
        std::optional<UserModel> user;
        if (member) {
            user.emplace();
            user->id = *member;
            user->facultyMember = faculty;
        }
        o.overrides.push_back(currentUserProvider.overrideWithValue(user));
        if (member) o.overrides.push_back(userSpacesProvider(*member).overrideWithValue(std::move(spaces)));
        o.overrides.push_back(gradingQueueSummaryOverride());
        o.overrides.push_back(isCbdeStudentOverride());
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void open() {
        platform::notifier(*container, startupWorkReleasedProvider)->setState(true);
        fx.loop.runUntilIdle();
    }
    GradingQueueResult summary() {
        auto v = platform::read(*container, gradingQueueSummaryProvider);
        return v.valueOrNull() ? *v.valueOrNull() : GradingQueueResult{.canGrade = true, .pendingCount = -1};
    }
    void TearDown() override {
        for (auto& s : watching) s.close();
        container.reset();
        fx.loop.runUntilIdle();
    }

    error_reporting_test::ServiceFixture fx;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    ScriptedBackend backend;
    std::unique_ptr<platform::ProviderContainer> container;
    std::vector<platform::ProviderSubscription> watching;
};

TEST_F(CbdeProvidersTest, TheSummaryWaitsForTheGateThenAsksOnce) {
    make(std::string("faculty-1"), true, {});
    backend.answers["/users/me/grading_queue"].push_back(
        {200, Json{{"summary", {{"can_grade", true}, {"pending_count", 4}}}, {"data", Json::array()}}});
    watching.push_back(platform::listen(*container, gradingQueueSummaryProvider, [](const auto*, const auto&) {}));
    fx.loop.runUntilIdle();
    EXPECT_EQ(summary(), GradingQueueResult{});
    fx.loop.advance(60s);
    EXPECT_EQ(backend.asked["/users/me/grading_queue"], 0);
    open();
    EXPECT_EQ(backend.asked["/users/me/grading_queue"], 1);
    EXPECT_TRUE(summary().canGrade);
    EXPECT_EQ(summary().pendingCount, 4);
}

TEST_F(CbdeProvidersTest, AFailureIsTheEmptyResultAndIsAskedAgain120sLater) {
    make(std::string("faculty-1"), true, {});
    backend.answers["/users/me/grading_queue"].push_back({503, Json{{"error", "down"}}});
    backend.answers["/users/me/grading_queue"].push_back(
        {200, Json{{"summary", {{"can_grade", true}, {"pending_count", 2}}}}});
    watching.push_back(platform::listen(*container, gradingQueueSummaryProvider, [](const auto*, const auto&) {}));
    open();
    EXPECT_EQ(backend.asked["/users/me/grading_queue"], 1);
    EXPECT_EQ(summary(), GradingQueueResult{});
    fx.loop.advance(119s);
    EXPECT_EQ(backend.asked["/users/me/grading_queue"], 1);
    fx.loop.advance(1s);
    EXPECT_EQ(backend.asked["/users/me/grading_queue"], 2);
    EXPECT_EQ(summary().pendingCount, 2);
    // Kept refreshing for as long as it is watched.
    fx.loop.advance(120s);
    EXPECT_EQ(backend.asked["/users/me/grading_queue"], 3);
}

TEST_F(CbdeProvidersTest, NoMemberMeansNoRequest) {
    make(std::nullopt, false, {});
    watching.push_back(platform::listen(*container, gradingQueueSummaryProvider, [](const auto*, const auto&) {}));
    open();
    EXPECT_EQ(summary(), GradingQueueResult{});
    EXPECT_EQ(backend.asked["/users/me/grading_queue"], 0);
    EXPECT_FALSE(platform::read(*container, isCbdeStudentProvider));
    EXPECT_FALSE(platform::read(*container, currentUserIsFacultyProvider));
}

TEST_F(CbdeProvidersTest, TheOneRefreshClearsEveryFamilyMember) {
    make(std::string("faculty-1"), true, {});
    open();
    auto keep = [&](const auto& p) {
        watching.push_back(platform::listen(*container, p, [](const auto*, const auto&) {}));
    };
    keep(gradingQueueProvider(std::nullopt));
    keep(gradingQueueProvider(CaseSubmissionStatus::needsWork));
    keep(caseSubmissionsProvider("case-1"));
    keep(caseAssessmentsProvider(CaseAssessmentsKey{"case-1", false}));
    keep(competencyProgressProvider("student-1"));
    keep(courseSubmissionsProvider(CourseSubmissionsKey{"course-a"}));
    keep(courseSubmissionsProvider(CourseSubmissionsKey{"course-b", 50, 0, CaseSubmissionStatus::signedOff}));
    keep(crossCourseSubmissionsProvider(CourseSubmissionsKey{"school"}));
    keep(gradingQueueSummaryProvider);
    keep(caseSubmissionsProvider("case-2"));
    fx.loop.runUntilIdle();
    const auto before = backend.asked;
    EXPECT_EQ(before.at("/users/me/grading_queue"), 3);  // two members and the summary
    EXPECT_EQ(before.at("/spaces/course-a/submissions"), 1);
    invalidateGradingSurfaces(*container, "case-1", "student-1");
    fx.loop.runUntilIdle();
    EXPECT_EQ(backend.asked["/users/me/grading_queue"], 6);
    EXPECT_EQ(backend.asked["/cases/case-1/submissions"], 2);
    EXPECT_EQ(backend.asked["/cases/case-1/assessments"], 2);
    EXPECT_EQ(backend.asked["/users/student-1/competency_progress"], 2);
    EXPECT_EQ(backend.asked["/spaces/course-a/submissions"], 2);
    EXPECT_EQ(backend.asked["/spaces/course-b/submissions"], 2);
    EXPECT_EQ(backend.asked["/spaces/school/submissions"], 2);
    // Another case's submissions stay cached.
    EXPECT_EQ(backend.asked["/cases/case-2/submissions"], 1);
    EXPECT_NE(gradingQueueProvider(std::nullopt).name(), gradingQueueProvider(CaseSubmissionStatus::needsWork).name());
}

TEST_F(CbdeProvidersTest, AssignmentsStayCachedForTheirTimeAfterTheLastListener) {
    make(std::string("faculty-1"), true, {});
    auto listening = platform::listen(*container, assignmentsProvider(AssignmentsKey{"course-a"}), [](const auto*, const auto&) {});
    fx.loop.runUntilIdle();
    listening.close();
    fx.loop.advance(299s);
    listening = platform::listen(*container, assignmentsProvider(AssignmentsKey{"course-a"}), [](const auto*, const auto&) {});
    fx.loop.runUntilIdle();
    EXPECT_EQ(backend.asked["/spaces/course-a/assignments"], 1);
    listening.close();
    fx.loop.advance(301s);
    listening = platform::listen(*container, assignmentsProvider(AssignmentsKey{"course-a"}), [](const auto*, const auto&) {});
    fx.loop.runUntilIdle();
    EXPECT_EQ(backend.asked["/spaces/course-a/assignments"], 2);
    listening.close();
}

TEST_F(CbdeProvidersTest, TheRoleTable) {
    struct Case {
        const char* what;
        bool faculty;
        std::vector<SpaceModel> spaces;
        bool student;
        std::size_t enrolled;
    };
    const Case cases[] = {
        {"a plain member of a course", false, {spaceOf("c1", SpaceRole::member, SubspaceKind::course)}, true, 1},
        {"faculty who is a plain member of a course", true, {spaceOf("c1", SpaceRole::member, SubspaceKind::course)}, false, 0},
        {"a member of a dental school that is no course", false,
         {spaceOf("s", SpaceRole::member, std::nullopt, "dental_school")}, true, 0},
        {"an admin of a course", false, {spaceOf("c1", SpaceRole::admin, SubspaceKind::course)}, false, 0},
        {"an owner of a course", false, {spaceOf("c1", SpaceRole::owner, SubspaceKind::course)}, false, 0},
        {"a member of a practice location", false, {spaceOf("p", SpaceRole::member, SubspaceKind::practiceLocation)}, false, 0},
        {"in no space", false, {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(std::string("member-1"), c.faculty, c.spaces);
        watching.push_back(platform::listen(*container, isCbdeStudentProvider, [](const auto*, const auto&) {}));
        watching.push_back(platform::listen(*container, enrolledCoursesProvider, [](const auto*, const auto&) {}));
        fx.loop.runUntilIdle();
        EXPECT_EQ(platform::read(*container, isCbdeStudentProvider), c.student);
        EXPECT_EQ(platform::read(*container, currentUserIsFacultyProvider), c.faculty);
        auto enrolled = platform::read(*container, enrolledCoursesProvider);
        ASSERT_TRUE(enrolled.valueOrNull());
        EXPECT_EQ(enrolled.valueOrNull()->size(), c.enrolled);
        for (auto& s : watching) s.close();
        watching.clear();
        container.reset();
        fx.loop.runUntilIdle();
    }
}

TEST_F(CbdeProvidersTest, TheTemplateFallsBackToTheOrganizationlessOne) {
    make(std::string("faculty-1"), true, {});
    backend.answers["/case_review_templates"].push_back({200, Json{{"data", Json::array()}}});
    backend.answers["/case_review_templates"].push_back(
        {200, Json{{"data", {{{"id", "default"}, {"kind", "faculty"}}}}}});
    auto key = CaseReviewTemplateKey{CbdeTemplateKind::faculty, std::string("org-1"), "crown_prep"};
    watching.push_back(platform::listen(*container, caseReviewTemplatesProvider(key), [](const auto*, const auto&) {}));
    fx.loop.runUntilIdle();
    auto v = platform::read(*container, caseReviewTemplatesProvider(key));
    ASSERT_TRUE(v.valueOrNull());
    ASSERT_TRUE(*v.valueOrNull());
    EXPECT_EQ((*v.valueOrNull())->id, "default");
    EXPECT_EQ(backend.asked["/case_review_templates"], 2);
}

TEST_F(CbdeProvidersTest, TheGradingRubricScopeAndItsLookup) {
    make(std::string("faculty-1"), true, {});
    // The member's primary organization, for submissions that name none.
    UserModel user;
    user.id = "faculty-1";
    OrganizationMembershipModel primary;
    primary.organizationId = "org-primary";
    primary.isPrimary = true;
    primary.isCurrent = true;
    user.organizationMemberships.push_back(primary);
    platform::ProviderContainer::Options o;
    o.overrides.push_back(cbdeApiProvider.overrideWithValue(std::make_shared<CbdeApi>(api, nullptr, ChannelCbdeGrpc())));
    o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>("faculty-1")));
    o.overrides.push_back(currentUserProvider.overrideWithValue(std::optional<UserModel>(user)));
    container = std::make_unique<platform::ProviderContainer>(std::move(o));
    CaseSubmissionModel s;
    s.courseSpaceId = "course-1";
    struct Row {
        const char* name;
        bool known;
        std::optional<std::string> named;
        std::optional<std::string> space;
        GradingRubricScope scope;
    };
    const Row rows[] = {
        {"the server named it", true, "org-server", std::nullopt, {"course-1", "org-server"}},
        {"the server named none", true, std::nullopt, std::nullopt, {"course-1", std::nullopt}},
        {"the server said nothing", false, std::nullopt, std::nullopt, {"course-1", "org-primary"}},
        {"a space given", true, "org-server", std::string("school-1"), {"school-1", "org-server"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        s.gradingOrganizationIdKnown = r.known;
        s.gradingOrganizationId = r.named;
        EXPECT_EQ(gradingRubricScope(*container, s, r.space), r.scope);
    }
    // With a space: the space's effective template; without: the organization's.
    backend.answers["/case_review_templates/resolve"].push_back(
        {200, Json{{"data", {{"id", "t-space"}, {"kind", "faculty"}}}}});
    backend.answers["/case_review_templates"].push_back({200, Json{{"data", {{{"id", "t-org"}, {"kind", "faculty"}}}}}});
    auto spaced = gradingRubricProvider(GradingRubricKey{{"course-1", "org-server"}, CbdeTemplateKind::faculty, "crown_prep"});
    auto orgOnly = gradingRubricProvider(GradingRubricKey{{"", "org-server"}, CbdeTemplateKind::faculty, "crown_prep"});
    watching.push_back(platform::listen(*container, spaced, [](const auto*, const auto&) {}));
    watching.push_back(platform::listen(*container, orgOnly, [](const auto*, const auto&) {}));
    fx.loop.runUntilIdle();
    ASSERT_TRUE(platform::read(*container, spaced).valueOrNull());
    EXPECT_EQ((*platform::read(*container, spaced).valueOrNull())->id, "t-space");
    ASSERT_TRUE(platform::read(*container, orgOnly).valueOrNull());
    EXPECT_EQ((*platform::read(*container, orgOnly).valueOrNull())->id, "t-org");
    EXPECT_EQ(backend.asked["/case_review_templates/resolve"], 1);
}

// The query of the last request to `path`, as "key=value&..." in order.
std::string queryOf(const ScriptedBackend& b, const std::string& path) {
    for (auto it = b.requests.rbegin(); it != b.requests.rend(); ++it) {
        if (it->first != path) continue;
        std::string out;
        for (const auto& [k, values] : it->second)
            for (const auto& v : values) out += (out.empty() ? "" : "&") + k + "=" + v;
        return out;
    }
    return "<none>";
}

TEST_F(CbdeProvidersTest, TheLibraryProvidersAskTheirListsAndPassAnswersThrough) {
    make(std::string("admin-1"), true, {});
    backend.answers["/case_review_templates/access"].push_back(
        {200, Json{{"data", {{"can_edit", true}, {"organization_id", "org-1"}}}}});
    backend.answers["/case_review_templates"].push_back({200, Json{{"data", {{{"id", "b"}}, {{"id", "a"}}}}}});
    auto access = rubricAccessProvider("school-1");
    auto school = schoolRubricsProvider("org-1");
    watching.push_back(platform::listen(*container, access, [](const auto*, const auto&) {}));
    watching.push_back(platform::listen(*container, school, [](const auto*, const auto&) {}));
    fx.loop.runUntilIdle();
    ASSERT_TRUE(platform::read(*container, access).valueOrNull());
    EXPECT_TRUE(platform::read(*container, access).valueOrNull()->canEdit);
    EXPECT_EQ(platform::read(*container, access).valueOrNull()->organizationId, "org-1");
    EXPECT_EQ(queryOf(backend, "/case_review_templates/access"), "space_id=school-1");
    ASSERT_TRUE(platform::read(*container, school).valueOrNull());
    // The server's order.
    EXPECT_EQ(platform::read(*container, school).valueOrNull()->at(0).id, "b");
    EXPECT_EQ(queryOf(backend, "/case_review_templates"), "organization_id=org-1&include_archived=false&limit=100&offset=0");
    watching.push_back(platform::listen(*container, schoolRubricHistoryProvider("org-1"), [](const auto*, const auto&) {}));
    fx.loop.runUntilIdle();
    EXPECT_EQ(queryOf(backend, "/case_review_templates"), "organization_id=org-1&include_archived=true&limit=100&offset=0");
    watching.push_back(platform::listen(*container, defaultRubricsProvider, [](const auto*, const auto&) {}));
    fx.loop.runUntilIdle();
    EXPECT_EQ(queryOf(backend, "/case_review_templates"), "include_archived=false&limit=100&offset=0");
    // A refusal is the provider's error.
    backend.answers["/case_review_templates/access"].push_back({403, Json{{"error", "Not yours."}}});
    watching.push_back(platform::listen(*container, rubricAccessProvider("school-2"), [](const auto*, const auto&) {}));
    fx.loop.runUntilIdle();
    EXPECT_TRUE(platform::read(*container, rubricAccessProvider("school-2")).hasError());
}

TEST_F(CbdeProvidersTest, AFailingFrameworkReadYieldsTheFiveDefaultsAndTheEmptyIdAsksWithoutOrganization) {
    make(std::string("admin-1"), true, {});
    backend.answers["/case_review_templates/epa_framework"].push_back({503, Json{{"error", "down"}}});
    watching.push_back(platform::listen(*container, epaFrameworkProvider(""), [](const auto*, const auto&) {}));
    fx.loop.runUntilIdle();
    EXPECT_EQ(queryOf(backend, "/case_review_templates/epa_framework"), "");
    auto v = platform::read(*container, epaFrameworkProvider(""));
    ASSERT_TRUE(v.valueOrNull());
    EXPECT_EQ(*v.valueOrNull(), EpaFramework::defaults());
    watching.push_back(platform::listen(*container, epaFrameworkProvider("org-1"), [](const auto*, const auto&) {}));
    fx.loop.runUntilIdle();
    EXPECT_EQ(queryOf(backend, "/case_review_templates/epa_framework"), "organization_id=org-1");
}

TEST_F(CbdeProvidersTest, TwoWatchersOfOneEffectiveRubricShareOneReadAndTheLibraryRefreshAsksAgain) {
    make(std::string("admin-1"), true, {});
    const EffectiveTemplateKey key{CbdeTemplateKind::faculty, "crown_prep", "course-1"};
    watching.push_back(platform::listen(*container, effectiveCaseReviewTemplateProvider(key), [](const auto*, const auto&) {}));
    watching.push_back(platform::listen(*container, effectiveCaseReviewTemplateProvider(key), [](const auto*, const auto&) {}));
    fx.loop.runUntilIdle();
    EXPECT_EQ(backend.asked["/case_review_templates/resolve"], 1);
    watching.push_back(platform::listen(*container,
                                        effectiveCaseReviewTemplateProvider({CbdeTemplateKind::self, "crown_prep", "course-1"}),
                                        [](const auto*, const auto&) {}));
    fx.loop.runUntilIdle();
    EXPECT_EQ(backend.asked["/case_review_templates/resolve"], 2);
    watching.push_back(platform::listen(*container, schoolRubricsProvider("org-1"), [](const auto*, const auto&) {}));
    fx.loop.runUntilIdle();
    const int lists = backend.asked["/case_review_templates"];
    invalidateRubricLibrary(*container, "org-1");
    fx.loop.runUntilIdle();
    EXPECT_EQ(backend.asked["/case_review_templates/resolve"], 4);
    EXPECT_EQ(backend.asked["/case_review_templates"], lists + 1);
}

}  // namespace
}  // namespace quorvane
