// Member A's marks still on the wire when A signs out and member B signs in:
// B's catalogue and export marks are B's alone, A's late answer lands
// nowhere, and B's reads go out with B's bearer.
#include "tests/app/session/two_member_harness.h"

#include "app/repositories/watermark/watermark_repository.h"

namespace quorvane::two_member {
namespace {

class WatermarkTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/watermarks", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                readers.push_back(member);
            }
            if (member == kMemberA) hold.pass();
            const nlohmann::json body{
                {"watermarks", nlohmann::json::array({{{"id", member + "-mark"}, {"name", member}, {"ownerType", "user"},
                                                       {"url", "https://marks/" + member + ".png"}}})},
                {"defaultWatermarkId", member + "-mark"}};
            res.set_content(body.dump(), "application/json");
        });
    }
    std::optional<std::string> defaultNow() {
        auto v = platform::read(*container, watermarkCatalogProvider);
        if (!v.hasValue() || v.isLoading() || v.hasError()) return std::nullopt;
        return v.value()->defaultWatermarkId;
    }
    std::vector<std::string> offered() {
        auto v = platform::read(*container, exportWatermarkOptionsProvider);
        std::vector<std::string> out;
        if (v.hasValue() && !v.isLoading() && !v.hasError())
            for (const WatermarkAsset& m : *v.value()) out.push_back(m.id);
        return out;
    }

    WireHold hold;
    std::vector<std::string> readers;
};

TEST_F(WatermarkTwoMemberTest, AsMarksInFlightAtTheSwitchNeverReachB) {
    hold.hold();
    auto catalog = platform::listen(*container, watermarkCatalogProvider, [](const auto*, const auto&) {});
    auto marks = platform::listen(*container, exportWatermarkOptionsProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return hold.arrived() == 2; }));
    catalog.close();
    marks.close();

    switchToB();
    auto catalogB = platform::listen(*container, watermarkCatalogProvider, [](const auto*, const auto&) {});
    auto marksB = platform::listen(*container, exportWatermarkOptionsProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return defaultNow().has_value() && !offered().empty(); }));
    hold.release();
    settleFor(300ms);

    EXPECT_EQ(defaultNow(), std::string(kMemberB) + "-mark");
    EXPECT_EQ(offered(), std::vector<std::string>{std::string(kMemberB) + "-mark"});
    std::lock_guard<std::mutex> lock(backendMutex);
    ASSERT_GE(readers.size(), 4u);
    for (std::size_t i = 2; i < readers.size(); ++i) EXPECT_EQ(readers[i], kMemberB) << i;
    catalogB.close();
    marksB.close();
}

}  // namespace
}  // namespace quorvane::two_member
