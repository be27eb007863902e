#pragma once
// What the administrators' invitation forms decide from text alone, apart
// from any widget: whether a registry record is a dentist's, how a space's
// allowed e-mail domains read, whether an address is on them, and the
// warning about an invitation already sent to the address.
#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/member_type_copy.h"
#include "platform/time/date_time.h"

namespace quorvane {

// The credential without its dots holds "dds", "dmd" or "bds" (case
// ignored); else the specialty holds "dent". Missing texts count as empty.
bool inviteRegistryIndicatesDentist(const std::optional<std::string>& credential,
                                    const std::optional<std::string>& specialty);
// "@a.edu"; "@a.edu or @b.edu"; "@a.edu, @b.edu, or @c.edu".
std::string inviteFormatDomains(const std::vector<std::string>& domains);
// "This space accepts … addresses." when the address's domain is neither
// one of `domains` nor a sub-domain of one; none when there are no domains,
// the address has no "@" or nothing after its last one, or it is accepted.
std::optional<std::string> inviteEmailDomainWarning(const std::string& email, const std::vector<std::string>& domains);
// "today", "yesterday" or "N days ago": whole days from `sentAt` to `now`.
std::string inviteSentDaysPhrase(const platform::DateTime& sentAt, const platform::DateTime& now);
// The warning under the e-mail field about an open invitation to it.
std::string inviteExistingWarningText(const std::optional<platform::DateTime>& sentAt, const platform::DateTime& now);

// The member types a space invitation offers: a dental school's faculty,
// residents, students and staff; any other space's dentists and staff.
std::vector<MemberTypeCopy> adminInviteRoleChoices(bool dentalSchool);
// "Faculty", "Resident", "Student", "Staff" at a school; elsewhere the
// type's own label.
std::string adminInviteRoleChipLabel(MemberTypeCopy type, bool dentalSchool);

}  // namespace quorvane
