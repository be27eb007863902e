#include "app/widgets/shared/page_bar.h"

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"

namespace quorvane {

Gtk::Label* centredLabel(const std::string& text, const char* styleClass) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_line_wrap(true);
    l->set_justify(Gtk::JUSTIFY_CENTER);
    l->set_max_width_chars(56);
    if (styleClass) l->get_style_context()->add_class(styleClass);
    return l;
}

bool routerCanGoBack(Gtk::Widget& widget) {
    platform::Router* r = platform::routerOf(widget);
    return r && r->canPop();
}

bool routerGoBack(Gtk::Widget& widget) {
    platform::Router* r = platform::routerOf(widget);
    if (!r || !r->canPop()) return false;
    r->pop();
    return true;
}

PageBar::Leading PageBar::backOr(Gtk::Widget& page, std::string home) {
    Gtk::Widget* at = &page;
    return Leading{.icon = [] { return std::string("arrow_back"); },
                   .tooltip = [] { return std::string("Back"); },
                   .visible = [] { return true; },
                   .onPressed = [at, home = std::move(home)] {
                       if (routerGoBack(*at)) return;
                       if (platform::Router* r = platform::routerOf(*at)) r->go(home);
                   }};
}

PageBar* PageBar::withBack(const std::string& title, Gtk::Widget& page) {
    auto* bar = Gtk::make_managed<PageBar>(title, backOr(page, "/"));
    a11y::setName(*bar->leadingButton(), "Back");
    return bar;
}

PageBar::PageBar(const std::string& title, Leading leading)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), spec_(std::move(leading)) {
    get_style_context()->add_class("app-bar");
    get_style_context()->add_class("page-bar");
    set_size_request(-1, 56);
    leading_.set_name("page-bar-leading");
    leading_.get_style_context()->add_class("flat");
    leading_.set_no_show_all(true);
    leading_.set_valign(Gtk::ALIGN_CENTER);
    leading_.set_margin_start(8);
    leading_.signal_clicked().connect([this] {
        if (spec_.onPressed) spec_.onPressed();
    });
    pack_start(leading_, Gtk::PACK_SHRINK);
    title_.set_text(title);
    title_.set_xalign(0);
    title_.get_style_context()->add_class("text-title-large");
    title_.set_margin_start(spec_.onPressed ? 0 : 16);
    pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    signal_map().connect([this] { refresh(); });
    refresh();
}

void PageBar::refresh() {
    const bool show = spec_.onPressed && (!spec_.visible || spec_.visible());
    if (show) {
        const std::string icon = spec_.icon ? spec_.icon() : "arrow_back";
        if (auto* old = leading_.get_child()) {
            leading_.remove();
            delete old;
        }
        auto* glyph = Gtk::make_managed<MIcon>(icon, 24);
        glyph->show();
        leading_.add(*glyph);
        const std::string tip = spec_.tooltip ? spec_.tooltip() : "Back";
        leading_.set_tooltip_text(tip);
        leading_.get_accessible()->set_name(tip);
    }
    leading_.set_visible(show);
}

}  // namespace quorvane
