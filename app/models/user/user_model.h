#pragma once
// The one record of a member: identity, contact, position and specialty, NPI
// registry data, school and residency, memberships, privacy and profile
// settings, onboarding times, handle, default watermark, pledge version,
// photo and, for the signed-in member only, the follow relations.
//
// Immutable and compared by value. Built with designated initializers (every
// field is optional and defaults as below), decoded with userFromJson onto a
// record (normally UserModel{}), changed with copyWith. Never encoded whole.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/job_position.h"
#include "app/models/enums/search_result_type.h"
#include "app/models/follow/follow_model.h"
#include "app/models/npi/dental_taxonomy.h"
#include "app/models/npi/specialty_claim.h"
#include "app/models/organization/organization_membership_model.h"
#include "app/models/photo/photo_model.h"
#include "app/models/user/user_role.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct UserModel {
    using Text = std::optional<std::string>;
    using Integer = std::optional<std::int64_t>;
    using Flag = std::optional<bool>;
    using Time = std::optional<platform::DateTime>;

    Text id;                                    // 1
    Text firstName;                             // 2
    Text lastName;                              // 3
    Text preferredFirstName;                    // 4
    Text email;                                 // 5
    Text phone;                                 // 6
    bool resetPass = false;                     // 7
    UserRole role = UserRole::disabled;         // 8
    Text npi;                                   // 9
    // Free text, normally a JobPosition name.
    std::string jobPos = "other";               // 10
    Text bio;                                   // 11
    Text address;                               // 12
    Text city;                                  // 13
    Text state;                                 // 14
    Text country;                               // 15
    Text zipcode;                               // 16
    Text dentalSchool;                          // 17
    Text dentalSchoolId;                        // 18
    Integer graduationYear;                     // 19
    Text residencyProgram;                      // 20
    Integer residencyGraduationYear;            // 21
    Text additionalResidencyProgram;            // 22
    Integer additionalResidencyGraduationYear;  // 23
    Flag practiceOwner;                         // 24
    // Legacy flags whose role the memberships have taken over.
    Flag associate;                             // 25
    Flag programDirector;                       // 26
    Flag researcher;                            // 27
    Flag facultyMember;                         // 28
    Text practiceName;                          // 29
    Time npiLastValidated;                      // 30
    Text npiEnumerationDate;                    // 31
    Text npiLastUpdated;                        // 32
    Flag npiIsActive;                           // 33
    // A JSON object, compared by value.
    std::shared_ptr<const nlohmann::ordered_json> dataSourceMetadata;  // 34
    std::vector<DentalTaxonomy> npiTaxonomies;                         // 35
    std::optional<JobPosition> displaySpecialty;                       // 36
    Text displaySpecialtySource;                                       // 37
    bool displaySpecialtyVerified = false;                             // 38
    std::vector<SpecialtyClaim> secondarySpecialties;                  // 39
    Flag licensedDentist;                                              // 40
    Flag isQuorvaneTeam;                                               // 41
    Text credential;                                                   // 42
    std::vector<OrganizationMembershipModel> organizationMemberships;  // 43
    Text secondaryEmail;                                               // 44
    Integer yearsInPractice;                                           // 45
    std::optional<std::vector<std::string>> interests;                 // 46
    Flag showScheduleOnProfile;                                        // 47
    Flag publicProfileEnabled;                                         // 48
    Flag networkDiscoverable;                                          // 49
    // Wire tokens of ProfessionalRole and UserGoal.
    std::vector<std::string> professionalRoles;                        // 50
    std::vector<std::string> goals;                                    // 51
    Time aboutYouCompletedAt;                                          // 52
    Time aboutYouDismissedAt;                                          // 53
    Time createdAt;                                                    // 54
    bool isInternal = false;                                           // 55
    Flag shareContactWithConnections;                                  // 56
    Flag sharePhoneWithConnections;                                    // 57
    Text residencyYearsBasis;                                          // 58
    Text handle;                                                       // 59
    // Each *Known flag: the JSON that built the record carried the key, so a
    // server answer of none can be told from an answer that says nothing.
    bool handleKnown = false;                                          // 60
    Text defaultWatermarkId;                                           // 61
    bool defaultWatermarkIdKnown = false;                              // 62
    Text piiPledgeVersion;                                             // 63
    bool piiPledgeVersionKnown = false;                                // 64
    std::optional<PhotoModel> photo;                                   // 65
    // Filled only for the signed-in member; never read from JSON.
    std::vector<FollowModel> connectRequests;                          // 66
    std::vector<FollowModel> followerModels;                           // 67
    std::vector<FollowModel> followingModels;                          // 68

    // A new record: this one with `json` merged over it. Throws
    // json_fields::JsonTypeError when `json` is not an object or a text,
    // integer or flag field holds a value of another type (and for a
    // malformed membership list or metadata object).
    UserModel userFromJson(const nlohmann::ordered_json& json) const;
    // The same merge done onto this record, for decoders that build records
    // in place (a list of thousands would otherwise copy each one twice).
    void mergeJson(const nlohmann::ordered_json& json);

    // The fields copyWith can replace; a field left empty keeps its value,
    // so nothing can be cleared this way.
    struct Changes {
        Integer additionalResidencyGraduationYear;
        Text additionalResidencyProgram;
        Text address;
        Flag associate;
        Text bio;
        Text city;
        std::optional<std::vector<FollowModel>> connectRequests;
        Text country;
        std::shared_ptr<const nlohmann::ordered_json> dataSourceMetadata;
        Text dentalSchool;
        Text dentalSchoolId;
        Flag facultyMember;
        Text firstName;
        std::optional<std::vector<FollowModel>> followerModels;
        std::optional<std::vector<FollowModel>> followingModels;
        Integer graduationYear;
        Text jobPos;
        Text lastName;
        Text npi;
        Text npiEnumerationDate;
        Flag npiIsActive;
        Text npiLastUpdated;
        Time npiLastValidated;
        Text phone;
        std::optional<PhotoModel> photo;
        Text practiceName;
        Flag practiceOwner;
        Flag programDirector;
        Flag researcher;
        Integer residencyGraduationYear;
        Text residencyProgram;
        Flag showScheduleOnProfile;
        Text state;
        Text zipcode;
    };
    UserModel copyWith(const Changes& changes) const;

    // Derived values.
    std::string displayName() const;
    std::string displayNameWithCredential() const;
    JobPosition jobPosition() const;
    std::optional<std::string> jobPositionLabel() const;
    std::optional<std::string> shownPositionLabel() const;
    bool hasVerifiedNpi() const;
    std::vector<DentalTaxonomy> secondaryNpiTaxonomies() const;
    std::vector<OrganizationMembershipModel> currentMemberships() const;
    std::vector<OrganizationMembershipModel> facultyMemberships() const;
    std::vector<OrganizationMembershipModel> practiceMemberships() const;
    std::optional<OrganizationMembershipModel> primaryOrganization() const;
    bool isFacultyMemberComputed() const;
    std::vector<std::string> followerUIDs() const;
    std::vector<std::string> followingUIDs() const;
    std::vector<std::string> colleagueUIDs() const;
    std::vector<std::string> connectRequestReceivedUIDs() const;
    std::vector<std::string> connectRequestSentUIDs() const;

    // As a search result.
    std::string resultName() const { return displayName(); }
    SearchResultType resultType() const { return SearchResultType::user; }

    friend bool operator==(const UserModel& a, const UserModel& b);
    std::size_t hashCode() const;
};

}  // namespace quorvane

template <>
struct std::hash<quorvane::UserModel> {
    std::size_t operator()(const quorvane::UserModel& u) const { return u.hashCode(); }
};
