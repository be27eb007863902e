#include "app/views/help/help_article_view.h"

#include <algorithm>
#include <cmath>

#include <gdkmm/general.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <glibmm/error.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_icon.h"
#include "embedding/app/app_host.h"
#include "platform/ui/ui_styles.h"

#ifndef QUORVANE_SOURCE_DATA_DIR
#define QUORVANE_SOURCE_DATA_DIR "data"
#endif

namespace quorvane {

namespace {

constexpr const char* kAssetPrefix = "assets/images/help/";

void ensureArticleStyles() {
    static bool installed = false;
    if (installed) return;
    installed = platform::addStylesAboveTheme(
        ".help-article-title { font-weight: 700; font-size: 16px; }\n"
        ".help-muted { color: @on_surface_variant; }\n"
        ".help-tip { color: @on_surface_variant; font-style: italic; font-size: 12px; }\n"
        ".help-step-badge { background-color: @primary_container; border-radius: 12px; min-width: 24px; "
        "min-height: 24px; }\n"
        ".help-step-badge label { color: @on_primary_container; font-size: 12px; font-weight: 700; }\n"
        ".help-note { background-color: @surface_container_high; border-radius: 10px; }\n"
        ".help-note-label { font-size: 11px; font-weight: 700; color: @on_surface_variant; }\n"
        ".help-screenshot { color: @outline_variant; }\n"
        "button.help-flat { background: none; border: none; box-shadow: none; padding: 0; color: @on_surface; }\n"
        // The theme's button text colour is for buttons on a fill; the header stands on the card.
        "button.help-flat label.help-article-title { color: @on_surface; }\n"
        "button.help-flat label.help-muted { color: @on_surface_variant; }\n");
}

Gtk::Label* wrapped(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

Gtk::Widget* stepRow(std::size_t number, const HelpStep& step) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_margin_bottom(10);
    auto* badge = Gtk::make_managed<Gtk::EventBox>();
    badge->set_visible_window(true);
    badge->get_style_context()->add_class("help-step-badge");
    badge->set_valign(Gtk::ALIGN_START);
    badge->set_size_request(24, 24);
    badge->add(*Gtk::make_managed<Gtk::Label>(std::to_string(number)));
    row->pack_start(*badge, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    text->pack_start(*wrapped(step.text), Gtk::PACK_SHRINK);
    std::string spoken = "Step " + std::to_string(number) + ". " + step.text;
    if (step.tip) {
        text->pack_start(*wrapped(*step.tip, "help-tip"), Gtk::PACK_SHRINK);
        spoken += " " + *step.tip;
    }
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    row->set_name("help-step");
    a11y::merge(*row, spoken);
    return row;
}

Gtk::Widget* noteRow(const HelpPlatformNote& note) {
    auto* box = Gtk::make_managed<Gtk::EventBox>();
    box->set_visible_window(true);
    box->get_style_context()->add_class("help-note");
    box->set_margin_bottom(8);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    column->set_margin_start(12);
    column->set_margin_end(12);
    column->set_margin_top(10);
    column->set_margin_bottom(10);
    column->pack_start(*wrapped(note.platform, "help-note-label"), Gtk::PACK_SHRINK);
    column->pack_start(*wrapped(note.text), Gtk::PACK_SHRINK);
    box->add(*column);
    box->set_name("help-platform-note");
    return box;
}

// The shipped image at the body's full width, scaled to fit without
// cropping, with rounded corners and a thin outline in the theme's colour.
class ScreenshotImage : public Gtk::DrawingArea {
public:
    explicit ScreenshotImage(Glib::RefPtr<Gdk::Pixbuf> pixbuf)
        : Glib::ObjectBase("QuorvaneHelpScreenshot"), pixbuf_(std::move(pixbuf)) {
        get_style_context()->add_class("help-screenshot");
        set_hexpand(true);
    }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = 1;
        natural = pixbuf_->get_width();
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = heightFor(width);
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = pixbuf_->get_height();
    }
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width();
        const double h = std::min<double>(get_allocated_height(), heightFor(get_allocated_width()));
        if (w <= 0 || h <= 0) return true;
        const double r = 12;
        auto outline = [&](double inset) {
            cr->begin_new_sub_path();
            cr->arc(w - r - inset, r + inset, r, -M_PI / 2, 0);
            cr->arc(w - r - inset, h - r - inset, r, 0, M_PI / 2);
            cr->arc(r + inset, h - r - inset, r, M_PI / 2, M_PI);
            cr->arc(r + inset, r + inset, r, M_PI, 3 * M_PI / 2);
            cr->close_path();
        };
        cr->save();
        outline(0);
        cr->clip();
        cr->scale(w / pixbuf_->get_width(), h / pixbuf_->get_height());
        Gdk::Cairo::set_source_pixbuf(cr, pixbuf_, 0, 0);
        cr->paint();
        cr->restore();
        const Gdk::RGBA line = get_style_context()->get_color(get_state_flags());
        cr->set_source_rgba(line.get_red(), line.get_green(), line.get_blue(), line.get_alpha());
        cr->set_line_width(1);
        outline(0.5);
        cr->stroke();
        return true;
    }

private:
    int heightFor(int width) const {
        return std::max(1, static_cast<int>(std::lround(double(width) * pixbuf_->get_height() / pixbuf_->get_width())));
    }

    Glib::RefPtr<Gdk::Pixbuf> pixbuf_;
};

// The slot, or nothing at all when the image cannot be read.
Gtk::Widget* screenshotSlot(const std::string& path, const std::string& title) {
    Glib::RefPtr<Gdk::Pixbuf> pixbuf;
    try {
        pixbuf = Gdk::Pixbuf::create_from_file(HelpArticleView::screenshotFile(path));
    } catch (const Glib::Error&) {
        return nullptr;
    }
    if (!pixbuf || pixbuf->get_width() <= 0 || pixbuf->get_height() <= 0) return nullptr;
    auto* image = Gtk::make_managed<ScreenshotImage>(pixbuf);
    image->set_name(std::string("help-screenshot-image-") + path);
    image->set_margin_bottom(16);
    a11y::setRole(*image, ATK_ROLE_IMAGE);
    a11y::setName(*image, "Screenshot: " + title);
    return image;
}

}  // namespace

std::string HelpArticleView::screenshotFile(const std::string& assetPath) {
    std::string file = assetPath.rfind(kAssetPrefix, 0) == 0 ? assetPath.substr(std::string(kAssetPrefix).size()) : assetPath;
    std::string dir = QUORVANE_SOURCE_DATA_DIR;
    if (auto* host = embedding::AppHost::instanceOrNull(); host && !host->dataDirectory().empty())
        dir = host->dataDirectory();
    return dir + "/help/" + file;
}

HelpArticleView::HelpArticleView(const HelpArticle& article, bool initiallyExpanded)
    : Glib::ObjectBase("QuorvaneHelpArticleView"),
      Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      article_(article),
      initiallyExpanded_(initiallyExpanded),
      _expanded(initiallyExpanded) {
    ensureArticleStyles();
    set_name("help-article-" + article.id);
    set_margin_top(6);
    set_margin_bottom(6);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    header_.set_name("help-article-toggle-" + article.id);
    header_.set_relief(Gtk::RELIEF_NONE);
    header_.get_style_context()->add_class("help-flat");
    auto* headerRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    text->pack_start(*wrapped(article.title, "help-article-title"), Gtk::PACK_SHRINK);
    text->pack_start(*wrapped(article.summary, "help-muted"), Gtk::PACK_SHRINK);
    headerRow->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    chevron_ = Gtk::make_managed<MIcon>("expand_more", 24);
    chevron_->set_valign(Gtk::ALIGN_START);
    headerRow->pack_start(*chevron_, Gtk::PACK_SHRINK);
    header_.add(*headerRow);
    a11y::merge(header_, article.title + ". " + article.summary);
    header_.signal_clicked().connect([this] { toggle(); });
    column->pack_start(header_, Gtk::PACK_SHRINK);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    body_->set_name("help-article-body");
    body_->set_margin_top(12);
    body_->set_no_show_all(true);
    column->pack_start(*body_, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<MCard>(MCard::Params{.child = column, .padding = EdgeInsets::all(16)}),
               Gtk::PACK_SHRINK);
    show_all();
    show_expanded();
}

void HelpArticleView::setInitiallyExpanded(bool initiallyExpanded) {
    const bool opens = initiallyExpanded && !initiallyExpanded_;
    initiallyExpanded_ = initiallyExpanded;
    if (opens && !_expanded) {
        _expanded = true;
        show_expanded();
    }
}

void HelpArticleView::toggle() {
    _expanded = !_expanded;
    show_expanded();
}

void HelpArticleView::show_expanded() {
    chevron_->setIcon(_expanded ? "expand_less" : "expand_more");
    a11y::setExpanded(header_, _expanded);
    if (!_expanded) {
        body_->hide();
        return;
    }
    if (body_->get_children().empty()) {
        for (const auto* list : {&article_.paragraphs, &article_.extraParagraphs})
            for (const auto& p : *list) {
                auto* paragraph = wrapped(p);
                paragraph->set_margin_bottom(12);
                paragraph->set_name("help-paragraph");
                body_->pack_start(*paragraph, Gtk::PACK_SHRINK);
            }
        if (HelpContent::isShipped(article_.screenshot))
            if (Gtk::Widget* slot = screenshotSlot(*article_.screenshot, article_.title))
                body_->pack_start(*slot, Gtk::PACK_SHRINK);
        std::size_t number = 0;
        for (const auto* list : {&article_.steps, &article_.extraSteps})
            for (const auto& step : *list) body_->pack_start(*stepRow(++number, step), Gtk::PACK_SHRINK);
        if (!article_.platformNotes.empty() || !article_.extraPlatformNotes.empty()) {
            auto* gap = Gtk::make_managed<Gtk::Box>();
            gap->set_size_request(-1, 8);
            body_->pack_start(*gap, Gtk::PACK_SHRINK);
            for (const auto* list : {&article_.platformNotes, &article_.extraPlatformNotes})
                for (const auto& note : *list) body_->pack_start(*noteRow(note), Gtk::PACK_SHRINK);
        }
        body_->show_all_children();
    }
    body_->show();
}

}  // namespace quorvane
