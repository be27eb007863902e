#include "app/views/education/case_courses.h"


namespace quorvane {

bool hasEnrolledCourses(const platform::AsyncValue<std::vector<SpaceModel>>& courses) {
    const auto* list = courses.valueOrNull();
    return list && !list->empty();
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
