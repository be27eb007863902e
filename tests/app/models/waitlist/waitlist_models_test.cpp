#include "app/models/waitlist/waitlist_models.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

Json application() {
    return {{"id", "app-1"},
            {"email", "rowan@clinic.test"},
            {"applicationData", {{"firstName", "Data"}, {"lastName", "Name"}, {"position", "Orthodontist"}}},
            {"appliedAt", "2026-03-04T15:20:00Z"},
            {"status", "pending"}};
}

TEST(WaitlistApplicationTest, ReadsTheRequiredKeysAndTheOptionalOnesAsNone) {
    auto a = WaitlistApplication::fromJson(application());
    EXPECT_EQ(a.id, "app-1");
    EXPECT_EQ(a.appliedAt.toUtc().hour(), 15);
    EXPECT_FALSE(a.statusChangedAt);
    EXPECT_FALSE(a.firstName);
    EXPECT_TRUE(a.isPending());
    EXPECT_FALSE(a.isRejected());
}

TEST(WaitlistApplicationTest, AMalformedApplicationFailsToRead) {
    struct Case {
        const char* key;
        Json value;  // null removes the key
    };
    const std::vector<Case> cases = {
        {"id", nullptr},        {"email", nullptr},          {"email", 7},
        {"applicationData", nullptr}, {"applicationData", "text"}, {"appliedAt", "yesterday"},
        {"status", true},       {"statusChangedAt", "soon"}, {"firstName", 3},
    };
    for (const auto& c : cases) {
        Json json = application();
        if (c.value.is_null()) json.erase(c.key);
        else json[c.key] = c.value;
        EXPECT_THROW(WaitlistApplication::fromJson(json), WaitlistDecodeError) << c.key << " " << c.value.dump();
    }
    EXPECT_THROW(WaitlistApplication::fromJson(Json::array()), WaitlistDecodeError);
}

TEST(WaitlistApplicationTest, AppliedAtFallsBackToCreatedAtWithoutChangingTheCallersObject) {
    Json json = application();
    json.erase("appliedAt");
    json["createdAt"] = "2026-01-02T03:04:05Z";
    const Json before = json;
    auto a = WaitlistApplication::fromJson(json);
    EXPECT_EQ(a.appliedAt, *platform::DateTime::parse("2026-01-02T03:04:05Z"));
    EXPECT_EQ(json, before);
    json.erase("createdAt");
    EXPECT_THROW(WaitlistApplication::fromJson(json), WaitlistDecodeError);
}

TEST(WaitlistApplicationTest, TheWriterGivesEveryKeyInOrderAsUtcWithFractions) {
    Json json = application();
    json["appliedAt"] = "2026-03-04T17:20:00+02:00";
    json["approvalToken"] = "secret-token";
    json["approvalTokenExpiresAt"] = "2026-03-05T00:00:00Z";
    Json written = WaitlistApplication::fromJson(json).toJson();
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "email", "applicationData", "appliedAt", "status",
                                              "statusChangedAt", "statusChangedBy", "rejectionReason",
                                              "approvalToken", "approvalTokenExpiresAt", "oauthProvider",
                                              "oauthProviderId", "profileImageUrl", "ipAddress", "userAgent",
                                              "deletedAt", "firstName", "lastName", "position", "dentalSchool",
                                              "npiNumber", "createdAt"}));
    EXPECT_EQ(written["appliedAt"], "2026-03-04T15:20:00.000Z");
    EXPECT_TRUE(written["approvalToken"].is_null());
    EXPECT_TRUE(written["approvalTokenExpiresAt"].is_null());
    EXPECT_EQ(written.dump().find("secret-token"), std::string::npos);
}

TEST(WaitlistApplicationTest, TheDisplayNameFollowsItsFallbacks) {
    struct Case {
        Json firstName;
        Json lastName;
        Json data;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {nullptr, nullptr, {{"firstName", "Data"}, {"lastName", "Name"}}, "Data Name"},
        {nullptr, nullptr, {{"firstName", "  "}}, "rowan@clinic.test"},
        {"Ada", nullptr, {{"firstName", "Data"}}, "Ada"},
        {"", nullptr, {{"firstName", "Data"}, {"lastName", "Name"}}, "rowan@clinic.test"},
        {" Ada ", " Byron ", Json::object(), "Ada   Byron"},
        {nullptr, "Byron", Json::object(), "Byron"},
    };
    for (const auto& c : cases) {
        Json json = application();
        json["firstName"] = c.firstName;
        json["lastName"] = c.lastName;
        json["applicationData"] = c.data;
        EXPECT_EQ(WaitlistApplication::fromJson(json).displayName(), c.expected) << c.data.dump();
    }
}

TEST(WaitlistApplicationTest, RolesTitleAndPracticeComeFromTheAnswers) {
    Json json = application();
    json["applicationData"]["professionalRoles"] = {{"associate", true}};
    json["applicationData"]["practiceName"] = "Rowan Dental";
    auto a = WaitlistApplication::fromJson(json);
    EXPECT_EQ(a.professionalRoles(), (std::map<std::string, bool>{{"practiceOwner", false},
                                                                  {"associate", true},
                                                                  {"programDirector", false},
                                                                  {"researcher", false},
                                                                  {"facultyMember", false}}));
    EXPECT_EQ(a.professionalTitle(), "Orthodontist");
    EXPECT_EQ(a.practiceName(), "Rowan Dental");
    json["position"] = "General Dentist";
    json["applicationData"].erase("professionalRoles");
    auto b = WaitlistApplication::fromJson(json);
    EXPECT_TRUE(b.professionalRoles().empty());
    EXPECT_EQ(b.professionalTitle(), "General Dentist");
}

TEST(WaitlistApplicationTest, TheStatusIsComparedExactly) {
    const std::vector<std::tuple<std::string, bool, bool>> cases = {
        {"pending", true, false}, {"Pending", false, false}, {"rejected", false, true}, {"expired", false, false}};
    for (const auto& [status, pending, rejected] : cases) {
        Json json = application();
        json["status"] = status;
        auto a = WaitlistApplication::fromJson(json);
        EXPECT_EQ(a.isPending(), pending) << status;
        EXPECT_EQ(a.isRejected(), rejected) << status;
    }
}

Json auditEntry() {
    return {{"id", 7},       {"waitlistId", "app-1"},          {"action", "approve"},
            {"performedBy", "admin-1"}, {"performedAt", "2026-03-04T15:20:00.5Z"}, {"newData", {{"status", "approved"}}}};
}

TEST(WaitlistAuditEntryTest, ReadsTruncatesTheIdAndWritesEveryKey) {
    Json json = auditEntry();
    json["id"] = 7.9;
    auto e = WaitlistAuditEntry::fromJson(json);
    EXPECT_EQ(e.id, 7);
    Json written = e.toJson();
    EXPECT_EQ(written.size(), 10u);
    EXPECT_EQ(written["performedAt"], "2026-03-04T15:20:00.500Z");
    EXPECT_TRUE(written["oldData"].is_null());
    EXPECT_EQ(written["newData"]["status"], "approved");
    json["id"] = -2.5;
    EXPECT_EQ(WaitlistAuditEntry::fromJson(json).id, -2);
}

TEST(WaitlistAuditEntryTest, AMalformedEntryFailsToRead) {
    const std::vector<std::pair<const char*, Json>> cases = {
        {"id", "7"}, {"id", nullptr}, {"waitlistId", nullptr}, {"action", 1}, {"performedAt", nullptr},
        {"performedAt", "never"}, {"oldData", "x"}, {"notes", 5}, {"id", 1e300},
    };
    for (const auto& [key, value] : cases) {
        Json json = auditEntry();
        if (value.is_null()) json.erase(key);
        else json[key] = value;
        EXPECT_THROW(WaitlistAuditEntry::fromJson(json), WaitlistDecodeError) << key << " " << value.dump();
    }
}

TEST(WaitlistAuditEntryTest, TheActionShowsItsNameOrUpperCase) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"create", "Application Submitted"}, {"update", "Application Updated"},
        {"approve", "Application Approved"}, {"reject", "Application Rejected"},
        {"delete", "Application Deleted"},   {"view", "Application Viewed"},
        {"Approve", "APPROVE"},              {"note_added", "NOTE_ADDED"},
    };
    for (const auto& [action, name] : cases) {
        Json json = auditEntry();
        json["action"] = action;
        EXPECT_EQ(WaitlistAuditEntry::fromJson(json).actionDisplayName(), name) << action;
    }
}

TEST(ApplicationActionResponseTest, SecretsAreDroppedWhenRead) {
    Json json = {{"success", true},
                 {"message", "Application approved."},
                 {"approvalToken", "secret-token"},
                 {"data",
                  {{"email", "rowan@clinic.test"},
                   {"tempPassword", "secret-password"},
                   {"approvalToken", "secret-token"},
                   {"welcomeEmailSent", true}}}};
    auto r = ApplicationActionResponse::fromJson(json);
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.email(), "rowan@clinic.test");
    EXPECT_TRUE(r.welcomeEmailSent());
    const std::string written = r.toJson().dump();
    EXPECT_EQ(written.find("secret"), std::string::npos) << written;
}

TEST(ApplicationActionResponseTest, AMalformedAnswerFailsToRead) {
    const std::vector<Json> cases = {
        {{"success", true}},
        {{"success", "yes"}, {"message", "m"}},
        {{"message", "m"}},
        {{"success", true}, {"message", "m"}, {"data", "text"}},
        Json::array(),
    };
    for (const auto& json : cases)
        EXPECT_THROW(ApplicationActionResponse::fromJson(json), WaitlistDecodeError) << json.dump();
    auto none = ApplicationActionResponse::fromJson({{"success", false}, {"message", "No."}});
    EXPECT_FALSE(none.email());
    EXPECT_FALSE(none.welcomeEmailSent());
    EXPECT_FALSE(none.application());
}

TEST(ApplicationActionResponseTest, TheDecidedApplicationIsReadFromTheData) {
    Json record = application();
    record["status"] = "approved";
    auto r = ApplicationActionResponse::fromJson(
        {{"success", true}, {"message", "ok"}, {"data", {{"application", record}, {"email", "rowan@clinic.test"}}}});
    ASSERT_TRUE(r.application());
    EXPECT_EQ(r.application()->status, "approved");
}

}  // namespace
}  // namespace quorvane
