#include "app/widgets/practice/practice_styles.h"

#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

const char* const kPracticeCss =
    ".practice-option, .npi-row { border-radius: 12px; padding: 10px 12px; border: 1px solid @outline_variant; }\n"
    ".practice-option-selected, .npi-row-selected { border-radius: 12px; padding: 9px 11px; border: 2px solid @primary; "
    "background-color: alpha(@primary, 0.06); }\n"
    ".npi-card { border-radius: 12px; padding: 12px; border: 1px solid @outline_variant; }\n"
    ".npi-chip { border-radius: 12px; padding: 2px 8px; font-size: 12px; "
    "background-color: @secondary_container; color: @on_secondary_container; }\n"
    ".npi-error-banner { border-radius: 8px; padding: 8px 10px; color: @on_error_container; "
    "background-color: @error_container; }\n"
    ".npi-primary-text { color: @primary; font-weight: 600; }\n"
    ".practice-row-action { color: @primary; font-weight: 600; }\n"
    "label.error { color: @error; }\n";

}  // namespace

void ensurePracticeStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(kPracticeCss);
}

}  // namespace quorvane
