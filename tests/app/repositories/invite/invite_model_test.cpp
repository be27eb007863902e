// The invitation record as tables: what each reader makes of a map, which
// maps fail, the writer's keys and order, and the derived values against a
// fixed clock.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <unordered_set>

#include "app/repositories/invite/invite_model.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::DateTime;

const DateTime kNow = DateTime::utc(2026, 3, 10, 12, 0, 0);

std::string minutesAhead(double minutes) {
    return kNow.add(std::chrono::microseconds(static_cast<std::int64_t>(minutes * 60e6))).toIso8601();
}

TEST(InviteEnumsTest, WireValuesLabelsAndTextForms) {
    const std::tuple<InviteStatus, const char*, const char*> statuses[] = {
        {InviteStatus::pending, "pending", "Pending"},       {InviteStatus::accepted, "accepted", "Accepted"},
        {InviteStatus::declined, "declined", "Declined"},    {InviteStatus::expired, "expired", "Expired"},
        {InviteStatus::cancelled, "cancelled", "Cancelled"},
    };
    for (const auto& [member, wire, label] : statuses) {
        EXPECT_EQ(inviteStatusWire(member), wire);
        EXPECT_EQ(inviteStatusLabel(member), label);
        EXPECT_EQ(inviteStatusText(member), std::string("InviteStatus.") + wire);
        EXPECT_EQ(inviteStatusFromWire(wire), member);
    }
    const std::tuple<InviteContextType, const char*, const char*> types[] = {
        {InviteContextType::organization, "organization", "Organization"},
        {InviteContextType::space, "space", "Space"},
        {InviteContextType::practice, "practice", "Practice"},
        {InviteContextType::waitlist, "waitlist", "Waitlist"},
        {InviteContextType::event, "event", "Event"},
        {InviteContextType::application, "application", "Application"},
    };
    for (const auto& [member, wire, label] : types) {
        EXPECT_EQ(inviteContextTypeWire(member), wire);
        EXPECT_EQ(inviteContextTypeLabel(member), label);
        EXPECT_EQ(inviteContextTypeText(member), std::string("InviteContextType.") + wire);
        EXPECT_EQ(inviteContextTypeFromJson(std::string(wire)), member);
    }
    EXPECT_EQ(inviteContextTypeFromJson(std::nullopt), std::nullopt);
    EXPECT_EQ(inviteContextTypeFromJson(std::string("Space")), std::nullopt);
    EXPECT_EQ(inviteContextTypeFromJson(std::string("team")), std::nullopt) << "no match is no type, never an error";
    EXPECT_EQ(inviteStatusFromWire("canceled"), std::nullopt);
}

struct ReadCase {
    const char* why;
    Json json;
    // Status through the normalising and the plain reader; nothing: it fails.
    std::optional<InviteStatus> normalised;
    std::optional<InviteStatus> plain;
};

TEST(InviteReadersTest, StatusThroughEachReader) {
    const ReadCase cases[] = {
        {"accepted flag over a pending status", {{"accepted", true}, {"status", "pending"}}, InviteStatus::accepted,
         InviteStatus::pending},
        {"declined flag", {{"declined", true}}, InviteStatus::declined, InviteStatus::pending},
        {"accepted wins over declined", {{"accepted", true}, {"declined", true}}, InviteStatus::accepted,
         InviteStatus::pending},
        {"a state word outside the five", {{"invite_status", "revoked"}}, InviteStatus::cancelled,
         InviteStatus::pending},
        {"a state word is compared exactly", {{"invite_status", "Pending"}}, InviteStatus::cancelled,
         InviteStatus::pending},
        {"the camelCase state word", {{"inviteStatus", "expired"}}, InviteStatus::expired, InviteStatus::pending},
        {"a status present wins over the word", {{"status", "declined"}, {"invite_status", "accepted"}},
         InviteStatus::declined, InviteStatus::declined},
        {"a state word that is not text", {{"invite_status", 3}}, std::nullopt, std::nullopt},
        {"no status at all", Json::object(), InviteStatus::pending, InviteStatus::pending},
        {"null status", {{"status", nullptr}}, InviteStatus::pending, InviteStatus::pending},
        {"an unknown status", {{"status", "sent"}}, std::nullopt, std::nullopt},
        {"an unknown status with a known word", {{"status", "sent"}, {"invite_status", "pending"}}, std::nullopt,
         std::nullopt},
        {"a non-boolean accepted", {{"accepted", "yes"}}, std::nullopt, std::nullopt},
        {"an unknown context type", {{"context_type", "team"}}, std::nullopt, std::nullopt},
        {"an id that is a number", {{"id", 42}}, std::nullopt, std::nullopt},
        {"metadata that is a list", {{"metadata", Json::array()}}, std::nullopt, std::nullopt},
        {"unparsable time", {{"sent_at", "not a time"}}, std::nullopt, std::nullopt},
        {"unparsable camelCase time", {{"sentAt", "not a time"}}, std::nullopt, InviteStatus::pending},
        {"a flag that is text", {{"expiringSoon", "yes"}}, std::nullopt, std::nullopt},
        {"a message that is a number", {{"message", 5}}, std::nullopt, std::nullopt},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.normalised) EXPECT_EQ(_inviteFromJson(c.json).status, *c.normalised);
        else EXPECT_THROW(_inviteFromJson(c.json), std::invalid_argument);
        if (c.plain) EXPECT_EQ(InviteModel::fromJson(c.json).status, *c.plain);
        else EXPECT_THROW(InviteModel::fromJson(c.json), std::invalid_argument);
    }
}

TEST(InviteReadersTest, AnUnknownValueIsNamedWithTheSupportedOnes) {
    try {
        (void)InviteModel::fromJson({{"status", "sent"}});
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("sent"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("pending, accepted, declined, expired, cancelled"), std::string::npos);
    }
}

TEST(InviteReadersTest, AliasesAndNameKeys) {
    const Json given = {{"contextType", "space"},
                        {"context_type", "event"},
                        {"contextId", "s-1"},
                        {"roleOnAccept", "member"},
                        {"role_on_accept", nullptr},
                        {"sentAt", "2026-03-01T10:00:00Z"},
                        {"expiresAt", "2026-03-15T10:00:00Z"},
                        {"acceptedAt", "2026-03-02T10:00:00Z"},
                        {"declinedAt", "2026-03-03T10:00:00Z"},
                        {"invitingUser", "Ann Lee"},
                        {"invitingUserId", "u-1"},
                        {"inviteType", "application"},
                        {"inviteStatus", "pending"},
                        {"context_name", "Ortho club"},
                        {"inviter_name", "Ann"},
                        {"inviterName", nullptr}};
    const Json before = given;
    const InviteModel m = _inviteFromJson(given);
    EXPECT_EQ(given, before) << "the given map is not changed";
    EXPECT_EQ(m.contextType, InviteContextType::event) << "a non-null snake_case value wins";
    EXPECT_EQ(m.contextId, "s-1");
    EXPECT_EQ(m.roleOnAccept, "member") << "a null snake_case value takes the camelCase one";
    EXPECT_EQ(m.sentAt, DateTime::parse("2026-03-01T10:00:00Z"));
    EXPECT_EQ(m.expiresAt, DateTime::parse("2026-03-15T10:00:00Z"));
    EXPECT_EQ(m.acceptedAt, DateTime::parse("2026-03-02T10:00:00Z"));
    EXPECT_EQ(m.declinedAt, DateTime::parse("2026-03-03T10:00:00Z"));
    EXPECT_EQ(m.invitingUser, "Ann Lee");
    EXPECT_EQ(m.invitingUserId, "u-1");
    EXPECT_EQ(m.inviteType, "application");
    EXPECT_EQ(m.inviteStatus, "pending");
    EXPECT_EQ(m.contextName, "Ortho club");
    EXPECT_EQ(m.inviterName, "Ann");

    const InviteModel plain = InviteModel::fromJson(given);
    EXPECT_EQ(plain.contextType, InviteContextType::event);
    EXPECT_FALSE(plain.contextId) << "the plain reader takes the record's own keys only";
    EXPECT_FALSE(plain.sentAt);
    EXPECT_FALSE(plain.contextName);

    const InviteModel revoked = _inviteFromJson({{"invite_status", "revoked"}});
    EXPECT_EQ(revoked.inviteStatus, "revoked") << "the word is kept verbatim";
}

TEST(InviteReadersTest, FlagsStayAbsentWhenAbsent) {
    const InviteModel bare = InviteModel::fromJson(Json::object());
    EXPECT_FALSE(bare.expiringSoon);
    EXPECT_FALSE(bare.expiredFlag);
    EXPECT_FALSE(bare.existingUser);
    EXPECT_FALSE(bare.accepted);
    const InviteModel set = InviteModel::fromJson({{"expiringSoon", false}, {"isExpired", true}, {"existingUser", false}});
    EXPECT_EQ(set.expiringSoon, false);
    EXPECT_EQ(set.expiredFlag, true);
    EXPECT_EQ(set.existingUser, false);
}

Json fullRecord() {
    return {{"id", "i-1"},
            {"email", "ann@example.test"},
            {"inviting_user_id", "u-1"},
            {"inviting_user", "Ann Lee"},
            {"invite_type", "application"},
            {"context_type", "space"},
            {"context_id", "s-1"},
            {"role_on_accept", "member"},
            {"status", "pending"},
            {"accepted", false},
            {"message", "Come and see the cases"},
            {"metadata", {{"phone", "+15550100"}, {"firstName", "Bo"}, {"n", 3}}},
            {"sent_at", "2026-03-01T10:00:00.000Z"},
            {"expires_at", "2026-03-15T10:00:00.000Z"},
            {"accepted_at", nullptr},
            {"declined_at", nullptr},
            {"inviter_message", "Join us"},
            {"npi_prefill", "1234567893"},
            {"correspondence_id", "c-9"},
            {"invite_status", "pending"},
            {"expiringSoon", true},
            {"isExpired", false},
            {"contextName", "Ortho club"},
            {"inviterName", "Ann"},
            {"existingUser", false},
            {"phoneMasked", "***0100"}};
}

TEST(InviteWriterTest, AllKeysInOrderAndBackAgain) {
    const InviteModel m = InviteModel::fromJson(fullRecord());
    const Json written = m.toJson();
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
    std::vector<std::string> wanted;
    const Json full = fullRecord();
    for (auto it = full.begin(); it != full.end(); ++it) wanted.push_back(it.key());
    EXPECT_EQ(keys, wanted);
    EXPECT_EQ(keys.size(), 26u);
    EXPECT_EQ(InviteModel::fromJson(written), m);
    EXPECT_EQ(std::hash<InviteModel>{}(InviteModel::fromJson(written)), std::hash<InviteModel>{}(m));

    const Json empty = InviteModel{}.toJson();
    EXPECT_EQ(empty.size(), 26u);
    EXPECT_TRUE(empty["context_type"].is_null());
    EXPECT_EQ(empty["status"], "pending");
    EXPECT_EQ(empty["accepted"], false);
    EXPECT_TRUE(empty["expiringSoon"].is_null());
    EXPECT_EQ(InviteModel::fromJson(empty), InviteModel{});
}

TEST(InviteWriterTest, EqualityCopyWithAndText) {
    const InviteModel m = InviteModel::fromJson(fullRecord());
    InviteModel other = m;
    other.metadata = Json{{"phone", "+15550100"}, {"firstName", "Bo"}, {"n", 4}};
    EXPECT_NE(m, other) << "the metadata map counts by content";
    std::unordered_set<InviteModel> set{m, m};
    EXPECT_EQ(set.size(), 1u);

    const InviteModel renamed = m.copyWith(std::string("Perio club"), std::nullopt);
    EXPECT_EQ(renamed.contextName, "Perio club");
    EXPECT_EQ(renamed.inviterName, "Ann");
    EXPECT_EQ(renamed.copyWith(std::nullopt, std::nullopt), renamed);
    InviteModel back = renamed;
    back.contextName = m.contextName;
    EXPECT_EQ(back, m) << "every other field is copied unchanged";

    EXPECT_EQ(m.toString(),
              "InviteModel(id: i-1, email: ann@example.test, contextType: InviteContextType.space, status: "
              "InviteStatus.pending)");
    EXPECT_EQ(InviteModel{}.toString(), "InviteModel(id: null, email: null, contextType: null, status: InviteStatus.pending)");
}

TEST(InviteDerivedTest, PendingExpiredActionableAndDaysLeft) {
    const platform::FixedClock clock(kNow);
    struct Case {
        const char* why;
        Json json;
        bool pending;
        bool expired;
        std::optional<int> days;
    };
    const Case cases[] = {
        {"plain pending", {{"status", "pending"}}, true, false, std::nullopt},
        {"accepted flag", {{"status", "pending"}, {"accepted", true}}, false, false, std::nullopt},
        {"pending but the backend says sent", {{"status", "pending"}, {"invite_status", "sent"}}, false, false,
         std::nullopt},
        {"pending and the backend says pending", {{"status", "pending"}, {"invite_status", "pending"}}, true, false,
         std::nullopt},
        {"status expired", {{"status", "expired"}}, false, true, std::nullopt},
        {"past expiry", {{"expires_at", minutesAhead(-1)}}, true, true, 0},
        {"past expiry with a false flag", {{"expires_at", minutesAhead(-1)}, {"isExpired", false}}, true, false, 0},
        {"status expired with a false flag", {{"status", "expired"}, {"isExpired", false}}, false, false,
         std::nullopt},
        {"a true flag before the expiry", {{"expires_at", minutesAhead(600)}, {"isExpired", true}}, true, true, 1},
        {"24 hours ahead", {{"expires_at", minutesAhead(24 * 60)}}, true, false, 1},
        {"25 hours ahead", {{"expires_at", minutesAhead(25 * 60)}}, true, false, 2},
        {"a minute ahead", {{"expires_at", minutesAhead(1)}}, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const InviteModel m = InviteModel::fromJson(c.json);
        EXPECT_EQ(m.isPending(), c.pending);
        EXPECT_EQ(m.isExpired(clock), c.expired);
        EXPECT_EQ(m.isActionable(clock), c.pending && !c.expired);
        EXPECT_EQ(m.daysUntilExpiration(clock), c.days);
    }
}

}  // namespace
}  // namespace quorvane
