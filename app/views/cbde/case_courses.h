#pragma once
// What the case page needs of the courses beyond their providers: whether
// the owner may submit, the owner's feedback section and the submission
// flow.
#include <string>
#include <vector>

#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/views/start_submission_flow.h"
#include "app/views/cbde/widgets/case_feedback_section.h"
#include "platform/state/async_value.h"

namespace quorvane {

// Whether the member is enrolled in at least one course (none while unknown).
bool hasEnrolledCourses(const platform::AsyncValue<std::vector<SpaceModel>>& courses);

}  // namespace quorvane
