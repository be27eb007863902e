#include "app/views/bug_report/support_dialogs.h"

#include "app/views/bug_report/bug_report_dialog.h"
#include "app/views/feature_request/feature_request_dialog.h"
#include "app/views/launcher/launcher_model.h"
#include "app/views/main/me_hub/me_hub_page.h"

namespace quorvane {

// Both open over the launcher's container, which is the window's when the
// context has no router of its own.
void addSupportDialogs(LauncherSupport& launcher) {
    launcher.openBugReportDialog = [](Gtk::Widget& context, const std::string& location) {
        return openBugReportDialog(context, location, launcherContainerOf(context));
    };
    launcher.openFeatureRequestDialog = [](Gtk::Widget& context) {
        return openFeatureRequestDialog(context, launcherContainerOf(context));
    };
}

void addMeHubSupportDialogs(MeHubHooks& meHub) {
    meHub.reportBug = [](Gtk::Widget& context, const std::string& location) {
        openBugReportDialog(context, location, launcherContainerOf(context)).ignore();
    };
    meHub.requestFeature = [](Gtk::Widget& context) {
        openFeatureRequestDialog(context, launcherContainerOf(context)).ignore();
    };
}

}  // namespace quorvane
