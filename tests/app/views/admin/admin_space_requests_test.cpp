// Requests for new spaces: the strict record, the approval's space id, and
// the lists and the notifier against the local backend, as an administrator
// works through them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/views/admin/space_requests/admin_space_requests_providers.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/repositories/signed_in_devserver.h"

using namespace quorvane;
using namespace platform;
using Json = nlohmann::ordered_json;

namespace {

Json fullSpaceRequest() {
    return Json::parse(R"({"id": "r1", "requester_user_id": "u1", "org_name": "Harbor Club", "org_type": "study_club",
        "contact_email": "a@b.test", "expected_members": 12, "message": "Hello", "status": "pending",
        "notes": null, "contacted_at": "not a time", "closed_at": null,
        "created_at": "2026-01-02T03:04:05Z", "updated_at": "2026-01-03T00:00:00Z"})");
}

TEST(SpaceRequestModelTest, ReadsEveryKeyWithItsOwnKind) {
    const SpaceRequestModel r = SpaceRequestModel::fromJson(fullSpaceRequest());
    EXPECT_EQ(r.id, "r1");
    EXPECT_EQ(r.requesterUserId, "u1");
    EXPECT_EQ(r.expectedMembers, std::optional<std::int64_t>(12));
    EXPECT_FALSE(r.contactedAt) << "an unparseable optional time reads as none";
    EXPECT_EQ(r.createdAt, *DateTime::parse("2026-01-02T03:04:05Z"));

    const struct {
        const char* key;
        Json value;
        bool decodes;
    } cases[] = {
        {"id", nullptr, false},
        {"id", 7, false},
        {"requester_user_id", nullptr, false},
        {"org_name", 3, false},
        {"contact_email", nullptr, false},
        {"status", nullptr, false},
        {"created_at", nullptr, false},
        {"created_at", "yesterday", false},
        {"updated_at", 1700000000, false},
        {"expected_members", 1.5, false},
        {"expected_members", "12", false},
        {"org_type", nullptr, true},
        {"message", nullptr, true},
        {"closed_at", 12, true},
        {"notes", false, false},
    };
    for (const auto& c : cases) {
        Json j = fullSpaceRequest();
        j[c.key] = c.value;
        bool decoded = true;
        try {
            SpaceRequestModel::fromJson(j);
        } catch (const std::exception&) {
            decoded = false;
        }
        EXPECT_EQ(decoded, c.decodes) << c.key << " = " << c.value.dump();
    }
    Json missing = fullSpaceRequest();
    missing.erase("updated_at");
    EXPECT_ANY_THROW(SpaceRequestModel::fromJson(missing));
}

TEST(ReadApprovedSpaceIdTest, TakesTheFirstNonEmptyTextAtTheTopThenInsideData) {
    const struct {
        const char* body;
        std::optional<std::string> id;
    } cases[] = {
        {R"({"spaceId": "a"})", "a"},
        {R"({"space_id": "b"})", "b"},
        {R"({"spaceId": null, "space_id": "b"})", "b"},
        {R"({"spaceId": "", "data": {"space_id": "c"}})", "c"},
        {R"({"spaceId": 5, "space_id": "b"})", std::nullopt},
        {R"({"data": {"spaceId": "d", "space_id": "e"}})", "d"},
        {R"({"data": {"spaceId": null, "space_id": "e"}})", "e"},
        {R"({"data": {"space_id": ""}})", std::nullopt},
        {R"({"data": "x"})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& c : cases) {
        const Json body = Json::parse(c.body);
        EXPECT_EQ(readApprovedSpaceId(&body), c.id) << c.body;
    }
    EXPECT_EQ(readApprovedSpaceId(nullptr), std::nullopt);
}

TEST(AdminSpaceRequestsQueryTest, EqualByAllThreeFieldsAndNamedInItsProvider) {
    EXPECT_EQ((AdminSpaceRequestsQuery{"pending", 50, 0}), (AdminSpaceRequestsQuery{"pending", 50, 0}));
    EXPECT_NE((AdminSpaceRequestsQuery{"pending", 50, 0}), (AdminSpaceRequestsQuery{"pending", 50, 1}));
    EXPECT_NE((AdminSpaceRequestsQuery{"", 50, 0}), (AdminSpaceRequestsQuery{"closed", 50, 0}));
    EXPECT_EQ(adminSpaceRequestsListProvider(AdminSpaceRequestsQuery{"pending", 50, 0}).def().name,
              adminSpaceRequestsListProvider(AdminSpaceRequestsQuery{"pending", 50, 0}).def().name);
    EXPECT_EQ(adminSpaceRequestsListProvider(AdminSpaceRequestsQuery{"pending", 50, 0}).def().name.rfind(
                  "adminSpaceRequestsListProvider(", 0),
              0u);
}

// The local backend with `alex-morgan` (an administrator) signed in.
class AdminSpaceRequestsBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend.start(loop, testing_repositories::devserverOptions(), "alex.morgan@quorvane.test");
        ASSERT_TRUE(backend.session.bearer && !backend.session.bearer->empty());
        ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(testing_repositories::devserverApiConfig(*backend.server)));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(backend.session.hooks()));
        c = std::make_unique<ProviderContainer>(std::move(o));
        hold = listen(*c, adminSpaceRequestsActionProvider, [](const auto*, const auto&) {});
    }
    template <class T>
    T settle(Future<T> f) {
        for (int i = 0; i < 20 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            loop.advance(std::chrono::seconds(2));
        }
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    std::vector<SpaceRequestModel> list(const std::string& status) {
        const auto p = adminSpaceRequestsListProvider(AdminSpaceRequestsQuery{status, 50, 0});
        auto keep = listen(*c, p, [](const auto*, const auto&) {});
        for (int i = 0; i < 20 && read(*c, p).isLoading(); ++i) {
            loop.runUntilIdle();
            loop.advance(std::chrono::seconds(2));
        }
        auto v = read(*c, p);
        EXPECT_TRUE(v.hasValue());
        return v.hasValue() ? *v.valueOrNull() : std::vector<SpaceRequestModel>{};
    }
    std::shared_ptr<AdminSpaceRequestsAction> action() { return notifier(*c, adminSpaceRequestsActionProvider); }

    TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::unique_ptr<ProviderContainer> c;
    ProviderSubscription hold;
};

TEST_F(AdminSpaceRequestsBackendTest, FiltersByStatusAndEveryStatusIsSeeded) {
    const auto all = list("");
    ASSERT_GE(all.size(), 4u);
    for (const char* status : {"pending", "contacted", "approved", "closed"}) {
        const auto some = list(status);
        ASSERT_FALSE(some.empty()) << status;
        for (const auto& r : some) EXPECT_EQ(r.status, status);
    }
}

TEST_F(AdminSpaceRequestsBackendTest, ClearedNotesAreSentEmptyAndClearTheStoredText) {
    const SpaceRequestModel first = list("pending").front();
    auto saved = settle(action()->patchStatus(first.id, "contacted", std::string("Called on Monday")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->notes, std::optional<std::string>("Called on Monday"));
    EXPECT_TRUE(saved->contactedAt);
    auto kept = settle(action()->patchStatus(first.id, "contacted", std::nullopt));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->notes, std::optional<std::string>("Called on Monday")) << "no notes key leaves them";
    auto cleared = settle(action()->patchStatus(first.id, "contacted", std::string()));
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->notes, std::nullopt) << "an empty text clears them on the server";
}

TEST_F(AdminSpaceRequestsBackendTest, ApprovingMakesTheSpaceOnceAndASecondApprovalIsRefused) {
    const SpaceRequestModel first = list("pending").front();
    const auto approved = settle(action()->approve(first.id));
    ASSERT_TRUE(approved.approved);
    ASSERT_TRUE(approved.spaceId);
    EXPECT_FALSE(approved.spaceId->empty());
    EXPECT_EQ(list("approved").front().status, "approved");

    // Moved away from approved, the request must not make a second space.
    ASSERT_TRUE(settle(action()->patchStatus(first.id, "pending", std::nullopt)));
    const auto again = settle(action()->approve(first.id));
    EXPECT_FALSE(again.approved);
    EXPECT_EQ(again.spaceId, std::nullopt);
    const auto error = adminSpaceRequestsActionError(read(*c, adminSpaceRequestsActionProvider));
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("already"), std::string::npos) << *error;
}

TEST_F(AdminSpaceRequestsBackendTest, ApprovedCannotBeSetByPatchAndTheServersSentenceIsTheError) {
    const SpaceRequestModel first = list("pending").front();
    EXPECT_FALSE(settle(action()->patchStatus(first.id, "approved", std::nullopt)));
    EXPECT_EQ(adminSpaceRequestsActionError(read(*c, adminSpaceRequestsActionProvider)),
              std::optional<std::string>("Approve a request through its approve action."));
}

}  // namespace
