#pragma once
// What the case page needs of the courses beyond their providers: the
// owner's feedback section and the submission flow. Until the student's
// screens land the section shows nothing and the flow ends at once.
#include <gtkmm/box.h>

#include <string>
#include <vector>

#include "app/views/cbde/providers/cbde_providers.h"
#include "platform/async/future.h"
#include "platform/state/async_value.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// Whether the member is enrolled in at least one course (none while unknown).
bool hasEnrolledCourses(const platform::AsyncValue<std::vector<SpaceModel>>& courses);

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
