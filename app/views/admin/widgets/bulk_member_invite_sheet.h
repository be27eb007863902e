#pragma once
// Inviting many people into one space at once: what the bulk invite sheet
// offers, says and sends. These are its rules and texts, free of the
// toolkit: the member types a space offers and their labels, each review
// tile's lines, the summaries and banners, and the sending in batches of
// fifty with one outcome per person.
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/models/enums/member_type_copy.h"
#include "app/repositories/invite/invite_repository.h"
#include "app/utils/bulk_invite_parser.h"
#include "platform/async/future.h"
#include "platform/ui/text_file_open.h"

namespace Gtk {
class Widget;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

// What the sheet knows of its space for as long as it is open.
struct BulkInviteSpace {
    std::string spaceId;
    std::string spaceName;
    std::vector<std::string> allowedEmailDomains;
    bool isSchoolSpace = false;
    bool isCourseSpace = false;
    std::optional<std::string> facultyDentalSchoolId;
    std::optional<std::string> facultyDentalSchoolName;
    std::unordered_set<std::string> memberEmails;
    // Whose addresses join memberEmails as the member directory brings them.
    std::unordered_set<std::string> memberUserIds;
};

class BulkMemberInviteSheet {
public:
    static constexpr std::size_t kBatchSize = 50;
    static constexpr const char* kUnreachable = "Could not reach the server. Try again.";
    static constexpr const char* kRefused = "The server refused these invites.";
    static constexpr const char* kNotSent = "Could not send these invites. Try again.";
    static constexpr const char* kNoResult = "No result returned for this row.";

    // Opens the sheet over `context` at 88 % of the window's height;
    // completes when it closes. `choose` stands in for the desktop's file
    // dialog when given.
    static platform::Future<void> show(Gtk::Widget& context, platform::ProviderContainer& container,
                                       BulkInviteSpace space, platform::FileChooser choose = {});

    static std::string previewRowKey(std::size_t position);
    static std::string resultRowKey(std::size_t position);
    // "Sending 1-50 of 120"; positions counted from 1.
    static std::string sendingProgress(std::size_t first, std::size_t last, std::size_t total);

    // A school or course offers faculty, residents, students and staff; any
    // other space dentists and dental staff.
    static std::vector<MemberTypeCopy> _roleChoices(bool isSchoolSpace);
    // The short label a school gives its four types, else the type's own.
    static std::string _roleLabel(MemberTypeCopy type, bool isSchoolSpace);
    static std::string _accessLabel(const BulkInvitePreviewRow& row);
    // None for a row that can be sent.
    static std::optional<std::string> _previewIssueText(const BulkInvitePreviewRow& row);
    // Trimmed, blank ones dropped, lower-cased, the first "@" removed.
    static std::vector<std::string> _domains(const std::vector<std::string>& allowed);
    // "3 ready to send · 2 will be skipped"
    static std::string previewSummary(const std::vector<BulkInvitePreviewRow>& rows);
    // The warning over rows that can be sent but lie off the space's domains.
    static std::optional<std::string> offDomainBanner(const std::vector<BulkInvitePreviewRow>& rows,
                                                      const std::vector<std::string>& domains);
    // A tile's warning line for a sendable row off the domains.
    static std::string offDomainLine(const std::vector<std::string>& domains);
    // "Send 3 invites"
    static std::string sendLabel(std::size_t ready);

    struct _RowOutcome {
        BulkInvitePreviewRow row;
        std::optional<BatchSpaceInviteRowResult> result;
        std::optional<std::string> error;
    };
    enum class Tone { success, warning, muted, error };
    struct ResultLine {
        Tone tone;
        std::string icon;
        std::string text;
    };

    // The [start, end) of each batch of `ready` rows, fifty at most each.
    static std::vector<std::pair<std::size_t, std::size_t>> batchesOf(std::size_t ready);
    // The request rows of one batch: the person's own note only when the
    // sheet's note is blank.
    static std::vector<BatchSpaceInviteRequestRow> requestRows(const std::vector<BulkInvitePreviewRow>& batch,
                                                               const std::string& note, const std::string& spaceName);
    // The faculty school sent with every batch, when the space names one.
    static std::optional<nlohmann::ordered_json> facultySchoolRecord(const BulkInviteSpace& space);
    // What a batch's failure says on each of its rows; none when it answered.
    static std::string batchError(bool answered, std::exception_ptr failure);
    // One outcome per row of the batch, by the answer's index within it.
    static std::vector<_RowOutcome> outcomesOf(const std::vector<BulkInvitePreviewRow>& batch,
                                               const std::optional<BatchSpaceInviteResult>& result,
                                               const std::optional<std::string>& batchError);
    static std::string resultsSummary(const std::vector<_RowOutcome>& outcomes);
    static std::optional<std::string> notDeliveredBanner(const std::vector<_RowOutcome>& outcomes);
    static ResultLine resultLine(const _RowOutcome& outcome);
};

}  // namespace quorvane
