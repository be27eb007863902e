#include "app/views/cases/procedure/tooth_site_picker.h"

#include <glibmm/markup.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/config/theme/theme_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "platform/ui/frame_callbacks.h"

namespace quorvane {

ReservedHeightBox::ReservedHeightBox(Gtk::Orientation orientation, std::unique_ptr<Gtk::Widget> sizer, int spacing)
    : Gtk::Box(orientation, spacing), sizer_(std::move(sizer)) {
    // A parent for the style only: the box never lists, maps or draws it.
    sizer_->show_all();
    sizer_->set_child_visible(false);
    sizer_->set_parent(*this);
    // Let go while the box is still alive: a box torn down by its
    // container is finalized before this object is deleted.
    destroyHandler_ = g_signal_connect(gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer sizer) {
                         auto* widget = static_cast<Gtk::Widget*>(sizer);
                         if (widget->get_parent()) widget->unparent();
                     }),
                     sizer_.get());
}

ReservedHeightBox::~ReservedHeightBox() {
    if (destroyHandler_ && G_IS_OBJECT(gobj()) && g_signal_handler_is_connected(gobj(), destroyHandler_))
        g_signal_handler_disconnect(gobj(), destroyHandler_);
    if (sizer_->get_parent()) sizer_->unparent();
}

Gtk::SizeRequestMode ReservedHeightBox::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void ReservedHeightBox::get_preferred_height_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_height_vfunc(minimum, natural);
    int min = 0, nat = 0;
    sizer_->get_preferred_height(min, nat);
    minimum = std::max(minimum, nat);
    natural = std::max(natural, nat);
}

void ReservedHeightBox::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
    int min = 0, nat = 0;
    sizer_->get_preferred_height_for_width(width, min, nat);
    minimum = std::max(minimum, nat);
    natural = std::max(natural, nat);
}

namespace {

constexpr int kHalfGap = 8;
constexpr int kRowGap = 6;
constexpr int kBlockGap = 8;
constexpr int kMinCellHeight = 36;
constexpr double kCellRatio = 0.7;

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, Color c) {
    cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
}

int cellHeightFor(double cellWidth) { return std::max(kMinCellHeight, static_cast<int>(std::ceil(cellWidth / kCellRatio))); }

std::string cellName(int n) {
    const std::string text = std::to_string(n);
    return "Tooth " + anatomicalName(text).value_or("#" + text);
}

// One tooth: its outline with the number in it; a button for assistive
// technology, marked selected while chosen.
class ToothCell : public MTappable {
public:
    explicit ToothCell(int n) : MTappable("QuorvaneToothCell"), n_(n) {
        set_name("tooth-cell-" + std::to_string(n));
        setCornerRadius(6);
        get_style_context()->add_class("tooth-cell");
        a11y::setRole(*this, ATK_ROLE_PUSH_BUTTON);
        a11y::setName(*this, cellName(n));
        a11y::setSelection(*this, true, false);
    }

    void setSelected(bool selected) {
        if (selected == selected_) return;
        selected_ = selected;
        a11y::setSelection(*this, true, selected);
        queue_draw();
    }
    bool selected() const { return selected_; }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = 16;
        natural = 30;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = kMinCellHeight;
        natural = kMinCellHeight;
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = cellHeightFor(width);
    }

    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width(), h = get_allocated_height();
        const ColorScheme scheme = AppColorsContext::colorScheme(*this);
        // The outline keeps its proportion inside the cell, centred.
        double ow = std::min(w - 2, (h - 2) * kCellRatio);
        double oh = ow / kCellRatio;
        const double ox = (w - ow) / 2, oy = (h - oh) / 2;
        const auto cls = classFor(std::to_string(n_)).value_or(ToothClass::molar);
        const ToothOutline outline = toothOutline(cls, ow, oh);
        cr->save();
        cr->translate(ox, oy);
        cr->move_to(outline.start.x, outline.start.y);
        for (const auto& s : outline.segments) {
            if (s.curve) cr->curve_to(s.c1.x, s.c1.y, s.c2.x, s.c2.y, s.to.x, s.to.y);
            else cr->line_to(s.to.x, s.to.y);
        }
        cr->close_path();
        setSource(cr, selected_ ? scheme.primary : scheme.surfaceContainerHighest);
        cr->fill_preserve();
        setSource(cr, selected_ ? scheme.primary : scheme.outlineVariant);
        cr->set_line_width(1.2);
        cr->stroke();
        cr->restore();

        auto layout = create_pango_layout(std::to_string(n_));
        Pango::FontDescription font = get_style_context()->get_font();
        font.set_size(12 * PANGO_SCALE);
        font.set_weight(Pango::WEIGHT_SEMIBOLD);
        layout->set_font_description(font);
        int tw = 0, th = 0;
        layout->get_pixel_size(tw, th);
        setSource(cr, selected_ ? scheme.onPrimary : scheme.onSurface);
        cr->move_to((w - tw) / 2.0, (h - th) / 2.0);
        layout->show_in_cairo_context(cr);
        if (has_visible_focus()) get_style_context()->render_focus(cr, 1, 1, w - 2, h - 2);
        return true;
    }

private:
    int n_;
    bool selected_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------

ToothChart::ToothChart(std::function<void(int)> onTap) : Glib::ObjectBase("QuorvaneToothChart") {
    set_has_window(false);
    set_name("tooth-chart");
    for (int n = 1; n <= 32; ++n) {
        auto* cell = Gtk::make_managed<ToothCell>(n);
        cell->setOnTap([onTap, n] { onTap(n); });
        cell->show();
        add(*cell);
    }
}

ToothChart::~ToothChart() {
    for (auto* child : std::vector<Gtk::Widget*>(cells_)) child->unparent();
    cells_.clear();
}

void ToothChart::setSelected(const std::vector<int>& teeth) {
    for (int n = 1; n <= 32; ++n) {
        static_cast<ToothCell*>(cells_[n - 1])->setSelected(std::find(teeth.begin(), teeth.end(), n) != teeth.end());
    }
}

Gtk::Widget* ToothChart::cell(int n) const { return n >= 1 && n <= 32 && cells_.size() == 32 ? cells_[n - 1] : nullptr; }

void ToothChart::on_add(Gtk::Widget* child) {
    cells_.push_back(child);
    child->set_parent(*this);
}

void ToothChart::on_remove(Gtk::Widget* child) {
    auto it = std::find(cells_.begin(), cells_.end(), child);
    if (it == cells_.end()) return;
    child->unparent();
    cells_.erase(it);
}

void ToothChart::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    for (auto* child : std::vector<Gtk::Widget*>(cells_)) callback(child->gobj(), data);
}

GType ToothChart::child_type_vfunc() const { return Gtk::Widget::get_type(); }

Gtk::SizeRequestMode ToothChart::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void ToothChart::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = 8 * 16;
    natural = 16 * 30 + kHalfGap;
}

void ToothChart::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = layOut(width, false);
}

void ToothChart::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int minW = 0, natW = 0;
    get_preferred_width_vfunc(minW, natW);
    minimum = natural = layOut(natW, false);
}

void ToothChart::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

int ToothChart::labelHeight() const {
    auto layout = const_cast<ToothChart*>(this)->create_pango_layout("UR");
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    return h;
}

int ToothChart::layOut(int width, bool apply, int x0, int y0) const {
    const bool arch = width >= kToothChartArchLayoutWidth;
    const int textH = labelHeight();
    std::vector<Text> texts;
    auto place = [&](int n, double x, double y, double w, int h) {
        if (!apply) return;
        Gtk::Allocation a(x0 + static_cast<int>(std::round(x)), y0 + static_cast<int>(y),
                          std::max(1, static_cast<int>(std::round(x + w)) - static_cast<int>(std::round(x))), h);
        cells_[n - 1]->size_allocate(a);
    };
    int y = 0;
    if (arch) {
        // Two halves of eight with a gap between them, all cells equal.
        const double cellW = (width - kHalfGap) / 16.0;
        const int cellH = cellHeightFor(cellW);
        auto row = [&](auto numberAt) {
            for (int i = 0; i < 16; ++i) place(numberAt(i), i * cellW + (i >= 8 ? kHalfGap : 0), y, cellW, cellH);
            y += cellH;
        };
        texts.push_back({"UR", 0, static_cast<double>(y), false});
        texts.push_back({"UL", static_cast<double>(width), static_cast<double>(y), true});
        y += textH;
        row([](int i) { return i + 1; });
        y += kRowGap;
        row([](int i) { return 32 - i; });
        texts.push_back({"LR", 0, static_cast<double>(y), false});
        texts.push_back({"LL", static_cast<double>(width), static_cast<double>(y), true});
        y += textH;
    } else {
        const double cellW = width / 8.0;
        const int cellH = cellHeightFor(cellW);
        struct Block {
            const char* heading;
            int first;
            int step;
        };
        const Block blocks[] = {{"Upper right", 1, 1}, {"Upper left", 9, 1}, {"Lower right", 32, -1}, {"Lower left", 24, -1}};
        for (int b = 0; b < 4; ++b) {
            if (b > 0) y += kBlockGap;
            texts.push_back({blocks[b].heading, 0, static_cast<double>(y), false});
            y += textH;
            for (int i = 0; i < 8; ++i) place(blocks[b].first + i * blocks[b].step, i * cellW, y, cellW, cellH);
            y += cellH;
        }
    }
    if (apply) {
        arch_ = arch;
        texts_ = std::move(texts);
    }
    return y;
}

void ToothChart::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    layOut(allocation.get_width(), true, allocation.get_x(), allocation.get_y());
}

bool ToothChart::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const ColorScheme scheme = AppColorsContext::colorScheme(*this);
    for (const auto& t : texts_) {
        auto layout = create_pango_layout(t.text);
        Pango::FontDescription font = get_style_context()->get_font();
        font.set_size(11 * PANGO_SCALE);
        layout->set_font_description(font);
        int w = 0, h = 0;
        layout->get_pixel_size(w, h);
        setSource(cr, scheme.onSurfaceVariant);
        cr->move_to(t.end ? t.x - w : t.x, t.y);
        layout->show_in_cairo_context(cr);
    }
    return Gtk::Container::on_draw(cr);
}

// ---------------------------------------------------------------------------

ToothSitePicker::ToothSitePicker(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), params_(std::move(params)), selection_(params_.initialSelection) {
    set_name("tooth-site-picker");
    build();
}

ToothSitePicker::~ToothSitePicker() = default;

Gtk::Widget* ToothSitePicker::clearButton() const { return clear_; }

void ToothSitePicker::build() {
    for (Gtk::Widget* child : get_children()) {
        remove(*child);
        delete child;
    }
    chart_ = nullptr;
    chips_ = nullptr;
    caption_ = nullptr;
    captionText_ = nullptr;
    hint_ = nullptr;
    clear_ = nullptr;
    const ToothSiteMode mode = params_.mode;
    if (mode == ToothSiteMode::none) return;
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_xalign(0);
    title->get_style_context()->add_class("text-title-small");
    pack_start(*title, Gtk::PACK_SHRINK);
    if (mode == ToothSiteMode::quadrant || mode == ToothSiteMode::arch) {
        const bool quadrant = mode == ToothSiteMode::quadrant;
        title->set_text(std::string(quadrant ? "Quadrant" : "Arch") + " (optional)");
        std::vector<platform::ChoiceOption> options;
        auto option = [&options](const char* id, const char* label) {
            platform::ChoiceOption o;
            o.id = id;
            o.label = label;
            options.push_back(std::move(o));
        };
        if (quadrant) {
            option("UR", "Upper right (UR)");
            option("UL", "Upper left (UL)");
            option("LR", "Lower right (LR)");
            option("LL", "Lower left (LL)");
        } else {
            option("upper", "Upper");
            option("lower", "Lower");
            option("both", "Both");
        }
        platform::ChoiceChips::Params p;
        p.options = options;
        p.allowClear = true;
        p.accessibleName = title->get_text();
        p.onChanged = [this](const std::optional<std::string>& id) { choose(id); };
        chips_ = Gtk::make_managed<MChoiceChips>(std::move(p));
        for (const auto& o : options) chips_->chip(o.id)->set_name("tooth-site-chip-" + o.id);
        pack_start(*chips_, Gtk::PACK_SHRINK);
    } else {
        title->set_text(params_.allowMultiple ? "Teeth (optional)" : "Tooth (optional)");
        chart_ = Gtk::make_managed<ToothChart>([this](int n) { tapTooth(n); });
        pack_start(*chart_, Gtk::PACK_SHRINK);
        // As tall with the hint alone as with the chosen teeth and their
        // clear button, so a pick does not move what lies below.
        caption_ = Gtk::make_managed<ReservedHeightBox>(
            Gtk::ORIENTATION_HORIZONTAL, std::make_unique<MIconButton>(MIconButton::Params{.icon = "close"}), 4);
        hint_ = Gtk::make_managed<Gtk::Label>(toothChartHint(params_.allowMultiple));
        hint_->set_xalign(0);
        hint_->set_line_wrap(true);
        hint_->get_style_context()->add_class("text-body-small");
        hint_->get_style_context()->add_class("dim-label");
        hint_->set_markup("<i>" + Glib::Markup::escape_text(toothChartHint(params_.allowMultiple)) + "</i>");
        hint_->set_no_show_all(true);
        caption_->pack_start(*hint_, Gtk::PACK_EXPAND_WIDGET);
        captionText_ = Gtk::make_managed<Gtk::Label>();
        captionText_->set_name("tooth-selection-caption");
        captionText_->set_xalign(0);
        captionText_->set_line_wrap(true);
        captionText_->get_style_context()->add_class("text-body-medium");
        captionText_->set_no_show_all(true);
        caption_->pack_start(*captionText_, Gtk::PACK_EXPAND_WIDGET);
        clear_ = Gtk::make_managed<MIconButton>(MIconButton::Params{
            .icon = "close", .tooltip = "Clear", .onPressed = [this] { setSelection(std::nullopt); }});
        clear_->set_name("tooth-clear-button");
        clear_->set_valign(Gtk::ALIGN_CENTER);
        clear_->set_no_show_all(true);
        caption_->pack_start(*clear_, Gtk::PACK_SHRINK);
        pack_start(*caption_, Gtk::PACK_SHRINK);
    }
    show_all();
    reflect();
}

void ToothSitePicker::reflect() {
    if (chips_) {
        std::optional<std::string> chosen;
        if (selection_) chosen = selection_->value();
        chips_->setSelected(chosen);
    }
    if (chart_) {
        const std::vector<int> teeth = selection_ ? selection_->toothNumbers() : std::vector<int>{};
        chart_->setSelected(teeth);
        const auto caption = toothSelectionCaption(teeth);
        hint_->set_visible(!caption);
        captionText_->set_visible(caption.has_value());
        clear_->set_visible(caption.has_value());
        if (caption) captionText_->set_text(*caption);
    }
}

void ToothSitePicker::setSelection(std::optional<ToothSiteSelection> selection) {
    selection_ = std::move(selection);
    reflect();
    if (params_.onChanged) params_.onChanged(selection_);
}

void ToothSitePicker::tapTooth(int n) {
    std::set<int> teeth;
    if (params_.allowMultiple) {
        if (selection_)
            for (int t : selection_->toothNumbers()) teeth.insert(t);
        if (!teeth.erase(n)) teeth.insert(n);
    } else {
        teeth.insert(n);
    }
    if (teeth.empty()) setSelection(std::nullopt);
    else setSelection(ToothSiteSelection::teeth(teeth));
}

void ToothSitePicker::choose(const std::optional<std::string>& value) {
    if (!value) {
        setSelection(std::nullopt);
        return;
    }
    setSelection(params_.mode == ToothSiteMode::quadrant ? ToothSiteSelection::quadrant(*value)
                                                         : ToothSiteSelection::arch(*value));
}

void ToothSitePicker::setMode(ToothSiteMode mode) {
    if (mode == params_.mode) return;
    params_.mode = mode;
    selection_.reset();
    build();
    // Reported once the frame that shows the change has been drawn, and
    // only while the picker is still there.
    platform::addPostFrameCallback(lifetime_.guard([this] {
        if (get_mapped() && params_.onChanged) params_.onChanged(std::nullopt);
    }));
}

}  // namespace quorvane
