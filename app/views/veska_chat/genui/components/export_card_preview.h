#pragma once
// "ExportCardPreview": a small picture of the case's shareable card and the
// settings an export would use, with the one button that opens the export
// flow. It never renders a file, saves, shares or reports anything itself.
// While image de-identification is unverified it counts as the brand card.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

#include "app/views/cases/export/case_export_card.h"
#include "app/views/veska_chat/genui/dental_catalog.h"

namespace quorvane {

// What the card reads of its properties, the flag applied.
struct VeskaExportCardSettings {
    std::string caseTitle;
    std::string clinician;
    std::optional<std::string> handle;
    std::optional<std::string> watermarkName;
    bool brandOnly = true;
    bool photosAvailable = false;
    bool includesPhoto = false;
    bool deidVerified = false;

    static VeskaExportCardSettings of(const nlohmann::ordered_json& properties, bool deidVerified);
    std::string clinicianValue() const;
    std::string markValue() const;
    std::string photosValue() const;
    // The brand card the preview draws.
    CaseExportCard card() const;
};

class VeskaExportCardPreview : public Gtk::Box {
public:
    using Launch = std::function<platform::Future<void>(Gtk::Widget& context)>;
    static constexpr const char* kBrandNote = "This card carries the Quorvane mark and no case photo.";
    static constexpr const char* kConsent = "You will get one more screen to check the card before it leaves the app.";

    VeskaExportCardPreview(const nlohmann::ordered_json& data, bool deidVerified, Launch launchExport,
                           CaseExportPreset preset);

    const VeskaExportCardSettings& settings() const { return settings_; }
    Gtk::Button* exportButton() const { return export_; }

private:
    Gtk::Widget* settingRow(const std::string& label, const std::string& value, const std::string& key);

    VeskaExportCardSettings settings_;
    Launch launch_;
    CaseExportPreset preset_;
    Gtk::Button* export_ = nullptr;
};

platform::genui::CatalogItem buildExportCardPreviewItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
