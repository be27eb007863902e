#include "app/views/bug_report/support_dialogs.h"

#include "app/config/router/app_router.h"
#include "app/views/bug_report/bug_report_dialog.h"
#include "app/views/feature_request/feature_request_dialog.h"
#include "app/views/launcher/launcher_model.h"
#include "app/views/main/me_hub/me_hub_page.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {
namespace {

// The launcher sits outside the navigator: both open over the window's
// container when the context has no router of its own.
platform::ProviderContainer* supportContainerOf(Gtk::Widget& context) {
    if (platform::Router* router = platform::routerOf(context)) return router->container();
    return platform::ProviderScope::of(context);
}

}  // namespace

void installSupportDialogs() {
    LauncherSupport& launcher = LauncherSupport::current();
    launcher.openBugReportDialog = [](Gtk::Widget& context, const std::string& location) {
        return openBugReportDialog(context, location, supportContainerOf(context));
    };
    launcher.openFeatureRequestDialog = [](Gtk::Widget& context) {
        return openFeatureRequestDialog(context, supportContainerOf(context));
    };
    MeHubHooks& meHub = meHubHooks();
    meHub.reportBug = [](Gtk::Widget& context, const std::string& location) {
        openBugReportDialog(context, location, supportContainerOf(context)).ignore();
    };
    meHub.requestFeature = [](Gtk::Widget& context) {
        openFeatureRequestDialog(context, supportContainerOf(context)).ignore();
    };
}

}  // namespace quorvane
