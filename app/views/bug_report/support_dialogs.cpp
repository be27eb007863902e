#include "app/views/bug_report/support_dialogs.h"

#include "app/views/bug_report/bug_report_dialog.h"
#include "app/views/feature_request/feature_request_dialog.h"
#include "app/views/launcher/launcher_model.h"
#include "app/views/main/me_hub/me_hub_page.h"

namespace quorvane {

void installSupportDialogs() {
    LauncherSupport& launcher = LauncherSupport::current();
    launcher.openBugReportDialog = [](Gtk::Widget& context, const std::string& location) {
        return openBugReportDialog(context, location);
    };
    launcher.openFeatureRequestDialog = [](Gtk::Widget& context) { return openFeatureRequestDialog(context); };
    MeHubHooks& meHub = meHubHooks();
    meHub.reportBug = [](Gtk::Widget& context, const std::string& location) {
        openBugReportDialog(context, location).ignore();
    };
    meHub.requestFeature = [](Gtk::Widget& context) { openFeatureRequestDialog(context).ignore(); };
}

}  // namespace quorvane
