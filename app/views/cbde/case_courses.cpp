#include "app/views/cbde/case_courses.h"

namespace quorvane {

bool hasEnrolledCourses(const platform::AsyncValue<std::vector<SpaceModel>>& courses) {
    const auto* list = courses.valueOrNull();
    return list && !list->empty();
}

}  // namespace quorvane
