#include "app/views/help/help_article_view.h"

#include <gdkmm/pixbuf.h>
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
        ".help-screenshot { border: 1px solid @outline_variant; border-radius: 12px; }\n"
        "button.help-flat { background: none; border: none; box-shadow: none; padding: 0; }\n");
}

Gtk::Label* wrapped(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

Gtk::Widget* stepRow(std::size_t number, const HelpStep& step) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row->set_margin_bottom(10);
    auto* badge = Gtk::manage(new Gtk::EventBox());
    badge->set_visible_window(true);
    badge->get_style_context()->add_class("help-step-badge");
    badge->set_valign(Gtk::ALIGN_START);
    badge->set_size_request(24, 24);
    badge->add(*Gtk::manage(new Gtk::Label(std::to_string(number))));
    row->pack_start(*badge, Gtk::PACK_SHRINK);
    auto* text = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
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
    auto* box = Gtk::manage(new Gtk::EventBox());
    box->set_visible_window(true);
    box->get_style_context()->add_class("help-note");
    box->set_margin_bottom(8);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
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

// The shipped image at the body's width, or nothing at all when it cannot be read.
Gtk::Widget* screenshotSlot(const std::string& path, const std::string& title) {
    Glib::RefPtr<Gdk::Pixbuf> pixbuf;
    try {
        pixbuf = Gdk::Pixbuf::create_from_file(HelpArticleView::screenshotFile(path), 640, -1, true);
    } catch (const Glib::Error&) {
        return nullptr;
    }
    auto* frame = Gtk::manage(new Gtk::EventBox());
    frame->get_style_context()->add_class("help-screenshot");
    frame->set_margin_bottom(16);
    frame->set_halign(Gtk::ALIGN_START);
    auto* image = Gtk::manage(new Gtk::Image(pixbuf));
    image->set_name(std::string("help-screenshot-image-") + path);
    a11y::setRole(*image, ATK_ROLE_IMAGE);
    a11y::setName(*image, "Screenshot: " + title);
    frame->add(*image);
    return frame;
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
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    header_.set_name("help-article-toggle-" + article.id);
    header_.set_relief(Gtk::RELIEF_NONE);
    header_.get_style_context()->add_class("help-flat");
    auto* headerRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    auto* text = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    text->pack_start(*wrapped(article.title, "help-article-title"), Gtk::PACK_SHRINK);
    text->pack_start(*wrapped(article.summary, "help-muted"), Gtk::PACK_SHRINK);
    headerRow->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    chevron_ = Gtk::manage(new MIcon("expand_more", 24));
    chevron_->set_valign(Gtk::ALIGN_START);
    headerRow->pack_start(*chevron_, Gtk::PACK_SHRINK);
    header_.add(*headerRow);
    a11y::merge(header_, article.title + ". " + article.summary);
    header_.signal_clicked().connect([this] { toggle(); });
    column->pack_start(header_, Gtk::PACK_SHRINK);
    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    body_->set_name("help-article-body");
    body_->set_margin_top(12);
    body_->set_no_show_all(true);
    column->pack_start(*body_, Gtk::PACK_SHRINK);
    pack_start(*Gtk::manage(new MCard({.child = column, .padding = EdgeInsets::all(16)})), Gtk::PACK_SHRINK);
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
            auto* gap = Gtk::manage(new Gtk::Box());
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
