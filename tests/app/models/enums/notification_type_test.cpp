#include <gtest/gtest.h>

#include "app/models/enums/notification_type.h"

using quorvane::NotificationType;

namespace {

TEST(NotificationType, BothSpellingsOfEveryKindParseBack) {
    ASSERT_EQ(NotificationType::values().size(), 27u);
    for (NotificationType t : NotificationType::values()) {
        EXPECT_EQ(NotificationType::fromJson(t.wireName()), t) << t;
        EXPECT_EQ(NotificationType::fromJson(t.name()), t) << t;
        EXPECT_EQ(NotificationType::fromJson(t.toJson()), t) << t;
    }
}

TEST(NotificationType, FromJson) {
    struct Case {
        std::optional<std::string_view> text;
        NotificationType expected;
    };
    const Case cases[] = {
        {"like", NotificationType::like},
        {"spaceMemberJoined", NotificationType::spaceMemberJoined},
        {"space_member_joined", NotificationType::spaceMemberJoined},
        {"space_join_request", NotificationType::spaceJoinRequest},
        {"spaceJoinRequest", NotificationType::spaceJoinRequest},
        {"follow_back", NotificationType::unknown},
        {"Follow", NotificationType::unknown},
        {"", NotificationType::unknown},
        {std::nullopt, NotificationType::unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NotificationType::fromJson(c.text), c.expected) << (c.text ? *c.text : "<null>");
    }
}

TEST(NotificationType, WireNamesAndActionTexts) {
    EXPECT_EQ(NotificationType(NotificationType::follow).wireName(), "follow");
    EXPECT_EQ(NotificationType(NotificationType::spaceMemberJoined).wireName(), "space_member_joined");
    EXPECT_EQ(NotificationType(NotificationType::spaceJoinRequestDenied).toJson(), "space_join_request_denied");
    EXPECT_EQ(NotificationType(NotificationType::cbdeFeedback).wireName(), "cbdeFeedback");
    EXPECT_EQ(NotificationType(NotificationType::cbdeCalibrationInvite).actionText(),
              "invited you to a grading calibration round");
    EXPECT_EQ(NotificationType(NotificationType::weeklyDigest).actionText(), "has your week in Quorvane");
    EXPECT_EQ(NotificationType(NotificationType::addedToChatGroup).actionText(), "added to chat group");
    EXPECT_EQ(NotificationType(NotificationType::unknown).actionText(), "sent you a notification");
}

}  // namespace
