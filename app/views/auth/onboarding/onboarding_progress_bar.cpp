#include "app/views/auth/onboarding/onboarding_progress_bar.h"

#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <string>

#include "app/views/auth/widgets/auth_styles.h"
#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

OnboardingProgressBar::OnboardingProgressBar(int step, int count) {
    installScreenStyleOnce("onboarding-progress",
                           "progressbar.onboarding-progress trough, progressbar.onboarding-progress progress "
                           "{ min-height: 3px; }\n");
    get_style_context()->add_class("onboarding-progress");
    set_fraction(count > 0 ? std::clamp(static_cast<double>(step) / count, 0.0, 1.0) : 0.0);
    a11y::setName(*this, "Step " + std::to_string(step) + " of " + std::to_string(count));
}

}  // namespace quorvane
