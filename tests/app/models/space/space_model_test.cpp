// The space record and its member, join-request and portfolio records,
// read from the edge cases of space_fixtures.json, and the exact JSON a
// space is written back as.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "app/models/space/enriched_space_member.h"
#include "app/models/space/space_join_request_model.h"
#include "app/models/space/space_model.h"
#include "app/models/space/student_portfolio_result.h"
#include "platform/time/clock.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

const Json& fixtures() {
    static const Json all = [] {
        std::ifstream in(SPACE_FIXTURES);
        return Json::parse(in);
    }();
    return all;
}

const platform::FixedClock& fixedClock() {
    static const platform::FixedClock clock(platform::DateTime::utc(2026, 3, 4, 5, 6, 7));
    return clock;
}

TEST(SpaceModelFixtures, SpacesReadAsTheirCasesSay) {
    for (const Json& c : fixtures()["spaces"]) {
        SCOPED_TRACE(c["name"].get<std::string>());
        if (c.value("unreadable", false)) {
            EXPECT_ANY_THROW(SpaceModel::fromJson(c["input"], fixedClock()));
            continue;
        }
        SpaceReadNotes notes;
        const SpaceModel s = SpaceModel::fromJson(c["input"], fixedClock(), &notes);
        const Json written = s.toJson();
        const Json expected = c.value("toJson", Json::object());
        for (const auto& [key, want] : expected.items()) {
            ASSERT_TRUE(written.contains(key)) << key;
            EXPECT_EQ(written[key], want) << key;
        }
        const Json absent = c.value("absent", Json::array());
        for (const Json& key : absent) EXPECT_FALSE(written.contains(key.get<std::string>())) << key;
        const Json derived = c.value("derived", Json::object());
        auto check = [&](const char* key, const Json& got) {
            if (derived.contains(key)) EXPECT_EQ(got, derived[key]) << key;
        };
        check("optimizedMemberCount", s.optimizedMemberCount());
        check("hasPeerViewingEnabled", s.hasPeerViewingEnabled);
        check("peerViewingEnabled", s.peerViewingEnabled);
        check("isQuorvaneAdmin", s.isQuorvaneAdmin);
        check("hasReferralFormUrl", s.hasReferralFormUrl);
        check("isPersonalSpace", s.isPersonalSpace());
        check("canHaveSubspaces", s.canHaveSubspaces());
        check("skippedMembers", notes.skippedMembers);
        check("createdAtIsNow", s.createdAt.isAtSameMomentAs(fixedClock().now()));
        EXPECT_EQ(s.resultType(), SearchResultType(SearchResultType::space));
    }
}

TEST(SpaceModelFixtures, MemberEntriesReadAsTheirCasesSay) {
    for (const Json& c : fixtures()["members"]) {
        SCOPED_TRACE(c["name"].get<std::string>());
        if (c.value("unreadable", false)) {
            EXPECT_ANY_THROW(SpaceMemberModel::fromJson(c["input"]));
            continue;
        }
        const SpaceMemberModel m = SpaceMemberModel::fromJson(c["input"]);
        EXPECT_EQ(m.isActive, c["derived"]["isActive"].get<bool>());
        // The space counts only active members.
        SpaceModel space{.id = "s", .name = "S", .members = {m}};
        EXPECT_EQ(space.isSpaceMember("u1"), m.isActive);
    }
}

TEST(SpaceModelFixtures, EnrichedMembersReadAsTheirCasesSay) {
    for (const Json& c : fixtures()["enriched"]) {
        SCOPED_TRACE(c["name"].get<std::string>());
        if (c.value("unreadable", false)) {
            EXPECT_ANY_THROW(EnrichedSpaceMember::fromJson(c["input"]));
            continue;
        }
        const EnrichedSpaceMember m = EnrichedSpaceMember::fromJson(c["input"]);
        const Json& want = c["expect"];
        if (want.contains("role")) EXPECT_EQ(Json(m.role), want["role"]);
        if (want.contains("displayName")) EXPECT_EQ(Json(m.effectiveDisplayName()), want["displayName"]);
        if (want.contains("withCredential")) EXPECT_EQ(Json(m.displayNameWithCredential()), want["withCredential"]);
        if (want.contains("initials")) EXPECT_EQ(Json(m.initials()), want["initials"]);
        if (want.contains("joinedAt")) EXPECT_FALSE(m.joinedAt.has_value());
        if (want.contains("relationship")) {
            const Json& r = want["relationship"];
            if (r.is_null()) {
                EXPECT_FALSE(m.spaceRelationship.has_value());
            } else {
                ASSERT_TRUE(m.spaceRelationship.has_value());
                EXPECT_EQ(Json(m.spaceRelationship->kind), r["kind"]);
                EXPECT_EQ(Json(m.spaceRelationship->label), r["label"]);
                EXPECT_EQ(m.spaceRelationship->title.has_value(), !r["title"].is_null());
            }
        }
    }
}

TEST(SpaceModelFixtures, JoinRequestsAndPortfoliosReadAsTheirCasesSay) {
    for (const Json& c : fixtures()["joinRequests"]) {
        SCOPED_TRACE(c["name"].get<std::string>());
        if (c.value("unreadable", false)) {
            EXPECT_ANY_THROW(SpaceJoinRequestModel::fromJson(c["input"]));
            continue;
        }
        const SpaceJoinRequestModel r = SpaceJoinRequestModel::fromJson(c["input"]);
        const Json& want = c["expect"];
        if (want.contains("status")) EXPECT_EQ(Json(r.status), want["status"]);
        if (want.contains("requester")) EXPECT_EQ(Json(r.requesterName()), want["requester"]);
        if (want.contains("createdAt")) EXPECT_FALSE(r.createdAt.has_value());
    }
    for (const Json& c : fixtures()["portfolios"]) {
        SCOPED_TRACE(c["name"].get<std::string>());
        if (c.value("unreadable", false)) {
            EXPECT_ANY_THROW(StudentPortfolioResult::fromJson(c["input"], fixedClock()));
            continue;
        }
        const StudentPortfolioResult p = StudentPortfolioResult::fromJson(c["input"], fixedClock());
        const Json& want = c["expect"];
        EXPECT_EQ(Json(p.limit), want["limit"]);
        EXPECT_EQ(Json(p.total), want["total"]);
        EXPECT_EQ(Json(p.offset), want["offset"]);
        EXPECT_EQ(p.cases.size(), want["cases"].get<std::size_t>());
        if (want.contains("memberRole")) EXPECT_EQ(Json(p.memberRole), want["memberRole"]);
    }
}

// A full record written back: every key in its order, times in the form
// they came (UTC with "Z", no zone without), the presence rules of the
// referral link and peer viewing, and the viewer's flags never written.
TEST(SpaceModelJson, WritesEveryKeyInOrder) {
    const Json input = Json::parse(R"({
      "id": "s1", "name": "Fixed Pros", "description": "Third year", "owner": "u1", "isPrivate": false,
      "visibility": "organization", "type": "dentalSchool", "createdAt": "2026-01-05T12:00:00Z",
      "templateId": "dental_school", "templateName": "Dental School", "ownerOrganizationId": "o1",
      "currentUserRole": "admin", "isQuorvaneAdmin": true,
      "members": [{"userId": "u1", "role": "owner", "joinedAt": "2026-01-05T12:00:00.123456Z", "isActive": true}],
      "currentUserPermissions": ["post"], "spaceAdmins": ["u2"], "updatedAt": "2026-02-01T09:30:00",
      "createdBy": "u1", "memberCount": 2, "primaryPhotoUrl": "https://x/p.jpg", "primaryPhotoThumbnailUrl": null,
      "parentSpaceId": "p1", "subspaceKind": "course", "startsAt": "2026-01-10T00:00:00Z", "endsAt": null,
      "allowedSubspaceKinds": ["practice_location"], "allowedEmailDomains": ["umich.edu"],
      "referralFormUrl": "https://forms/x", "address": "1011 N University Ave", "latitude": 42.28, "longitude": -83.74,
      "contentLocked": true, "hasPendingJoinRequest": true, "contentReadable": false, "isDemo": false,
      "handle": "FixedPros", "peerViewingEnabled": true})");
    const SpaceModel s = SpaceModel::fromJson(input, fixedClock());
    EXPECT_TRUE(s.contentLocked);
    EXPECT_TRUE(s.hasPendingJoinRequest);
    EXPECT_EQ(s.contentReadable, false);
    const Json want = Json::parse(R"({
      "id": "s1", "name": "Fixed Pros", "description": "Third year", "owner": "u1", "isPrivate": false,
      "visibility": "organization", "type": "dentalSchool", "templateId": "dental_school",
      "templateName": "Dental School", "ownerOrganizationId": "o1", "createdAt": "2026-01-05T12:00:00Z",
      "currentUserRole": "admin",
      "members": [{"userId": "u1", "role": "owner", "joinedAt": "2026-01-05T12:00:00.123456Z", "invitedBy": null,
                   "invitedAt": null, "isActive": true}],
      "currentUserPermissions": ["post"], "spaceAdmins": ["u2"], "updatedAt": "2026-02-01T09:30:00",
      "createdBy": "u1", "memberCount": 2, "primaryPhotoUrl": "https://x/p.jpg", "primaryPhotoThumbnailUrl": null,
      "parentSpaceId": "p1", "subspaceKind": "course", "startsAt": "2026-01-10T00:00:00Z", "endsAt": null,
      "allowedSubspaceKinds": ["practice_location"], "allowedEmailDomains": ["umich.edu"],
      "referralFormUrl": "https://forms/x", "address": "1011 N University Ave", "latitude": 42.28, "longitude": -83.74,
      "peerViewingEnabled": true, "isDemo": false, "handle": "fixedpros"})");
    EXPECT_EQ(s.toJson().dump(), want.dump());
    // Read back, it is the same record.
    EXPECT_EQ(SpaceModel::fromJson(s.toJson(), fixedClock()).toJson(), s.toJson());
}

TEST(SpaceModelJson, ATimeMadeHereIsWrittenInUtcWithZ) {
    SpaceModel s{.id = "s1", .name = "New", .createdAt = platform::DateTime::utc(2026, 5, 6, 7, 8, 9, 120000)};
    EXPECT_EQ(s.toJson()["createdAt"], "2026-05-06T07:08:09.120Z");
}

TEST(SpaceModelCopy, KeepsWhatIsNotGiven) {
    const SpaceModel read = SpaceModel::fromJson(
        Json{{"id", "s1"}, {"name", "Old"}, {"templateId", "study_club"}, {"owner", "u1"}, {"memberCount", 9}},
        fixedClock());
    const SpaceModel edited = read.copyWith("New", "About", false, "public", SpaceType::privatePractice);
    EXPECT_EQ(edited.name, "New");
    EXPECT_EQ(edited.visibility, "public");
    EXPECT_EQ(edited.type, SpaceType(SpaceType::privatePractice));
    EXPECT_EQ(edited.templateId, "study_club");
    EXPECT_EQ(edited.ownerId, "u1");
    EXPECT_EQ(edited.memberCount, 9);
    EXPECT_FALSE(edited.hasPeerViewingEnabled);
    EXPECT_FALSE(edited.toJson().contains("peerViewingEnabled"));
    EXPECT_FALSE(edited.hasReferralFormUrl);

    const SpaceModel linked = edited.copyWith("New", "About", false, "public", SpaceType::privatePractice, "dso",
                                              "https://forms/r", true);
    EXPECT_EQ(linked.templateId, "dso");
    EXPECT_TRUE(linked.hasReferralFormUrl);
    EXPECT_EQ(linked.referralFormUrl, "https://forms/r");
    EXPECT_TRUE(linked.hasPeerViewingEnabled);
    EXPECT_TRUE(linked.peerViewingEnabled);
    EXPECT_NE(linked, edited);
    EXPECT_EQ(linked.copyWith("New", "About", false, "public", SpaceType::privatePractice).peerViewingEnabled, true);
}

TEST(SpaceModelRules, ViewerRolesAndRights) {
    SpaceModel s{.id = "s1", .name = "S", .ownerId = "owner"};
    s.members = {SpaceMemberModel{.userId = "m", .role = SpaceRole::member},
                 SpaceMemberModel{.userId = "gone", .role = SpaceRole::member, .isActive = false}};
    EXPECT_TRUE(s.isSpaceMember("owner"));
    EXPECT_TRUE(s.isSpaceMember("m"));
    EXPECT_FALSE(s.isSpaceMember("gone"));
    EXPECT_FALSE(s.viewerIsMember("x"));
    EXPECT_FALSE(s.canManageSpace());
    s.currentUserRole = SpaceRole::admin;
    EXPECT_TRUE(s.viewerIsMember("x"));
    EXPECT_FALSE(s.viewerIsOwner("x"));
    EXPECT_TRUE(s.canManageSpace());
    EXPECT_FALSE(s.canAssignAdmins());
    s.currentUserRole = SpaceRole::owner;
    EXPECT_TRUE(s.viewerIsOwner("x"));
    EXPECT_TRUE(s.canAssignAdmins());
    s.currentUserRole.reset();
    s.isQuorvaneAdmin = true;
    EXPECT_TRUE(s.canManageSpace());
    EXPECT_TRUE(s.canAssignAdmins());
    EXPECT_EQ(s.toString(),
              "SpaceModel(id: s1, name: S, description: , ownerId: owner, isPrivate: true, type: public, "
              "currentUserRole: null, isQuorvaneAdmin: true, membersCount: 2)");
}

TEST(SpaceEnums, WireTextsLabelsAndBreakdown) {
    EXPECT_EQ(SpaceType::fromString(std::nullopt), SpaceType(SpaceType::public_));
    EXPECT_EQ(SpaceType::fromString("dentalSchool").label(), "Dental School");
    EXPECT_EQ(SpaceType::fromString("dental_school"), SpaceType(SpaceType::public_));
    EXPECT_EQ(SpaceRole::fromString("viewer"), SpaceRole(SpaceRole::viewer));
    EXPECT_ANY_THROW(SpaceRole::fromString("Owner"));
    EXPECT_EQ(SubspaceKind::fromString("practice_location")->label(), "Practice Location");
    EXPECT_FALSE(SubspaceKind::fromString("practiceLocation").has_value());

    struct Case {
        SpaceRoleBreakdown breakdown;
        std::vector<std::string> labels;
        std::string summary;
    };
    for (const Case& c : std::vector<Case>{
             {{1, 0}, {"1 faculty"}, "1 faculty"},
             {{0, 0}, {"0 faculty"}, "0 faculty"},
             {{3, 1}, {"3 faculty", "1 student"}, "3 faculty · 1 student"},
             {{2, 40}, {"2 faculty", "40 students"}, "2 faculty · 40 students"},
         }) {
        EXPECT_EQ(c.breakdown.labels(), c.labels);
        EXPECT_EQ(c.breakdown.summary(), c.summary);
    }
}

}  // namespace
}  // namespace quorvane
