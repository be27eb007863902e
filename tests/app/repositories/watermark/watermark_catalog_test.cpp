// How one mark reads from the marks service's JSON (every key alias, the
// clamps of the display settings, strict number and boolean types) and how
// the catalogue's shapes and derived lists read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/repositories/watermark/watermark_catalog.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

WatermarkAsset read(const Json& j) {
    auto m = WatermarkAsset::tryParse(j);
    EXPECT_TRUE(m.has_value()) << j.dump();
    return m.value_or(WatermarkAsset{});
}

TEST(WatermarkAssetTest, EachFieldReadsUnderEveryKeyAndWithItsDefault) {
    const WatermarkAsset bare = read(Json{{"id", "m1"}});
    EXPECT_EQ(bare.name, "Watermark");
    EXPECT_EQ(bare.url, "");
    EXPECT_EQ(bare.ownerType, WatermarkOwnerType::system);
    EXPECT_FALSE(bare.ownerId.has_value());
    EXPECT_DOUBLE_EQ(bare.opacity, 0.85);
    EXPECT_DOUBLE_EQ(bare.scale, 0.22);
    EXPECT_TRUE(bare.isSystem);
    EXPECT_EQ(bare.source, WatermarkSource::quorvane);
    EXPECT_EQ(bare.kind, WatermarkKind::image);
    EXPECT_TRUE(bare.usable);
    EXPECT_FALSE(bare.canApprove);
    EXPECT_FALSE(bare.approvedForMembers.has_value());
    EXPECT_FALSE(bare.isComposable());
    EXPECT_FALSE(bare.isBuiltIn());

    for (const char* key : {"url", "public_url", "signedUrl", "signed_url", "assetUrl", "asset_url"})
        EXPECT_EQ(read(Json{{"id", "m"}, {key, "https://x/m.png"}}).url, "https://x/m.png") << key;
    // The first key that holds something other than null wins.
    EXPECT_EQ(read(Json{{"id", "m"}, {"url", nullptr}, {"signed_url", "b"}, {"asset_url", "c"}}).url, "b");
    const WatermarkAsset snake = read(Json{{"id", "m"},
                                           {"owner_type", "space"},
                                           {"owner_id", "s1"},
                                           {"is_system", false},
                                           {"text_content", "@dr"},
                                           {"space_id", "s1"},
                                           {"space_name", "Club"},
                                           {"can_approve", true},
                                           {"approved_for_members", false}});
    EXPECT_EQ(snake.ownerType, WatermarkOwnerType::space);
    EXPECT_EQ(snake.ownerId, "s1");
    EXPECT_FALSE(snake.isSystem);
    EXPECT_EQ(snake.source, WatermarkSource::space);
    EXPECT_EQ(snake.text, "@dr");
    EXPECT_EQ(snake.spaceId, "s1");
    EXPECT_EQ(snake.spaceName, "Club");
    EXPECT_TRUE(snake.canApprove);
    EXPECT_EQ(snake.approvedForMembers, false);
}

TEST(WatermarkAssetTest, ReadingTable) {
    struct Case {
        const char* what;
        Json json;
        bool reads;
        std::function<void(const WatermarkAsset&)> check;
    };
    const Case cases[] = {
        {"a numeric id is text", Json{{"id", 42}}, true, [](const WatermarkAsset& m) { EXPECT_EQ(m.id, "42"); }},
        {"an empty id", Json{{"id", ""}}, false, nullptr},
        {"no id", Json{{"name", "x"}}, false, nullptr},
        {"not an object", Json::array({1}), false, nullptr},
        {"opacity above 1", Json{{"id", "m"}, {"opacity", 1.4}}, true,
         [](const WatermarkAsset& m) { EXPECT_DOUBLE_EQ(m.opacity, 1.0); }},
        {"opacity 0", Json{{"id", "m"}, {"opacity", 0}}, true,
         [](const WatermarkAsset& m) { EXPECT_DOUBLE_EQ(m.opacity, 0.05); }},
        {"scale 0.9", Json{{"id", "m"}, {"scale", 0.9}}, true,
         [](const WatermarkAsset& m) { EXPECT_DOUBLE_EQ(m.scale, 0.6); }},
        {"scale 0.01 in config", Json{{"id", "m"}, {"config", Json{{"scale", 0.01}}}}, true,
         [](const WatermarkAsset& m) { EXPECT_DOUBLE_EQ(m.scale, 0.05); }},
        {"config's opacity wins", Json{{"id", "m"}, {"opacity", 0.3}, {"config", Json{{"opacity", 0.5}}}}, true,
         [](const WatermarkAsset& m) { EXPECT_DOUBLE_EQ(m.opacity, 0.5); }},
        {"a config that is not an object", Json{{"id", "m"}, {"opacity", 0.3}, {"config", "x"}}, true,
         [](const WatermarkAsset& m) { EXPECT_DOUBLE_EQ(m.opacity, 0.3); }},
        {"ORG in capitals", Json{{"id", "m"}, {"ownerType", "ORG"}}, true,
         [](const WatermarkAsset& m) {
             EXPECT_EQ(m.ownerType, WatermarkOwnerType::organization);
             EXPECT_EQ(m.source, WatermarkSource::org);
             EXPECT_FALSE(m.isSystem);
         }},
        {"owner user", Json{{"id", "m"}, {"ownerType", "user"}}, true,
         [](const WatermarkAsset& m) {
             EXPECT_FALSE(m.isSystem);
             EXPECT_EQ(m.source, WatermarkSource::own);
         }},
        {"an unknown owner type", Json{{"id", "m"}, {"ownerType", "robot"}}, true,
         [](const WatermarkAsset& m) { EXPECT_EQ(m.ownerType, WatermarkOwnerType::system); }},
        {"source organization", Json{{"id", "m"}, {"ownerType", "user"}, {"source", "Organization"}}, true,
         [](const WatermarkAsset& m) { EXPECT_EQ(m.source, WatermarkSource::org); }},
        {"an unknown source falls back", Json{{"id", "m"}, {"ownerType", "space"}, {"source", "x"}}, true,
         [](const WatermarkAsset& m) { EXPECT_EQ(m.source, WatermarkSource::space); }},
        {"kind TEXT", Json{{"id", "m"}, {"kind", "TEXT"}}, true,
         [](const WatermarkAsset& m) { EXPECT_EQ(m.kind, WatermarkKind::text); }},
        {"kind video", Json{{"id", "m"}, {"kind", "video"}}, true,
         [](const WatermarkAsset& m) { EXPECT_EQ(m.kind, WatermarkKind::image); }},
        {"opacity as text", Json{{"id", "m"}, {"opacity", "0.5"}}, false, nullptr},
        {"scale as a boolean", Json{{"id", "m"}, {"config", Json{{"scale", true}}}}, false, nullptr},
        {"usable as a number", Json{{"id", "m"}, {"usable", 1}}, false, nullptr},
        {"isSystem as text", Json{{"id", "m"}, {"isSystem", "true"}}, false, nullptr},
        {"canApprove as text", Json{{"id", "m"}, {"can_approve", "yes"}}, false, nullptr},
        {"approvedForMembers as a number", Json{{"id", "m"}, {"approvedForMembers", 0}}, false, nullptr},
        {"a numeric name", Json{{"id", "m"}, {"name", 7}}, true, [](const WatermarkAsset& m) { EXPECT_EQ(m.name, "7"); }},
        {"the built-in id", Json{{"id", "quorvane"}, {"url", "u"}}, true,
         [](const WatermarkAsset& m) {
             EXPECT_TRUE(m.isBuiltIn());
             EXPECT_TRUE(m.isComposable());
         }},
        {"usable missing", Json{{"id", "m"}, {"usable", nullptr}}, true, [](const WatermarkAsset& m) { EXPECT_TRUE(m.usable); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = WatermarkAsset::tryParse(c.json);
        ASSERT_EQ(m.has_value(), c.reads);
        if (m && c.check) c.check(*m);
    }
}

TEST(WatermarkAssetTest, MarksAreEqualByIdAndReasonsReadAsSentences) {
    WatermarkAsset a = read(Json{{"id", "m"}, {"name", "A"}});
    WatermarkAsset b = read(Json{{"id", "m"}, {"name", "B"}});
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.identical(b));
    EXPECT_FALSE(read(Json{{"id", "m"}}).displayReason().has_value());
    EXPECT_FALSE(read(Json{{"id", "m"}, {"reason", "  "}}).displayReason().has_value());
    EXPECT_EQ(read(Json{{"id", "m"}, {"reason", "Ask the club's owner."}}).displayReason(), "Ask the club's owner.");
    EXPECT_EQ(read(Json{{"id", "m"}, {"reason", "not_approved"}}).displayReason(),
              "Not yet approved for members of this space.");
    EXPECT_FALSE(read(Json{{"id", "m"}, {"reason", "something_new"}}).displayReason().has_value());
}

TEST(WatermarkCatalogTest, ShapesOfTheAnswer) {
    const Json mark1{{"id", "a"}}, mark2{{"id", "b"}};
    struct Case {
        const char* what;
        Json body;
        std::vector<std::string> ids;
        std::optional<std::string> defaultId;
    };
    const Case cases[] = {
        {"data", Json{{"data", {mark1, mark2}}}, {"a", "b"}, std::nullopt},
        {"watermarks", Json{{"watermarks", {mark1}}, {"defaultWatermarkId", "a"}}, {"a"}, "a"},
        {"items", Json{{"items", {mark2, mark1}}, {"default_watermark_id", 9}}, {"b", "a"}, "9"},
        {"data null falls to items", Json{{"data", nullptr}, {"items", {mark1}}}, {"a"}, std::nullopt},
        {"a bare list", Json::array({mark1, mark2}), {"a", "b"}, std::nullopt},
        {"data an object", Json{{"data", Json::object()}}, {}, std::nullopt},
        {"marks is not a key read", Json{{"marks", {mark1}}}, {}, std::nullopt},
        {"a text body", Json("x"), {}, std::nullopt},
        {"a bad element among good ones", Json::array({mark1, 5, Json{{"id", "c"}, {"usable", 1}}, mark2}), {"a", "b"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        const WatermarkCatalog catalog = WatermarkCatalog::fromJson(c.body);
        std::vector<std::string> ids;
        for (const auto& m : catalog.marks) ids.push_back(m.id);
        EXPECT_EQ(ids, c.ids) << c.what;
        EXPECT_EQ(catalog.defaultWatermarkId, c.defaultId) << c.what;
        EXPECT_TRUE(catalog.available) << c.what;
    }
    EXPECT_FALSE(WatermarkCatalog{}.available);
}

TEST(WatermarkCatalogTest, DerivedListsKeepTheCataloguesOrder) {
    const WatermarkCatalog catalog = WatermarkCatalog::fromJson(Json::array({
        Json{{"id", "quorvane"}},
        Json{{"id", "own1"}, {"ownerType", "user"}},
        Json{{"id", "space1"}, {"ownerType", "space"}, {"canApprove", true}},
        Json{{"id", "org1"}, {"ownerType", "org"}},
        Json{{"id", "own2"}, {"source", "own"}, {"canApprove", true}},
    }));
    auto ids = [](const std::vector<WatermarkAsset>& marks) {
        std::vector<std::string> out;
        for (const auto& m : marks) out.push_back(m.id);
        return out;
    };
    EXPECT_EQ(ids(catalog.ownMarks()), (std::vector<std::string>{"own1", "own2"}));
    EXPECT_EQ(ids(catalog.teamMarks()), (std::vector<std::string>{"space1", "org1"}));
    EXPECT_EQ(ids(catalog.approvableSpaceMarks()), (std::vector<std::string>{"space1", "own2"}));
    // A changed approval is a changed catalogue, though the marks keep their ids.
    WatermarkCatalog changed = catalog;
    changed.marks[2].approvedForMembers = true;
    EXPECT_FALSE(changed == catalog);
}

}  // namespace
}  // namespace quorvane
