#include "app/views/shared/npi/practice_import_dev_section.h"

#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/api/vexo_instance.h"
#include "app/core/errors/user_message.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/npi/npi_auto_population_service.h"
#include "app/services/npi/npi_link_status_service.h"
#include "app/services/npi/npi_location_enhancement_service.h"
#include "app/services/practice/npi_practice_import_controller.h"
#include "app/views/location/locations_dev_section.h"
#include "app/views/shared/npi/auto_fill_selection_dialog.h"
#include "app/views/shared/npi/npi_location_selection_dialog.h"
#include "app/widgets/practice/practice_search_widget.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

Gtk::Label* importDevHeading(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->get_style_context()->add_class("text-title-small");
    label->get_style_context()->add_class("dim-label");
    return label;
}

std::string importSummaryText(const NPIPracticeImportResult& r) {
    return "Imported " + std::to_string(r.imported.size()) + ", skipped " + std::to_string(r.skippedLocations.size()) +
           (r.hasErrors() ? ", " + std::to_string(r.errors.size()) + " failed" : std::string());
}

}  // namespace

PracticeImportDevSection::PracticeImportDevSection(platform::ProviderContainer& container, std::string fallbackNpi)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), container_(container), fallbackNpi_(std::move(fallbackNpi)) {
    set_name("practice-import-dev");
    pack_start(*importDevHeading("NPI practice import"), Gtk::PACK_SHRINK);
    npi_.set_name("npi-import-number");
    npi_.set_text(memberNpi());
    npi_.set_width_chars(12);
    a11y::setName(npi_, "NPI of the record to import from");
    importRow_.pack_start(npi_, Gtk::PACK_SHRINK);
    importRow_.pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                              .label = "Import practice locations",
                              .onPressed = lifetime_.guard([this] { startImport(); }),
                              .variant = MButtonVariant::secondary,
                              .key = "npi-import-start"}),
                          Gtk::PACK_SHRINK);
    importRow_.pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                              .label = "Auto-fill profile",
                              .onPressed = lifetime_.guard([this] { startAutoFill(); }),
                              .variant = MButtonVariant::secondary,
                              .key = "npi-autofill-start"}),
                          Gtk::PACK_SHRINK);
    pack_start(importRow_, Gtk::PACK_SHRINK);
    importStatus_.set_name("npi-import-status");
    importStatus_.set_xalign(0);
    importStatus_.set_line_wrap(true);
    importStatus_.set_text("Nothing imported yet");
    a11y::setLiveRegion(importStatus_);
    statusRow_.pack_start(importStatus_, Gtk::PACK_SHRINK);
    retry_ = Gtk::make_managed<MButton>(MButton::Params{.label = "Retry",
                                                        .onPressed = lifetime_.guard([this] { startImport(); }),
                                                        .variant = MButtonVariant::tertiary,
                                                        .key = "npi-import-retry"});
    // Its own parts shown now; the button itself only after a failure.
    retry_->show_all();
    retry_->hide();
    retry_->set_no_show_all(true);
    statusRow_.pack_start(*retry_, Gtk::PACK_SHRINK);
    pack_start(statusRow_, Gtk::PACK_SHRINK);
    autoFillStatus_.set_name("npi-autofill-status");
    autoFillStatus_.set_xalign(0);
    autoFillStatus_.set_text("No fields chosen yet");
    a11y::setLiveRegion(autoFillStatus_);
    pack_start(autoFillStatus_, Gtk::PACK_SHRINK);

    // Watched while the section lives, so an import reloads the lists.
    platform::ProviderBinding::watch(*this, container_, nPIPracticeImportControllerProvider, [](const auto&) {});
    pack_start(*importDevHeading("Practice search"), Gtk::PACK_SHRINK);
    Gtk::Label* picked = &picked_;
    search_ = Gtk::make_managed<PracticeSearchWidget>(
        container_, PracticeSearchWidget::Params{.onPracticeSelected = [picked](const PracticeModel& p) {
            picked->set_text("Picked: " + p.practiceName + (p.id.empty() ? " (still to be created)" : ""));
        }});
    search_->set_size_request(-1, 360);
    pack_start(*search_, Gtk::PACK_SHRINK);
    picked_.set_name("practice-picked");
    picked_.set_xalign(0);
    picked_.set_text("No practice picked yet");
    a11y::setLiveRegion(picked_);
    pack_start(picked_, Gtk::PACK_SHRINK);
    show_all();
}

PracticeImportDevSection::~PracticeImportDevSection() { lifetime_.end(); }

std::string PracticeImportDevSection::memberNpi() const {
    std::optional<UserModel> me = platform::read(container_, currentUserProvider);
    return me && me->npi && !me->npi->empty() ? *me->npi : fallbackNpi_;
}

void PracticeImportDevSection::showBusy(bool busy) {
    busy_ = busy;
    if (busy) {
        importStatus_.set_text("Checking your record's locations…");
        retry_->hide();
    }
}

void PracticeImportDevSection::startImport() {
    if (busy_) return;
    showBusy(true);
    std::shared_ptr<platform::Vexo> api = platform::read(container_, vexoInstanceProvider(std::nullopt));
    std::optional<UserModel> me = platform::read(container_, currentUserProvider);
    const std::string name = me ? me->firstName.value_or("") + " " + me->lastName.value_or("") : std::string();
    platform::WidgetLifetime::Token alive = lifetime_.token();
    const std::string npi = npi_.get_text().empty() ? memberNpi() : std::string(npi_.get_text());
    enrichedRecordLocations(npi, std::make_shared<NPIAutoPopulationService>(api),
                            std::make_shared<NPILocationEnhancementService>(api), std::make_shared<NPILinkStatusService>(api))
        .onResult([this, alive, name](const std::vector<EnrichedNPILocation>* locations, std::exception_ptr error) {
            if (!alive.alive()) return;
            showBusy(false);
            if (error || !locations || locations->empty()) {
                importStatus_.set_text(error ? userMessageFor(error, "Couldn't read your NPI record. Please try again.")
                                             : "Your NPI record lists no practice locations");
                // A registry that could not be read also comes back empty.
                retry_->show();
                return;
            }
            auto choosing = NPILocationSelectionDialog::show(*this, {.locations = *locations, .providerName = name});
            choosing.onResult([this, alive](const std::optional<NPILocationSelectionResult>* result, std::exception_ptr) {
                if (!alive.alive()) return;
                if (!result || !*result || (*result)->roleAssignments.empty()) {
                    importStatus_.set_text("Import cancelled");
                    return;
                }
                importStatus_.set_text("Importing…");
                auto controller = platform::notifier(container_, nPIPracticeImportControllerProvider);
                auto importing = controller->importPracticesFromNPIWithRoles((*result)->roleAssignments);
                importing.onResult([this, alive](const NPIPracticeImportResult* done, std::exception_ptr failed) {
                    if (!alive.alive()) return;
                    importStatus_.set_text(failed ? userMessageFor(failed, "Couldn't import the practices. Please try again.")
                                                  : importSummaryText(*done));
                    if (failed) retry_->show();
                });
            });
        });
}

void PracticeImportDevSection::startAutoFill() {
    std::shared_ptr<platform::Vexo> api = platform::read(container_, vexoInstanceProvider(std::nullopt));
    auto service = std::make_shared<NPIAutoPopulationService>(api);
    std::optional<UserModel> me = platform::read(container_, currentUserProvider);
    platform::WidgetLifetime::Token alive = lifetime_.token();
    auto generating = service->generateSuggestions(npi_.get_text().empty() ? memberNpi() : std::string(npi_.get_text()));
    generating.onResult([this, alive, me, service](const NPIFieldSuggestions* suggestions, std::exception_ptr error) {
        if (!alive.alive()) return;
        if (error || !suggestions || suggestions->nonEmptySuggestions().empty()) {
            autoFillStatus_.set_text("No profile suggestions available");
            return;
        }
        auto inputs = AutoFillSelectionInputs::of(*suggestions, me ? me->firstName.value_or("") : "",
                                                  me ? me->lastName.value_or("") : "", me ? me->phone.value_or("") : "",
                                                  me ? me->jobPos : "");
        auto choosing = AutoFillSelectionDialog::show(*this, std::move(inputs));
        choosing.onResult([this, alive](const std::optional<std::map<std::string, bool>>* answer, std::exception_ptr) {
            if (!alive.alive()) return;
            if (!answer || !*answer) {
                autoFillStatus_.set_text("Nothing changed");
                return;
            }
            std::string chosen;
            for (const auto& [key, on] : **answer)
                if (on) chosen += (chosen.empty() ? "" : ", ") + key;
            autoFillStatus_.set_text(chosen.empty() ? "Nothing changed" : "Profile updated with NPI data: " + chosen);
        });
    });
}

}  // namespace quorvane
