#include "app/config/router/feature_locations.h"

#include "app/views/placeholder/placeholder_page.h"

namespace quorvane {

PageShellWrapper& pageShellWrapper() {
    static PageShellWrapper wrapper;
    return wrapper;
}

Gtk::Widget* inPageShell(Gtk::Widget* page, const PageShellOptions& options) {
    if (const auto& wrap = pageShellWrapper()) return wrap(page, options);
    return page;
}

namespace {

platform::GoRoute standIn(std::string location, std::string name, std::string page, PageShellOptions shell) {
    platform::GoRoute g;
    g.path = std::move(location);
    g.name = std::move(name);
    g.builder = [page = std::move(page), shell](platform::RouteContext&, const platform::RouterState&) {
        return inPageShell(placeholderPage(page), shell);
    };
    return g;
}

}  // namespace

std::vector<platform::GoRoute> featureStandInRoutes() {
    return {
        standIn(FeatureLocations::jobs(), "jobs", "JobsBrowsePage", {true, "", FeatureLocations::jobs()}),
        standIn(FeatureLocations::credentials(), "credentials", "CredentialVaultPage",
                {true, "ce", FeatureLocations::credentials()}),
        standIn(FeatureLocations::grading(), "grading", "GradingQueuePage", {}),
        standIn(FeatureLocations::calibration(), "calibration", "MyCalibrationPage", {}),
        standIn(FeatureLocations::files(), "files", "FilesPage", {}),
        standIn(FeatureLocations::designSystem(), "design-system", "DesignSystemPage", {}),
    };
}

}  // namespace quorvane
