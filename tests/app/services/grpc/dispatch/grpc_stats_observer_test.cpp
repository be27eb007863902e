// Call statistics: groups, buckets, clamping, the report timer on the
// virtual clock and the lifecycle report.
#include "app/services/grpc/dispatch/grpc_stats_observer.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/async/test_event_loop.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

class GrpcStatsObserverTest : public ::testing::Test {
protected:
    GrpcStatsObserver& observer() {
        if (!observer_) {
            GrpcStatsObserver::Settings s;
            s.modeReader = [this](GrpcArea area) {
                auto it = modes_.find(area);
                return it == modes_.end() ? GrpcMode::on : it->second;
            };
            s.eventSink = [this](const std::string& name, const json& props) {
                log_.push_back("track");
                sent_.push_back({name, props});
            };
            s.sendNow = [this]() { log_.push_back("send"); };
            s.appVersion = [this]() { return appVersion_; };
            s.flavor = [this]() { return flavor_; };
            observer_ = std::make_unique<GrpcStatsObserver>(loop_, std::move(s));
        }
        return *observer_;
    }

    static GrpcCallEvent event(std::string operation, GrpcCallOutcome outcome = GrpcCallOutcome::grpc,
                               std::optional<int> code = std::nullopt, std::optional<std::int64_t> ms = 10,
                               std::optional<std::int64_t> shadowMs = std::nullopt, GrpcArea area = GrpcArea::chat) {
        return GrpcCallEvent{area, std::move(operation), outcome, code, ms, shadowMs};
    }

    const json& onlyReport() {
        EXPECT_EQ(sent_.size(), 1u);
        static const json empty = json::object();
        return sent_.empty() ? empty : sent_[0].second;
    }

    platform::TestEventLoop loop_;
    std::map<GrpcArea, GrpcMode> modes_;
    std::string appVersion_ = "1.4.0+12";
    std::string flavor_ = "prod";
    std::vector<std::pair<std::string, json>> sent_;
    std::vector<std::string> log_;
    std::unique_ptr<GrpcStatsObserver> observer_;
};

TEST_F(GrpcStatsObserverTest, ReportsOneGroupWithEveryProperty) {
    observer().record(event("listChatRooms", GrpcCallOutcome::fallback, 12, 30));
    observer().record(event("listChatRooms", GrpcCallOutcome::fallback, 12, 90));
    observer().flush();
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].first, "grpc_call_stats");
    json want = {{"area", "chat"},     {"operation", "listChatRooms"},
                 {"outcome", "fallback"}, {"code", 12},
                 {"platform", "linux"}, {"count", 2},
                 {"bkt_25", 0},         {"bkt_50", 1},
                 {"bkt_100", 1},        {"bkt_200", 0},
                 {"bkt_400", 0},        {"bkt_800", 0},
                 {"bkt_1600", 0},       {"bkt_3200", 0},
                 {"bkt_6400", 0},       {"bkt_inf", 0},
                 {"app_version", "1_4_0_12"}, {"flavor", "prod"}};
    EXPECT_EQ(sent_[0].second, want);
    EXPECT_EQ(observer().groupCount(), 0u);
}

TEST_F(GrpcStatsObserverTest, LatenciesLandInTheirBuckets) {
    struct Case {
        std::optional<std::int64_t> ms;
        const char* bucket;  // nullptr: none
    };
    for (const Case& c : std::vector<Case>{{0, "bkt_25"},
                                           {25, "bkt_25"},
                                           {26, "bkt_50"},
                                           {400, "bkt_400"},
                                           {401, "bkt_800"},
                                           {6400, "bkt_6400"},
                                           {6401, "bkt_inf"},
                                           {std::nullopt, nullptr},
                                           {-1, nullptr}}) {
        sent_.clear();
        observer().record(event("getChatRoom", GrpcCallOutcome::grpc, std::nullopt, c.ms));
        observer().flush();
        const json& p = onlyReport();
        EXPECT_EQ(p.value("count", -1), 1);
        for (std::size_t i = 0; i < kGrpcLatencyBucketCount; ++i) {
            std::string key = i < kGrpcLatencyBucketBounds.size()
                                  ? "bkt_" + std::to_string(kGrpcLatencyBucketBounds[i])
                                  : "bkt_inf";
            int want = c.bucket && key == c.bucket ? 1 : 0;
            EXPECT_EQ(p.value(key, -1), want) << key << " for " << (c.ms ? std::to_string(*c.ms) : "none");
        }
    }
}

TEST_F(GrpcStatsObserverTest, CodesOutsideTheStatusRangeReportAsUnknown) {
    struct Case {
        std::optional<int> code;
        std::optional<int> reported;
    };
    for (const Case& c : std::vector<Case>{{0, 0}, {16, 16}, {17, 2}, {99, 2}, {-1, 2}, {std::nullopt, std::nullopt}}) {
        sent_.clear();
        observer().record(event("listJobs", GrpcCallOutcome::grpcError, c.code));
        observer().flush();
        const json& p = onlyReport();
        if (c.reported)
            EXPECT_EQ(p.value("code", -100), *c.reported);
        else
            EXPECT_FALSE(p.contains("code"));
    }
}

TEST_F(GrpcStatsObserverTest, OperationsOutsideThePatternReportAsOther) {
    const std::string longest = "a" + std::string(63, 'b');
    struct Case {
        std::string operation;
        std::string reported;
    };
    for (const Case& c : std::vector<Case>{{"listChatRooms", "listChatRooms"},
                                           {"list_rooms2", "list_rooms2"},
                                           {longest, longest},
                                           {longest + "c", "other"},
                                           {"answerInvite.accept", "other"},
                                           {"2fa", "other"},
                                           {"_private", "other"},
                                           {"", "other"},
                                           {"über", "other"}}) {
        sent_.clear();
        observer().record(event(c.operation));
        observer().flush();
        EXPECT_EQ(onlyReport().value("operation", ""), c.reported) << c.operation;
    }
}

TEST_F(GrpcStatsObserverTest, GroupsByAreaOperationOutcomeAndCodeInFirstSeenOrder) {
    observer().record(event("listLocations", GrpcCallOutcome::fallback, 14, 10, std::nullopt, GrpcArea::locations));
    observer().record(event("listChatRooms", GrpcCallOutcome::grpc));
    observer().record(event("listLocations", GrpcCallOutcome::fallback, 12, 10, std::nullopt, GrpcArea::locations));
    observer().record(event("listLocations", GrpcCallOutcome::fallback, 14, 10, std::nullopt, GrpcArea::locations));
    observer().record(event("a.b"));
    observer().record(event("c-d"));  // the same group as "a.b": both are "other"
    EXPECT_EQ(observer().groupCount(), 4u);
    observer().flush();
    std::vector<std::string> seen;
    for (const auto& [name, p] : sent_)
        seen.push_back(p.value("area", "") + "." + p.value("operation", "") + ":" +
                       std::to_string(p.value("code", -1)) + "x" + std::to_string(p.value("count", 0)));
    EXPECT_EQ(seen, (std::vector<std::string>{"locations.listLocations:14x2", "chat.listChatRooms:-1x1",
                                              "locations.listLocations:12x1", "chat.other:-1x2"}));
}

TEST_F(GrpcStatsObserverTest, CountsAndBucketsAreClampedAtTenThousand) {
    for (int i = 0; i < 10001; ++i) observer().record(event("listChatRooms", GrpcCallOutcome::grpc, std::nullopt, 5));
    observer().flush();
    EXPECT_EQ(onlyReport().value("count", 0), 10000);
    EXPECT_EQ(onlyReport().value("bkt_25", 0), 10000);
}

TEST_F(GrpcStatsObserverTest, ShadowKeysOnlyForGroupsWithShadowTimes) {
    observer().record(event("listChatRooms", GrpcCallOutcome::shadowMatch, std::nullopt, 30, 70));
    observer().record(event("listChatRooms", GrpcCallOutcome::shadowMatch, std::nullopt, 30, std::nullopt));
    observer().record(event("listChatRooms", GrpcCallOutcome::rest, std::nullopt, 30, std::nullopt));
    observer().record(event("getChatRoom", GrpcCallOutcome::shadowError, std::nullopt, 30, -5));
    observer().flush();
    ASSERT_EQ(sent_.size(), 3u);
    const json& shadow = sent_[0].second;
    EXPECT_EQ(shadow.value("sbkt_100", -1), 1);
    EXPECT_EQ(shadow.value("sbkt_25", -1), 0);
    EXPECT_EQ(shadow.value("bkt_50", -1), 2);
    EXPECT_FALSE(sent_[1].second.contains("sbkt_25"));
    EXPECT_FALSE(sent_[2].second.contains("sbkt_25")) << "a negative shadow time carries no shadow data";
}

TEST_F(GrpcStatsObserverTest, EveryReportedKeyIsAllowListed) {
    observer().record(event("listChatRooms", GrpcCallOutcome::shadowError, 13, 30, 70));
    observer().flush();
    std::set<std::string> allowed(kGrpcCallStatsPropKeys.begin(), kGrpcCallStatsPropKeys.end());
    EXPECT_EQ(allowed.size(), 28u);
    std::set<std::string> reported;
    for (const auto& item : onlyReport().items()) reported.insert(item.key());
    EXPECT_EQ(reported, allowed);
}

TEST_F(GrpcStatsObserverTest, AreasThatAreOffAreNotMeasured) {
    modes_[GrpcArea::jobs] = GrpcMode::off;
    observer().record(event("listJobs", GrpcCallOutcome::rest, std::nullopt, 10, std::nullopt, GrpcArea::jobs));
    EXPECT_EQ(observer().groupCount(), 0u);
    EXPECT_FALSE(observer().reportPending());

    modes_[GrpcArea::cbde] = GrpcMode::shadow;
    observer().record(event("getGradingQueue", GrpcCallOutcome::shadowMatch, std::nullopt, 10, 20, GrpcArea::cbde));
    observer().record(event("listChatRooms"));
    modes_[GrpcArea::cbde] = GrpcMode::off;  // switched off before the report
    observer().flush();
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].second.value("area", ""), "chat");
    EXPECT_EQ(observer().groupCount(), 0u);
}

TEST_F(GrpcStatsObserverTest, ReportsSixHundredSecondsAfterTheFirstEvent) {
    observer().record(event("listChatRooms"));
    EXPECT_TRUE(observer().reportPending());
    loop_.advance(300s);
    observer().record(event("listChatRooms"));  // joins the pending report
    loop_.advance(299s);
    EXPECT_TRUE(sent_.empty());
    loop_.advance(1s);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].second.value("count", 0), 2);
    EXPECT_FALSE(observer().reportPending());

    loop_.advance(1000s);
    EXPECT_EQ(sent_.size(), 1u) << "no event, no timer";
    observer().record(event("getChatRoom"));
    loop_.advance(599s);
    EXPECT_EQ(sent_.size(), 1u);
    loop_.advance(1s);
    EXPECT_EQ(sent_.size(), 2u);
}

TEST_F(GrpcStatsObserverTest, FlushCancelsThePendingReport) {
    observer().record(event("listChatRooms"));
    observer().flush();
    EXPECT_FALSE(observer().reportPending());
    EXPECT_EQ(loop_.pendingTimers(), 0u);
    loop_.advance(600s);
    EXPECT_EQ(sent_.size(), 1u);
    observer().flush();
    EXPECT_EQ(sent_.size(), 1u) << "nothing left to report";
}

TEST_F(GrpcStatsObserverTest, GoingToTheBackgroundReportsThenSends) {
    using S = platform::AppLifecycleState;
    struct Case {
        S state;
        const char* name;
        bool reports;
    };
    for (const Case& c : std::vector<Case>{{S::resumed, "resumed", false},
                                           {S::inactive, "inactive", false},
                                           {S::hidden, "hidden", true},
                                           {S::paused, "paused", true},
                                           {S::detached, "detached", true}}) {
        log_.clear();
        observer().record(event("listChatRooms"));
        observer().didChangeAppLifecycleState(c.state);
        if (c.reports) {
            EXPECT_EQ(log_, (std::vector<std::string>{"track", "send"})) << c.name;
            EXPECT_FALSE(observer().reportPending());
        } else {
            EXPECT_TRUE(log_.empty()) << c.name;
            EXPECT_TRUE(observer().reportPending());
        }
    }
}

TEST_F(GrpcStatsObserverTest, VersionAndFlavourAreMadeSafe) {
    struct Case {
        std::string version;
        std::string flavor;
        std::string reportedVersion;
        std::string reportedFlavor;
    };
    const std::string seventy(70, 'v');
    for (const Case& c : std::vector<Case>{{"1.4.0+12", "dev", "1_4_0_12", "dev"},
                                           {"unknown", "", "unknown", "unknown"},
                                           {"", "prod", "unknown", "prod"},
                                           {seventy, "prod", std::string(64, 'v'), "prod"},
                                           {"2.0-beta é", "prod", "2_0_beta__", "prod"},
                                           {"1.0\xF0\x9F\x98\x80", "prod", "1_0__", "prod"}}) {
        sent_.clear();
        appVersion_ = c.version;
        flavor_ = c.flavor;
        observer().record(event("listChatRooms"));
        observer().flush();
        EXPECT_EQ(onlyReport().value("app_version", ""), c.reportedVersion) << c.version;
        EXPECT_EQ(onlyReport().value("flavor", ""), c.reportedFlavor) << c.flavor;
    }
}

TEST(GrpcCallEventTest, TextForm) {
    GrpcCallEvent e{GrpcArea::invites, "answerInvite.accept", GrpcCallOutcome::shadowError, 14, 30, 70};
    EXPECT_EQ(e.toString(), "grpc invites.answerInvite.accept shadowError code=14 ms=30 shadowMs=70");
    GrpcCallEvent bare{GrpcArea::users, "acceptPiiPledge", GrpcCallOutcome::rest, std::nullopt, std::nullopt,
                       std::nullopt};
    EXPECT_EQ(bare.toString(), "grpc users.acceptPiiPledge rest");
}

}  // namespace
}  // namespace quorvane
