#pragma once
// The designed, shareable card of a case, painted with cairo and Pango at
// its preset's full pixel size: one plate layout (a photo or procedure
// panel, the title, the procedure row, the clinician, the marks) in a light
// and a dark theme. Text goes through a font map of the bundled fonts only,
// with hinting off, so a card looks the same on every machine and at every
// text size the member chose.
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/repositories/watermark/watermark_catalog.h"

namespace quorvane {

// A decoded image as the card draws it.
using CaseExportImage = Cairo::RefPtr<Cairo::ImageSurface>;

enum class CaseExportPreset { portrait45, square, story916 };
enum class CaseExportTheme { light, dark };
enum class CaseExportLayout { plate };

struct CaseExportBranding {
    bool showWordmark = false;
    bool showUrl = false;
};

struct CaseExportInsets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// What a preset carries: its name (in element ids), label, ratio (in file
// names), size in pixels and the insets the title, footer and marks keep.
struct CaseExportPresetInfo {
    const char* name;
    const char* label;
    const char* ratio;
    int width;
    int height;
    CaseExportInsets safeInsets;
    double aspectRatio() const { return static_cast<double>(width) / height; }
};
const CaseExportPresetInfo& caseExportPresetInfo(CaseExportPreset preset);
// The presets in their order.
const std::array<CaseExportPreset, 3>& caseExportPresets();

struct CaseExportPresetSize {
    int width;
    int height;
};
CaseExportPresetSize caseExportPresetSize(CaseExportPreset preset);

// The card's colours, ARGB.
struct CaseExportPalette {
    std::uint32_t background;
    std::uint32_t panel;
    std::uint32_t line;
    std::uint32_t ink;
    std::uint32_t muted;
    std::uint32_t accent;
    std::uint32_t codeAccent;
    std::uint32_t stageChip;

    static const CaseExportPalette& light();
    static const CaseExportPalette& dark();
    static const CaseExportPalette& of(CaseExportTheme theme);
};

// A member's mark with its decoded image.
struct ResolvedWatermark {
    WatermarkAsset asset;
    CaseExportImage image;
};

struct CaseExportCard {
    CaseExportPreset preset = CaseExportPreset::portrait45;
    std::string title;
    // The title's second line.
    std::optional<std::string> subtitle;
    std::string clinicianLine;
    std::optional<std::string> primaryCode;
    std::vector<std::string> procedureLabels;
    std::optional<std::string> stageLabel;
    // Without "@".
    std::optional<std::string> handle;
    CaseExportImage photo;
    std::optional<ResolvedWatermark> customMark;
    bool showQuorvaneMark = true;
    CaseExportImage quorvaneMarkImage;
    CaseExportTheme theme = CaseExportTheme::light;
    CaseExportLayout layout = CaseExportLayout::plate;
    CaseExportBranding branding;

    // Paints the card into (0, 0)–(width, height) of its preset.
    void paint(const Cairo::RefPtr<Cairo::Context>& cr) const;
    // The card drawn at its preset's size, pixel for pixel.
    CaseExportImage render() const;
};

struct CaseExportLayoutContext {
    const CaseExportPalette& palette;
    bool showQuorvaneMark;
};

struct CaseExportRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double bottom() const { return y + height; }
    double right() const { return x + width; }
};

// The card's procedure labels that are not blank: none, the one, or the
// first followed by "  +" and the number of the others.
std::optional<std::string> _primaryLabel(const CaseExportCard& card);

// The plate layout: where each element of the card goes, by its element id
// ("export-card-title", "export-card-photo", ...), and the painting of them.
class PlateLayout {
public:
    PlateLayout(const CaseExportCard& card, const CaseExportLayoutContext& context);
    // Lays the card out on `cr` (its font options), painting when `paint`.
    void run(const Cairo::RefPtr<Cairo::Context>& cr, bool paint);
    // The laid-out elements; only those the card shows.
    const std::map<std::string, CaseExportRect>& rects() const { return rects_; }
    std::optional<CaseExportRect> rect(const std::string& elementId) const;
    // The element ids of the card laid out without painting.
    static std::map<std::string, CaseExportRect> measure(const CaseExportCard& card);

private:
    const CaseExportCard& card_;
    CaseExportLayoutContext context_;
    std::map<std::string, CaseExportRect> rects_;
};

struct CaseExportSize {
    double width = 0;
    double height = 0;
    bool operator==(const CaseExportSize&) const = default;
};

struct CustomMark {
    // The box a mark image of `imageSize` is drawn in on a card `cardWidth`
    // wide, at most `maxHeight` high, at the mark's `scale`.
    static CaseExportSize sizeFor(CaseExportSize imageSize, double cardWidth, double maxHeight, double scale);
};

}  // namespace quorvane
