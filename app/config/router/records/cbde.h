#pragma once
// The dean's pages of a dental school: the cohort, its competency
// framework and a student's record.
#include <any>
#include <map>
#include <string>
#include <vector>

#include "platform/router/route.h"

namespace quorvane {

// The extra that names a school and a student for the dean's pages.
using NamedExtra = std::map<std::string, std::any>;

// The cohort dashboard's route, with the path parameter "schoolId" and the
// extra's "schoolName".
inline constexpr const char* kCohortDashboardRouteName = "cbde-cohort-dashboard";

}  // namespace quorvane
