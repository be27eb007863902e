#include "app/models/user/user_model.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <set>

#include "app/utils/credentials.h"
#include "app/utils/extensions/string_ext.h"
#include "app/utils/unicode_text.h"
#include "platform/base/hash.h"

namespace quorvane {
namespace {

template <class T>
void take(T& field, const std::optional<T>& change) {
    if (change) field = *change;
}
template <class T>
void take(std::optional<T>& field, const std::optional<T>& change) {
    if (change) field = change;
}

bool sameJson(const std::shared_ptr<const nlohmann::ordered_json>& a,
              const std::shared_ptr<const nlohmann::ordered_json>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

std::string titleCase(const std::string& s) { return StringHelpers::titleCaseName(s); }

// The preferred name repeats the legal first name, or its first word.
bool echoesLegalFirstName(const std::string& preferred, const std::optional<std::string>& firstName) {
    if (!firstName) return false;
    std::string legal = text::toLower(text::trim(*firstName));
    if (legal.empty()) return false;
    std::string pref = text::toLower(preferred);
    return legal == pref || legal.rfind(pref + " ", 0) == 0;
}

class Hasher {
public:
    template <class T>
    void add(const T& v) {
        mix(one(v));
    }
    std::size_t value() const { return h_; }

private:
    void mix(std::size_t part) { h_ = platform::hashCombine(h_, part); }
    static std::size_t one(const std::string& s) { return std::hash<std::string>{}(s); }
    static std::size_t one(bool b) { return b ? 1231 : 1237; }
    static std::size_t one(std::int64_t i) { return std::hash<std::int64_t>{}(i); }
    static std::size_t one(UserRole r) { return static_cast<std::size_t>(r.index()) + 17; }
    static std::size_t one(JobPosition p) { return static_cast<std::size_t>(p.index()) + 31; }
    static std::size_t one(const platform::DateTime& t) {
        return std::hash<std::int64_t>{}(t.microsecondsSinceEpoch()) ^ (t.isUtc() ? 1 : 0);
    }
    static std::size_t one(const std::shared_ptr<const nlohmann::ordered_json>& j) {
        return j ? std::hash<nlohmann::ordered_json>{}(*j) : 0;
    }
    template <class T>
    static std::size_t one(const T& v) requires requires { v.hashCode(); } {
        return v.hashCode();
    }
    template <class T>
    static std::size_t one(const std::optional<T>& v) {
        return v ? one(*v) * 3 + 1 : 0;
    }
    template <class T>
    static std::size_t one(const std::vector<T>& list) {
        Hasher inner;
        for (const auto& e : list) inner.add(e);
        return inner.value() ^ list.size();
    }
    std::size_t h_ = 0;
};

}  // namespace

UserModel UserModel::copyWith(const Changes& c) const {
    UserModel u = *this;
    take(u.additionalResidencyGraduationYear, c.additionalResidencyGraduationYear);
    take(u.additionalResidencyProgram, c.additionalResidencyProgram);
    take(u.address, c.address);
    take(u.associate, c.associate);
    take(u.bio, c.bio);
    take(u.city, c.city);
    take(u.connectRequests, c.connectRequests);
    take(u.country, c.country);
    if (c.dataSourceMetadata) u.dataSourceMetadata = c.dataSourceMetadata;
    take(u.dentalSchool, c.dentalSchool);
    take(u.dentalSchoolId, c.dentalSchoolId);
    take(u.facultyMember, c.facultyMember);
    take(u.firstName, c.firstName);
    take(u.followerModels, c.followerModels);
    take(u.followingModels, c.followingModels);
    take(u.graduationYear, c.graduationYear);
    take(u.jobPos, c.jobPos);
    take(u.lastName, c.lastName);
    take(u.npi, c.npi);
    take(u.npiEnumerationDate, c.npiEnumerationDate);
    take(u.npiIsActive, c.npiIsActive);
    take(u.npiLastUpdated, c.npiLastUpdated);
    take(u.npiLastValidated, c.npiLastValidated);
    take(u.phone, c.phone);
    take(u.photo, c.photo);
    take(u.practiceName, c.practiceName);
    take(u.practiceOwner, c.practiceOwner);
    take(u.programDirector, c.programDirector);
    take(u.researcher, c.researcher);
    take(u.residencyGraduationYear, c.residencyGraduationYear);
    take(u.residencyProgram, c.residencyProgram);
    take(u.showScheduleOnProfile, c.showScheduleOnProfile);
    take(u.state, c.state);
    take(u.zipcode, c.zipcode);
    return u;
}

std::string UserModel::displayName() const {
    std::optional<std::string> localPart;
    if (email) localPart = email->substr(0, email->find('@'));

    std::optional<std::string> first;
    std::string preferred = preferredFirstName ? text::trim(*preferredFirstName) : std::string();
    if (!preferred.empty()) {
        first = echoesLegalFirstName(preferred, firstName) ? titleCase(preferred) : preferred;
    } else if (firstName) {
        first = titleCase(*firstName);
    }

    if (first && lastName) return *first + " " + titleCase(*lastName);
    if (first) return *first;
    if (lastName) return titleCase(*lastName);
    if (localPart) return *localPart;
    return "Unknown";
}

std::string UserModel::displayNameWithCredential() const { return nameWithCredential(displayName(), credential); }

JobPosition UserModel::jobPosition() const { return JobPosition::fromJson(jobPos); }

std::optional<std::string> UserModel::jobPositionLabel() const {
    std::string trimmed = text::trim(jobPos);
    if (trimmed.empty()) return std::nullopt;
    JobPosition position = JobPosition::fromJson(trimmed);
    if (position != JobPosition::other) return std::string(position.label());
    if (text::toLower(trimmed) == "other") return std::nullopt;
    return trimmed;
}

std::optional<std::string> UserModel::shownPositionLabel() const {
    if (displaySpecialty) return std::string(displaySpecialty->label());
    return jobPositionLabel();
}

bool UserModel::hasVerifiedNpi() const { return npi && !text::trim(*npi).empty() && npiIsActive == true; }

std::vector<DentalTaxonomy> UserModel::secondaryNpiTaxonomies() const {
    if (npiTaxonomies.empty()) return {};
    auto primary = std::find_if(npiTaxonomies.begin(), npiTaxonomies.end(),
                                [](const DentalTaxonomy& t) { return t.primary; });
    std::size_t skip = primary == npiTaxonomies.end() ? 0 : static_cast<std::size_t>(primary - npiTaxonomies.begin());
    std::vector<DentalTaxonomy> out;
    for (std::size_t i = 0; i < npiTaxonomies.size(); ++i) {
        if (i != skip) out.push_back(npiTaxonomies[i]);
    }
    return out;
}

std::vector<OrganizationMembershipModel> UserModel::currentMemberships() const {
    std::vector<OrganizationMembershipModel> out;
    for (const auto& m : organizationMemberships) {
        if (m.isCurrent && m.status == MembershipStatus::active) out.push_back(m);
    }
    return out;
}

std::vector<OrganizationMembershipModel> UserModel::facultyMemberships() const {
    std::vector<OrganizationMembershipModel> out;
    for (const auto& m : currentMemberships()) {
        if (m.roleType == OrganizationRoleType::faculty) out.push_back(m);
    }
    return out;
}

std::vector<OrganizationMembershipModel> UserModel::practiceMemberships() const {
    std::vector<OrganizationMembershipModel> out;
    for (const auto& m : currentMemberships()) {
        switch (OrganizationRoleType::Value(m.roleType)) {
            case OrganizationRoleType::owner:
            case OrganizationRoleType::partner:
            case OrganizationRoleType::associate:
            case OrganizationRoleType::member: out.push_back(m); break;
            default: break;
        }
    }
    return out;
}

std::optional<OrganizationMembershipModel> UserModel::primaryOrganization() const {
    for (const auto& m : organizationMemberships) {
        if (m.isPrimary && m.isCurrent) return m;
    }
    return std::nullopt;
}

bool UserModel::isFacultyMemberComputed() const { return facultyMember == true || !facultyMemberships().empty(); }

std::vector<std::string> UserModel::followingUIDs() const {
    std::vector<std::string> out;
    for (const auto& f : followingModels) {
        if (f.followType == FollowKind::user) out.push_back(f.followingId);
    }
    return out;
}

std::vector<std::string> UserModel::followerUIDs() const {
    std::vector<std::string> out;
    for (const auto& f : followerModels) {
        if (f.followType == FollowKind::user) out.push_back(f.followerId);
    }
    return out;
}

std::vector<std::string> UserModel::colleagueUIDs() const {
    auto following = followingUIDs();
    std::set<std::string> followed(following.begin(), following.end());
    std::set<std::string> seen;
    std::vector<std::string> out;
    for (const auto& id : followerUIDs()) {
        if (followed.count(id) != 0 && seen.insert(id).second) out.push_back(id);
    }
    return out;
}

std::vector<std::string> UserModel::connectRequestReceivedUIDs() const {
    std::vector<std::string> out;
    if (!id) return out;
    for (const auto& f : connectRequests) {
        if (f.followingId == *id) out.push_back(f.followerId);
    }
    return out;
}

std::vector<std::string> UserModel::connectRequestSentUIDs() const {
    std::vector<std::string> out;
    if (!id) return out;
    for (const auto& f : connectRequests) {
        if (f.followerId == *id) out.push_back(f.followingId);
    }
    return out;
}

bool operator==(const UserModel& a, const UserModel& b) {
    return a.id == b.id && a.firstName == b.firstName && a.lastName == b.lastName &&
           a.preferredFirstName == b.preferredFirstName && a.email == b.email && a.phone == b.phone &&
           a.resetPass == b.resetPass && a.role == b.role && a.npi == b.npi && a.jobPos == b.jobPos &&
           a.bio == b.bio && a.address == b.address && a.city == b.city && a.state == b.state &&
           a.country == b.country && a.zipcode == b.zipcode && a.dentalSchool == b.dentalSchool &&
           a.dentalSchoolId == b.dentalSchoolId && a.graduationYear == b.graduationYear &&
           a.residencyProgram == b.residencyProgram && a.residencyGraduationYear == b.residencyGraduationYear &&
           a.additionalResidencyProgram == b.additionalResidencyProgram &&
           a.additionalResidencyGraduationYear == b.additionalResidencyGraduationYear &&
           a.practiceOwner == b.practiceOwner && a.associate == b.associate &&
           a.programDirector == b.programDirector && a.researcher == b.researcher &&
           a.facultyMember == b.facultyMember && a.practiceName == b.practiceName &&
           a.npiLastValidated == b.npiLastValidated && a.npiEnumerationDate == b.npiEnumerationDate &&
           a.npiLastUpdated == b.npiLastUpdated && a.npiIsActive == b.npiIsActive &&
           sameJson(a.dataSourceMetadata, b.dataSourceMetadata) && a.npiTaxonomies == b.npiTaxonomies &&
           a.displaySpecialty == b.displaySpecialty && a.displaySpecialtySource == b.displaySpecialtySource &&
           a.displaySpecialtyVerified == b.displaySpecialtyVerified &&
           a.secondarySpecialties == b.secondarySpecialties && a.licensedDentist == b.licensedDentist &&
           a.isQuorvaneTeam == b.isQuorvaneTeam && a.credential == b.credential &&
           a.organizationMemberships == b.organizationMemberships && a.secondaryEmail == b.secondaryEmail &&
           a.yearsInPractice == b.yearsInPractice && a.interests == b.interests &&
           a.showScheduleOnProfile == b.showScheduleOnProfile && a.publicProfileEnabled == b.publicProfileEnabled &&
           a.networkDiscoverable == b.networkDiscoverable && a.professionalRoles == b.professionalRoles &&
           a.goals == b.goals && a.aboutYouCompletedAt == b.aboutYouCompletedAt &&
           a.aboutYouDismissedAt == b.aboutYouDismissedAt && a.createdAt == b.createdAt &&
           a.isInternal == b.isInternal && a.shareContactWithConnections == b.shareContactWithConnections &&
           a.sharePhoneWithConnections == b.sharePhoneWithConnections &&
           a.residencyYearsBasis == b.residencyYearsBasis && a.handle == b.handle && a.handleKnown == b.handleKnown &&
           a.defaultWatermarkId == b.defaultWatermarkId && a.defaultWatermarkIdKnown == b.defaultWatermarkIdKnown &&
           a.piiPledgeVersion == b.piiPledgeVersion && a.piiPledgeVersionKnown == b.piiPledgeVersionKnown &&
           a.photo == b.photo && a.connectRequests == b.connectRequests && a.followerModels == b.followerModels &&
           a.followingModels == b.followingModels;
}

// Fields 1 to 28, then 65 to 68, then 29 to 64.
std::size_t UserModel::hashCode() const {
    Hasher h;
    h.add(id);
    h.add(firstName);
    h.add(lastName);
    h.add(preferredFirstName);
    h.add(email);
    h.add(phone);
    h.add(resetPass);
    h.add(role);
    h.add(npi);
    h.add(jobPos);
    h.add(bio);
    h.add(address);
    h.add(city);
    h.add(state);
    h.add(country);
    h.add(zipcode);
    h.add(dentalSchool);
    h.add(dentalSchoolId);
    h.add(graduationYear);
    h.add(residencyProgram);
    h.add(residencyGraduationYear);
    h.add(additionalResidencyProgram);
    h.add(additionalResidencyGraduationYear);
    h.add(practiceOwner);
    h.add(associate);
    h.add(programDirector);
    h.add(researcher);
    h.add(facultyMember);
    h.add(photo);
    h.add(connectRequests);
    h.add(followerModels);
    h.add(followingModels);
    h.add(practiceName);
    h.add(npiLastValidated);
    h.add(npiEnumerationDate);
    h.add(npiLastUpdated);
    h.add(npiIsActive);
    h.add(dataSourceMetadata);
    h.add(npiTaxonomies);
    h.add(displaySpecialty);
    h.add(displaySpecialtySource);
    h.add(displaySpecialtyVerified);
    h.add(secondarySpecialties);
    h.add(licensedDentist);
    h.add(isQuorvaneTeam);
    h.add(credential);
    h.add(organizationMemberships);
    h.add(secondaryEmail);
    h.add(yearsInPractice);
    h.add(interests);
    h.add(showScheduleOnProfile);
    h.add(publicProfileEnabled);
    h.add(networkDiscoverable);
    h.add(professionalRoles);
    h.add(goals);
    h.add(aboutYouCompletedAt);
    h.add(aboutYouDismissedAt);
    h.add(createdAt);
    h.add(isInternal);
    h.add(shareContactWithConnections);
    h.add(sharePhoneWithConnections);
    h.add(residencyYearsBasis);
    h.add(handle);
    h.add(handleKnown);
    h.add(defaultWatermarkId);
    h.add(defaultWatermarkIdKnown);
    h.add(piiPledgeVersion);
    h.add(piiPledgeVersionKnown);
    return h.value();
}

}  // namespace quorvane
