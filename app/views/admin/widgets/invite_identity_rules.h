#pragma once
// What the administrators' invitation forms decide from text alone, apart
// from any widget: whether a registry record is a dentist's, how a space's
// allowed e-mail domains read, whether an address is on them, and the
// warning about an invitation already sent to the address.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/models/admin/admin_space_model.h"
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

// A row of an invitation's preview: its label and the value ("Not set"
// shows for an empty one); rows come in titled groups.
struct InvitePreviewRow {
    std::string label;
    std::string value;
    bool operator==(const InvitePreviewRow&) const = default;
};
struct InvitePreviewGroup {
    std::string title;
    std::vector<InvitePreviewRow> rows;
    bool operator==(const InvitePreviewGroup&) const = default;
};

// The member types a space invitation offers: a dental school's faculty,
// residents, students and staff; any other space's dentists and staff.
std::vector<MemberTypeCopy> adminInviteRoleChoices(bool dentalSchool);
// "Faculty", "Resident", "Student", "Staff" at a school; elsewhere the
// type's own label.
std::string adminInviteRoleChipLabel(MemberTypeCopy type, bool dentalSchool);

// What a space invitation tells the newcomer's sign-up form about them.
struct AdminInviteSpaceInvitee {
    std::string firstName, lastName, preferredFirstName, phone, position;
    MemberTypeCopy memberType = MemberTypeCopy::dentist;
    bool licensedDentist = false;
    std::string facultyTitle, department;
    // From the registry record; empty without one.
    std::string credential, specialty;
    // "name" and, when known, "id" of the school faculty are recorded under.
    std::optional<nlohmann::ordered_json> facultySchool;
};
// The invitation's metadata in its fixed order: each text only when not
// empty (after trimming), the member type always, the flags only when true,
// the department and the school only for faculty member types.
nlohmann::ordered_json adminInviteSpaceMetadata(const AdminInviteSpaceInvitee& invitee);

// "Invitation sent to <address>. They'll fill in their details when they
// accept.", or, with any of the registry's name, credential and practice
// line (trimmed, blanks dropped), "… They'll see A, B and C pre-filled from
// the NPI record."
std::string adminInviteConfirmationMessage(const std::string& address, const std::optional<std::string>& name,
                                           const std::optional<std::string>& credential,
                                           const std::optional<std::string>& practice);

// The space picker's matches: spaces not archived whose lower-cased name
// holds the trimmed, lower-cased query (any space for an empty one), the
// first six in the list's order.
std::vector<AdminSpaceModel> adminInviteSpaceMatches(const std::vector<AdminSpaceModel>& spaces,
                                                     const std::string& query);
// "1 member", "0 members", "12 members".
std::string adminInviteSpaceMemberLine(std::int64_t count);

// A space's allowed e-mail domains as the form compares them: trimmed,
// lower-cased, without a leading "@", blanks dropped, order kept.
std::vector<std::string> adminInviteAllowedDomains(const std::vector<std::string>& stored);
// The school faculty of a dental-school space are recorded under: "id"
// only when the owner organization is a dental school with an external id,
// "name" the organization's (else the space's) trimmed name when not empty;
// none when neither is known.
std::optional<nlohmann::ordered_json> adminInviteFacultySchool(const std::string& spaceName,
                                                                const std::optional<std::string>& organizationName,
                                                                const std::optional<std::string>& externalId,
                                                                const std::optional<std::string>& externalType);

}  // namespace quorvane
