// The privacy controls across a change of member: A's choices, sessions,
// block list and export, answered only after A signed out and B signed in,
// never reach B, whose values come from B's own requests.
#include "tests/app/session/two_member_harness.h"

#include <nlohmann/json.hpp>

#include "app/providers/settings/blocked_members.h"
#include "app/providers/settings/privacy_choices.h"
#include "app/repositories/privacy/privacy_controls_repository.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class PrivacyTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        auto route = [this](const char* path, WireHold& hold, Json forA, Json forB) {
            server.server().Get(path, [&hold, forA, forB, this](const httplib::Request& req, httplib::Response& res) {
                const bool isA = bearerMemberOf(req) == std::optional<std::string>(kMemberA);
                if (isA) hold.pass();
                res.set_content((isA ? forA : forB).dump(), "application/json");
            });
        };
        route("/users/me/privacy", choicesHold,
              Json{{"data", {{"searchable", false}, {"whoCanMessage", "nobody"}, {"defaultCaseAudience", "feed"}}}},
              Json{{"data", {{"searchable", true}, {"whoCanMessage", "everyone"}, {"defaultCaseAudience", "spaces"}}}});
        route("/sso/me/sessions", sessionsHold,
              Json{{"data", Json::array({{{"id", "session-of-a"}, {"deviceClass", "ios"}}})}},
              Json{{"data", Json::array({{{"id", "session-of-b"}, {"deviceClass", "web"}, {"current", true}}})}});
        route("/users/me/blocks", blocksHold, Json{{"data", Json::array({{{"id", "blocked-by-a"}}})}},
              Json{{"data", Json::array()}});
        route("/users/me/data-export", exportHold, Json{{"data", {{"status", "ready"}}}},
              Json{{"data", {{"status", "pending"}}}});
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        // As the profile's wiring fills them.
        return {blockedMembersProvider.overrideWith(loadBlockedMembers),
                privacyChoicesProvider.overrideWith(loadPrivacyChoices)};
    }
    WireHold choicesHold;
    WireHold sessionsHold;
    WireHold blocksHold;
    WireHold exportHold;
};

TEST_F(PrivacyTwoMemberTest, AsPrivacyControlsAnsweredAfterTheSwitchNeverReachB) {
    signIn(kMemberA);
    for (WireHold* hold : {&choicesHold, &sessionsHold, &blocksHold, &exportHold}) hold->hold();
    auto choicesA = platform::listen(*container, privacyChoicesProvider, [](auto*, auto&) {});
    auto sessionsA = platform::listen(*container, activeSessionsProvider, [](auto*, auto&) {});
    auto blocksA = platform::listen(*container, blockedMembersProvider, [](auto*, auto&) {});
    auto exportA = platform::listen(*container, dataExportProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] {
        return choicesHold.arrived() > 0 && sessionsHold.arrived() > 0 && blocksHold.arrived() > 0 &&
               exportHold.arrived() > 0;
    }));

    switchToB();
    for (WireHold* hold : {&choicesHold, &sessionsHold, &blocksHold, &exportHold}) hold->release();
    settleFor(std::chrono::milliseconds(300));
    auto choicesB = platform::listen(*container, privacyChoicesProvider, [](auto*, auto&) {});
    auto sessionsB = platform::listen(*container, activeSessionsProvider, [](auto*, auto&) {});
    auto blocksB = platform::listen(*container, blockedMembersProvider, [](auto*, auto&) {});
    auto exportB = platform::listen(*container, dataExportProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] {
        return platform::read(*container, privacyChoicesProvider).hasValue() &&
               platform::read(*container, activeSessionsProvider).hasValue() &&
               platform::read(*container, blockedMembersProvider).hasValue() &&
               platform::read(*container, dataExportProvider).hasValue();
    }));
    settleFor(std::chrono::milliseconds(200));
    EXPECT_EQ(*platform::read(*container, privacyChoicesProvider).valueOrNull(),
              (PrivacyChoices{true, WhoCanMessage::everyone, CaseAudience::spaces}));
    const auto sessions = platform::read(*container, activeSessionsProvider);
    ASSERT_EQ(sessions.valueOrNull()->size(), 1u);
    EXPECT_EQ(sessions.valueOrNull()->front().id, "session-of-b");
    EXPECT_TRUE(platform::read(*container, blockedMembersProvider).valueOrNull()->empty());
    const auto exported = platform::read(*container, dataExportProvider);
    ASSERT_TRUE(exported.valueOrNull() && exported.valueOrNull()->has_value());
    EXPECT_EQ((*exported.valueOrNull())->status, "pending");
}

}  // namespace
}  // namespace quorvane::two_member
