#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/photo/photo_model.h"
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
