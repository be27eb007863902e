// The organization repository against a loopback server: the bodies of its
// writes (only what is set, null to clear, empty location lists), how a
// write's answer is read (statuses, shapes, acknowledgements, the strict
// transition record), the address switch's answers and refusals, removals,
// the organization list that skips an undecodable record, and ids that go
// into every path as one segment.
#include "tests/app/repositories/postable/postable_fixture.h"

#include "app/repositories/organization/organization_repository.h"
#include "app/utils/json_fields.h"
#include "platform/async/errors.h"
#include "platform/http/vexo.h"

namespace organization_repository_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
using postable_test::failureOf;
using postable_test::settled;

std::string messageOf(std::exception_ptr e) {
    const std::exception* x = platform::errorAs<std::exception>(e);
    return x ? x->what() : "";
}

Json wholeMembership(const char* id) {
    return Json{{"id", id}, {"userId", "u-1"}, {"organizationId", "o-1"}, {"roleType", "associate"}};
}

Json transitionAnswer() {
    return Json{{"previousMembership", {{"id", "m-1"}, {"roleType", "associate"}, {"ended", true}, {"endDate", "2024-03-07"}}},
                {"newMembership",
                 {{"id", "m-2"},
                  {"organizationId", "o-1"},
                  {"roleType", "owner"},
                  {"title", nullptr},
                  {"startDate", "2024-03-08"},
                  {"isPrimary", true},
                  {"roleSequence", 2}}}};
}

class OrganizationRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            const auto a = script.next(req.method + " " + req.path, {404, Json{{"error", "not found"}}});
            res.status = a.first;
            if (a.first != 204 && !(a.second.is_object() && a.second.contains("__empty")))
                res.set_content(a.second.dump(), "application/json");
        };
        auto& s = api.server();
        s.Get(".*", answer);
        s.Post(".*", answer);
        s.Patch(".*", answer);
        s.Delete(".*", answer);
        api.start();
        instance = postable_test::clientOf(session, api.url());
        repository = std::make_shared<OrganizationRepositoryImpl>(instance->client());
    }
    void TearDown() override { api.stop(); }
    testing_http::SeenRequest last(const std::string& method) {
        const auto all = api.requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->method == method) return *it;
        ADD_FAILURE() << "no " << method;
        return {};
    }

    platform::TestEventLoop loop;
    postable_test::RecordedReports reports;
    testing_http::LoopbackServer api;
    repository_test::Script script;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> instance;
    std::shared_ptr<OrganizationRepository> repository;
};

TEST(OrganizationWriteBodies, OnlyWhatIsSetInTheirOrder) {
    MembershipAddition bare;
    bare.organizationId = "o-1";
    bare.roleType = OrganizationRoleType::programDirector;
    MembershipAddition full = bare;
    full.title = "Director";
    full.department = "Orthodontics";
    full.isPrimary = true;
    full.isCurrent = false;
    full.startDate = "2020-01-01T00:00:00.000";
    full.endDate = "2021-01-01T00:00:00.000";
    full.membershipScope = MembershipScope::allLocations;
    full.selectedLocationIds = std::vector<std::string>{"l-1", "l-2"};
    MembershipAddition emptyIds = bare;
    emptyIds.selectedLocationIds = std::vector<std::string>{};

    MembershipChange clearEnd;
    clearEnd.clearEndDate = true;
    MembershipChange endWins = clearEnd;
    endWins.endDate = "2024-01-01";
    MembershipChange clearTexts;
    clearTexts.clearTitle = true;
    clearTexts.clearDepartment = true;
    MembershipChange textWins = clearTexts;
    textWins.title = "Associate";
    MembershipChange lists;
    lists.selectedLocationIds = std::vector<std::string>{};
    lists.clinicalLocationIds = std::vector<std::string>{};
    MembershipChange all;
    all.role = OrganizationRoleType::locumTenens;
    all.title = "T";
    all.department = "D";
    all.isPrimary = false;
    all.isCurrent = true;
    all.startDate = "2020-01-01";
    all.endDate = "2020-02-01";
    all.membershipScope = MembershipScope::selectedLocations;
    all.selectedLocationIds = std::vector<std::string>{"l-1"};
    all.clinicalLocationIds = std::vector<std::string>{"c-1"};
    all.displayOnProfile = true;
    all.timelineShowSeparately = false;
    all.organizationId = "o-2";

    RoleTransition move;
    move.currentMembershipId = "m-1";
    move.newRoleType = OrganizationRoleType::owner;
    RoleTransition moveAll = move;
    moveAll.endDate = "2024-03-07";
    moveAll.newStartDate = "2024-03-08";
    moveAll.newTitle = "Owner";
    moveAll.keepAsPrimary = true;

    struct Case {
        const char* what;
        Json body;
        const char* expected;
    };
    const Case cases[] = {
        {"add, bare", membershipAdditionBody(bare),
         R"({"organizationId":"o-1","roleType":"program_director","isPrimary":false,"isCurrent":true})"},
        {"add, everything", membershipAdditionBody(full),
         R"({"organizationId":"o-1","roleType":"program_director","title":"Director","department":"Orthodontics","isPrimary":true,"isCurrent":false,"startDate":"2020-01-01T00:00:00.000","endDate":"2021-01-01T00:00:00.000","membershipScope":"all_locations","selectedLocationIds":["l-1","l-2"]})"},
        {"add, no location ids", membershipAdditionBody(emptyIds),
         R"({"organizationId":"o-1","roleType":"program_director","isPrimary":false,"isCurrent":true})"},
        {"change, nothing", membershipChangeBody(MembershipChange{}), R"({})"},
        {"change, clear the end", membershipChangeBody(clearEnd), R"({"endDate":null})"},
        {"change, an end wins over clearing", membershipChangeBody(endWins), R"({"endDate":"2024-01-01"})"},
        {"change, clear title and department", membershipChangeBody(clearTexts), R"({"title":null,"department":null})"},
        {"change, a title wins over clearing", membershipChangeBody(textWins), R"({"title":"Associate","department":null})"},
        {"change, empty lists", membershipChangeBody(lists), R"({"clinicalLocations":[]})"},
        {"change, everything", membershipChangeBody(all),
         R"({"roleType":"locum_tenens","title":"T","department":"D","isPrimary":false,"isCurrent":true,"startDate":"2020-01-01","endDate":"2020-02-01","membershipScope":"selected_locations","selectedLocationIds":["l-1"],"clinicalLocations":["c-1"],"displayOnProfile":true,"timelineShowSeparately":false,"organizationId":"o-2"})"},
        {"transition, bare", roleTransitionBody(move),
         R"({"currentMembershipId":"m-1","newRoleType":"owner","keepAsPrimary":false})"},
        {"transition, everything", roleTransitionBody(moveAll),
         R"({"currentMembershipId":"m-1","newRoleType":"owner","endDate":"2024-03-07","newStartDate":"2024-03-08","newTitle":"Owner","keepAsPrimary":true})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.body.dump(), c.expected) << c.what;
}

TEST_F(OrganizationRepositoryTest, EveryCallGoesToItsRouteWithIdsAsOneSegment) {
    const std::string odd = "a/../b?x";
    script.push("POST /api/users/" + odd + "/memberships", 201, Json{{"data", wholeMembership("m-1")}});
    script.push("PATCH /api/users/" + odd + "/memberships/by-id/" + odd, 200, Json{{"data", wholeMembership("m-1")}});
    script.push("POST /api/users/" + odd + "/memberships/transition", 201, Json{{"data", transitionAnswer()}});
    script.push("DELETE /organizations/memberships/" + odd, 200, Json{{"success", true}});
    script.push("PATCH /organizations/" + odd, 200, Json{{"data", {{"address_public", true}}}});
    script.push("GET /organizations/members/by_org/" + odd, 200, Json{{"data", Json::array({wholeMembership("m-1")})}});
    script.push("GET /organizations/" + odd, 200, Json{{"data", {{"id", odd}, {"name", "Odd"}}}});

    MembershipAddition add;
    add.userId = odd;
    add.organizationId = "o-1";
    EXPECT_EQ(settled(loop, repository->addMember(add)).id, "m-1");
    EXPECT_TRUE(settled(loop, repository->updateMemberV2(odd, odd, MembershipChange{})).has_value());
    RoleTransition move;
    move.userId = odd;
    move.currentMembershipId = "m-1";
    EXPECT_EQ(settled(loop, repository->transitionRole(move)).newMembership.id, "m-2");
    EXPECT_TRUE(settled(loop, repository->removeMember(odd)));
    EXPECT_TRUE(settled(loop, repository->setAddressPublic(odd, true)));
    EXPECT_EQ(settled(loop, repository->getOrganizationMembers(odd)).size(), 1u);
    EXPECT_EQ(settled(loop, repository->getOrganizationById(odd))->name, "Odd");
    // Each answer above came only because the server saw the id whole, as
    // one segment: sent raw, "a/../b?x" would lose its dots and its query.
    EXPECT_EQ(Json::parse(last("PATCH").body), Json::parse(R"({"addressPublic":true})"));
}

TEST_F(OrganizationRepositoryTest, AWritesAnswerIsAMembershipOrAnAcknowledgement) {
    struct Case {
        const char* what;
        int status;
        Json body;
        // "": a membership; "none": an acknowledgement; else the failure's text.
        std::string expected;
    };
    const Case cases[] = {
        {"under data", 200, Json{{"data", wholeMembership("m-1")}}, ""},
        {"bare", 200, wholeMembership("m-1"), ""},
        {"snake_case owner", 200, Json{{"id", "m-1"}, {"user_id", "u-1"}, {"organization_id", "o-1"}}, ""},
        {"an id and a status text", 200, Json{{"id", "m-1"}, {"status", "updated"}}, "none"},
        {"an id and a user, no organization", 200, Json{{"id", "m-1"}, {"user_id", "u-1"}}, "none"},
        {"owner and organization null", 200, Json{{"id", "m-1"}, {"userId", nullptr}, {"organizationId", "o-1"}}, "none"},
        {"no id, no data", 200, Json{{"success", true}}, "Unexpected response format: missing membership data"},
        {"a list", 200, Json::array(), "Unexpected response type: array"},
        {"another success status", 202, Json{{"data", wholeMembership("m-1")}}, "Failed to update member: 202"},
    };
    for (const Case& c : cases) {
        script.push("PATCH /api/users/u-1/memberships/by-id/m-1", c.status, c.body);
        auto f = repository->updateMemberV2("m-1", "u-1", MembershipChange{});
        if (c.expected.empty()) {
            auto m = settled(loop, f);
            ASSERT_TRUE(m.has_value()) << c.what;
            EXPECT_EQ(m->id, "m-1") << c.what;
        } else if (c.expected == "none") {
            EXPECT_FALSE(settled(loop, f).has_value()) << c.what;
        } else {
            EXPECT_EQ(messageOf(failureOf(loop, f)), c.expected) << c.what;
        }
    }
    // An added membership: 200 or 201, and it must be whole.
    const Case adds[] = {
        {"201 under data", 201, Json{{"data", wholeMembership("m-9")}}, ""},
        {"200 bare", 200, wholeMembership("m-9"), ""},
        {"202", 202, Json{{"data", wholeMembership("m-9")}}, "Failed to add member: 202"},
        {"no membership", 201, Json{{"success", true}}, "Unexpected response format: missing membership data"},
        {"text", 201, Json("created"), "Unexpected response type: string"},
    };
    for (const Case& c : adds) {
        script.push("POST /api/users/u-1/memberships", c.status, c.body);
        MembershipAddition add;
        add.userId = "u-1";
        add.organizationId = "o-1";
        auto f = repository->addMember(add);
        if (c.expected.empty()) EXPECT_EQ(settled(loop, f).id, "m-9") << c.what;
        else EXPECT_EQ(messageOf(failureOf(loop, f)), c.expected) << c.what;
    }
    // A membership without an id fails decoding, naming the key.
    script.push("POST /api/users/u-1/memberships", 201, Json{{"data", {{"userId", "u-1"}}}});
    MembershipAddition add;
    add.userId = "u-1";
    EXPECT_NE(messageOf(failureOf(loop, repository->addMember(add))).find("id"), std::string::npos);
}

TEST_F(OrganizationRepositoryTest, TheTransitionAnswerIsReadStrictly) {
    Json noEnded = transitionAnswer();
    noEnded["previousMembership"].erase("ended");
    Json textSequence = transitionAnswer();
    textSequence["newMembership"]["roleSequence"] = "2";
    Json numberTitle = transitionAnswer();
    numberTitle["newMembership"]["title"] = 5;
    Json snakeOnly = transitionAnswer();
    snakeOnly["newMembership"].erase("organizationId");
    snakeOnly["newMembership"]["organization_id"] = "o-1";
    struct Case {
        const char* what;
        int status;
        Json body;
        std::string failure;  // "" when it decodes
    };
    const Case cases[] = {
        {"under data", 201, Json{{"data", transitionAnswer()}}, ""},
        {"bare", 200, transitionAnswer(), ""},
        {"neither", 201, Json{{"success", true}}, "Unexpected response format: missing transition data"},
        {"another success status", 202, Json{{"data", transitionAnswer()}}, "Failed to transition role: 202"},
        {"not an object", 201, Json::array(), "Unexpected response type: array"},
        {"a required flag missing", 201, Json{{"data", noEnded}}, "type error: \"ended\" is not a boolean"},
        {"an integer as text", 201, Json{{"data", textSequence}}, "type error: \"roleSequence\" is not an integer"},
        {"an optional text of the wrong type", 201, Json{{"data", numberTitle}}, "type error: \"title\" is not a string"},
        {"no snake_case fallback", 201, Json{{"data", snakeOnly}}, "type error: \"organizationId\" is not a string"},
    };
    for (const Case& c : cases) {
        script.push("POST /api/users/u-1/memberships/transition", c.status, c.body);
        RoleTransition move;
        move.userId = "u-1";
        move.currentMembershipId = "m-1";
        auto f = repository->transitionRole(move);
        if (c.failure.empty()) {
            const RoleTransitionResult r = settled(loop, f);
            EXPECT_EQ(r.previousMembership, (PreviousMembershipInfo{"m-1", "associate", true, "2024-03-07"})) << c.what;
            EXPECT_EQ(r.newMembership, (NewMembershipInfo{"m-2", "o-1", "owner", std::nullopt, "2024-03-08", true, 2}))
                << c.what;
        } else {
            EXPECT_EQ(messageOf(failureOf(loop, f)), c.failure) << c.what;
        }
    }
    // Written with every key, absent values as null, and read back equal.
    const RoleTransitionResult r = RoleTransitionResult::fromJson(transitionAnswer());
    EXPECT_EQ(r.toJson().dump(), transitionAnswer().dump());
    EXPECT_EQ(RoleTransitionResult::fromJson(r.toJson()), r);
    const PreviousMembershipInfo bare{"m-1", "owner", false, std::nullopt};
    EXPECT_EQ(bare.toJson().dump(), R"({"id":"m-1","roleType":"owner","ended":false,"endDate":null})");
}

TEST_F(OrganizationRepositoryTest, TheAddressSwitchAnswersWhatTheServerStored) {
    struct Case {
        const char* what;
        bool sent;
        int status;
        Json body;
        std::optional<bool> answered;  // none: it fails
        bool forbidden = false;
    };
    const Case cases[] = {
        {"the stored value wins", true, 200, Json{{"data", {{"address_public", false}}}}, false},
        {"stored as sent", false, 200, Json{{"data", {{"address_public", false}}}}, false},
        {"an empty object", true, 200, Json::object(), true},
        {"an empty body", true, 200, Json{{"__empty", true}}, true},
        {"no boolean under data", false, 200, Json{{"data", {{"address_public", "yes"}}}}, false},
        {"a flat answer is not read", true, 200, Json{{"address_public", false}}, true},
        {"refused", true, 403, Json{{"error", "forbidden"}}, std::nullopt, true},
        {"a server fault", true, 500, Json{{"error", "boom"}}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        script.push("PATCH /organizations/o-1", c.status, c.body);
        auto f = repository->setAddressPublic("o-1", c.sent);
        if (c.answered) {
            EXPECT_EQ(settled(loop, f), *c.answered) << c.what;
        } else {
            const std::exception_ptr e = failureOf(loop, f);
            ASSERT_NE(e, nullptr) << c.what;
            const auto* refusal = platform::errorAs<OrgAddressPublicForbidden>(e);
            EXPECT_EQ(refusal != nullptr, c.forbidden) << c.what;
            if (refusal) EXPECT_STREQ(refusal->what(), "OrgAddressPublicForbidden");
        }
        EXPECT_EQ(Json::parse(last("PATCH").body)["addressPublic"], c.sent) << c.what;
    }
    // A client that hands a 403 over as a response: refused all the same.
    platform::BaseOptions o;
    o.baseUrl = api.url();
    o.validateStatus = [](int) { return true; };
    OrganizationRepositoryImpl lenient(platform::Vexo::create(o));
    script.push("PATCH /organizations/o-1", 403, Json{{"error", "forbidden"}});
    const std::exception_ptr e = failureOf(loop, lenient.setAddressPublic("o-1", true));
    EXPECT_THROW(std::rethrow_exception(e), OrgAddressPublicForbidden);
}

TEST_F(OrganizationRepositoryTest, ARemovalAnswersWhetherItHappened) {
    struct Case {
        const char* what;
        bool hard;
        int status;
        bool removed;
    };
    const Case cases[] = {
        {"soft", false, 200, true}, {"hard", true, 204, true}, {"not found", false, 404, false},
        {"refused", true, 403, false}, {"another success", false, 202, false},
    };
    for (const Case& c : cases) {
        script.push("DELETE /organizations/memberships/m-1", c.status, Json{{"success", true}});
        EXPECT_EQ(settled(loop, repository->removeMember("m-1", c.hard)), c.removed) << c.what;
        const auto seen = last("DELETE");
        auto hard = seen.params.find("hard_delete");
        if (c.hard) {
            ASSERT_NE(hard, seen.params.end()) << c.what;
            EXPECT_EQ(hard->second, "true");
        } else {
            EXPECT_EQ(hard, seen.params.end()) << c.what;
        }
    }
}

TEST_F(OrganizationRepositoryTest, AnUndecodableOrganizationIsSkippedAndReportedOnce) {
    Json many = Json::array();
    for (int i = 0; i < 51; ++i)
        many.push_back(Json{{"id", "o" + std::to_string(i)}, {"name", "Practice " + std::to_string(i)}});
    many[7].erase("name");
    many[9] = "not an organization";
    script.push("GET /organizations", 200, many);
    const auto list = settled(loop, repository->getOrganizations());
    ASSERT_EQ(list.size(), 49u);
    EXPECT_EQ(list[7].id, "o8") << "in the server's order, the bad ones left out";
    ASSERT_EQ(reports.all().size(), 1u);
    EXPECT_EQ(reports.all()[0].function, "getOrganizations");
    // A failed read: no list at all, which a caller need not keep.
    script.push("GET /organizations", 500, Json::object());
    EXPECT_FALSE(settled(loop, repository->readOrganizations()).has_value());
    script.push("GET /organizations", 200, Json{{"data", many}});
    EXPECT_FALSE(settled(loop, repository->readOrganizations()).has_value()) << "not a list";
    script.push("GET /organizations", 200, Json::array());
    EXPECT_TRUE(settled(loop, repository->readOrganizations()).has_value()) << "an empty list is a read";
}

TEST_F(OrganizationRepositoryTest, AnOrganizationsMembersAreTheObjectsOfItsList) {
    struct Case {
        const char* what;
        int status;
        Json body;
        std::size_t expected;
    };
    const Json two = Json::array({wholeMembership("m-1"), "skip", wholeMembership("m-2")});
    const Case cases[] = {
        {"under data", 200, Json{{"data", two}}, 2},
        {"bare", 200, two, 2},
        {"data not a list", 200, Json{{"data", {{"id", "m-1"}}}}, 0},
        {"not found", 404, Json::object(), 0},
        {"one undecodable", 200, Json::array({wholeMembership("m-1"), Json{{"userId", "u"}}}), 0},
    };
    for (const Case& c : cases) {
        script.push("GET /organizations/members/by_org/o-1", c.status, c.body);
        EXPECT_EQ(settled(loop, repository->getOrganizationMembers("o-1")).size(), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace organization_repository_test
