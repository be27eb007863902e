#pragma once
// Readings of the grading queue: what a queue item shows beside its
// submission. Its optional texts count as absent when blank.
#include <optional>
#include <string>
#include <vector>

#include "vorn/v1/cbde_service.pb.h"

namespace quorvane {

struct GradingQueueItemReading {
    std::optional<std::string> contextName;
    std::optional<std::string> gradingOrganizationId;
    std::vector<std::string> procedureCategoryIds;
    std::optional<std::string> assignmentName;
    std::optional<std::string> assignmentDefaultCategoryId;

    bool operator==(const GradingQueueItemReading&) const = default;
};

// A text that is absent, empty or only white space is none; a present text
// is kept as sent.
std::optional<std::string> presentUnlessBlank(bool present, const std::string& text);

GradingQueueItemReading readGradingQueueItem(const vorn::v1::GradingQueueItem& item);

}  // namespace quorvane
