// The spaces across a change of member: A loads the space list, the trees,
// a row's expansion and a manager's rights; A signs out while a reload of
// A's list is held on the wire and B signs in; A's late answer is dropped
// and B sees nothing of A's.
#include "tests/app/session/two_member_harness.h"

#include "app/providers/spaces/space_by_id.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/providers/spaces/spaces_data_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/spaces/controller/spaces_controller.h"
#include "app/views/spaces/utils/space_expansion_store.h"
#include "app/views/spaces/utils/space_tree_providers.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class TwoMemberSpacesTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        // Each member's own spaces; A owns "a-practice".
        server.server().Get("/spaces", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = memberOf(req);
            if (member == kMemberA) listHold.pass();
            res.set_content(listOf(member).dump(), "application/json");
        });
        server.server().Get("/spaces_discover", [this](const httplib::Request& req, httplib::Response& res) {
            res.set_content(listOf(memberOf(req)).dump(), "application/json");
        });
        server.server().Get(R"(/users/([^/]+)/spaces)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(listOf(req.matches[1]).dump(), "application/json");
        });
        server.server().Get(R"(/api/spaces/([^/]+)/membership/([^/]+))",
                            [this](const httplib::Request& req, httplib::Response& res) {
                                {
                                    std::lock_guard lock(backendMutex);
                                    membershipAsks.push_back(req.matches[2]);
                                }
                                const bool owner = req.matches[1] == "a-practice" && req.matches[2] == kMemberA;
                                res.set_content(Json{{"isMember", owner}, {"role", owner ? Json("owner") : Json()}}.dump(),
                                                "application/json");
                            });
    }
    std::string memberOf(const httplib::Request& req) {
        const std::string auth = req.get_header_value("Authorization");
        return subjectOf(auth.size() > 7 ? std::optional<std::string>(auth.substr(7)) : std::nullopt).value_or("");
    }
    static Json listOf(const std::string& member) {
        Json data = Json::array();
        if (member == kMemberA) {
            data.push_back(space("a-practice", "A's Practice", member));
            data.push_back(space("a-club", "A's Club", member));
        } else if (member == kMemberB) {
            data.push_back(space("b-club", "B's Club", member));
        }
        return Json{{"data", data}};
    }
    static Json space(const std::string& id, const std::string& name, const std::string& owner) {
        return Json{{"id", id},          {"name", name},           {"description", ""}, {"owner", owner},
                    {"isPrivate", false}, {"visibility", "public"}, {"type", "public"},  {"createdAt", "2026-01-01T00:00:00Z"}};
    }
    std::vector<std::string> idsIn(const platform::AsyncValue<std::vector<SpaceModel>>& v) {
        std::vector<std::string> out;
        if (v.valueOrNull())
            for (const auto& s : *v.valueOrNull()) out.push_back(s.id);
        return out;
    }
    std::vector<std::string> rootsIn(const platform::AsyncValue<std::vector<SpaceTreeGroup>>& v) {
        std::vector<std::string> out;
        if (v.valueOrNull())
            for (const auto& g : *v.valueOrNull()) out.push_back(g.root.id);
        return out;
    }
    template <class P>
    bool loaded(const P& p) {
        return settleOpen([&] {
            const auto v = platform::read(*container, p);
            return !v.isLoading() && v.hasValue();
        });
    }
    std::vector<std::string> asksBy(const std::string& member) {
        std::lock_guard lock(backendMutex);
        std::vector<std::string> out;
        for (const auto& m : membershipAsks)
            if (m == member) out.push_back(m);
        return out;
    }

    WireHold listHold;
    std::vector<std::string> membershipAsks;
};

TEST_F(TwoMemberSpacesTest, ALateAnswerOfAsListIsDroppedAndBSeesNoneOfAsSpacesFlagsOrRights) {
    signIn(kMemberA);
    auto member = platform::listen(*container, currentUserProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, currentUserIdProvider) == kMemberA; }));
    auto list = platform::listen(*container, spacesDataProvider, [](auto*, auto&) {});
    auto mine = platform::listen(*container, mySpaceTreeProvider, [](auto*, auto&) {});
    auto discover = platform::listen(*container, discoverSpaceTreeProvider, [](auto*, auto&) {});
    auto controller = platform::listen(*container, spacesControllerProvider, [](auto*, auto&) {});
    auto rights = platform::listen(*container, canManageSpaceProvider("a-practice"), [](auto*, auto&) {});
    ASSERT_TRUE(loaded(spacesDataProvider));
    ASSERT_TRUE(loaded(mySpaceTreeProvider));
    ASSERT_TRUE(loaded(discoverSpaceTreeProvider));
    ASSERT_TRUE(loaded(canManageSpaceProvider("a-practice")));
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, spacesControllerProvider).status == StateStatus::success; }));
    EXPECT_EQ(idsIn(platform::read(*container, spacesDataProvider)), (std::vector<std::string>{"a-practice", "a-club"}));
    EXPECT_EQ(rootsIn(platform::read(*container, mySpaceTreeProvider)), (std::vector<std::string>{"a-club", "a-practice"}));
    EXPECT_TRUE(*platform::read(*container, canManageSpaceProvider("a-practice")).valueOrNull());
    EXPECT_TRUE(platform::read(*container, spaceByIdProvider("a-practice")).has_value());
    auto expansion = platform::read(*container, spaceExpansionStoreProvider);
    EXPECT_EQ(expansion->memberKey(), kMemberA);
    expansion->setExpanded("a-practice", true);
    EXPECT_TRUE(expansion->isExpanded("a-practice", 3));

    // A's list is asked again and its answer held on the wire.
    listHold.hold();
    const int before = listHold.arrived();
    platform::invalidate(*container, spacesDataProvider);
    ASSERT_TRUE(loop.runUntil([&] { return listHold.arrived() == before + 1; }));

    switchToB();
    listHold.release();
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, currentUserIdProvider) == kMemberB; }));
    ASSERT_TRUE(loaded(spacesDataProvider));
    ASSERT_TRUE(loaded(mySpaceTreeProvider));
    ASSERT_TRUE(loaded(discoverSpaceTreeProvider));
    ASSERT_TRUE(loaded(canManageSpaceProvider("a-practice")));
    settleFor(std::chrono::seconds(1));

    EXPECT_EQ(idsIn(platform::read(*container, spacesDataProvider)), std::vector<std::string>{"b-club"});
    EXPECT_EQ(rootsIn(platform::read(*container, mySpaceTreeProvider)), std::vector<std::string>{"b-club"});
    EXPECT_EQ(rootsIn(platform::read(*container, discoverSpaceTreeProvider)), std::vector<std::string>{"b-club"});
    EXPECT_FALSE(platform::read(*container, spaceByIdProvider("a-practice")).has_value());
    const SpacesState state = platform::read(*container, spacesControllerProvider);
    for (const auto& s : state.spaces) EXPECT_EQ(s.id.rfind("a-", 0), std::string::npos) << s.id;
    // B's rights were asked for B.
    EXPECT_FALSE(*platform::read(*container, canManageSpaceProvider("a-practice")).valueOrNull());
    EXPECT_FALSE(asksBy(kMemberB).empty());
    // A new store under B's key: A's flag is not B's.
    auto bExpansion = platform::read(*container, spaceExpansionStoreProvider);
    EXPECT_EQ(bExpansion->memberKey(), kMemberB);
    EXPECT_FALSE(bExpansion->isExpanded("a-practice", 3));
    EXPECT_FALSE(platform::exists(*container, userSpacesProvider(kMemberA)));
}

}  // namespace
}  // namespace quorvane::two_member
