#pragma once
// A thin determinate bar for a step of a sign-up sequence: step of count,
// announced as "Step <step> of <count>".
#include <gtkmm/progressbar.h>

namespace quorvane {

class OnboardingProgressBar : public Gtk::ProgressBar {
public:
    OnboardingProgressBar(int step, int count);
};

}  // namespace quorvane
