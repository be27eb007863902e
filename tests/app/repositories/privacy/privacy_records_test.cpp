// How the privacy controls' records read from JSON: the choices with their
// exact wire words, the blocked members and their display names, the
// sessions and the data export state.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/repositories/privacy/privacy_controls_repository.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using TimePoint = std::chrono::system_clock::time_point;

TEST(PrivacyChoicesTest, ReadingTable) {
    struct Case {
        const char* what;
        Json data;
        PrivacyChoices expected;
    };
    const Case cases[] = {
        {"an empty object", Json::object(), {true, WhoCanMessage::everyone, CaseAudience::spaces}},
        {"every value", Json{{"searchable", false}, {"whoCanMessage", "following"}, {"defaultCaseAudience", "feed"}},
         {false, WhoCanMessage::following, CaseAudience::feed}},
        {"nobody", Json{{"whoCanMessage", "nobody"}}, {true, WhoCanMessage::nobody, CaseAudience::spaces}},
        {"a capital F is another word", Json{{"whoCanMessage", "Following"}}, {true, WhoCanMessage::everyone, CaseAudience::spaces}},
        {"a number is no word", Json{{"whoCanMessage", 2}, {"defaultCaseAudience", 1}}, {true, WhoCanMessage::everyone, CaseAudience::spaces}},
        {"null searchable", Json{{"searchable", nullptr}}, {true, WhoCanMessage::everyone, CaseAudience::spaces}},
        {"an unknown audience", Json{{"defaultCaseAudience", "public"}}, {true, WhoCanMessage::everyone, CaseAudience::spaces}},
        {"FEED in capitals", Json{{"defaultCaseAudience", "FEED"}}, {true, WhoCanMessage::everyone, CaseAudience::spaces}},
    };
    for (const Case& c : cases) EXPECT_EQ(PrivacyChoices::fromJson(c.data), c.expected) << c.what;
    EXPECT_THROW(PrivacyChoices::fromJson(Json{{"searchable", "true"}}), std::invalid_argument);
    EXPECT_THROW(PrivacyChoices::fromJson(Json{{"searchable", 1}}), std::invalid_argument);
}

TEST(PrivacyChoicesTest, WireWordsAndLabelsInOrder) {
    EXPECT_STREQ(wireWord(WhoCanMessage::everyone), "everyone");
    EXPECT_STREQ(wireWord(WhoCanMessage::following), "following");
    EXPECT_STREQ(wireWord(WhoCanMessage::nobody), "nobody");
    EXPECT_STREQ(label(WhoCanMessage::following), "People I follow");
    EXPECT_STREQ(wireWord(CaseAudience::spaces), "spaces");
    EXPECT_STREQ(wireWord(CaseAudience::feed), "feed");
    for (WhoCanMessage v : {WhoCanMessage::everyone, WhoCanMessage::following, WhoCanMessage::nobody})
        EXPECT_EQ(parseWhoCanMessage(Json(wireWord(v))), v);
}

TEST(BlockedMemberTest, ReadingAndDisplayNames) {
    EXPECT_FALSE(BlockedMember::fromJson(Json{{"id", ""}}));
    EXPECT_FALSE(BlockedMember::fromJson(Json{{"id", 7}}));
    EXPECT_FALSE(BlockedMember::fromJson(Json(7)));
    EXPECT_THROW(BlockedMember::fromJson(Json{{"id", "u1"}, {"firstName", 3}}), std::invalid_argument);
    EXPECT_THROW(BlockedMember::fromJson(Json{{"id", "u1"}, {"handle", false}}), std::invalid_argument);
    const auto read = [](const Json& j) { return BlockedMember::fromJson(j).value_or(BlockedMember{}); };
    struct Case {
        const char* what;
        Json entry;
        std::string displayName;
    };
    const Case cases[] = {
        {"both names", Json{{"id", "u"}, {"firstName", "Sam"}, {"lastName", "Okafor"}}, "Sam Okafor"},
        {"a blank first name", Json{{"id", "u1"}, {"firstName", "  "}, {"lastName", "Lee"}}, "Lee"},
        {"names joined untrimmed", Json{{"id", "u"}, {"firstName", " Ann"}, {"lastName", "Lee "}}, " Ann Lee "},
        {"no names, a handle", Json{{"id", "u"}, {"handle", "ann"}}, "@ann"},
        {"blank names, a handle", Json{{"id", "u"}, {"firstName", ""}, {"lastName", " "}, {"handle", "ann"}}, "@ann"},
        {"an empty handle", Json{{"id", "u"}, {"handle", ""}}, "Quorvane member"},
        {"nothing", Json{{"id", "u"}, {"firstName", nullptr}, {"blockedAt", 1700000000000}}, "Quorvane member"},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.entry).displayName(), c.displayName) << c.what;
}

TEST(ActiveSessionTest, ReadingTable) {
    EXPECT_FALSE(ActiveSession::fromJson(Json{{"id", ""}}));
    EXPECT_FALSE(ActiveSession::fromJson(Json{{"deviceClass", "ios"}}));
    EXPECT_THROW(ActiveSession::fromJson(Json{{"id", "s"}, {"deviceClass", 4}}), std::invalid_argument);
    const ActiveSession bare = ActiveSession::fromJson(Json{{"id", "s"}, {"deviceClass", nullptr}}).value();
    EXPECT_EQ(bare.deviceClass, "other");
    EXPECT_FALSE(bare.current);
    EXPECT_FALSE(bare.createdAt);
    const ActiveSession full = ActiveSession::fromJson(Json{{"id", "s"},
                                                            {"deviceClass", "ios"},
                                                            {"current", true},
                                                            {"createdAt", 1700000000123},
                                                            {"lastUsedAt", 1700000001000}})
                                   .value();
    EXPECT_TRUE(full.current);
    EXPECT_EQ(full.createdAt, TimePoint(std::chrono::milliseconds(1700000000123)));
    EXPECT_EQ(full.lastUsedAt, TimePoint(std::chrono::milliseconds(1700000001000)));
    const ActiveSession texts =
        ActiveSession::fromJson(Json{{"id", "s"}, {"current", "true"}, {"createdAt", "2026-01-01T10:00:00Z"}}).value();
    EXPECT_FALSE(texts.current) << "the text true is not the boolean";
    EXPECT_FALSE(texts.createdAt) << "ISO text is not read here";
}

TEST(DataExportStateTest, ReadingTable) {
    const DataExportState nullStatus = DataExportState::fromJson(Json{{"status", nullptr}});
    EXPECT_EQ(nullStatus.status, "pending");
    EXPECT_TRUE(nullStatus.inProgress());
    EXPECT_TRUE(DataExportState::fromJson(Json{{"status", "running"}}).inProgress());
    EXPECT_FALSE(DataExportState::fromJson(Json{{"status", "ready"}}).inProgress());
    EXPECT_FALSE(DataExportState::fromJson(Json{{"status", "failed"}}).inProgress());
    EXPECT_THROW(DataExportState::fromJson(Json{{"status", 1}}), std::invalid_argument);
    EXPECT_EQ(DataExportState::fromJson(Json{{"linkExpiresAt", 1700000000000}}).linkExpiresAt,
              TimePoint(std::chrono::milliseconds(1700000000000)));
    EXPECT_EQ(DataExportState::fromJson(Json{{"linkExpiresAt", "2023-11-14T22:13:20Z"}}).linkExpiresAt,
              TimePoint(std::chrono::milliseconds(1700000000000)));
    EXPECT_FALSE(DataExportState::fromJson(Json{{"linkExpiresAt", "next week"}}).linkExpiresAt);
    EXPECT_FALSE(DataExportState::fromJson(Json{{"linkExpiresAt", true}}).linkExpiresAt);
}

TEST(PrivacyControlsExceptionTest, TextFormNamesTheStatus) {
    EXPECT_STREQ(PrivacyControlsException(403).what(), "PrivacyControlsException(403)");
    EXPECT_STREQ(PrivacyControlsException(std::nullopt).what(), "PrivacyControlsException(null)");
}

}  // namespace
}  // namespace quorvane
