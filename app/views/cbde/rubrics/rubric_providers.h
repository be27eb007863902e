#pragma once
// The reads the rubric screens and grading share: the member's rights over
// a school's rubrics, the school's rubrics and their history, the default
// rubrics, and (from their own homes) the EPA framework and the rubric in
// effect for a space. Each is dropped once nothing watches it; nothing
// here refreshes by itself: invalidateRubricLibrary after a publish,
// customise or retire.
#include <string>
#include <vector>

#include "app/models/cbde/rubric_template.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/rubrics/grading_rubric.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// By school space id.
extern const platform::FutureProviderFamily<RubricAccess, std::string> rubricAccessProvider;
// By organization id: its current rubrics, and with the retired ones too.
extern const platform::FutureProviderFamily<std::vector<CaseReviewTemplate>, std::string> schoolRubricsProvider;
extern const platform::FutureProviderFamily<std::vector<CaseReviewTemplate>, std::string> schoolRubricHistoryProvider;
// The rubrics of no organization.
extern const platform::FutureProvider<std::vector<CaseReviewTemplate>> defaultRubricsProvider;

// After a rubric is published, customised or retired: the organization's
// two lists, the defaults and every key of both template families, so
// grading resolves the new version.
void invalidateRubricLibrary(platform::ProviderContainer& container, const std::string& organizationId);

}  // namespace quorvane
