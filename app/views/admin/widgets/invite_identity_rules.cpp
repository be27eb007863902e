#include "app/views/admin/widgets/invite_identity_rules.h"

#include <algorithm>

#include "app/utils/bulk_invite_parser.h"
#include "platform/base/ascii.h"

namespace quorvane {

bool inviteRegistryIndicatesDentist(const std::optional<std::string>& credential,
                                    const std::optional<std::string>& specialty) {
    std::string degree = platform::asciiLower(credential.value_or(""));
    degree.erase(std::remove(degree.begin(), degree.end(), '.'), degree.end());
    for (const char* d : {"dds", "dmd", "bds"})
        if (degree.find(d) != std::string::npos) return true;
    return platform::asciiLower(specialty.value_or("")).find("dent") != std::string::npos;
}

std::string inviteFormatDomains(const std::vector<std::string>& domains) {
    std::vector<std::string> at;
    at.reserve(domains.size());
    for (const std::string& d : domains) at.push_back("@" + d);
    if (at.empty()) return "";
    if (at.size() == 1) return at[0];
    if (at.size() == 2) return at[0] + " or " + at[1];
    std::string out;
    for (std::size_t i = 0; i + 1 < at.size(); ++i) out += (i ? ", " : "") + at[i];
    return out + ", or " + at.back();
}

std::optional<std::string> inviteEmailDomainWarning(const std::string& email, const std::vector<std::string>& domains) {
    if (domains.empty()) return std::nullopt;
    // An address without a domain yet is not warned about while it is typed.
    const std::string address = platform::asciiLower(platform::asciiTrim(email));
    if (!inviteEmailDomain(address) || isInviteEmailOnDomain(address, domains)) return std::nullopt;
    return "This space accepts " + inviteFormatDomains(domains) + " addresses.";
}

std::string inviteSentDaysPhrase(const platform::DateTime& sentAt, const platform::DateTime& now) {
    constexpr std::int64_t kDayUs = 24LL * 3600 * 1000000;
    const std::int64_t days = (now.microsecondsSinceEpoch() - sentAt.microsecondsSinceEpoch()) / kDayUs;
    // A clock behind the server's reads as sent today.
    if (days <= 0) return "today";
    if (days == 1) return "yesterday";
    return std::to_string(days) + " days ago";
}

std::string inviteExistingWarningText(const std::optional<platform::DateTime>& sentAt, const platform::DateTime& now) {
    if (!sentAt) return "An invitation already exists for this address.";
    return "An invitation was already sent " + inviteSentDaysPhrase(*sentAt, now) +
           ". Resend it from the Invites list rather than sending a second one.";
}

std::vector<MemberTypeCopy> adminInviteRoleChoices(bool dentalSchool) {
    if (dentalSchool)
        return {MemberTypeCopy::faculty, MemberTypeCopy::dentalResident, MemberTypeCopy::dentalStudent,
                MemberTypeCopy::dentalStaff};
    return {MemberTypeCopy::dentist, MemberTypeCopy::dentalStaff};
}

std::string adminInviteRoleChipLabel(MemberTypeCopy type, bool dentalSchool) {
    if (dentalSchool) {
        switch (type) {
            case MemberTypeCopy::faculty: return "Faculty";
            case MemberTypeCopy::dentalResident: return "Resident";
            case MemberTypeCopy::dentalStudent: return "Student";
            case MemberTypeCopy::dentalStaff: return "Staff";
            default: break;
        }
    }
    return std::string(type.label());
}

nlohmann::ordered_json adminInviteSpaceMetadata(const AdminInviteSpaceInvitee& invitee) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    auto put = [&out](const char* key, const std::string& value) {
        std::string text = platform::asciiTrim(value);
        if (!text.empty()) out[key] = std::move(text);
    };
    const bool faculty = invitee.memberType.facultyType();
    put("firstName", invitee.firstName);
    put("lastName", invitee.lastName);
    put("preferredFirstName", invitee.preferredFirstName);
    put("phone", invitee.phone);
    put("jobPos", invitee.position);
    out["memberType"] = std::string(invitee.memberType.code());
    if (invitee.licensedDentist) out["isLicensedDentist"] = true;
    put("facultyTitle", invitee.facultyTitle);
    if (faculty) put("facultyDepartment", invitee.department);
    put("credential", invitee.credential);
    put("specialty", invitee.specialty);
    if (faculty) {
        out["facultyMember"] = true;
        if (invitee.facultySchool) out["facultyDentalSchool"] = *invitee.facultySchool;
    }
    return out;
}

std::string adminInviteConfirmationMessage(const std::string& address, const std::optional<std::string>& name,
                                           const std::optional<std::string>& credential,
                                           const std::optional<std::string>& practice) {
    std::vector<std::string> parts;
    for (const auto* part : {&name, &credential, &practice}) {
        std::string text = platform::asciiTrim(part->value_or(""));
        if (!text.empty()) parts.push_back(std::move(text));
    }
    const std::string lead = "Invitation sent to " + address + ".";
    if (parts.empty()) return lead + " They'll fill in their details when they accept.";
    std::string joined = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) joined += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return lead + " They'll see " + joined + " pre-filled from the NPI record.";
}

std::vector<AdminSpaceModel> adminInviteSpaceMatches(const std::vector<AdminSpaceModel>& spaces,
                                                     const std::string& query) {
    constexpr std::size_t kMostShown = 6;
    const std::string wanted = platform::asciiLower(platform::asciiTrim(query));
    std::vector<AdminSpaceModel> out;
    for (const AdminSpaceModel& space : spaces) {
        if (out.size() == kMostShown) break;
        if (space.archivedAt) continue;
        if (!wanted.empty() && platform::asciiLower(space.name).find(wanted) == std::string::npos) continue;
        out.push_back(space);
    }
    return out;
}

std::string adminInviteSpaceMemberLine(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " member" : " members");
}

std::vector<std::string> adminInviteAllowedDomains(const std::vector<std::string>& stored) {
    std::vector<std::string> out;
    for (const std::string& raw : stored) {
        std::string domain = platform::asciiLower(platform::asciiTrim(raw));
        if (!domain.empty() && domain.front() == '@') domain.erase(0, 1);
        if (!domain.empty()) out.push_back(std::move(domain));
    }
    return out;
}

std::optional<nlohmann::ordered_json> adminInviteFacultySchool(const std::string& spaceName,
                                                                const std::optional<std::string>& organizationName,
                                                                const std::optional<std::string>& externalId,
                                                                const std::optional<std::string>& externalType) {
    nlohmann::ordered_json school = nlohmann::ordered_json::object();
    if (externalType == std::optional<std::string>("dental_school") && externalId && !externalId->empty())
        school["id"] = *externalId;
    const std::string name = platform::asciiTrim(organizationName ? *organizationName : spaceName);
    if (!name.empty()) school["name"] = name;
    if (school.empty()) return std::nullopt;
    return school;
}

}  // namespace quorvane
