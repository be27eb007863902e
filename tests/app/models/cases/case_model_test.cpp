#include "app/models/cases/case_model.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/models/cases/multi_space_post_result.h"
#include "app/utils/json_fields.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::DateTime;

Json base() { return Json{{"id", "c1"}, {"ownerId", "m1"}, {"title", "Crown"}}; }

Json with(Json j, const char* key, Json value) {
    j[key] = std::move(value);
    return j;
}

PhotoModel photo(std::string id, bool primary = false, std::optional<std::string> code = {}, int minute = 0) {
    PhotoModel p;
    p.id = std::move(id);
    p.isPrimary = primary;
    p.cdtCode = std::move(code);
    p.createdAt = DateTime::utc(2025, 1, 1, 10, minute);
    return p;
}

TEST(CaseModelJson, DescriptionAbsentNullOrEmptyReadTheSame) {
    const CaseModel absent = CaseModel::fromJson(base());
    const CaseModel null = CaseModel::fromJson(with(base(), "description", nullptr));
    const CaseModel empty = CaseModel::fromJson(with(base(), "description", ""));
    EXPECT_EQ(absent.description(), "");
    EXPECT_EQ(null.description(), "");
    EXPECT_EQ(empty.description(), "");
}

TEST(CaseModelJson, StatusTable) {
    struct Row {
        Json value;
        std::optional<CaseStatus> status;
        std::optional<std::string> raw;
    };
    const Row rows[] = {
        {"inTreatment", CaseStatus::inTreatment, "inTreatment"},
        {"in_progress", CaseStatus::unknown, "in_progress"},
        {" planned", CaseStatus::unknown, " planned"},
        {"", std::nullopt, std::nullopt},
        {3, std::nullopt, std::nullopt},
        {nullptr, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        const CaseModel c = CaseModel::fromJson(with(base(), "status", row.value));
        EXPECT_EQ(c.status(), row.status) << row.value.dump();
        EXPECT_EQ(c.statusRaw(), row.raw) << row.value.dump();
    }
}

TEST(CaseModelJson, ShortIdTable) {
    struct Row {
        Json json;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {with(base(), "short_id", "  ab12 "), "ab12"},
        {with(with(base(), "short_id", nullptr), "shortId", "zz9"), "zz9"},
        {with(with(base(), "short_id", "   "), "shortId", "zz9"), std::nullopt},
        {with(base(), "shortId", 42), "42"},
        {base(), std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(CaseModel::fromJson(row.json).shortId(), row.expected) << row.json.dump();
}

TEST(CaseModelJson, PrimaryImageIndexIsTruncated) {
    EXPECT_EQ(CaseModel::fromJson(with(base(), "primaryImageIndex", 2.9)).fields().primaryImageIndex, 2);
    EXPECT_EQ(CaseModel::fromJson(base()).fields().primaryImageIndex, 0);
}

TEST(CaseModelJson, WrongTypesFail) {
    const Json bad[] = {
        Json{{"ownerId", "m1"}, {"title", "t"}},
        with(base(), "id", 7),
        with(base(), "title", nullptr),
        with(base(), "published", "true"),
        with(base(), "description", 5),
        with(base(), "primaryImageIndex", "1"),
    };
    for (const Json& j : bad) EXPECT_THROW(CaseModel::fromJson(j), json_fields::JsonTypeError) << j.dump();
}

TEST(CaseModelJson, MissingCreatedAtIsFifteenDaysAgo) {
    platform::FixedClock clock(DateTime::utc(2025, 3, 20, 12));
    const CaseModel c = CaseModel::fromJson(base(), clock);
    EXPECT_TRUE(c.createdAt().isAtSameMomentAs(DateTime::utc(2025, 3, 5, 12)));
}

TEST(CaseModelJson, ToJsonWritesEveryKeyInOrderWithNullStatus) {
    CaseFields f;
    f.id = "c1";
    f.ownerId = "m1";
    f.title = "Crown";
    f.createdAt = DateTime::utc(2025, 1, 2, 3, 4, 5);
    const Json j = CaseModel(f).toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    const std::vector<std::string> expected{"id", "ownerId", "title", "description", "spaceId", "createdAt",
                                            "published", "featured", "preview", "shareLink", "primaryImageIndex",
                                            "primaryCdtCode", "titleSuffix", "titleIsDerived", "statusOverride",
                                            "postableType", "status"};
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(j["status"].is_null());
    EXPECT_EQ(j["postableType"], "case");
    EXPECT_EQ(j["statusOverride"], false);

    f.status = CaseStatus::inTreatment;
    EXPECT_EQ(CaseModel(f).toJson()["status"], "inTreatment");
}

TEST(CaseModelJson, LocalCreationTimeGoesOutAsUtc) {
    CaseFields f;
    f.id = "c1";
    f.ownerId = "m1";
    f.title = "t";
    f.createdAt = DateTime::utc(2025, 6, 1, 8, 30).toLocal();
    const std::string written = CaseModel(f).toJson()["createdAt"];
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), 'Z');
    const auto back = DateTime::parse(written);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isAtSameMomentAs(f.createdAt));
}

TEST(CaseModelJson, RoundTripKeepsWrittenFields) {
    Json j = base();
    j["description"] = "Story";
    j["spaceId"] = "s1";
    j["createdAt"] = "2025-01-02T03:04:05.000Z";
    j["published"] = true;
    j["primaryCdtCode"] = "D2740";
    j["titleIsDerived"] = true;
    j["status"] = "completed";
    const CaseModel c = CaseModel::fromJson(j);
    EXPECT_EQ(CaseModel::fromJson(c.toJson()), c);
}

TEST(CaseModelPost, CoverPhoto) {
    CaseFields f;
    f.photos = {photo("A"), photo("B", true), photo("C", true)};
    EXPECT_EQ(CaseModel(f).postImage()->id, "B");
    f.photos = {photo("A"), photo("B")};
    EXPECT_EQ(CaseModel(f).postImage()->id, "A");
    f.photos.clear();
    EXPECT_FALSE(CaseModel(f).postImage());
}

TEST(CaseModelPost, DistinctCodesByPhotoTime) {
    CaseFields f;
    f.primaryCdtCode = "D2740";
    // Listed out of time order; the case's own order must not change.
    f.photos = {photo("5", false, "D2950", 5), photo("1", false, "D2740", 1), photo("3", false, "D2950", 3),
                photo("2", false, std::nullopt, 2), photo("4", false, "", 4), photo("6", false, "D0140", 6)};
    const CaseModel c(f);
    EXPECT_EQ(c.distinctCdtCodes(), (std::vector<std::string>{"D2740", "D2950", "D0140"}));
    EXPECT_EQ(c.photos().front().id, "5");
}

TEST(CaseModelPost, LikesAndStatusLabel) {
    CaseFields f;
    f.likes = {{"l1", "u1", "c1", FollowKind::post}, {"l2", "", "c1", FollowKind::post}};
    const CaseModel c(f);
    EXPECT_EQ(c.favoriteUserIds(), std::vector<std::string>{"u1"});
    EXPECT_EQ(c.followModelIds(), (std::vector<std::string>{"l1", "l2"}));
    EXPECT_FALSE(c.postStatus());
    f.status = CaseStatus::completed;
    EXPECT_EQ(CaseModel(f).postStatus(), std::string(CaseStatus(CaseStatus::completed).label()));
    EXPECT_EQ(c.postKind(), PostKind::cases);
}

TEST(CaseModelEquality, ListsByLengthAndLongDescriptionByPrefix) {
    CaseFields f;
    f.id = "c";
    f.photos = {photo("A")};
    CaseFields g = f;
    g.photos = {photo("Z")};
    EXPECT_EQ(CaseModel(f), CaseModel(g));
    EXPECT_EQ(CaseModel(f).hashCode(), CaseModel(g).hashCode());
    g.photos.push_back(photo("Y"));
    EXPECT_NE(CaseModel(f), CaseModel(g));

    f.description = std::string(1000, 'x') + "a";
    g = f;
    g.description = std::string(1000, 'x') + "b";
    EXPECT_EQ(CaseModel(f), CaseModel(g));
    g.description = std::string(999, 'x') + "b";
    EXPECT_NE(CaseModel(f), CaseModel(g));
    g = f;
    g.statusRaw = "other";
    EXPECT_EQ(CaseModel(f), CaseModel(g));
}

TEST(CaseModelCopy, GivenValuesReplaceAndOthersStay) {
    CaseFields f;
    f.id = "c";
    f.title = "Old";
    f.spaceId = "s1";
    f.primaryCdtCode = "D2740";
    const CaseModel c(f);
    const CaseModel d = c.copyWith({.isCaseDetailsFetched = true, .title = "New"});
    EXPECT_EQ(d.title(), "New");
    EXPECT_TRUE(d.isDetailsFetched());
    EXPECT_EQ(d.spaceId(), std::optional<std::string>("s1"));
    EXPECT_EQ(d.primaryCdtCode(), std::optional<std::string>("D2740"));
}

TEST(CaseModelCopy, MultiSpaceTemplateHasNoSpaceOrStatus) {
    const CaseModel t = CaseModel::forMultiSpaceCreation(
        {.createdAt = DateTime::utc(2025, 1, 1), .id = "c", .ownerId = "m", .spaceIds = {"s1", "s2"}, .title = "T"});
    EXPECT_FALSE(t.spaceId());
    EXPECT_FALSE(t.status());
    EXPECT_EQ(t.fields().statusOverride, std::optional<bool>(false));
    EXPECT_EQ(t.fields().spaceIds, (std::vector<std::string>{"s1", "s2"}));
}

TEST(MultiSpacePostResultTest, CountsAndFailures) {
    const auto r = MultiSpacePostResult::fromResults({{"s1", "c1", true}, {"s2", "c2", false}, {"s3", "c3", true}});
    EXPECT_EQ(r.successCount, 2);
    ASSERT_EQ(r.failures().size(), 1u);
    EXPECT_EQ(r.failures()[0].spaceId, "s2");
}

}  // namespace
}  // namespace quorvane
