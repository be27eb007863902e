#include "app/views/admin/widgets/bulk_member_invite_sheet.h"

#include <algorithm>
#include <map>
#include <utility>

#include "app/utils/unicode_text.h"
#include "platform/async/errors.h"

namespace quorvane {

namespace {

std::string joined(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : sep) + p;
    return out;
}

}  // namespace

std::string BulkMemberInviteSheet::previewRowKey(std::size_t position) {
    return "bulkInvite.preview." + std::to_string(position);
}

std::string BulkMemberInviteSheet::resultRowKey(std::size_t position) {
    return "bulkInvite.result." + std::to_string(position);
}

std::string BulkMemberInviteSheet::sendingProgress(std::size_t first, std::size_t last, std::size_t total) {
    return "Sending " + std::to_string(first) + "-" + std::to_string(last) + " of " + std::to_string(total);
}

std::vector<MemberTypeCopy> BulkMemberInviteSheet::_roleChoices(bool isSchoolSpace) {
    if (isSchoolSpace)
        return {MemberTypeCopy::faculty, MemberTypeCopy::dentalResident, MemberTypeCopy::dentalStudent,
                MemberTypeCopy::dentalStaff};
    return {MemberTypeCopy::dentist, MemberTypeCopy::dentalStaff};
}

std::string BulkMemberInviteSheet::_roleLabel(MemberTypeCopy type, bool isSchoolSpace) {
    if (isSchoolSpace) {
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

std::string BulkMemberInviteSheet::_accessLabel(const BulkInvitePreviewRow& row) {
    if (row.accessSource == BulkInviteAccessSource::courseFaculty) return "Admin (course faculty default)";
    if (row.accessSource == BulkInviteAccessSource::schoolFaculty) return "Member (faculty)";
    return row.access == "admin" ? "Admin" : "Member";
}

std::optional<std::string> BulkMemberInviteSheet::_previewIssueText(const BulkInvitePreviewRow& row) {
    switch (row.issue) {
        case BulkInviteRowIssue::none: return std::nullopt;
        case BulkInviteRowIssue::invalidEmail: return "Not a valid email address";
        case BulkInviteRowIssue::duplicate: return "Duplicate of an earlier row";
        case BulkInviteRowIssue::alreadyMember: return "Already a member";
        case BulkInviteRowIssue::alreadyInvited: return "Already invited (pending)";
        case BulkInviteRowIssue::unsupportedMemberType:
            if (row.draft.memberTypeText) return "Member type \"" + *row.draft.memberTypeText + "\" not recognized";
            return "Member type not offered in this space";
    }
    return std::nullopt;
}

std::vector<std::string> BulkMemberInviteSheet::_domains(const std::vector<std::string>& allowed) {
    std::vector<std::string> out;
    for (const std::string& d : allowed) {
        std::string t = text::toLower(text::trim(d));
        if (t.empty()) continue;
        if (const auto at = t.find('@'); at != std::string::npos) t.erase(at, 1);
        out.push_back(std::move(t));
    }
    return out;
}

std::string BulkMemberInviteSheet::previewSummary(const std::vector<BulkInvitePreviewRow>& rows) {
    std::size_t ready = 0;
    for (const auto& r : rows) ready += r.issue == BulkInviteRowIssue::none;
    std::string out = std::to_string(ready) + " ready to send";
    if (ready < rows.size()) out += " \u00b7 " + std::to_string(rows.size() - ready) + " will be skipped";
    return out;
}

std::optional<std::string> BulkMemberInviteSheet::offDomainBanner(const std::vector<BulkInvitePreviewRow>& rows,
                                                                  const std::vector<std::string>& domains) {
    std::size_t off = 0;
    for (const auto& r : rows) off += r.issue == BulkInviteRowIssue::none && r.offDomain;
    if (off == 0) return std::nullopt;
    return std::to_string(off) + " " + (off == 1 ? "address is" : "addresses are") + " outside " +
           joined(domains, ", ") + ". The server will reject " + (off == 1 ? "it" : "them") +
           " unless you are a Quorvane admin.";
}

std::string BulkMemberInviteSheet::offDomainLine(const std::vector<std::string>& domains) {
    return "Not a " + joined(domains, " / ") + " address";
}

std::string BulkMemberInviteSheet::sendLabel(std::size_t ready) {
    return "Send " + std::to_string(ready) + " " + (ready == 1 ? "invite" : "invites");
}

std::vector<std::pair<std::size_t, std::size_t>> BulkMemberInviteSheet::batchesOf(std::size_t ready) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t start = 0; start < ready; start += kBatchSize)
        out.emplace_back(start, std::min(start + kBatchSize, ready));
    return out;
}

std::vector<BatchSpaceInviteRequestRow> BulkMemberInviteSheet::requestRows(
    const std::vector<BulkInvitePreviewRow>& batch, const std::string& note, const std::string& spaceName) {
    const bool ownNote = text::isBlank(note);
    std::vector<BatchSpaceInviteRequestRow> out;
    out.reserve(batch.size());
    for (const BulkInvitePreviewRow& r : batch) {
        BatchSpaceInviteRequestRow row;
        row.email = r.draft.email;
        row.firstName = r.draft.firstName;
        row.lastName = r.draft.lastName;
        if (r.memberType) row.memberType = std::string(r.memberType->code());
        row.roleOnAccept = r.access == "admin" ? "admin" : "member";
        if (ownNote)
            row.inviterMessage = defaultInviteNote(r.draft.firstName ? std::optional<std::string_view>(*r.draft.firstName)
                                                                      : std::nullopt,
                                                   r.memberType, spaceName);
        out.push_back(std::move(row));
    }
    return out;
}

std::optional<nlohmann::ordered_json> BulkMemberInviteSheet::facultySchoolRecord(const BulkInviteSpace& space) {
    const std::string name = text::trim(space.facultyDentalSchoolName.value_or(""));
    if (name.empty()) return std::nullopt;
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["name"] = name;
    if (space.facultyDentalSchoolId) record["id"] = *space.facultyDentalSchoolId;
    return record;
}

std::string BulkMemberInviteSheet::batchError(bool answered, std::exception_ptr failure) {
    if (!failure) return answered ? std::string() : std::string(kUnreachable);
    if (const auto* refused = platform::errorAs<InviteRequestException>(failure)) {
        const std::string message = text::trim(refused->message.value_or(""));
        return message.empty() ? std::string(kRefused) : message;
    }
    return kNotSent;
}

std::vector<BulkMemberInviteSheet::_RowOutcome> BulkMemberInviteSheet::outcomesOf(
    const std::vector<BulkInvitePreviewRow>& batch, const std::optional<BatchSpaceInviteResult>& result,
    const std::optional<std::string>& batchError) {
    std::map<int, BatchSpaceInviteRowResult> byIndex;
    if (result)
        for (const BatchSpaceInviteRowResult& r : result->rows) byIndex.emplace(r.index, r);
    std::vector<_RowOutcome> out;
    out.reserve(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        _RowOutcome o{batch[i], std::nullopt, std::nullopt};
        if (auto it = byIndex.find(static_cast<int>(i)); it != byIndex.end())
            o.result = it->second;
        else
            o.error = batchError && !batchError->empty() ? *batchError : std::string(kNoResult);
        out.push_back(std::move(o));
    }
    return out;
}

std::string BulkMemberInviteSheet::resultsSummary(const std::vector<_RowOutcome>& outcomes) {
    std::size_t sent = 0, skipped = 0, failed = 0;
    for (const _RowOutcome& o : outcomes) {
        const auto status = o.result ? std::optional(o.result->status) : std::nullopt;
        if (status == BatchSpaceInviteStatus::sent)
            ++sent;
        else if (status == BatchSpaceInviteStatus::alreadyMember || status == BatchSpaceInviteStatus::alreadyInvited)
            ++skipped;
        else
            ++failed;
    }
    std::string out = std::to_string(sent) + " sent";
    if (skipped > 0) out += " \u00b7 " + std::to_string(skipped) + " skipped";
    if (failed > 0) out += " \u00b7 " + std::to_string(failed) + " failed";
    return out;
}

std::optional<std::string> BulkMemberInviteSheet::notDeliveredBanner(const std::vector<_RowOutcome>& outcomes) {
    std::size_t undelivered = 0;
    for (const _RowOutcome& o : outcomes)
        undelivered += o.result && o.result->status == BatchSpaceInviteStatus::sent && !o.result->emailSent;
    if (undelivered == 0) return std::nullopt;
    return std::to_string(undelivered) + " " + (undelivered == 1 ? "invite was" : "invites were") +
           " created but the email was not delivered. Resend from the invites list.";
}

BulkMemberInviteSheet::ResultLine BulkMemberInviteSheet::resultLine(const _RowOutcome& o) {
    if (!o.result) return {Tone::error, "error", "Failed: " + o.error.value_or(kNoResult)};
    const BatchSpaceInviteRowResult& r = *o.result;
    auto failed = [&](const char* fallback) {
        return "Failed: " + (r.error && !r.error->empty() ? *r.error : std::string(fallback));
    };
    switch (r.status) {
        case BatchSpaceInviteStatus::sent:
            if (r.emailSent) return {Tone::success, "check_circle", "Sent"};
            return {Tone::warning, "mark_email_unread",
                    "Invite created, email not delivered. Resend from the invites list."};
        case BatchSpaceInviteStatus::alreadyMember: return {Tone::muted, "person", "Already a member"};
        case BatchSpaceInviteStatus::alreadyInvited: return {Tone::muted, "schedule", "Already invited"};
        case BatchSpaceInviteStatus::domainRejected: return {Tone::error, "block", failed("email domain not allowed")};
        case BatchSpaceInviteStatus::invalid:
        case BatchSpaceInviteStatus::failed: return {Tone::error, "error", failed("could not create invite")};
    }
    return {Tone::error, "error", failed("could not create invite")};
}

}  // namespace quorvane
