// A template save that member A (an administrator) started is still on the
// wire when A signs out and B signs in: whatever becomes of A's call sets
// nothing in B's session, and the templates B reads are B's, read with B's
// bearer.
#include "tests/app/session/two_member_harness.h"

#include "app/repositories/email_template/email_template_providers.h"

namespace quorvane::two_member {
namespace {

class EmailTemplatesTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/api/admin/emails/templates", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                listReaders.push_back(member);
            }
            nlohmann::json t{{"id", member + "-template"}, {"name", member + " welcome"}};
            res.set_content(
                nlohmann::json{{"success", true}, {"data", {{"templates", nlohmann::json::array({t})}}}}.dump(),
                "application/json");
        });
        server.server().Put(R"(/api/admin/emails/templates/([^/]+))", [this](const httplib::Request& req,
                                                                            httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            if (member == kMemberA) saveHold.pass();
            res.set_content(nlohmann::json{{"success", true}, {"message", member + " saved"}}.dump(), "application/json");
        });
    }
    std::vector<std::string> shownNames() {
        auto v = platform::read(*container, emailTemplatesProvider);
        std::vector<std::string> out;
        if (v.hasValue() && !v.isLoading())
            for (const auto& t : *v.valueOrNull()) out.push_back(t.name);
        return out;
    }

    WireHold saveHold;
    std::vector<std::string> listReaders;
};

TEST_F(EmailTemplatesTwoMemberTest, ASaveInFlightAtTheSwitchSetsNothingInBsSession) {
    auto watchA = platform::listen(*container, emailTemplatesProvider, [](const auto*, const auto&) {});
    auto holdA = platform::listen(*container, emailTemplateActionProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return shownNames() == std::vector<std::string>{std::string(kMemberA) + " welcome"}; }));

    saveHold.hold();
    auto saving = platform::notifier(*container, emailTemplateActionProvider)
                      ->updateTemplate(std::string(kMemberA) + "-template", "Renamed", "S", "<p>B</p>", std::nullopt);
    ASSERT_TRUE(settleOpen([&] { return saveHold.arrived() == 1; }));

    // A's screens go with A's session.
    watchA.close();
    holdA.close();
    switchToB();
    auto watchB = platform::listen(*container, emailTemplatesProvider, [](const auto*, const auto&) {});
    auto holdB = platform::listen(*container, emailTemplateActionProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return shownNames() == std::vector<std::string>{std::string(kMemberB) + " welcome"}; }));
    std::size_t readsBeforeRelease = 0;
    {
        std::lock_guard<std::mutex> lock(backendMutex);
        readsBeforeRelease = listReaders.size();
    }
    saveHold.release();
    ASSERT_TRUE(settleOpen([&] { return saving.isReady(); }));
    settleFor(200ms);

    // The sign-out cancels A's call, or A's call learns its own answer;
    // either way B's session holds none of it.
    ASSERT_FALSE(saving.hasError()) << "a save never fails";
    if (saving.get().success) EXPECT_EQ(saving.get().message, std::string(kMemberA) + " saved");
    const auto state = platform::read(*container, emailTemplateActionProvider);
    EXPECT_TRUE(state.hasValue() && !state.isLoading() && !state.hasError());
    EXPECT_EQ(*state.valueOrNull(), std::nullopt) << "B's notifier was never set by A's answer";
    EXPECT_EQ(shownNames(), std::vector<std::string>{std::string(kMemberB) + " welcome"});
    std::lock_guard<std::mutex> lock(backendMutex);
    EXPECT_EQ(listReaders.size(), readsBeforeRelease) << "A's answer did not reload B's list";
    ASSERT_GE(listReaders.size(), 2u);
    EXPECT_EQ(listReaders.front(), kMemberA);
    for (std::size_t i = 1; i < listReaders.size(); ++i) EXPECT_EQ(listReaders[i], kMemberB) << i;
    watchB.close();
    holdB.close();
}

}  // namespace
}  // namespace quorvane::two_member
