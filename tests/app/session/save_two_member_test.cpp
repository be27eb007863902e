// A note A saves to Files, answered after A signed out and B signed in:
// B's Files hold nothing of A's and nothing was written as B.
#include "tests/app/session/two_member_harness.h"

#include "app/config/files/files_enabled.h"
#include "app/services/save/artifact_saver.h"
#include "app/views/files/files_providers.h"

namespace quorvane::two_member {
namespace {

class SaveTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/documents", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            nlohmann::json docs = nlohmann::json::array();
            std::lock_guard<std::mutex> lock(filesMutex);
            for (const auto& [owner, title] : stored)
                if (owner == member) docs.push_back({{"id", owner + "-" + title}, {"title", title}});
            res.set_content(nlohmann::json{{"documents", docs}}.dump(), "application/json");
        });
        server.server().Post("/documents", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            const auto sent = nlohmann::json::parse(req.body, nullptr, false);
            const std::string title = sent.is_object() ? sent.value("title", "") : "";
            if (member == kMemberA) saveHold.pass();
            {
                std::lock_guard<std::mutex> lock(filesMutex);
                stored.emplace_back(member, title);
                writers.push_back(member);
            }
            res.status = 201;
            res.set_content(nlohmann::json{{"id", member + "-" + title}, {"title", title}}.dump(), "application/json");
        });
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        return {filesEnabledProvider.overrideWithValue(true)};
    }
    std::vector<std::string> listedTitles() {
        std::vector<std::string> out;
        const auto value = platform::read(*container, myFilesProvider);
        if (const auto* list = value.valueOrNull())
            for (const auto& d : *list) out.push_back(d.title);
        return out;
    }
    std::vector<std::string> writtenBy() {
        std::lock_guard<std::mutex> lock(filesMutex);
        return writers;
    }
    WireHold saveHold;
    std::mutex filesMutex;
    std::vector<std::pair<std::string, std::string>> stored;
    std::vector<std::string> writers;
};

TEST_F(SaveTwoMemberTest, AsSaveAnsweredAfterBSignedInShowsBNothingAndWritesNothingAsB) {
    signIn(kMemberA);
    saveHold.hold();
    auto saver = platform::read(*container, saveArtifactToFilesProvider);
    auto saving = saver->save(SavedArtifact::text("Site 36", std::string("case-a"), std::string("A's case"),
                                                  platform::DateTime::local(2025, 3, 7), "A's referral"));
    ASSERT_TRUE(settleOpen([&] { return saveHold.arrived() > 0; }));

    switchToB();
    auto watchB = platform::listen(*container, myFilesProvider, [](const auto*, const auto&) {});
    saveHold.release();
    ASSERT_TRUE(settleOpen([&] { return saving.isReady(); }));
    settleFor(std::chrono::milliseconds(200));
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, myFilesProvider).hasValue(); }));
    EXPECT_EQ(listedTitles(), std::vector<std::string>{});
    EXPECT_EQ(writtenBy(), std::vector<std::string>{kMemberA});
    EXPECT_EQ(platform::read(*container, filesKindFilterProvider), std::nullopt);
}

}  // namespace
}  // namespace quorvane::two_member
