#include "app/views/veska_chat/genui/veska_genui_style.h"

#include <gtkmm/cssprovider.h>

#include <memory>

#include "app/config/theme/theme_style.h"
#include "app/views/auth/widgets/auth_styles.h"

namespace quorvane {

namespace {

constexpr const char* kVeskaCardCss =
    ".veska-card { border: 1px solid alpha(@outline, 0.3); border-radius: 12px; padding: 12px;"
    " background-color: @surface; }\n"
    ".veska-card-title { font-weight: 600; font-size: 15px; }\n"
    ".veska-muted, .veska-muted label { color: @on_surface_variant; }\n"
    ".veska-small { font-size: 12px; }\n"
    ".veska-error-text { color: @error; }\n"
    ".veska-primary-icon { color: @primary; }\n";

}  // namespace

void installVeskaCardStyles() { installScreenStyleOnce("veska-cards", kVeskaCardCss); }

Color veskaSuccessColour(const Gtk::Widget& widget, Color fallback) {
    return AppColorsContext::namedColor(widget, "app_success_text", fallback);
}

void veskaPaintWith(Gtk::Widget& widget, Color fallback, bool successToken) {
    auto provider = Gtk::CssProvider::create();
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
    auto last = std::make_shared<std::string>();
    auto paint = [&widget, provider, fallback, successToken, last] {
        const Color c = successToken ? veskaSuccessColour(widget, fallback) : fallback;
        const std::string css = "* { color: " + c.css() + "; }";
        // Loading restyles the widget: only a new colour loads again.
        if (css == *last) return;
        *last = css;
        try {
            provider->load_from_data(css);
        } catch (const Glib::Error&) {
        }
    };
    paint();
    widget.signal_style_updated().connect(paint);
}

Gtk::Label* veskaCardLabel(const std::string& text, const char* cssClass, const std::string& name) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    if (cssClass) {
        std::string classes = cssClass;
        std::size_t start = 0;
        while (start < classes.size()) {
            auto sp = classes.find(' ', start);
            l->get_style_context()->add_class(classes.substr(start, sp == std::string::npos ? std::string::npos : sp - start));
            if (sp == std::string::npos) break;
            start = sp + 1;
        }
    }
    if (!name.empty()) l->set_name(name);
    return l;
}

}  // namespace quorvane
