// The export card on its own: the presets and palettes, the mark's box, the
// primary label, the title's date stripping, where the plate layout puts
// each element on each preset, the pixels that matter in both themes, and
// golden images of a card with a photo, with a procedure only and with a
// title only, light and dark (QUORVANE_WRITE_GOLDENS=1 writes them anew).
#include <gtest/gtest.h>

#include <glib.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/config/theme/bundled_fonts.h"
#include "app/views/cases/export/case_export_card.h"
#include "app/views/cases/export/export_card_title.h"

namespace quorvane {
namespace {

struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel&) const = default;
};

Pixel pixelAt(const CaseExportImage& s, int x, int y) {
    s->flush();
    const auto* p = reinterpret_cast<const std::uint32_t*>(s->get_data() + y * s->get_stride()) + x;
    return {int((*p >> 16) & 0xFF), int((*p >> 8) & 0xFF), int(*p & 0xFF), int(*p >> 24)};
}

Pixel argbPixel(std::uint32_t argb) {
    return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), int(argb >> 24)};
}

bool near(const Pixel& a, const Pixel& b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

// A photo of known colours: teal above, coral below.
CaseExportImage testPhoto(int w = 800, int h = 600) {
    auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    auto cr = Cairo::Context::create(s);
    cr->set_source_rgb(0.1, 0.6, 0.55);
    cr->rectangle(0, 0, w, h / 2.0);
    cr->fill();
    cr->set_source_rgb(0.95, 0.45, 0.35);
    cr->rectangle(0, h / 2.0, w, h / 2.0);
    cr->fill();
    s->flush();
    return s;
}

CaseExportImage productMark(CaseExportTheme theme) {
    const std::string path = BundledFonts::assetsDirectory() + "/images/export-quorvane-mark-" +
                             (theme == CaseExportTheme::dark ? "dark" : "light") + ".png";
    return Cairo::ImageSurface::create_from_png(path);
}

CaseExportImage solidImage(int w, int h, double r, double g, double b) {
    auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    auto cr = Cairo::Context::create(s);
    cr->set_source_rgb(r, g, b);
    cr->paint();
    s->flush();
    return s;
}

enum class Content { photo, procedure, title };

CaseExportCard sampleCard(CaseExportPreset preset, CaseExportTheme theme, Content content) {
    CaseExportCard card;
    card.preset = preset;
    card.theme = theme;
    card.title = "Anterior composite";
    card.subtitle = "Before and after";
    card.clinicianLine = "Dana Reyes, DDS";
    card.handle = "drreyes";
    if (content != Content::title) {
        card.primaryCode = "D2330";
        card.procedureLabels = {"Resin-based composite, one surface, anterior"};
        card.stageLabel = "After";
    }
    if (content == Content::photo) card.photo = testPhoto();
    card.showQuorvaneMark = true;
    card.quorvaneMarkImage = productMark(theme);
    return card;
}

const char* contentName(Content c) {
    return c == Content::photo ? "photo" : c == Content::procedure ? "procedure" : "title";
}

TEST(CaseExportPresetTest, SizesLabelsRatiosAndInsets) {
    struct Case {
        CaseExportPreset preset;
        std::string name, label, ratio;
        int width, height;
        CaseExportInsets insets;
    };
    const Case cases[] = {
        {CaseExportPreset::portrait45, "portrait45", "Portrait", "4:5", 1080, 1350, {0, 0, 0, 0}},
        {CaseExportPreset::square, "square", "Square", "1:1", 1080, 1080, {0, 0, 0, 0}},
        {CaseExportPreset::story916, "story916", "Story", "9:16", 1080, 1920, {0, 250, 0, 250}},
    };
    ASSERT_EQ(caseExportPresets().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(caseExportPresets()[i], c.preset);
        const CaseExportPresetInfo& info = caseExportPresetInfo(c.preset);
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.label, c.label);
        EXPECT_EQ(info.ratio, c.ratio);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_DOUBLE_EQ(info.aspectRatio(), double(c.width) / c.height);
        EXPECT_EQ(info.safeInsets.top, c.insets.top);
        EXPECT_EQ(info.safeInsets.bottom, c.insets.bottom);
        EXPECT_EQ(info.safeInsets.left, 0);
        EXPECT_EQ(info.safeInsets.right, 0);
        const CaseExportImage drawn = sampleCard(c.preset, CaseExportTheme::light, Content::photo).render();
        EXPECT_EQ(drawn->get_width(), c.width);
        EXPECT_EQ(drawn->get_height(), c.height);
    }
}

TEST(CaseExportPaletteTest, EachThemeHasItsColours) {
    EXPECT_EQ(CaseExportPalette::of(CaseExportTheme::light).background, 0xFFFAF8F3u);
    EXPECT_EQ(CaseExportPalette::of(CaseExportTheme::dark).background, 0xFF13110Du);
    EXPECT_EQ(CaseExportPalette::light().codeAccent, 0xFF3727BFu);
    EXPECT_EQ(CaseExportPalette::dark().codeAccent, 0xFFA99FF5u);
    EXPECT_EQ(CaseExportPalette::light().stageChip, 0xB814132Au);
    EXPECT_EQ(CaseExportPalette::dark().stageChip, 0xA8000000u);
    EXPECT_EQ(CaseExportPalette::dark().line, 0xFF4A433Au);
    EXPECT_EQ(CaseExportPalette::light().muted, 0xFF6B6780u);
}

TEST(CustomMarkTest, SizeForTable) {
    struct Case {
        CaseExportSize image;
        double cardWidth, maxHeight, scale;
        CaseExportSize drawn;
    };
    const Case cases[] = {
        {{400, 100}, 1080, 180, 0.22, {237.6, 59.4}},
        {{100, 400}, 1080, 180, 0.22, {45, 180}},
        {{0, 100}, 1080, 180, 0.22, {0, 0}},
        {{100, 0}, 1080, 180, 0.22, {0, 0}},
        {{-5, 100}, 1080, 180, 0.22, {0, 0}},
        {{300, 300}, 1080, 200, 0.6, {200, 200}},
        {{200, 100}, 1080, 1000, 0.05, {54, 27}},
    };
    for (const Case& c : cases) {
        const CaseExportSize s = CustomMark::sizeFor(c.image, c.cardWidth, c.maxHeight, c.scale);
        EXPECT_NEAR(s.width, c.drawn.width, 1e-9) << c.image.width << "x" << c.image.height;
        EXPECT_NEAR(s.height, c.drawn.height, 1e-9) << c.image.width << "x" << c.image.height;
    }
}

TEST(PrimaryLabelTest, OneShowsUnchangedSeveralShowTheirCount) {
    struct Case {
        std::vector<std::string> labels;
        std::optional<std::string> shown;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{"  ", ""}, std::nullopt},
        {{"Crown"}, "Crown"},
        {{" Crown "}, "Crown"},
        {{"Crown", "Post", "Core"}, "Crown  +2"},
        {{"", "Crown", " ", "Post"}, "Crown  +1"},
    };
    for (const Case& c : cases) {
        CaseExportCard card;
        card.procedureLabels = c.labels;
        EXPECT_EQ(_primaryLabel(card), c.shown) << c.labels.size();
    }
}

TEST(ExportCardTitleTest, StripDatesTable) {
    const std::pair<std::string, std::string> cases[] = {
        {"Implant review, March 3rd, 2024", "Implant review"},
        {"Follow-up on 2024-05-01", "Follow-up"},
        {"  Crown   and   bridge  ", "Crown   and   bridge"},
        {"Mayhem 12", "Mayhem 12"},
        {"12 Mayhem", "12 Mayhem"},
        {"2024/5/1 recall", "recall"},
        {"Recall 2024.05.01", "Recall"},
        {"Seen 05/01/2024 and 1.5.24", "Seen and"},
        {"Veneers 4th Sept, 2023", "Veneers"},
        {"Check (Jan 5)", "Check"},
        {"Whitening, Jan. 5, , 2024 result", "Whitening, 2024 result"},
        {"Review dated May 2024", "Review"},
        {"Implant: 3 March", "Implant"},
        {"RCT from 12 dec", "RCT"},
        {"Exam in june 2025 ", "Exam"},
        {"2024-05-01", ""},
        {"Mar 3 - Mar 9", ""},
        {"Decay in 12 teeth", "Decay in 12 teeth"},
    };
    for (const auto& [text, stripped] : cases) EXPECT_EQ(ExportCardTitle::stripDates(text), stripped) << text;
}

TEST(ExportCardTitleTest, FromCaseTable) {
    struct Case {
        std::string title;
        std::optional<std::string> suffix;
        bool derived;
        ExportCardTitle shown;
    };
    const Case cases[] = {
        {"Anterior composite \u00B7 Jan 5 \u00B7 Before and after", "Before and after", true,
         {"Anterior composite", "Before and after"}},
        {"Anterior composite \u00B7 Jan 5 \u00B7 Before and after", "Before and after", false,
         {"Anterior composite \u00B7 Before and after", std::nullopt}},
        {"2024-05-01", std::nullopt, false, {"Case", std::nullopt}},
        {"Crown | 2024-05-01 \u2022 Upper left", std::nullopt, false, {"Crown \u00B7 Upper left", std::nullopt}},
        // Only one part is left: it stays the title.
        {"Before and after", "Before and after", true, {"Before and after", std::nullopt}},
        {"Crown \u00B7 After", "Before", true, {"Crown \u00B7 After", std::nullopt}},
        {"Crown \u00B7 After May 2024", "After, May 2024", true, {"Crown", "After"}},
        {"Crown \u00B7 After", "", true, {"Crown \u00B7 After", std::nullopt}},
        {"", std::nullopt, true, {"Case", std::nullopt}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportCardTitle::fromCase(c.title, c.suffix, c.derived), c.shown) << c.title;
}

TEST(PlateLayoutTest, AStoryWithAPhotoRunsItToTheTopEdgeAndKeepsTheFooterInsideTheInsets) {
    const CaseExportCard card = sampleCard(CaseExportPreset::story916, CaseExportTheme::light, Content::photo);
    const auto rects = PlateLayout::measure(card);
    const CaseExportRect photo = rects.at("export-card-photo");
    EXPECT_EQ(photo.x, 0);
    EXPECT_EQ(photo.y, 0);
    EXPECT_EQ(photo.width, 1080);
    EXPECT_NEAR(rects.at("export-card-footer").bottom(), 1920 - 250 - 64, 0.01);
    EXPECT_NEAR(rects.at("export-card-title").y, photo.bottom() + 44, 0.01);
    // The stage label sits the margin from the left edge.
    EXPECT_NEAR(rects.at("export-card-stage").x, 64, 0.01);
    EXPECT_TRUE(rects.count("export-card-cdt-row"));
    // Pixels: the photo at the very top, the card's ground at the bottom.
    const CaseExportImage drawn = card.render();
    EXPECT_TRUE(near(pixelAt(drawn, 540, 2), Pixel{26, 153, 140, 255}, 4));
    EXPECT_EQ(pixelAt(drawn, 540, 1915), argbPixel(CaseExportPalette::light().background));
}

TEST(PlateLayoutTest, AStoryWithoutPhotoOrProcedureKeepsEverythingInsideTheInsets) {
    const CaseExportCard card = sampleCard(CaseExportPreset::story916, CaseExportTheme::dark, Content::title);
    const auto rects = PlateLayout::measure(card);
    EXPECT_FALSE(rects.count("export-card-photo"));
    EXPECT_FALSE(rects.count("export-card-cdt-panel"));
    EXPECT_FALSE(rects.count("cdt-copyright-notice"));
    for (const auto& [id, r] : rects) {
        EXPECT_GE(r.y, 250 + 64) << id;
        EXPECT_LE(r.bottom(), 1920 - 250 - 64 + 0.01) << id;
    }
    // The title at the bottom of the free height, right above the footer.
    const CaseExportRect footer = rects.at("export-card-footer");
    const CaseExportRect subtitle = rects.at("export-card-subtitle");
    EXPECT_NEAR(subtitle.bottom() + 0.8 * 44, footer.y, 0.01);
    EXPECT_NEAR(rects.at("export-card-title").x, 64, 0.01);
    EXPECT_NEAR(footer.bottom(), 1920 - 314, 0.01);
}

TEST(PlateLayoutTest, TheNoticeStaysInTheLeftColumnBesideACustomMarkAndSharesTheRowOfTheProductMarkAlone) {
    CaseExportCard withCustom = sampleCard(CaseExportPreset::portrait45, CaseExportTheme::light, Content::photo);
    WatermarkAsset asset;
    asset.id = "m1";
    withCustom.customMark = ResolvedWatermark{asset, solidImage(400, 100, 0.2, 0.2, 0.8)};
    auto rects = PlateLayout::measure(withCustom);
    const CaseExportRect notice = rects.at("cdt-copyright-notice");
    const CaseExportRect signature = rects.at("export-card-signature");
    const CaseExportRect clinician = rects.at("export-card-clinician");
    EXPECT_GT(notice.y, clinician.bottom());
    EXPECT_LE(notice.right(), signature.x);
    EXPECT_LE(clinician.right(), signature.x);
    EXPECT_NEAR(rects.at("export-card-watermark").width, 237.6, 0.01);
    EXPECT_NEAR(rects.at("export-card-watermark").height, 59.4, 0.01);
    EXPECT_NEAR(signature.bottom(), 1350 - 64, 0.01);

    const CaseExportCard productOnly = sampleCard(CaseExportPreset::portrait45, CaseExportTheme::light, Content::photo);
    rects = PlateLayout::measure(productOnly);
    const CaseExportRect n = rects.at("cdt-copyright-notice");
    const CaseExportRect mark = rects.at("export-card-quorvane-mark");
    const CaseExportRect handle = rects.at("export-card-handle");
    // The left items span the width; the notice shares its row with the mark.
    EXPECT_NEAR(handle.width, 1080 - 2 * 64, 0.01);
    EXPECT_GE(n.y, handle.bottom());
    EXPECT_LT(mark.y, n.bottom());
    EXPECT_GT(mark.bottom(), n.y);
    EXPECT_LE(n.right(), mark.x);
    // The mark image takes 0.8 of its width in the line.
    const CaseExportRect logo = rects.at("export-card-quorvane-logo");
    EXPECT_NEAR(logo.height, 1.35 * 26, 0.01);
    EXPECT_NEAR(logo.width, 0.8 * logo.height * 300 / 360, 0.01);
}

TEST(PlateLayoutTest, WithoutAMarkImageTheProductMarkIsText) {
    CaseExportCard card = sampleCard(CaseExportPreset::square, CaseExportTheme::light, Content::procedure);
    card.quorvaneMarkImage.clear();
    auto rects = PlateLayout::measure(card);
    EXPECT_TRUE(rects.count("export-card-quorvane-mark"));
    EXPECT_FALSE(rects.count("export-card-quorvane-logo"));
    card.showQuorvaneMark = false;
    rects = PlateLayout::measure(card);
    EXPECT_FALSE(rects.count("export-card-quorvane-mark"));
    EXPECT_FALSE(rects.count("export-card-signature"));
    // No marks: the notice under the left items, across the width.
    EXPECT_NEAR(rects.at("cdt-copyright-notice").width, 1080 - 2 * 56, 0.01);
    // A zero-sized custom mark is drawn at size 0.
    WatermarkAsset asset;
    asset.id = "m";
    card.customMark = ResolvedWatermark{asset, CaseExportImage()};
    rects = PlateLayout::measure(card);
    EXPECT_EQ(rects.at("export-card-watermark").width, 0);
}

TEST(PlateLayoutTest, ThePixelsThatMatterInBothThemes) {
    for (CaseExportTheme theme : {CaseExportTheme::light, CaseExportTheme::dark}) {
        SCOPED_TRACE(theme == CaseExportTheme::dark ? "dark" : "light");
        const CaseExportPalette& pal = CaseExportPalette::of(theme);
        const CaseExportCard card = sampleCard(CaseExportPreset::portrait45, theme, Content::procedure);
        const CaseExportImage drawn = card.render();
        const auto rects = PlateLayout::measure(card);
        EXPECT_EQ(pixelAt(drawn, 2, 2), argbPixel(pal.background));
        const CaseExportRect panel = rects.at("export-card-cdt-panel");
        // The panel's fill inside its border, away from the text.
        EXPECT_EQ(pixelAt(drawn, int(panel.x + 10), int(panel.y + panel.height / 2)), argbPixel(pal.panel));
        // The border along the panel's left edge.
        EXPECT_TRUE(near(pixelAt(drawn, int(panel.x + 1), int(panel.y + panel.height / 2)), argbPixel(pal.line), 8));
        // The large code in the code accent colour.
        int accent = 0;
        for (int y = int(panel.y); y < int(panel.bottom()); y += 2)
            for (int x = int(panel.x); x < int(panel.right()); x += 2)
                accent += near(pixelAt(drawn, x, y), argbPixel(pal.codeAccent), 2) ? 1 : 0;
        EXPECT_GT(accent, 1000);
        // The title in ink.
        const CaseExportRect title = rects.at("export-card-title");
        int ink = 0;
        for (int y = int(title.y); y < int(title.bottom()); ++y)
            for (int x = int(title.x); x < int(title.right()); x += 2) ink += near(pixelAt(drawn, x, y), argbPixel(pal.ink), 2);
        EXPECT_GT(ink, 300);
    }
}

// Golden images, compared with a small tolerance: a channel may differ by a
// few levels, and a handful of edge pixels by more.
TEST(CaseExportGoldenTest, LightAndDarkWithPhotoWithProcedureOnlyAndWithTitleOnly) {
    const bool write = g_getenv("QUORVANE_WRITE_GOLDENS") != nullptr;
    for (CaseExportTheme theme : {CaseExportTheme::light, CaseExportTheme::dark}) {
        for (Content content : {Content::photo, Content::procedure, Content::title}) {
            const std::string name = std::string(QUORVANE_EXPORT_GOLDEN_DIR) + "/portrait-" +
                                     (theme == CaseExportTheme::dark ? "dark" : "light") + "-" + contentName(content) + ".png";
            SCOPED_TRACE(name);
            const CaseExportImage drawn = sampleCard(CaseExportPreset::portrait45, theme, content).render();
            if (write) {
                drawn->write_to_png(name);
                continue;
            }
            CaseExportImage golden = Cairo::ImageSurface::create_from_png(name);
            ASSERT_EQ(golden->get_width(), drawn->get_width());
            ASSERT_EQ(golden->get_height(), drawn->get_height());
            int off = 0, far = 0;
            for (int y = 0; y < drawn->get_height(); ++y)
                for (int x = 0; x < drawn->get_width(); ++x) {
                    const Pixel a = pixelAt(drawn, x, y), b = pixelAt(golden, x, y);
                    if (!near(a, b, 4)) ++off;
                    if (!near(a, b, 64)) ++far;
                }
            EXPECT_LT(off, drawn->get_width() * drawn->get_height() / 500);
            EXPECT_LT(far, 200);
        }
    }
}

}  // namespace
}  // namespace quorvane
