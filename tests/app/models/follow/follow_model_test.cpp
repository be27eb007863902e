#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unordered_set>

#include "app/models/follow/follow_model.h"
#include "app/utils/json_fields.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;

TEST(FollowModel, KindIsTheExactNameElseUnknown) {
    struct Case {
        Json value;
        FollowKind expected;
    };
    for (const Case& c : {Case{"connect", FollowKind::connect}, Case{"user", FollowKind::user},
                          Case{"unknown", FollowKind::unknown}, Case{"Connect", FollowKind::unknown},
                          Case{" connect", FollowKind::unknown}, Case{nullptr, FollowKind::unknown},
                          Case{3, FollowKind::unknown}}) {
        Json j{{"id", "f"}, {"followerId", "a"}, {"followingId", "b"}, {"followType", c.value}};
        EXPECT_EQ(FollowModel::fromJson(j).followType, c.expected) << j.dump();
    }
    Json absent{{"id", "f"}, {"followerId", "a"}, {"followingId", "b"}};
    EXPECT_EQ(FollowModel::fromJson(absent).followType, FollowKind::unknown);
    EXPECT_EQ(FollowModel::fromJson(absent).toJson()["followType"], "unknown");
}

TEST(FollowModel, TheThreeTextsAreRequiredAndExtraKeysDropped) {
    Json ok{{"id", "f"}, {"followerId", "a"}, {"followingId", "b"}, {"followType", "user"}, {"extra", 1}};
    EXPECT_EQ(FollowModel::fromJson(ok).toJson(),
              (Json{{"id", "f"}, {"followerId", "a"}, {"followingId", "b"}, {"followType", "user"}}));
    for (const char* key : {"id", "followerId", "followingId"}) {
        Json missing = ok;
        missing.erase(key);
        EXPECT_THROW(FollowModel::fromJson(missing), json_fields::JsonTypeError) << key;
        Json number = ok;
        number[key] = 7;
        EXPECT_THROW(FollowModel::fromJson(number), json_fields::JsonTypeError) << key;
    }
}

TEST(FollowModel, ValueEqualityAndHash) {
    FollowModel a{"1", "x", "y", FollowKind::user};
    FollowModel b{"2", "x", "y", FollowKind::user};
    EXPECT_NE(a, b);
    std::unordered_set<FollowModel> set{a, a, b};
    EXPECT_EQ(set.size(), 2u);
}
