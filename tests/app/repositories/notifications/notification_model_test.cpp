// The notification record read from and written to JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/notification/notification_model.h"
#include "app/utils/json_fields.h"
#include "platform/time/clock.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// How far `t` lies from 15 days before now, in seconds.
std::int64_t offFifteenDaysAgo(const platform::DateTime& t) {
    const auto expected = platform::Clock::system().now().subtract(std::chrono::seconds(1296000));
    return std::llabs(std::chrono::duration_cast<std::chrono::seconds>(t.difference(expected)).count());
}

TEST(NotificationModel, AnEmptyObjectReadsAsAnUnreadUnknownFromFifteenDaysAgo) {
    const NotificationModel n = NotificationModel::fromJson(Json::object());
    EXPECT_EQ(n.id, "");
    EXPECT_EQ(n.senderId, "");
    EXPECT_EQ(n.receiverId, "");
    EXPECT_EQ(n.referenceId, "");
    EXPECT_EQ(n.type, NotificationType::unknown);
    EXPECT_FALSE(n.secReferenceId);
    EXPECT_FALSE(n.isRead);
    EXPECT_FALSE(n.subject);
    EXPECT_LE(offFifteenDaysAgo(n.createdAt), 2);
}

TEST(NotificationModel, FieldsReadAsTheirTypesAllow) {
    struct Case {
        const char* name;
        Json json;
        bool throws;
    };
    const Case cases[] = {
        {"type naming no kind", Json{{"type", "nope"}}, false},
        {"null type", Json{{"type", nullptr}}, false},
        {"null isRead", Json{{"isRead", nullptr}}, false},
        {"isRead as text", Json{{"isRead", "true"}}, true},
        {"id as a number", Json{{"id", 4}}, true},
        {"secReferenceId as an object", Json{{"secReferenceId", Json::object()}}, true},
        {"createdAt not a date", Json{{"createdAt", "yesterday"}}, false},
    };
    for (const Case& c : cases) {
        if (c.throws) {
            EXPECT_THROW(NotificationModel::fromJson(c.json), json_fields::JsonTypeError) << c.name;
            continue;
        }
        const NotificationModel n = NotificationModel::fromJson(c.json);
        EXPECT_EQ(n.type, NotificationType::unknown) << c.name;
        EXPECT_FALSE(n.isRead) << c.name;
        EXPECT_LE(offFifteenDaysAgo(n.createdAt), 2) << c.name;
    }
}

TEST(NotificationModel, AZonedTimeReadsAsThatInstantInUtc) {
    const NotificationModel n = NotificationModel::fromJson(Json{{"createdAt", "2025-03-04T12:00:00+02:00"}});
    EXPECT_EQ(n.createdAt, platform::DateTime::utc(2025, 3, 4, 10, 0, 0));
    EXPECT_TRUE(n.createdAt.isUtc());
}

TEST(NotificationModel, WritesAllNineKeysWithTheWireNameAndNulls) {
    const Json in{{"id", "n1"},          {"senderId", "s"},   {"receiverId", "r"},
                  {"type", "spaceMemberJoined"}, {"referenceId", "sp"}, {"isRead", true},
                  {"createdAt", "2025-03-04T10:00:00Z"}};
    const Json out = NotificationModel::fromJson(in).toJson();
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "senderId", "receiverId", "type", "referenceId", "secReferenceId",
                                              "isRead", "createdAt", "subject"}));
    EXPECT_EQ(out["type"], "space_member_joined");
    EXPECT_TRUE(out["secReferenceId"].is_null());
    EXPECT_TRUE(out["subject"].is_null());
    EXPECT_EQ(NotificationModel::fromJson(out), NotificationModel::fromJson(in));
}

TEST(NotificationModel, EqualityAndHashTakeEveryField) {
    const NotificationModel a =
        NotificationModel::fromJson(Json{{"id", "n1"}, {"createdAt", "2025-03-04T10:00:00Z"}, {"subject", "One"}});
    NotificationModel b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<NotificationModel>()(a), std::hash<NotificationModel>()(b));
    b.subject = "Two";
    EXPECT_NE(a, b);
    const NotificationModel read = a.copyWith(true);
    EXPECT_TRUE(read.isRead);
    EXPECT_NE(read, a);
    EXPECT_EQ(read.copyWith(false), a);
}

}  // namespace
}  // namespace quorvane
