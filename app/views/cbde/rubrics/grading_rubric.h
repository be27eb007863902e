#pragma once
// Which rubric grades a submission: the pair (space, organization) it is
// picked with, and the lookup that gives the space's effective template
// when the space is known, else the organization's template.
#include <optional>
#include <string>

#include "app/models/cbde/cbde_records.h"
#include "app/models/cbde/rubric_template.h"
#include "platform/state/provider_types.h"

namespace quorvane {

struct GradingRubricScope {
    std::string spaceId;
    std::optional<std::string> organizationId;
    auto operator<=>(const GradingRubricScope&) const = default;
};

struct EffectiveTemplateKey {
    CbdeTemplateKind kind = CbdeTemplateKind::faculty;
    std::string procedureCategoryId;
    std::string spaceId;
    auto operator<=>(const EffectiveTemplateKey&) const = default;
};
std::string toProviderArgText(const EffectiveTemplateKey& key);

struct GradingRubricKey {
    GradingRubricScope scope;
    CbdeTemplateKind kind = CbdeTemplateKind::faculty;
    std::string procedureCategoryId;
    auto operator<=>(const GradingRubricKey&) const = default;
};
std::string toProviderArgText(const GradingRubricKey& key);

// The organization whose rubric grades the submission: the one the server
// named (even none), else the signed-in member's primary organization.
std::optional<std::string> resolveGradingOrganizationId(platform::ProviderContainer& container,
                                                        const CaseSubmissionModel& submission);
// The scope of `spaceId`, else of the submission's course; no request, never fails.
GradingRubricScope gradingRubricScope(platform::ProviderContainer& container, const CaseSubmissionModel& submission,
                                      std::optional<std::string> spaceId = std::nullopt);

// The space's effective template of a kind and category.
extern const platform::FutureProviderFamily<std::optional<CaseReviewTemplate>, EffectiveTemplateKey>
    effectiveCaseReviewTemplateProvider;
extern const platform::FutureProviderFamily<std::optional<CaseReviewTemplate>, GradingRubricKey> gradingRubricProvider;

}  // namespace quorvane
