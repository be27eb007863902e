// The digest choices across a change of member: A's choices answered after
// A signs out and A's save still on the wire never reach B, whose choices
// are read afresh with B's own token.
#include "tests/app/session/two_member_harness.h"

#include "app/views/settings/notifications/notification_settings.h"

namespace quorvane::two_member {
namespace {

class DigestSettingsTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/api/me/digest-settings", [this](const httplib::Request& req, httplib::Response& res) {
            const auto member = bearerMemberOf(req);
            if (member == kMemberA) readHold.pass();
            // A has turned both off; B has both on.
            const bool on = member != kMemberA;
            res.set_content(nlohmann::ordered_json{{"emailEnabled", on}, {"pushEnabled", on}}.dump(),
                            "application/json");
        });
        server.server().Patch("/api/me/digest-settings", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(backendMutex);
                patchBearers.push_back(bearerMemberOf(req).value_or("none"));
            }
            patchHold.pass();
            res.set_content(R"({"emailEnabled": false, "pushEnabled": false})", "application/json");
        });
    }
    void TearDown() override {
        readHold.release();
        patchHold.release();
        TwoMemberTest::TearDown();
    }

    WireHold readHold;
    WireHold patchHold;
    std::vector<std::string> patchBearers;
};

TEST_F(DigestSettingsTwoMemberTest, AsChoicesAnsweredAfterTheSwitchAreNotBs) {
    signIn(kMemberA);
    readHold.hold();
    auto watching = platform::listen(*container, digestSettingsProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return readHold.arrived() == 1; }));
    watching.close();

    switchToB();
    readHold.release();
    settleFor(std::chrono::milliseconds(200));
    auto watchingB = platform::listen(*container, digestSettingsProvider, [](auto*, auto&) {});
    auto choicesOfB = platform::readFuture(*container, digestSettingsProvider);
    ASSERT_TRUE(settleOpen([&] { return choicesOfB.isReady(); }));
    ASSERT_FALSE(choicesOfB.hasError());
    EXPECT_EQ(choicesOfB.get(), (DigestSettings{true, true}));
}

TEST_F(DigestSettingsTwoMemberTest, AsSaveInFlightNeverGoesOutAsBAndLeavesBsChoices) {
    signIn(kMemberA);
    patchHold.hold();
    auto api = platform::read(*container, digestSettingsApiProvider);
    auto saving = api->update(false, false);
    ASSERT_TRUE(settleOpen([&] { return patchHold.arrived() == 1; }));

    switchToB();
    auto watchingB = platform::listen(*container, digestSettingsProvider, [](auto*, auto&) {});
    patchHold.release();
    ASSERT_TRUE(settleOpen([&] { return saving.isReady(); }));
    settleFor(std::chrono::milliseconds(200));
    auto choicesOfB = platform::readFuture(*container, digestSettingsProvider);
    ASSERT_TRUE(settleOpen([&] { return choicesOfB.isReady(); }));
    EXPECT_EQ(choicesOfB.get(), (DigestSettings{true, true}));
    std::lock_guard lock(backendMutex);
    ASSERT_FALSE(patchBearers.empty());
    for (const auto& member : patchBearers) EXPECT_EQ(member, kMemberA);
}

}  // namespace
}  // namespace quorvane::two_member
