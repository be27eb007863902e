// The upload settings' area: what it accepts, what it answers, and its rows
// in its folder's README.
#include "tests/devserver/dev_server_fixture.h"
#include "devserver/areas/photo/upload_controls.h"

#include <fstream>

namespace quorvane::devserver::testing {
namespace {

class UploadControlsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock_);
        options.extraAreas.push_back(areaMaker<UploadControlsArea>());
        startServer(std::move(options));
    }
};

TEST_F(UploadControlsTest, RefusesValuesOfTheWrongKindAndKeepsTheSettingsInForce) {
    ASSERT_EQ(api().post("/test/uploads", {{"putDelayMs", 40}, {"captionTrigger", "Smith"}}).status, 200);
    for (const Json& bad : {Json{{"putDelayMs", -1}}, Json{{"putDelayMs", "slow"}}, Json{{"failingPuts", 2}},
                            Json{{"failingPuts", {0}}}, Json{{"failStatus", 200}}, Json{{"captionTrigger", 3}},
                            Json{{"maxUploadBytes", 1.5}}}) {
        SCOPED_TRACE(bad.dump());
        const auto answer = api().post("/test/uploads", bad);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body["error"], "invalid_request");
    }
    const auto now = api().get("/test/uploads");
    EXPECT_EQ(now.body["putDelayMs"], 40);
    EXPECT_EQ(now.body["captionTrigger"], "smith");
    EXPECT_EQ(now.body["putsInFlight"], 0);
    EXPECT_EQ(now.body["puts"], 0);
}

TEST_F(UploadControlsTest, ItsRoutesAreOpenAndListedInTheReadme) {
    std::ifstream in(QUORVANE_DEVSERVER_AREAS "/photo/README.md");
    std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int found = 0;
    for (const auto& entry : server_->served()) {
        if (entry.area != "test_uploads") continue;
        ++found;
        EXPECT_EQ(entry.access, "open");
        EXPECT_NE(readme.find("| " + entry.method + " `" + entry.path), std::string::npos) << entry.path;
    }
    EXPECT_EQ(found, 2);
}

TEST(UploadControlsCountTest, TheListenerHearsWhenTheLastPutEnds) {
    UploadControls controls;
    int ended = 0;
    controls.whenPutsEnd([&] { ++ended; });
    {
        auto first = controls.begin("PUT");
        {
            auto second = controls.begin("PUT");
            auto read = controls.begin("GET");
        }
        EXPECT_EQ(ended, 0);
        EXPECT_TRUE(controls.putsInFlight());
    }
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(controls.putsInFlight());
    const auto firstEnd = controls.lastPutEnded();
    EXPECT_GT(firstEnd, std::chrono::steady_clock::time_point());
    { auto read = controls.begin("GET"); }
    EXPECT_EQ(controls.lastPutEnded(), firstEnd);
    { auto again = controls.begin("PUT"); }
    EXPECT_EQ(ended, 2);
    EXPECT_GE(controls.lastPutEnded(), firstEnd);
}

TEST(UploadControlsCountTest, CountsPutsInFlightAndFailsTheChosenOnes) {
    UploadControls controls;
    UploadSettings s;
    s.failingPuts = {2};
    controls.set(s);
    {
        auto first = controls.begin("PUT");
        auto read = controls.begin("GET");
        EXPECT_FALSE(first.refusal());
        {
            auto second = controls.begin("PUT");
            ASSERT_TRUE(second.refusal());
            EXPECT_EQ(second.refusal()->status, 503);
            EXPECT_EQ(controls.counts().inFlight, 2);
        }
        EXPECT_EQ(controls.counts().inFlight, 1);
    }
    EXPECT_EQ(controls.counts().inFlight, 0);
    EXPECT_EQ(controls.counts().maxInFlight, 2);
    EXPECT_EQ(controls.counts().puts, 2);
}

}  // namespace
}  // namespace quorvane::devserver::testing
