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

}  // namespace quorvane
