// The Career tab: its body comes from the career feature, given the member
// and the NPI result; the NPI practice import it starts is here.
#include "app/views/profile/view/profile_settings_page.h"

#include <glibmm/ustring.h>

#include <memory>
#include <utility>

#include "app/api/vexo_instance.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/services/npi/npi_link_status_service.h"
#include "app/services/npi/npi_location_enhancement_service.h"
#include "app/services/practice/npi_practice_import_controller.h"
#include "app/views/location/location_controller.h"
#include "app/views/shared/npi/npi_location_selection_dialog.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

CareerTabBuilder& careerBuilder() {
    static CareerTabBuilder b;
    return b;
}

}  // namespace

std::string npiImportResultText(const NPIPracticeImportResult& result) {
    std::string text = "Imported " + std::to_string(result.summary.practicesCreated + result.summary.practicesLinked) +
                       " practice(s)";
    if (result.summary.locationsCreated > 0)
        text += "\n" + std::to_string(result.summary.locationsCreated) + " location(s) created";
    if (result.hasErrors()) text += "\n" + std::to_string(result.summary.errors) + " error(s)";
    return text;
}

void ProfileSettingsPage::setCareerTabBuilder(CareerTabBuilder builder) { careerBuilder() = std::move(builder); }

Gtk::Widget* ProfileSettingsPage::buildCareerTab() {
    CareerTabInputs in{*member_, npiResult_, [this] { showLocationImportDialog().ignore(); }};
    Gtk::Widget* body = careerBuilder() ? careerBuilder()(container_, in) : nullptr;
    return body ? body : Gtk::make_managed<Gtk::Box>();
}

platform::Future<void> ProfileSettingsPage::showLocationImportDialog() {
    auto alive = lifetime_.token();
    WidgetSnackBarContext snack(*this);
    if (!npiSuggestions_) {
        SnackBarMessenger::showInfo(snack, "Please wait for NPI verification to complete", std::chrono::seconds(2));
        co_return;
    }
    std::vector<UserLocationModel> practices;
    if (const SuggestionValue* v = npiSuggestions_->find("allLocations"))
        if (const auto* list = std::get_if<std::vector<UserLocationModel>>(v))
            for (const auto& l : *list)
                if (l.locationType == LocationType::practice) practices.push_back(l);
    if (practices.empty()) {
        SnackBarMessenger::showInfo(snack, "No practice locations found in NPI registry", std::chrono::seconds(3));
        co_return;
    }
    std::optional<std::vector<NPIPracticeLocation>> registry;
    if (npiResult_ && npiResult_->providerInfo) {
        registry.emplace();
        for (const auto& a : npiResult_->providerInfo->practiceLocations)
            if (a.addressPurpose && Glib::ustring(*a.addressPurpose).lowercase() == "location") registry->push_back(a);
    }
    std::optional<NPILocationSelectionResult> chosen;
    try {
        auto api = platform::read(container_, vexoInstanceProvider(std::nullopt));
        auto enhancement = std::make_shared<NPILocationEnhancementService>(api);
        auto enhancing = enhancement->enhanceUserLocations(practices, registry);
        std::vector<UserLocationModel> enhanced = co_await std::move(enhancing);
        if (!alive) co_return;
        npiSuggestions_->set("allLocations", enhanced);
        auto links = std::make_shared<NPILinkStatusService>(api);
        auto checking = links->checkLinkedStatus(enhanced);
        std::vector<EnrichedNPILocation> enriched = co_await std::move(checking);
        if (!alive) co_return;
        auto dialog = NPILocationSelectionDialog::show(
            *this, {.locations = enriched,
                    .providerName = std::string(firstName->get_text()) + " " + std::string(lastName->get_text())});
        chosen = co_await std::move(dialog);
    } catch (...) {
        if (alive) snackError(std::current_exception(), "ProfileSettings.loadNpiLocations",
                              "Couldn't load NPI locations. Please try again.");
        co_return;
    }
    if (!alive || !chosen || chosen->roleAssignments.empty()) co_return;
    const auto selections = chosen->roleAssignments;
    // The progress notice replaces whatever is showing, so the result that
    // replaces it is not queued behind an older notice.
    hideCurrentSnack();
    SnackBarMessenger::showInfo(WidgetSnackBarContext(*this),
                                "Importing " + std::to_string(selections.size()) + " practice(s)...",
                                std::chrono::seconds(30));
    try {
        auto importing = platform::notifier(container_, nPIPracticeImportControllerProvider)
                             ->importPracticesFromNPIWithRoles(selections);
        NPIPracticeImportResult result = co_await std::move(importing);
        if (!alive) co_return;
        state_.locationsChanged = true;
        refreshBar();
        auto reloading = platform::notifier(container_, locationControllerProvider)->refreshLocations();
        co_await std::move(reloading);
        if (!alive) co_return;
        hideCurrentSnack();
        WidgetSnackBarContext done(*this);
        if (result.hasErrors())
            SnackBarMessenger::showWarning(done, npiImportResultText(result), std::chrono::seconds(5));
        else
            SnackBarMessenger::showSuccess(done, npiImportResultText(result), std::chrono::seconds(5));
    } catch (...) {
        if (alive) hideCurrentSnack();
        if (alive) snackError(std::current_exception(), "ProfileSettings.importPractices",
                              "Couldn't import your practices. Please try again.");
    }
}

}  // namespace quorvane
