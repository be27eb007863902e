#include "app/views/cases/export/case_export_card.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>

#include "app/config/theme/bundled_fonts.h"
#include "app/utils/unicode_text.h"
#include "app/views/cases/procedure/cdt_code_picker.h"

namespace quorvane {

namespace {

// The plate layout's measures of one preset, in pixels of the card.
struct _PlateMetrics {
    double margin;
    double gap;
    double productMarkSize;
    double titleSize;
    int titleLines;
    double subtitleSize;
    double clinicianSize;
    double codeRowSize;
    double largeCodeSize;
    double stageLabelSize;

    static const _PlateMetrics& of(CaseExportPreset preset) {
        static const _PlateMetrics portrait{64, 36, 26, 76, 3, 36, 36, 32, 190, 30};
        static const _PlateMetrics square{56, 28, 26, 64, 2, 32, 32, 30, 150, 28};
        static const _PlateMetrics story{64, 44, 30, 92, 3, 42, 40, 36, 230, 34};
        switch (preset) {
            case CaseExportPreset::square:
                return square;
            case CaseExportPreset::story916:
                return story;
            case CaseExportPreset::portrait45:
                break;
        }
        return portrait;
    }
};

constexpr double kPanelRadius = 28;
constexpr double kMarkBaseline = 293.0 / 360.0;
constexpr const char* kFraunces = "Fraunces";
constexpr const char* kGeist = "Geist";
constexpr const char* kGeistMono = "Geist Mono";
// The subtitle, clinician and handle name no font: the application's text
// font, which is the bundled Geist.
constexpr const char* kDefaultTextFont = "Geist";

std::string trimmedCardText(const std::optional<std::string>& s) { return s ? text::trim(*s) : std::string(); }

void setArgb(cairo_t* c, std::uint32_t argb, double alpha = 1.0) {
    cairo_set_source_rgba(c, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          ((argb >> 24) & 0xFF) / 255.0 * alpha);
}

void roundedPath(cairo_t* c, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(c);
    if (r <= 0) {
        cairo_rectangle(c, x, y, w, h);
        return;
    }
    r = std::min({r, w / 2, h / 2});
    cairo_arc(c, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(c, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(c, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(c, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(c);
}

// A font map of the bundled fonts alone, so the card never takes a system
// font; made once, used on the thread that paints cards.
PangoFontMap* exportFontMap() {
    static PangoFontMap* map = [] {
        FcConfig* config = FcConfigCreate();
        const std::string dir = BundledFonts::fontDirectory();
        if (!dir.empty()) FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(dir.c_str()));
        PangoFontMap* m = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (m == nullptr) m = pango_cairo_font_map_new();
        if (PANGO_IS_FC_FONT_MAP(m)) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(m), config);
        FcConfigDestroy(config);
        return m;
    }();
    return map;
}

PangoContext* exportPangoContext(cairo_t* c) {
    PangoContext* context = pango_font_map_create_context(exportFontMap());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    pango_cairo_update_context(c, context);
    return context;
}

struct TextStyle {
    const char* family;
    double size;
    PangoWeight weight = PANGO_WEIGHT_NORMAL;
    double lineHeight = 1.2;
    double letterSpacing = 0;
    std::uint32_t colour = 0xFF000000;
    // 0: as many as it takes.
    int maxLines = 0;
};

// One laid-out text: its layout and logical size.
class CardText {
public:
    CardText() = default;
    CardText(PangoContext* context, const std::string& text, const TextStyle& style, double width) : style_(style) {
        layout_ = pango_layout_new(context);
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, style.family);
        pango_font_description_set_weight(d, style.weight);
        pango_font_description_set_absolute_size(d, style.size * PANGO_SCALE);
        pango_layout_set_font_description(layout_, d);
        pango_font_description_free(d);
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_line_height_new_absolute(
                                          static_cast<int>(std::lround(style.size * style.lineHeight * PANGO_SCALE))));
        if (style.letterSpacing != 0)
            pango_attr_list_insert(attrs,
                                   pango_attr_letter_spacing_new(static_cast<int>(style.letterSpacing * PANGO_SCALE)));
        pango_layout_set_attributes(layout_, attrs);
        pango_attr_list_unref(attrs);
        // Plain text, never markup.
        pango_layout_set_text(layout_, text.c_str(), static_cast<int>(text.size()));
        if (width > 0) {
            pango_layout_set_width(layout_, static_cast<int>(width * PANGO_SCALE));
            pango_layout_set_wrap(layout_, style.maxLines == 1 ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
        }
        if (style.maxLines > 0) {
            pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
            pango_layout_set_height(layout_, -style.maxLines);
        }
        PangoRectangle logical;
        pango_layout_get_extents(layout_, nullptr, &logical);
        width_ = static_cast<double>(logical.width) / PANGO_SCALE;
        height_ = static_cast<double>(logical.height) / PANGO_SCALE;
        baseline_ = static_cast<double>(pango_layout_get_baseline(layout_)) / PANGO_SCALE;
    }
    ~CardText() {
        if (layout_) g_object_unref(layout_);
    }
    CardText(CardText&& o) noexcept { *this = std::move(o); }
    CardText& operator=(CardText&& o) noexcept {
        std::swap(layout_, o.layout_);
        style_ = o.style_;
        width_ = o.width_;
        height_ = o.height_;
        baseline_ = o.baseline_;
        return *this;
    }
    CardText(const CardText&) = delete;
    CardText& operator=(const CardText&) = delete;

    double width() const { return width_; }
    double height() const { return height_; }
    double baseline() const { return baseline_; }
    bool empty() const { return layout_ == nullptr; }

    void paint(cairo_t* c, double x, double y, std::optional<std::uint32_t> colour = std::nullopt) const {
        if (!layout_) return;
        setArgb(c, colour.value_or(style_.colour));
        cairo_move_to(c, x, y);
        pango_cairo_show_layout(c, layout_);
    }

private:
    PangoLayout* layout_ = nullptr;
    TextStyle style_{kGeist, 10};
    double width_ = 0;
    double height_ = 0;
    double baseline_ = 0;
};

// An image drawn to fit inside a box (contained, centred), filtered well.
void paintContained(cairo_t* c, const CaseExportImage& image, const CaseExportRect& box, double alpha = 1.0) {
    if (!image || image->get_width() <= 0 || image->get_height() <= 0 || box.width <= 0 || box.height <= 0) return;
    const double s = std::min(box.width / image->get_width(), box.height / image->get_height());
    const double w = image->get_width() * s, h = image->get_height() * s;
    cairo_save(c);
    cairo_translate(c, box.x + (box.width - w) / 2, box.y + (box.height - h) / 2);
    cairo_scale(c, s, s);
    cairo_set_source_surface(c, image->cobj(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(c, alpha);
    cairo_restore(c);
}

// An image covering a box (cropped to it, centred).
void paintCovering(cairo_t* c, const CaseExportImage& image, const CaseExportRect& box) {
    if (!image || image->get_width() <= 0 || image->get_height() <= 0 || box.width <= 0 || box.height <= 0) return;
    const double s = std::max(box.width / image->get_width(), box.height / image->get_height());
    const double w = image->get_width() * s, h = image->get_height() * s;
    cairo_save(c);
    cairo_rectangle(c, box.x, box.y, box.width, box.height);
    cairo_clip(c);
    cairo_translate(c, box.x + (box.width - w) / 2, box.y + (box.height - h) / 2);
    cairo_scale(c, s, s);
    cairo_set_source_surface(c, image->cobj(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
    cairo_paint(c);
    cairo_restore(c);
}

}  // namespace

const CaseExportPresetInfo& caseExportPresetInfo(CaseExportPreset preset) {
    static const CaseExportPresetInfo portrait{"portrait45", "Portrait", "4:5", 1080, 1350, {}};
    static const CaseExportPresetInfo square{"square", "Square", "1:1", 1080, 1080, {}};
    static const CaseExportPresetInfo story{"story916", "Story", "9:16", 1080, 1920, {0, 250, 0, 250}};
    switch (preset) {
        case CaseExportPreset::square:
            return square;
        case CaseExportPreset::story916:
            return story;
        case CaseExportPreset::portrait45:
            break;
    }
    return portrait;
}

const std::array<CaseExportPreset, 3>& caseExportPresets() {
    static const std::array<CaseExportPreset, 3> all{CaseExportPreset::portrait45, CaseExportPreset::square,
                                                     CaseExportPreset::story916};
    return all;
}

CaseExportPresetSize caseExportPresetSize(CaseExportPreset preset) {
    const CaseExportPresetInfo& info = caseExportPresetInfo(preset);
    return {info.width, info.height};
}

const CaseExportPalette& CaseExportPalette::light() {
    static const CaseExportPalette p{0xFFFAF8F3, 0xFFF3EFE6, 0xFFE7E1D5, 0xFF14132A,
                                     0xFF6B6780, 0xFF3727BF, 0xFF3727BF, 0xB814132A};
    return p;
}

const CaseExportPalette& CaseExportPalette::dark() {
    static const CaseExportPalette p{0xFF13110D, 0xFF2A251E, 0xFF4A433A, 0xFFF2EFE9,
                                     0xFFA8A39A, 0xFF5B4ED9, 0xFFA99FF5, 0xA8000000};
    return p;
}

const CaseExportPalette& CaseExportPalette::of(CaseExportTheme theme) {
    return theme == CaseExportTheme::dark ? dark() : light();
}

std::optional<std::string> _primaryLabel(const CaseExportCard& card) {
    std::vector<std::string> labels;
    for (const std::string& l : card.procedureLabels)
        if (std::string t = trimmedCardText(l); !t.empty()) labels.push_back(std::move(t));
    if (labels.empty()) return std::nullopt;
    if (labels.size() == 1) return labels.front();
    return labels.front() + "  +" + std::to_string(labels.size() - 1);
}

CaseExportSize CustomMark::sizeFor(CaseExportSize image, double cardWidth, double maxHeight, double scale) {
    if (image.width <= 0 || image.height <= 0) return {0, 0};
    double width = cardWidth * scale;
    double height = width * image.height / image.width;
    if (height > maxHeight) {
        height = maxHeight;
        width = image.width * maxHeight / image.height;
    }
    return {width, height};
}

PlateLayout::PlateLayout(const CaseExportCard& card, const CaseExportLayoutContext& context)
    : card_(card), context_(context) {}

std::optional<CaseExportRect> PlateLayout::rect(const std::string& elementId) const {
    auto it = rects_.find(elementId);
    if (it == rects_.end()) return std::nullopt;
    return it->second;
}

std::map<std::string, CaseExportRect> PlateLayout::measure(const CaseExportCard& card) {
    const CaseExportPresetSize size = caseExportPresetSize(card.preset);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1, 1);
    auto cr = Cairo::Context::create(surface);
    PlateLayout layout(card, {CaseExportPalette::of(card.theme), card.showQuorvaneMark});
    (void)size;
    layout.run(cr, false);
    return layout.rects();
}

void PlateLayout::run(const Cairo::RefPtr<Cairo::Context>& cairo, bool paint) {
    rects_.clear();
    cairo_t* c = cairo->cobj();
    PangoContext* pango = exportPangoContext(c);
    const CaseExportPalette& pal = context_.palette;
    const CaseExportPresetInfo& preset = caseExportPresetInfo(card_.preset);
    const _PlateMetrics& M = _PlateMetrics::of(card_.preset);
    const double W = preset.width, H = preset.height, gap = M.gap;
    const CaseExportInsets I = preset.safeInsets;

    const std::string code = trimmedCardText(card_.primaryCode);
    const std::optional<std::string> label = _primaryLabel(card_);
    const std::string stage = trimmedCardText(card_.stageLabel);
    const bool hasProcedure = !code.empty() || label.has_value();
    enum class Panel { none, photo, procedure };
    const Panel panel = card_.photo ? Panel::photo : (hasProcedure || !stage.empty()) ? Panel::procedure : Panel::none;
    const bool edgeToEdge = I.top > 0 && panel != Panel::none;
    const double left = edgeToEdge ? M.margin : I.left + M.margin;
    const double right = W - (edgeToEdge ? M.margin : I.right + M.margin);
    const double CW = right - left;

    // The title block.
    const bool bare = panel == Panel::none;
    CardText title(pango, card_.title,
                   {kFraunces, bare ? 1.25 * M.titleSize : M.titleSize, PANGO_WEIGHT_MEDIUM, 1.08, -1, pal.ink,
                    bare ? M.titleLines + 2 : M.titleLines},
                   CW);
    const std::string subtitleText = trimmedCardText(card_.subtitle);
    CardText subtitle;
    if (!subtitleText.empty())
        subtitle = CardText(pango, subtitleText, {kDefaultTextFont, M.subtitleSize, PANGO_WEIGHT_NORMAL, 1.2, 0, pal.muted}, CW);
    const double titleBlockH = title.height() + (subtitle.empty() ? 0 : 0.35 * gap + subtitle.height());

    // The marks: the custom mark, then the product mark, stacked at the end.
    CaseExportSize customSize{0, 0};
    const bool hasCustom = card_.customMark.has_value();
    if (hasCustom) {
        const CaseExportImage& img = card_.customMark->image;
        customSize = CustomMark::sizeFor(img ? CaseExportSize{double(img->get_width()), double(img->get_height())}
                                             : CaseExportSize{0, 0},
                                         W, 5 * M.clinicianSize, card_.customMark->asset.scale);
    }
    const double T = M.productMarkSize;
    const TextStyle markText{kGeist, T, PANGO_WEIGHT_MEDIUM, 1.1, 0, pal.muted};
    const TextStyle markName{kGeist, T, PANGO_WEIGHT_SEMIBOLD, 1.1, 0, pal.ink};
    const bool markImage = card_.quorvaneMarkImage && card_.quorvaneMarkImage->get_width() > 0 &&
                           card_.quorvaneMarkImage->get_height() > 0;
    CardText madeWith, name;
    double logoH = 0, logoW = 0, productW = 0, productH = 0, productBaseline = 0, logoTop = 0;
    if (context_.showQuorvaneMark) {
        madeWith = CardText(pango, "Made with ", markText, -1);
        name = CardText(pango, markImage ? "uorvane" : "Quorvane", markName, -1);
        productW = madeWith.width() + name.width();
        double above = madeWith.baseline(), below = madeWith.height() - madeWith.baseline();
        if (markImage) {
            logoH = 1.35 * T;
            logoW = logoH * card_.quorvaneMarkImage->get_width() / card_.quorvaneMarkImage->get_height();
            productW += 0.8 * logoW;
            above = std::max(above, kMarkBaseline * logoH);
            below = std::max(below, (1 - kMarkBaseline) * logoH);
        }
        productBaseline = above;
        productH = above + below;
        logoTop = above - kMarkBaseline * logoH;
    }
    const bool hasMarks = hasCustom || context_.showQuorvaneMark;
    const double signatureW = std::max(hasCustom ? customSize.width : 0.0, productW);
    const double signatureH = (hasCustom ? customSize.height : 0.0) + (context_.showQuorvaneMark ? productH : 0.0) +
                              (hasCustom && context_.showQuorvaneMark ? 0.4 * gap : 0.0);

    // The footer's left items and the notice, laid out for a given width.
    const bool codeRow = card_.photo && hasProcedure;
    const double C = M.codeRowSize;
    struct LeftItems {
        CardText chip, rowLabel, clinician, handle;
        double rowH = 0, height = 0;
    };
    auto leftItemsFor = [&](double width) {
        LeftItems items;
        if (codeRow) {
            double used = 0;
            if (!code.empty()) {
                items.chip = CardText(pango, code, {kGeistMono, C, PANGO_WEIGHT_MEDIUM, 1.2, 0, pal.ink, 1}, -1);
                used = items.chip.width() + C + 0.55 * C;
                items.rowH = items.chip.height() + 0.5 * C;
            }
            if (label)
                items.rowLabel = CardText(pango, *label, {kGeist, 1.05 * C, PANGO_WEIGHT_MEDIUM, 1.2, 0, pal.ink, 1},
                                          std::max(1.0, width - used));
            items.rowH = std::max(items.rowH, items.rowLabel.height());
            items.height += items.rowH + 0.4 * gap;
        }
        items.clinician = CardText(pango, card_.clinicianLine,
                                   {kDefaultTextFont, M.clinicianSize, PANGO_WEIGHT_SEMIBOLD, 1.2, 0, pal.ink}, width);
        items.height += items.clinician.height();
        if (const std::string h = trimmedCardText(card_.handle); !h.empty()) {
            items.handle = CardText(pango, "@" + h,
                                    {kDefaultTextFont, 0.85 * M.clinicianSize, PANGO_WEIGHT_NORMAL, 1.2, 0, pal.muted}, width);
            items.height += 4 + items.handle.height();
        }
        return items;
    };
    auto noticeFor = [&](double width) {
        return hasProcedure
                   ? CardText(pango, CdtCopyrightNotice::kText, {kGeist, 20, PANGO_WEIGHT_NORMAL, 1.2, 0, pal.muted}, width)
                   : CardText();
    };

    // The footer's arrangement, sizes first.
    enum class Footer { column, row, leftThenRow };
    const Footer arrangement = !hasMarks ? Footer::column : (hasCustom || !hasProcedure) ? Footer::row : Footer::leftThenRow;
    const double sideW = std::max(1.0, CW - 0.6 * gap - signatureW);
    LeftItems items = leftItemsFor(arrangement == Footer::row ? sideW : CW);
    CardText notice = noticeFor(arrangement == Footer::column ? CW : sideW);
    const double noticeBlock = notice.empty() ? 0 : 0.35 * gap + notice.height();
    double footerH = 0;
    switch (arrangement) {
        case Footer::column:
            footerH = items.height + noticeBlock;
            break;
        case Footer::row:
            footerH = std::max(items.height + noticeBlock, signatureH);
            break;
        case Footer::leftThenRow:
            footerH = items.height + std::max(noticeBlock, signatureH);
            break;
    }

    // The composition.
    CaseExportRect panelRect, titleRect, footerRect;
    if (edgeToEdge) {
        const double below = gap + titleBlockH + 0.8 * gap + footerH + I.bottom + M.margin;
        panelRect = {0, 0, W, std::max(0.0, H - below)};
        titleRect = {left, panelRect.bottom() + gap, CW, titleBlockH};
    } else {
        const double top = I.top + M.margin;
        const double footerTop = H - I.bottom - M.margin - footerH;
        titleRect = {left, footerTop - 0.8 * gap - titleBlockH, CW, titleBlockH};
        if (panel != Panel::none) panelRect = {left, top, CW, std::max(0.0, titleRect.y - gap - top)};
    }
    footerRect = {left, titleRect.bottom() + 0.8 * gap, CW, footerH};

    if (paint) {
        setArgb(c, pal.background);
        cairo_rectangle(c, 0, 0, W, H);
        cairo_fill(c);
    }

    // The panel.
    const double radius = edgeToEdge ? 0 : kPanelRadius;
    if (panel == Panel::photo) {
        rects_["export-card-photo"] = panelRect;
        if (paint) {
            cairo_save(c);
            roundedPath(c, panelRect.x, panelRect.y, panelRect.width, panelRect.height, radius);
            cairo_clip(c);
            setArgb(c, pal.panel);
            cairo_paint(c);
            paintCovering(c, card_.photo, panelRect);
            cairo_restore(c);
        }
        if (!stage.empty()) {
            const double S = M.stageLabelSize;
            CardText chip(pango, stage, {kGeist, S, PANGO_WEIGHT_SEMIBOLD, 1.2, 0, 0xFFFFFFFF, 1},
                          -1);
            const double w = chip.width() + 1.2 * S, h = chip.height() + 0.66 * S;
            const CaseExportRect r{panelRect.x + (edgeToEdge ? M.margin : 20), panelRect.bottom() - 20 - h, w, h};
            rects_["export-card-stage"] = r;
            if (paint) {
                setArgb(c, pal.stageChip);
                roundedPath(c, r.x, r.y, r.width, r.height, 12);
                cairo_fill(c);
                chip.paint(c, r.x + 0.6 * S, r.y + 0.33 * S);
            }
        }
    } else if (panel == Panel::procedure) {
        rects_["export-card-cdt-panel"] = panelRect;
        const double side = radius != 0 ? 48 : M.margin;
        const double padTop = (edgeToEdge ? I.top : 0) + 48;
        const double innerW = std::max(1.0, panelRect.width - 2 * side);
        if (paint) {
            roundedPath(c, panelRect.x, panelRect.y, panelRect.width, panelRect.height, radius);
            setArgb(c, pal.panel);
            cairo_fill(c);
            setArgb(c, pal.line);
            cairo_set_line_width(c, 2);
            if (radius != 0) {
                roundedPath(c, panelRect.x + 1, panelRect.y + 1, panelRect.width - 2, panelRect.height - 2, radius - 1);
                cairo_stroke(c);
            } else {
                cairo_rectangle(c, panelRect.x, panelRect.bottom() - 2, panelRect.width, 2);
                cairo_fill(c);
            }
        }
        const TextStyle heading{kGeist, 30, PANGO_WEIGHT_SEMIBOLD, 1.2, 0, pal.muted};
        CardText head(pango, "CDT procedure", heading, innerW);
        CardText stageLine;
        if (!stage.empty()) {
            TextStyle inked = heading;
            inked.colour = pal.ink;
            stageLine = CardText(pango, stage, inked, innerW);
        }
        CardText big, labelText;
        if (!code.empty()) {
            TextStyle style{kFraunces, M.largeCodeSize, PANGO_WEIGHT_MEDIUM, 1.0, -3, pal.codeAccent, 1};
            big = CardText(pango, code, style, -1);
            if (big.width() > innerW) {
                style.size = M.largeCodeSize * innerW / big.width();
                big = CardText(pango, code, style, -1);
            }
        }
        if (label) {
            const TextStyle withCode{kGeist, 38, PANGO_WEIGHT_NORMAL, 1.2, 0, pal.ink, 3};
            const TextStyle alone{kFraunces, 0.4 * M.largeCodeSize, PANGO_WEIGHT_MEDIUM, 1.1, 0, pal.codeAccent, 3};
            labelText = CardText(pango, *label, code.empty() ? alone : withCode, innerW);
        }
        const double middleH = big.height() + labelText.height() + (!big.empty() && !labelText.empty() ? 18 : 0);
        const double x = panelRect.x + side;
        const double contentTop = panelRect.y + padTop + head.height();
        const double contentBottom = panelRect.bottom() - 48 - stageLine.height();
        double y = contentTop + std::max(0.0, (contentBottom - contentTop - middleH) / 2);
        if (paint) {
            head.paint(c, x, panelRect.y + padTop);
            big.paint(c, x, y);
            labelText.paint(c, x, y + big.height() + (big.empty() ? 0 : 18));
            stageLine.paint(c, x, contentBottom);
        }
    }

    // The title block.
    rects_["export-card-title"] = {titleRect.x, titleRect.y, CW, title.height()};
    if (paint) title.paint(c, titleRect.x, titleRect.y);
    if (!subtitle.empty()) {
        const double y = titleRect.y + title.height() + 0.35 * gap;
        rects_["export-card-subtitle"] = {titleRect.x, y, CW, subtitle.height()};
        if (paint) subtitle.paint(c, titleRect.x, y);
    }

    // The footer: the left items, then the notice and the signature where
    // the arrangement puts them.
    rects_["export-card-footer"] = footerRect;
    const double leftW = arrangement == Footer::row ? sideW : CW;
    const double leftTop = arrangement == Footer::row ? footerRect.bottom() - (items.height + noticeBlock) : footerRect.y;
    double y = leftTop;
    if (codeRow) {
        rects_["export-card-cdt-row"] = {footerRect.x, y, leftW, items.rowH};
        double x = footerRect.x;
        if (!items.chip.empty()) {
            const double chipW = items.chip.width() + C, chipH = items.chip.height() + 0.5 * C;
            const double chipY = y + (items.rowH - chipH) / 2;
            if (paint) {
                roundedPath(c, x + 1, chipY + 1, chipW - 2, chipH - 2, 12);
                setArgb(c, pal.panel);
                cairo_fill_preserve(c);
                setArgb(c, pal.line);
                cairo_set_line_width(c, 2);
                cairo_stroke(c);
                items.chip.paint(c, x + 0.5 * C, chipY + 0.25 * C);
            }
            x += chipW + 0.55 * C;
        }
        if (paint && !items.rowLabel.empty()) items.rowLabel.paint(c, x, y + (items.rowH - items.rowLabel.height()) / 2);
        y += items.rowH + 0.4 * gap;
    }
    rects_["export-card-clinician"] = {footerRect.x, y, leftW, items.clinician.height()};
    if (paint) items.clinician.paint(c, footerRect.x, y);
    y += items.clinician.height();
    if (!items.handle.empty()) {
        y += 4;
        rects_["export-card-handle"] = {footerRect.x, y, leftW, items.handle.height()};
        if (paint) items.handle.paint(c, footerRect.x, y);
        y += items.handle.height();
    }
    double signatureBottom = footerRect.bottom();
    if (!notice.empty()) {
        double noticeY = y + 0.35 * gap;
        if (arrangement == Footer::leftThenRow) noticeY = footerRect.bottom() - notice.height();
        const double noticeW = arrangement == Footer::column ? CW : sideW;
        rects_["cdt-copyright-notice"] = {footerRect.x, noticeY, noticeW, notice.height()};
        if (paint) notice.paint(c, footerRect.x, noticeY);
    }
    if (hasMarks) {
        const CaseExportRect sig{footerRect.right() - signatureW, signatureBottom - signatureH, signatureW, signatureH};
        rects_["export-card-signature"] = sig;
        double sy = sig.y;
        if (hasCustom) {
            const CaseExportRect box{sig.right() - customSize.width, sy, customSize.width, customSize.height};
            rects_["export-card-watermark"] = box;
            if (paint) paintContained(c, card_.customMark->image, box, std::clamp(card_.customMark->asset.opacity, 0.0, 1.0));
            sy += customSize.height + 0.4 * gap;
        }
        if (context_.showQuorvaneMark) {
            const CaseExportRect mark{sig.right() - productW, sy, productW, productH};
            rects_["export-card-quorvane-mark"] = mark;
            const double baseline = mark.y + productBaseline;
            double x = mark.x;
            if (paint) madeWith.paint(c, x, baseline - madeWith.baseline());
            x += madeWith.width();
            if (markImage) {
                const CaseExportRect logo{x, mark.y + logoTop, logoW, logoH};
                rects_["export-card-quorvane-logo"] = {x, logo.y, 0.8 * logoW, logoH};
                if (paint) {
                    cairo_save(c);
                    cairo_rectangle(c, x, logo.y, 0.8 * logoW, logoH);
                    cairo_clip(c);
                    paintContained(c, card_.quorvaneMarkImage, logo);
                    cairo_restore(c);
                }
                x += 0.8 * logoW;
            }
            if (paint) name.paint(c, x, baseline - name.baseline());
        }
    }
    g_object_unref(pango);
}

void CaseExportCard::paint(const Cairo::RefPtr<Cairo::Context>& cr) const {
    const CaseExportLayoutContext context{CaseExportPalette::of(theme), showQuorvaneMark};
    cr->save();
    PlateLayout(*this, context).run(cr, true);
    cr->restore();
}

CaseExportImage CaseExportCard::render() const {
    const CaseExportPresetSize size = caseExportPresetSize(preset);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size.width, size.height);
    auto cr = Cairo::Context::create(surface);
    paint(cr);
    surface->flush();
    return surface;
}

}  // namespace quorvane
