#pragma once
// What the case page needs of the courses: the member's enrolled courses,
// a case's submissions and assessments, the owner's feedback section and
// the submission flow. Until courses land the member has no course, a case
// has no submission, the section shows nothing and the flow ends at once.
#include <gtkmm/box.h>

#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_family.h"
#include "platform/state/provider_types.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

using CourseIds = std::vector<std::string>;
extern const platform::Provider<platform::AsyncValue<CourseIds>> enrolledCoursesProvider;
// Keyed by case id.
extern const platform::FutureProviderFamily<std::vector<std::string>, std::string> caseSubmissionsProvider;
extern const platform::FutureProviderFamily<std::vector<std::string>, std::string> caseAssessmentsProvider;

// Whether the member is enrolled in at least one course (none while unknown).
bool hasEnrolledCourses(const platform::AsyncValue<CourseIds>& courses);

class CaseFeedbackSection : public Gtk::Box {
public:
    CaseFeedbackSection(platform::ProviderContainer& container, std::string caseId, std::string memberId,
                        bool refreshOnOpen);
};

struct StartSubmissionFlow {
    static platform::Future<void> show(Gtk::Widget& context, platform::ProviderContainer& container,
                                       std::string caseId, std::string memberId);
};

}  // namespace quorvane
