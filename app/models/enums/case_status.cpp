#include "app/models/enums/case_status.h"

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

constexpr std::array<std::string_view, CaseStatus::count> kCaseStatusNames = {"planned", "inTreatment", "completed", "postOpEvaluation", "unknown"};
constexpr std::array<std::string_view, CaseStatus::count> kCaseStatusLabels = {
    "Planned", "In Treatment", "Completed", "Post-Op Evaluation", "Unknown",
};
static_assert(static_cast<std::size_t>(CaseStatus::unknown) + 1 == CaseStatus::count);

}  // namespace

std::string_view CaseStatus::name() const noexcept { return kCaseStatusNames[index()]; }
std::string CaseStatus::toString() const { return enum_detail::qualifiedName("CaseStatus", name()); }

const std::array<CaseStatus, CaseStatus::count>& CaseStatus::values() {
    return enum_detail::kAllValues<CaseStatus>;
}

std::string_view CaseStatus::label() const noexcept { return kCaseStatusLabels[index()]; }

CaseStatus CaseStatus::fromName(std::optional<std::string_view> text) {
    return enum_detail::exactly<CaseStatus>(kCaseStatusNames, text).value_or(unknown);
}

const std::vector<CaseStatus>& CaseStatus::selectable() {
    static const std::vector<CaseStatus> list(values().begin(), values().end() - 1);
    return list;
}

std::ostream& operator<<(std::ostream& os, CaseStatus value) { return os << value.toString(); }

}  // namespace quorvane
