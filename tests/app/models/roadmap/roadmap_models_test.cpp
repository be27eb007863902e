// The roadmap's items read strictly and the changelog's releases leniently.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/roadmap/changelog_entry.h"
#include "app/models/roadmap/roadmap_item.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

Json itemJson(Json extra = Json::object()) {
    Json j{{"id", "i1"}, {"title", "Case folders"}};
    for (auto& [k, v] : extra.items()) j[k] = v;
    return j;
}

TEST(RoadmapItemReading, FieldsTakeTheirDefaultsAndOddEnumValuesFallBack) {
    const RoadmapItem bare = RoadmapItem::fromJson(itemJson());
    EXPECT_EQ(bare.kind, RoadmapKind::feature);
    EXPECT_EQ(bare.stage, RoadmapStage::exploring);
    EXPECT_EQ(bare.description, "");
    EXPECT_EQ(bare.votes, 0);
    EXPECT_FALSE(bare.viewerVoted);
    EXPECT_FALSE(bare.publicSummary);
    EXPECT_FALSE(bare.shippedAt);

    struct Case {
        Json extra;
        RoadmapKind kind;
        RoadmapStage stage;
        std::int64_t votes;
    };
    const std::vector<Case> cases = {
        {{{"kind", "known_issue"}, {"stage", "now"}, {"votes", 7}}, RoadmapKind::knownIssue, RoadmapStage::now, 7},
        {{{"kind", "bug"}, {"stage", "later"}, {"votes", 3.9}}, RoadmapKind::feature, RoadmapStage::exploring, 3},
        {{{"kind", nullptr}, {"stage", nullptr}, {"votes", -2.7}}, RoadmapKind::feature, RoadmapStage::exploring, -2},
        {{{"stage", "shipped"}, {"votes", nullptr}}, RoadmapKind::feature, RoadmapStage::shipped, 0},
    };
    for (const auto& c : cases) {
        const RoadmapItem item = RoadmapItem::fromJson(itemJson(c.extra));
        EXPECT_EQ(item.kind, c.kind) << c.extra.dump();
        EXPECT_EQ(item.stage, c.stage) << c.extra.dump();
        EXPECT_EQ(item.votes, c.votes) << c.extra.dump();
    }
}

TEST(RoadmapItemReading, AValueOfTheWrongTypeFailsTheItem) {
    const std::vector<Json> bad = {
        Json{{"title", "no id"}},
        itemJson({{"title", 4}}),
        itemJson({{"votes", "3"}}),
        itemJson({{"viewerVoted", 1}}),
        itemJson({{"shippedAt", "last week"}}),
        itemJson({{"description", Json::array()}}),
        itemJson({{"sortOrder", "first"}}),
        Json::array(),
    };
    for (const Json& j : bad) EXPECT_THROW(RoadmapItem::fromJson(j), std::invalid_argument) << j.dump();
}

TEST(RoadmapItemReading, WritesTheElevenKeysInOrderAndReadsThemBack) {
    const RoadmapItem item = RoadmapItem::fromJson(
        itemJson({{"kind", "known_issue"}, {"publicSummary", "Short"}, {"sortOrder", 4}, {"votes", 2},
                  {"viewerVoted", true}, {"linearIdentifier", "QV-12"}, {"shippedAt", "2026-05-02T10:00:00.000Z"}}));
    const Json out = item.toJson();
    std::vector<std::string> keys;
    for (auto& [k, v] : out.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "kind", "description", "publicSummary", "stage",
                                              "sortOrder", "votes", "viewerVoted", "linearIdentifier", "shippedAt"}));
    EXPECT_EQ(out["kind"], "known_issue");
    EXPECT_EQ(out["shippedAt"], "2026-05-02T10:00:00.000Z");
    EXPECT_EQ(RoadmapItem::fromJson(out), item);
    EXPECT_EQ(item.toString(),
              "RoadmapItem(id: i1, title: Case folders, kind: knownIssue, stage: exploring, votes: 2, viewerVoted: true)");
}

TEST(RoadmapItemVotes, SummaryAndOptimisticVote) {
    RoadmapItem item = RoadmapItem::fromJson(itemJson({{"description", "Long text"}, {"publicSummary", "  "}}));
    EXPECT_EQ(item.summary(), "Long text");
    item.publicSummary = " Short ";
    EXPECT_EQ(item.summary(), " Short ");

    item.votes = 0;
    EXPECT_EQ(item.withOptimisticVote(true).votes, 1);
    EXPECT_TRUE(item.withOptimisticVote(true).viewerVoted);
    EXPECT_EQ(item.withOptimisticVote(false), item);
    RoadmapItem odd = item.copyWith(true, 0);
    EXPECT_EQ(odd.withOptimisticVote(false).votes, 0);
    EXPECT_FALSE(odd.withOptimisticVote(false).viewerVoted);
    EXPECT_EQ(item.copyWith(true, 9).withOptimisticVote(false).votes, 8);
}

TEST(ChangelogReading, EntriesWithoutADateOrALineAreDropped) {
    const Json line = Json{{"summary", "Faster uploads"}};
    const std::vector<Json> dropped = {
        Json{{"items", Json::array({line})}},
        Json{{"date", "soon"}, {"items", Json::array({line})}},
        Json{{"date", "2026-05-02"}, {"items", line}},
        Json{{"date", "2026-05-02"},
             {"items", Json::array({Json{{"summary", "  "}}, Json::object(), 7, Json{{"summary", nullptr}}})}},
    };
    for (const Json& j : dropped) EXPECT_FALSE(ChangelogEntry::fromJson(j)) << j.dump();

    EXPECT_THROW(ChangelogEntry::fromJson(Json{{"date", "2026-05-02"}, {"headline", 3}, {"items", Json::array({line})}}),
                 std::invalid_argument);
    EXPECT_THROW(ChangelogEntry::fromJson(Json{{"date", "2026-05-02"}, {"items", Json::array({Json{{"summary", 3}}})}}),
                 std::invalid_argument);

    auto entry = ChangelogEntry::fromJson(
        Json{{"date", "2026-05-02"}, {"headline", "   "}, {"items", Json::array({line, "x", Json{{"summary", ""}}})}});
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->headline);
    ASSERT_EQ(entry->items.size(), 1u);
    EXPECT_EQ(entry->dateLabel(), "May 2");
    EXPECT_EQ(entry->date.toIso8601(), "2026-05-02T00:00:00.000Z");
    EXPECT_EQ(entry->toString(), "ChangelogEntry(date: 2026-05-02T00:00:00.000Z, headline: null, items: 1)");
}

TEST(ChangelogReading, DatesAreHeldAsMidnightUtcOfTheirDay) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2026-03-31T23:30:00-05:00", "2026-04-01T00:00:00.000Z"},
        {"2026-03-31T23:30:00", "2026-03-31T00:00:00.000Z"},
        {"2026-01-01T01:00:00+03:00", "2025-12-31T00:00:00.000Z"},
        {"2026-12-09T08:15:00Z", "2026-12-09T00:00:00.000Z"},
        {"2026-06-30", "2026-06-30T00:00:00.000Z"},
    };
    for (const auto& [written, held] : cases) {
        auto entry = ChangelogEntry::fromJson(Json{{"date", written}, {"items", Json::array({Json{{"summary", "x"}}})}});
        ASSERT_TRUE(entry) << written;
        EXPECT_EQ(entry->date.toIso8601(), held) << written;
        EXPECT_TRUE(entry->date.isUtc());
    }
}

TEST(ChangelogReading, PlatformsAreTrimmedAndOnlyKnownOnesGetALabel) {
    auto item = ChangelogItem::fromJson(
        Json{{"summary", "  Dark theme  "}, {"platforms", Json::array({" ios ", 7, "", "web", "iOS", "linux", "web"})}});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->summary, "Dark theme");
    EXPECT_EQ(item->platforms, (std::vector<std::string>{"ios", "web", "iOS", "linux", "web"}));
    EXPECT_EQ(item->platformLabels(), (std::vector<std::string>{"iPhone", "Web", "Web"}));
    auto desktop = ChangelogItem::fromJson(Json{{"summary", "x"}, {"platforms", Json::array({"android", "desktop"})}});
    EXPECT_EQ(desktop->platformLabels(), (std::vector<std::string>{"Android", "Desktop"}));
    EXPECT_TRUE(ChangelogItem::fromJson(Json{{"summary", "x"}, {"platforms", "web"}})->platforms.empty());
}

}  // namespace
