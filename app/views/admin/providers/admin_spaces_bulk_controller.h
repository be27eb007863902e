#pragma once
// The administrators' bulk actions over spaces: archive, visibility,
// template and the permanent delete, which a dry run prices first. One call
// at a time; a success reloads the directory, a failure leaves it alone.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/state/async_notifier_provider.h"

namespace quorvane {

struct AdminSpacesPerSpace {
    // The text form of "space_id"; "?" when the entry has none.
    std::string spaceId = "?";
    // The sum of its "child_row_counts"; a count that is no whole number is 0.
    std::int64_t relatedRows = 0;

    bool operator==(const AdminSpacesPerSpace&) const = default;
};

// A dry run's answer is an error, never "proceed with 0 rows", unless it
// says whether the delete may go ahead.
class AdminSpacesPreflightMissing : public std::runtime_error {
public:
    AdminSpacesPreflightMissing() : std::runtime_error("The pre-flight check gave no answer.") {}
};

struct AdminSpacesPreflight {
    bool canProceed = false;
    std::vector<AdminSpacesPerSpace> perSpace;
    std::int64_t totalChildRows = 0;
    std::optional<std::string> reasonIfBlocked;

    // From the whole dry-run answer: AdminSpacesPreflightMissing without a
    // "preflight" object or its "can_proceed"; a value of the wrong kind
    // throws as well.
    static AdminSpacesPreflight fromAnswer(const nlohmann::ordered_json& answer);
};

struct AdminSpacesBulkResult {
    std::vector<std::string> affectedIds;
    // The ids the server could not act on.
    std::vector<std::string> failedIds;
    std::vector<std::string> auditLogIds;
    // What refused a permanent delete: the organizations' names (their ids
    // when unnamed).
    std::vector<std::string> blockingOrganizations;
    std::optional<std::string> error;
};

// The body of an executing call: "action", "space_ids", then "template_id"
// and "is_private" when given; never "dry_run".
nlohmann::ordered_json adminSpacesBulkBody(std::string_view action, const std::vector<std::string>& ids,
                                           std::optional<bool> isPrivate, std::optional<std::string> templateId);
// The dry run's body: "action" "hard_delete", "space_ids", "dry_run" true.
nlohmann::ordered_json adminSpacesPreflightBody(const std::vector<std::string>& ids);

// "• 3f2a9c1e…: 12 related row(s)"; with the space's name the line names it
// first: "• Perio Club (3f2a9c1e…): 12 related row(s)".
std::string perSpaceBlastLineText(const AdminSpacesPerSpace& entry, std::optional<std::string> name = std::nullopt);

// What the administrator is told after a call: `verb` and the spaces the
// server acted on ("Archived 3 space(s)."), or, when some failed, how many
// of those sent ("Archived 3 of 5 space(s); 2 failed.") as a warning.
struct AdminSpacesBulkOutcome {
    std::string text;
    bool partial = false;
};
AdminSpacesBulkOutcome adminSpacesBulkOutcome(std::string_view verb, std::size_t sent,
                                              const AdminSpacesBulkResult& result);

class AdminSpacesBulkController : public platform::AsyncNotifier<std::monostate>,
                                  public std::enable_shared_from_this<AdminSpacesBulkController> {
public:
    platform::Future<std::monostate> build() override;

    // The dry run of a permanent delete; every failure reaches the caller.
    platform::Future<AdminSpacesPreflight> preflight(std::vector<std::string> ids);
    // The action itself. Refusals come back as a result with an error; only
    // an answer of the wrong shape fails. A call made while another runs is
    // refused without a request.
    platform::Future<AdminSpacesBulkResult> execute(std::string action, std::vector<std::string> ids,
                                                    std::optional<bool> isPrivate = std::nullopt,
                                                    std::optional<std::string> templateId = std::nullopt);
    bool running() const { return running_; }

private:
    bool running_ = false;
};

// Kept for the session's life; no screen watches its state.
extern const platform::AsyncNotifierProvider<AdminSpacesBulkController> adminSpacesBulkControllerProvider;

}  // namespace quorvane
