#pragma once
// The designed, shareable card of a case, painted with cairo and Pango at
// its preset's pixel size. Only the brand card on the plate layout is drawn
// so far: the title, the clinician's name with the handle under it, and the
// Quorvane mark; photos, marks and the other layouts come with the export
// flow.
#include <cairomm/context.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/photo_model.h"

namespace quorvane {

enum class CaseExportPreset { portrait45 };
enum class CaseExportLayout { plate };
enum class CaseExportTheme { light };

struct CaseExportBranding {
    bool showWordmark = false;
    bool showUrl = false;
};

struct CaseExportPresetSize {
    int width;
    int height;
};
CaseExportPresetSize caseExportPresetSize(CaseExportPreset preset);

struct CaseExportCard {
    CaseExportPreset preset = CaseExportPreset::portrait45;
    std::string title;
    std::optional<std::string> titleSuffix;
    std::string clinicianName;
    std::vector<PhotoModel> photos;
    std::optional<std::string> handle;
    bool brandOnly = true;
    CaseExportTheme theme = CaseExportTheme::light;
    CaseExportLayout layout = CaseExportLayout::plate;
    CaseExportBranding branding;

    // The handle line: "@" and the trimmed handle, empty when it is blank.
    std::string handleLine() const;
    // Paints the card into (0, 0)–(width, height) of the preset.
    void paint(const Cairo::RefPtr<Cairo::Context>& cr) const;
};

}  // namespace quorvane
