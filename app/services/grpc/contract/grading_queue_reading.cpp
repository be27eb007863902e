#include "app/services/grpc/contract/grading_queue_reading.h"

#include <glib.h>

namespace quorvane {

std::optional<std::string> presentUnlessBlank(bool present, const std::string& text) {
    if (!present) return std::nullopt;
    for (char c : text)
        if (!g_ascii_isspace(c)) return text;
    return std::nullopt;
}

GradingQueueItemReading readGradingQueueItem(const vorn::v1::GradingQueueItem& item) {
    GradingQueueItemReading r;
    r.contextName = presentUnlessBlank(item.has_context_name(), item.context_name());
    r.gradingOrganizationId = presentUnlessBlank(item.has_grading_organization_id(), item.grading_organization_id());
    r.procedureCategoryIds.assign(item.procedure_category_ids().begin(), item.procedure_category_ids().end());
    r.assignmentName = presentUnlessBlank(item.has_assignment_name(), item.assignment_name());
    r.assignmentDefaultCategoryId =
        presentUnlessBlank(item.has_assignment_default_category_id(), item.assignment_default_category_id());
    return r;
}

}  // namespace quorvane
