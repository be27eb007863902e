#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/photo/photo_model.h"
#include "app/api/api_config.h"
#include "app/utils/json_fields.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;

TEST(PhotoModel, ReadsTheWireKeys) {
    platform::FixedClock clock(platform::DateTime::utc(2024, 5, 20));
    Json j{{"id", "p1"},
           {"createdAt", "2024-05-01T10:00:00Z"},
           {"body", "aGk="},
           {"url", "/photos/p1"},
           {"urls", Json{{"thumb", "/t"}, {"medium", nullptr}, {"original", "/o"}}},
           {"parentId", "u1"},
           {"mimeType", "image/jpeg"},
           {"isPrimary", true},
           {"displayOrder", 3},
           {"cdt_code", "D0120"},
           {"tooth_number", "8"},
           {"enhance", Json{{"phi_redactions", 2}}},
           {"enhanceStatus", "pending"}};
    PhotoModel p = PhotoModel::fromJson(j, clock);
    EXPECT_EQ(p.createdAt, platform::DateTime::parse("2024-05-01T10:00:00Z"));
    EXPECT_EQ(p.bodyBase64, "aGk=");
    EXPECT_EQ(p.signedUrl, "/photos/p1");
    EXPECT_EQ(p.thumbUrl, "/t");
    EXPECT_EQ(p.mediumUrl, std::nullopt);
    EXPECT_EQ(p.originalUrl, "/o");
    EXPECT_TRUE(p.isPrimary);
    EXPECT_EQ(p.displayOrder, 3);
    EXPECT_EQ(p.cdtCode, "D0120");
    EXPECT_EQ(p.toothNumber, "8");
    ASSERT_TRUE(p.enhanceStats);
    EXPECT_EQ((*p.enhanceStats)["phi_redactions"], 2);
    EXPECT_TRUE(p.hasImageData());
    EXPECT_FALSE(p.hasImageBytes());
}

TEST(PhotoModel, MissingCreationTimeIsFifteenDaysAgoAndOddExtrasAreIgnored) {
    platform::FixedClock clock(platform::DateTime::utc(2024, 5, 20, 12));
    PhotoModel p = PhotoModel::fromJson(Json{{"id", "p1"}, {"urls", "nope"}, {"enhance", 5}}, clock);
    EXPECT_EQ(p.createdAt.microsecondsSinceEpoch(),
              platform::DateTime::utc(2024, 5, 5, 12).microsecondsSinceEpoch());
    EXPECT_FALSE(p.thumbUrl);
    EXPECT_FALSE(p.enhanceStats);
    EXPECT_FALSE(p.hasImageData());
}

TEST(PhotoModel, WrongTypesFail) {
    for (const Json& j : {Json{{"url", "x"}}, Json{{"id", 1}}, Json{{"id", "p"}, {"isPrimary", "true"}},
                          Json{{"id", "p"}, {"displayOrder", 1.5}}, Json{{"id", "p"}, {"name", 3}},
                          Json{{"id", "p"}, {"urls", Json{{"thumb", 1}}}}}) {
        EXPECT_THROW(PhotoModel::fromJson(j), json_fields::JsonTypeError) << j.dump();
    }
}

TEST(PhotoModel, SamePhotoByIdAlone) {
    PhotoModel a{.id = "p", .caption = "a"};
    PhotoModel b{.id = "p", .caption = "b"};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashCode(), b.hashCode());
    EXPECT_NE(a, (PhotoModel{.id = "q"}));
}

namespace {

const std::string& apiBase() { return apiConfig().apiBaseUrl; }

PhotoModel photo(std::string id = "p1") {
    PhotoModel p;
    p.id = std::move(id);
    p.createdAt = platform::DateTime::utc(2024, 5, 1);
    return p;
}

}  // namespace

TEST(PhotoModel, BytesTravelAsBase64AndComeBackAsText) {
    PhotoModel p = photo();
    p.body = std::vector<std::uint8_t>{'h', 'i', '!'};
    p.localOriginalName = "IMG_0001 Jane Roe.jpg";
    p.signedUrl = "https://storage.example/x";
    p.toothNumber = "8";
    Json j = p.toJson();
    EXPECT_EQ(j["body"], "aGkh");
    EXPECT_EQ(j["tooth_number"], "8");
    EXPECT_TRUE(j.contains("parentId") && j["parentId"].is_null());
    EXPECT_FALSE(j.contains("caption"));
    for (const char* never : {"url", "urls", "enhancedUrl", "enhance", "enhanceStatus", "localOriginalName"}) {
        EXPECT_FALSE(j.contains(never)) << never;
    }
    EXPECT_EQ(j.dump().find("Jane Roe"), std::string::npos);
    PhotoModel back = PhotoModel::fromJson(j);
    EXPECT_EQ(back.bodyBase64, "aGkh");
    EXPECT_FALSE(back.body);
    EXPECT_EQ(back.createdAt, p.createdAt);
    EXPECT_FALSE(back.localOriginalName);
}

TEST(PhotoModel, UrlsFallBackInTheirOrder) {
    struct Case {
        std::optional<std::string> signedUrl, thumb, medium, original;
        ImageTier tier;
        std::string expected;
    };
    const std::string byId = apiBase() + "/photos/p1";
    const std::vector<Case> cases = {
        {std::nullopt, {}, {}, {}, ImageTier::original, byId},
        {"/photos/p1/raw", {}, {}, {}, ImageTier::original, apiBase() + "/photos/p1/raw"},
        {"https://s.example/a", {}, {}, {}, ImageTier::thumb, "https://s.example/a"},
        {std::nullopt, std::nullopt, "https://s.example/m", {}, ImageTier::thumb, "https://s.example/m"},
        // A present but empty thumbnail gives url(), not the medium tier.
        {std::nullopt, "", "https://s.example/m", {}, ImageTier::thumb, byId},
        {std::nullopt, "https://s.example/t", {}, {}, ImageTier::original, byId},
        {std::nullopt, {}, {}, "/o", ImageTier::medium, apiBase() + "/o"},
    };
    for (const Case& c : cases) {
        PhotoModel p = photo();
        p.signedUrl = c.signedUrl;
        p.thumbUrl = c.thumb;
        p.mediumUrl = c.medium;
        p.originalUrl = c.original;
        EXPECT_EQ(p.tieredUrl(c.tier), c.expected) << imageTierName(c.tier);
    }
    EXPECT_EQ(imageTierQuery({ImageTier::thumb, ImageTier::medium}), "thumb,medium");
}

TEST(PhotoModel, EnhancingOnlyWhilePendingForUnderTenMinutes) {
    platform::DateTime now = platform::DateTime::utc(2024, 5, 20, 12);
    platform::FixedClock clock(now);
    struct Case {
        int minutesAgo;
        std::optional<std::string> enhancedUrl;
        bool enhancing;
    };
    for (Case c : {Case{9, std::nullopt, true}, Case{11, std::nullopt, false}, Case{9, "/e", false}}) {
        PhotoModel p = photo();
        p.createdAt = now.subtract(std::chrono::minutes(c.minutesAgo));
        p.enhanceStatus = "pending";
        p.enhancedUrl = c.enhancedUrl;
        EXPECT_EQ(p.isEnhancing(clock), c.enhancing) << c.minutesAgo;
    }
    // Without "createdAt" a photo dates 15 days back and is never enhancing.
    PhotoModel undated = PhotoModel::fromJson(Json{{"id", "x"}, {"enhanceStatus", "pending"}}, clock);
    EXPECT_FALSE(undated.isEnhancing(clock));
    PhotoModel enhanced = photo();
    enhanced.enhancedUrl = "/photos/p1/enhanced";
    EXPECT_EQ(enhanced.resolvedEnhancedUrl(), apiBase() + "/photos/p1/enhanced");
    enhanced.enhancedUrl = "";
    EXPECT_FALSE(enhanced.resolvedEnhancedUrl());
}

TEST(PhotoModel, RedactionReportIsReadDefensively) {
    PhotoModel p = photo();
    EXPECT_EQ(p.phiRedactionCount(), 0);
    p.enhanceStats = std::make_shared<const Json>(
        Json{{"phi_redactions", 2.9},
             {"phi_redaction_reasons", Json::array({"face", "name_tag", "Date", 7, std::string(31, 'a')})}});
    EXPECT_EQ(p.phiRedactionCount(), 2);
    EXPECT_EQ(p.phiRedactionReasons(), (std::vector<std::string>{"face", "name tag"}));
    p.enhanceStats = std::make_shared<const Json>(Json{{"phi_redaction_reasons", "face"}});
    EXPECT_TRUE(p.phiRedactionReasons().empty());
}

TEST(PhotoModel, ToothNumbersAreUniversalOnly) {
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
        {"8", "8"}, {"08", "8"}, {" 07 ", "7"}, {"32", "32"}, {"1", "1"},
        {"0", std::nullopt}, {"33", std::nullopt}, {"12a", std::nullopt}, {"", std::nullopt},
        {"  ", std::nullopt}, {std::nullopt, std::nullopt}, {"-3", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(universalToothNumberOrNull(in), out) << in.value_or("<none>");
}

TEST(PhotoModel, CopyWithReplacesOnlyWhatIsGiven) {
    PhotoModel p = photo();
    p.caption = "old";
    p.localOriginalName = "mine.jpg";
    p.bodyBase64 = "aGk=";
    PhotoModel cleared = p.copyWith({.caption = "new", .clearCaption = true});
    EXPECT_FALSE(cleared.caption);
    PhotoModel moved = p.copyWith({.id = "server-1", .body = std::vector<std::uint8_t>{}, .isPrimary = true});
    EXPECT_EQ(moved.id, "server-1");
    EXPECT_TRUE(moved.body && moved.body->empty());
    EXPECT_TRUE(moved.isPrimary);
    EXPECT_EQ(moved.caption, "old");
    EXPECT_EQ(moved.localOriginalName, "mine.jpg");
    EXPECT_EQ(moved.bodyBase64, "aGk=");
    // Equality is by id alone.
    EXPECT_EQ(moved, p.copyWith({.id = "server-1", .caption = "other"}));
    EXPECT_NE(moved, p);
}
