// The member's Files and drop review across a change of member: A's delete
// and A's review answered after B signed in show B nothing of A's.
#include "tests/app/session/two_member_harness.h"

#include "app/api/drop_api.h"
#include "app/api/files_api.h"
#include "app/views/drop/drop_review_controller.h"
#include "app/views/files/files_providers.h"

namespace quorvane::two_member {
namespace {

class ImportsTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/documents", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            res.set_content(nlohmann::json{{"documents", {{{"id", member + "-doc"}, {"title", member + "'s note"}}}}}.dump(),
                            "application/json");
        });
        server.server().Delete(R"(/documents/(.*))", [this](const httplib::Request&, httplib::Response& res) {
            deleteHold.pass();
            res.status = 503;
            res.set_content(R"({"error": "files_unavailable"})", "application/json");
        });
        server.server().Get("/api/drop/inbox", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            if (member == kMemberA) inboxHold.pass();
            res.set_content(nlohmann::json{{"items",
                                            {{{"id", member + "-item"}, {"type", "cv"}, {"status", "proposed"},
                                              {"band", "ready"}, {"batch_id", "batch"}}}}}
                                .dump(),
                            "application/json");
        });
    }
    std::vector<std::string> listedIds() {
        std::vector<std::string> out;
        const auto value = platform::read(*container, myFilesProvider);
        if (const auto* list = value.valueOrNull())
            for (const auto& d : *list) out.push_back(d.id);
        return out;
    }
    WireHold deleteHold;
    WireHold inboxHold;
};

TEST_F(ImportsTwoMemberTest, AsDeleteAnsweredAfterBSignedInPutsNothingBackForB) {
    signIn(kMemberA);
    auto watchA = platform::listen(*container, myFilesProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return listedIds() == std::vector<std::string>{"member-a-doc"}; }));
    deleteHold.hold();
    auto deleting = platform::notifier(*container, myFilesProvider)->deleteDocument("member-a-doc");
    ASSERT_TRUE(settleOpen([&] { return deleteHold.arrived() > 0; }));
    watchA.close();

    switchToB();
    auto watchB = platform::listen(*container, myFilesProvider, [](const auto*, const auto&) {});
    deleteHold.release();
    ASSERT_TRUE(settleOpen([&] { return deleting.isReady(); }));
    settleFor(std::chrono::milliseconds(200));
    EXPECT_EQ(listedIds(), std::vector<std::string>{"member-b-doc"});
    EXPECT_EQ(platform::read(*container, filesKindFilterProvider), std::nullopt);
}

TEST_F(ImportsTwoMemberTest, AsReviewAnsweredAfterBSignedInShowsBNothing) {
    signIn(kMemberA);
    inboxHold.hold();
    auto reviewA = std::make_shared<DropReviewController>(platform::read(*container, dropApiProvider), std::nullopt);
    int heardA = 0;
    reviewA->addListener([&] { ++heardA; });
    auto loadingA = reviewA->start();
    ASSERT_TRUE(settleOpen([&] { return inboxHold.arrived() > 0; }));

    switchToB();
    // The page of A's review went with A's session.
    reviewA->dispose();
    const int heardBefore = heardA;
    inboxHold.release();
    auto reviewB = std::make_shared<DropReviewController>(platform::read(*container, dropApiProvider), std::nullopt);
    auto loadingB = reviewB->start();
    ASSERT_TRUE(settleOpen([&] { return loadingB.isReady() && loadingA.isReady(); }));
    settleFor(std::chrono::milliseconds(200));
    EXPECT_EQ(heardA, heardBefore);
    ASSERT_EQ(reviewB->items().size(), 1u);
    EXPECT_EQ(reviewB->items()[0].id, "member-b-item");
    EXPECT_TRUE(reviewB->filedIds().empty());
}

}  // namespace
}  // namespace quorvane::two_member
