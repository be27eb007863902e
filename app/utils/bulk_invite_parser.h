#pragma once
// Pasted addresses or CSV rows, with or without a header line, turned into
// one draft row per person, and the draft rows judged for one space: the
// member type and access each invitation will carry, where the access came
// from, whether the row can be sent and whether its address lies outside the
// space's domains. Pure functions: the same text and space always give the
// same rows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/models/enums/member_type_copy.h"

namespace quorvane {

struct BulkInviteDraftRow {
    // The e-mail text as given, trimmed.
    std::string raw;
    // Normalised; may be empty or invalid.
    std::string email;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<MemberTypeCopy> memberType;
    // "admin" or "member".
    std::optional<std::string> access;
    // A member-type text that names no member type; the row cannot be sent.
    std::optional<std::string> memberTypeText;

    friend bool operator==(const BulkInviteDraftRow&, const BulkInviteDraftRow&) = default;
};

enum class BulkInviteRowIssue : std::uint8_t { none, invalidEmail, duplicate, alreadyMember, alreadyInvited, unsupportedMemberType };

enum class BulkInviteAccessSource : std::uint8_t { row, sheetDefault, courseFaculty, schoolFaculty };

// Laid out largest first: a paste of many thousand rows holds one each.
struct BulkInvitePreviewRow {
    BulkInviteDraftRow draft;
    std::string access;
    std::optional<MemberTypeCopy> memberType;
    BulkInviteRowIssue issue = BulkInviteRowIssue::none;
    bool offDomain = false;
    BulkInviteAccessSource accessSource = BulkInviteAccessSource::sheetDefault;
};

std::vector<BulkInviteDraftRow> parseBulkInviteInput(std::string_view text);
// The cells of one line: comma, semicolon and tab all separate, a double
// quote anywhere starts quoting, each cell trimmed.
std::vector<std::string> splitCsvLine(std::string_view line);
// Trimmed, the address inside angle brackets, without "mailto:", lower-cased;
// empty for a text longer than any address can be.
std::string normalizeInviteEmail(std::string_view text);
bool isValidInviteEmail(std::string_view email);
// "admin", "member" or nothing.
std::optional<std::string> parseBulkAccess(std::optional<std::string_view> text);
std::optional<MemberTypeCopy> parseBulkMemberType(std::optional<std::string_view> text);
// Lower-cased; nothing without an "@" or with nothing after the last one.
std::optional<std::string> inviteEmailDomain(std::string_view email);
// On one of the domains or a subdomain of one; true when no domain is given.
bool isInviteEmailOnDomain(std::string_view email, const std::vector<std::string>& domains);

// The rows are taken by value: pass them moved when they are not kept.
std::vector<BulkInvitePreviewRow> buildBulkInvitePreview(const std::vector<std::string>& allowedDomains,
                                                         const std::vector<MemberTypeCopy>& offeredTypes,
                                                         const std::string& defaultAccess,
                                                         std::optional<MemberTypeCopy> defaultMemberType,
                                                         bool isCourseSpace, bool isSchoolSpace,
                                                         const std::unordered_set<std::string>& memberEmails,
                                                         const std::unordered_set<std::string>& pendingEmails,
                                                         std::vector<BulkInviteDraftRow> rows);

}  // namespace quorvane
