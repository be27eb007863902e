// Digest links: which clicks they carry, what is left of them, and the
// reporter that sends each click once, in order, for its own member only.
#include <gtest/gtest.h>

#include "app/services/digest_clicks/digest_clicks.h"
#include "platform/async/test_event_loop.h"
#include "platform/router/uri.h"
#include "platform/time/clock.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDigest = "0f8fad5b-d9cb-469f-a165-70867728950e";

TEST(DigestClickLinks, ClicksAreReadOnlyFromAUuidAndAKnownSection) {
    struct Case {
        std::string link;
        std::optional<DigestClick> click;
        bool hasParams;
    };
    const std::string upper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    const Case cases[] = {
        {std::string("/home?dg=") + kDigest + "&s=jobs", DigestClick{kDigest, "jobs"}, true},
        {"/home?dg=" + upper + "&s=push", DigestClick{kDigest, "push"}, true},
        {std::string("/home?dg=") + kDigest + "&s=Jobs", std::nullopt, true},
        {std::string("/home?dg=") + kDigest + "&s=settings", std::nullopt, true},
        {"/home?dg=not-a-uuid&s=jobs", std::nullopt, true},
        {std::string("/home?dg=x") + kDigest + "&s=jobs", std::nullopt, true},
        {std::string("/home?dg=") + kDigest, std::nullopt, true},
        {"/home?s=jobs", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const platform::Uri uri = platform::Uri::parse(c.link);
        EXPECT_EQ(digestClickFromUri(uri), c.click) << c.link;
        EXPECT_EQ(hasDigestParams(uri), c.hasParams) << c.link;
    }
}

TEST(DigestClickLinks, StrippingKeepsEverythingButTheTwoKeys) {
    struct Case {
        std::string link;
        std::string stripped;
    };
    const Case cases[] = {
        {"/cases/1?dg=a&s=jobs", "/cases/1"},
        {"/cases/1?a=1&dg=a&b=2&s=jobs&a=3", "/cases/1?a=1&b=2&a=3"},
        {"/cases/1?dg=a&s=jobs#top", "/cases/1#top"},
        {"https://user@app.example.com:8443/x?dg=a&s=ce&k=v#f", "https://user@app.example.com:8443/x?k=v#f"},
    };
    for (const Case& c : cases) EXPECT_EQ(stripDigestParams(platform::Uri::parse(c.link)), c.stripped) << c.link;
    EXPECT_EQ(DigestClick({kDigest, "ce"}).toString(), std::string("DigestClick(") + kDigest + ", ce)");
}

class DigestClickReporterTest : public ::testing::Test {
protected:
    std::shared_ptr<const DigestClickSender> recordingSender(std::vector<DigestClick>& into) {
        return std::make_shared<const DigestClickSender>([&into](const DigestClick& c) {
            into.push_back(c);
            return platform::Future<void>::ready(std::monostate{});
        });
    }
    platform::TestEventLoop loop;
    platform::FixedClock clock{platform::DateTime::utc(2026, 3, 4, 10)};
    DigestClickReporter reporter{clock};
};

TEST_F(DigestClickReporterTest, TheSameClickIsReportedOnceWithinThreeSeconds) {
    std::vector<DigestClick> sent;
    reporter.attach(recordingSender(sent));
    const DigestClick jobs{kDigest, "jobs"};
    reporter.report(jobs);
    clock.advance(2999ms);
    reporter.report(jobs);
    reporter.report({kDigest, "ce"});
    clock.advance(3s);
    reporter.report({kDigest, "ce"});
    reporter.report(jobs);
    EXPECT_EQ(sent, (std::vector<DigestClick>{jobs, {kDigest, "ce"}, {kDigest, "ce"}, jobs}));
}

TEST_F(DigestClickReporterTest, ClicksBeforeASenderAreSentInOrderAtAttach) {
    std::vector<DigestClick> sent;
    reporter.report({kDigest, "jobs"});
    reporter.report({kDigest, "home"});
    EXPECT_EQ(reporter.queued(), 2u);
    auto sender = recordingSender(sent);
    reporter.attach(sender);
    EXPECT_EQ(sent, (std::vector<DigestClick>{{kDigest, "jobs"}, {kDigest, "home"}}));
    EXPECT_EQ(reporter.queued(), 0u);
    // A failing sender is dropped quietly.
    std::vector<DigestClick> unused;
    auto failing = std::make_shared<const DigestClickSender>([](const DigestClick&) -> platform::Future<void> {
        throw std::runtime_error("offline");
    });
    reporter.attach(failing);
    reporter.report({kDigest, "ce"});
    // Detaching an old sender changes nothing; the attached one stays.
    reporter.detach(sender);
    clock.advance(4s);
    reporter.report({kDigest, "credentials"});
    EXPECT_EQ(reporter.queued(), 0u);
    reporter.detach(failing);
    reporter.report({kDigest, "messages"});
    EXPECT_EQ(reporter.queued(), 1u);
}

TEST_F(DigestClickReporterTest, AClickQueuedUnderOneMemberIsNotSentForTheNext) {
    std::optional<std::string> member = std::string("member-a");
    reporter.setMemberReader([&] { return member; });
    reporter.report({kDigest, "jobs"});
    // A signs out before the sender came; B signs in.
    member = std::string("member-b");
    std::vector<DigestClick> sent;
    reporter.attach(recordingSender(sent), member);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(reporter.queued(), 0u);
    // One from before anybody signed in, and B's own, are B's.
    member.reset();
    std::vector<DigestClick> again;
    auto sender = recordingSender(again);
    DigestClickReporter fresh{clock};
    fresh.setMemberReader([&] { return member; });
    fresh.report({kDigest, "home"});
    member = std::string("member-b");
    fresh.report({kDigest, "ce"});
    fresh.attach(sender, member);
    EXPECT_EQ(again, (std::vector<DigestClick>{{kDigest, "home"}, {kDigest, "ce"}}));
}

}  // namespace
}  // namespace quorvane
