#include "app/views/shared/npi/npi_styles.h"

#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

const char* const kCss =
    ".npi-verification { border-radius: 12px; padding: 16px; border: 1px solid; }\n"
    ".npi-verification.npi-verified { border-color: alpha(@app_success, 0.5); background-color: alpha(@app_success, 0.08); }\n"
    ".npi-verification.npi-warning { border-color: alpha(@app_warning, 0.5); background-color: alpha(@app_warning, 0.08); }\n"
    ".npi-verification.npi-verified .npi-state-ink { color: @app_success; }\n"
    ".npi-verification.npi-warning .npi-state-ink { color: @app_warning; }\n"
    ".npi-title { font-weight: 600; font-size: 15px; }\n"
    ".npi-subtitle { font-size: 12px; color: @on_surface_variant; }\n"
    ".npi-source-chip { border-radius: 16px; padding: 4px 10px; color: @app_info; "
    "background-color: alpha(@app_info, 0.12); font-size: 12px; }\n"
    ".npi-warning-strip { border-radius: 8px; padding: 10px 12px; color: @app_warning_text; "
    "background-color: alpha(@app_warning, 0.15); }\n"
    ".npi-compact .npi-warning-strip { padding: 6px 8px; font-size: 12px; }\n"
    ".npi-locked entry { background-color: alpha(@on_surface, 0.06); color: @on_surface_variant; }\n"
    ".npi-field-note { font-size: 12px; color: @on_surface_variant; }\n"
    ".npi-registry-link label { color: @primary; text-decoration: underline; }\n"
    ".npi-registry-link { background: none; border: none; box-shadow: none; padding: 2px 0; }\n"
    ".practice-info-card { border-radius: 12px; padding: 16px; border: 1px solid @outline_variant; }\n"
    ".practice-info-title { font-weight: 600; }\n"
    ".practice-chip { border-radius: 12px; padding: 2px 8px; font-size: 11px; "
    "background-color: @secondary_container; color: @on_secondary_container; }\n"
    ".practice-link-value { color: @primary; text-decoration: underline; }\n"
    ".practice-open-badge { border-radius: 8px; padding: 1px 6px; font-size: 11px; }\n"
    ".practice-open-badge.open { background-color: @app_success_container; color: @app_success_text; }\n"
    ".practice-open-badge.closed { background-color: @error_container; color: @on_error_container; }\n"
    ".practice-status-ok { color: @app_success; }\n"
    ".practice-status-warn { color: @app_warning; }\n";

}  // namespace

void ensureNpiStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(kCss);
}

}  // namespace quorvane
