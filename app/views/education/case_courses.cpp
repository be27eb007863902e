#include "app/views/education/case_courses.h"

#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<platform::AsyncValue<CourseIds>> enrolledCoursesProvider(
    "enrolledCoursesProvider", [](platform::Ref) { return platform::AsyncValue<CourseIds>::data({}); });

const platform::FutureProviderFamily<std::vector<std::string>, std::string> caseSubmissionsProvider(
    "caseSubmissionsProvider",
    [](platform::Ref, std::string) { return platform::Future<std::vector<std::string>>::ready({}); });

const platform::FutureProviderFamily<std::vector<std::string>, std::string> caseAssessmentsProvider(
    "caseAssessmentsProvider",
    [](platform::Ref, std::string) { return platform::Future<std::vector<std::string>>::ready({}); });

bool hasEnrolledCourses(const platform::AsyncValue<CourseIds>& courses) {
    const CourseIds* ids = courses.valueOrNull();
    return ids && !ids->empty();
}

CaseFeedbackSection::CaseFeedbackSection(platform::ProviderContainer&, std::string, std::string, bool)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("case-feedback-section");
    set_no_show_all(true);
}

platform::Future<void> StartSubmissionFlow::show(Gtk::Widget&, platform::ProviderContainer&, std::string, std::string) {
    return platform::Future<void>::ready({});
}

}  // namespace quorvane
