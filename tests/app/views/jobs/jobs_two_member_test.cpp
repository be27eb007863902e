// Member A's board is paging on, its next page still on the wire, when A
// signs out and B signs in: B's board shows only B's listings, read with B's
// bearer, and B's board API is a new one that holds nothing of A's.
#include "tests/app/session/two_member_harness.h"

#include "app/views/jobs/providers/jobs_providers.h"

namespace quorvane::two_member {
namespace {

class JobsTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/jobs", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            const std::string offsetText = req.get_param_value("offset");
            const int offset = offsetText.empty() ? 0 : std::stoi(offsetText);
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                readers.emplace_back(member, offset);
            }
            if (member == kMemberA && offset > 0) pageHold.pass();
            nlohmann::json data = nlohmann::json::array();
            for (int i = offset; i < offset + 20; ++i)
                data.push_back({{"id", member + "-job-" + std::to_string(i)}, {"title", member + " opening"},
                                {"status", "open"}, {"createdAt", "2026-01-01T00:00:00Z"},
                                {"expiresAt", "2027-01-01T00:00:00Z"}});
            nlohmann::json body{{"data", data}, {"total", 60}};
            if (offset + 20 < 60) body["nextOffset"] = offset + 20;
            res.set_content(body.dump(), "application/json");
        });
    }
    std::vector<std::string> shownIds() {
        const auto v = platform::read(*container, jobsListProvider(std::nullopt));
        std::vector<std::string> out;
        if (v.hasValue() && !v.isLoading())
            for (const auto& l : v.valueOrNull()->data) out.push_back(l.id);
        return out;
    }
    std::vector<std::pair<std::string, int>> sent() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return readers;
    }

    WireHold pageHold;
    std::vector<std::pair<std::string, int>> readers;
};

TEST_F(JobsTwoMemberTest, ALoadMoreInFlightAtTheSwitchShowsNothingOfAsBoardToB) {
    auto watchA = platform::listen(*container, jobsListProvider(std::nullopt), [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return shownIds().size() == 20; }));
    EXPECT_EQ(shownIds().front(), std::string(kMemberA) + "-job-0");
    const std::shared_ptr<JobsApi> apiOfA = platform::read(*container, jobsApiProvider);

    pageHold.hold();
    auto more = platform::notifier(*container, jobsListProvider(std::nullopt))->loadMore();
    ASSERT_TRUE(settleOpen([&] { return pageHold.arrived() == 1; }));

    // A's board goes with A's session.
    watchA.close();
    switchToB();
    auto watchB = platform::listen(*container, jobsListProvider(std::nullopt), [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return shownIds().size() == 20; }));
    pageHold.release();
    ASSERT_TRUE(settleOpen([&] { return more.isReady(); }));
    more.ignore();
    settleFor(200ms);

    const auto shown = shownIds();
    ASSERT_EQ(shown.size(), 20u) << "A's second page never reaches B's board";
    for (const auto& id : shown) EXPECT_EQ(id.rfind(std::string(kMemberB) + "-job-", 0), 0u) << id;
    const std::shared_ptr<JobsApi> apiOfB = platform::read(*container, jobsApiProvider);
    EXPECT_NE(apiOfA.get(), apiOfB.get()) << "the board's API, and its page tokens, end with A's session";
    EXPECT_TRUE(apiOfB->pageTokens().empty());

    // B pages on from B's own first page.
    auto next = platform::notifier(*container, jobsListProvider(std::nullopt))->loadMore();
    ASSERT_TRUE(settleOpen([&] { return next.isReady(); }));
    ASSERT_EQ(shownIds().size(), 40u);
    EXPECT_EQ(shownIds()[20], std::string(kMemberB) + "-job-20");
    const auto wire = sent();
    ASSERT_GE(wire.size(), 4u);
    EXPECT_EQ(wire[0], std::make_pair(std::string(kMemberA), 0));
    EXPECT_EQ(wire[1], std::make_pair(std::string(kMemberA), 20));
    for (std::size_t i = 2; i < wire.size(); ++i) EXPECT_EQ(wire[i].first, kMemberB) << i;
    watchB.close();
}

}  // namespace
}  // namespace quorvane::two_member
