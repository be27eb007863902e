#include "app/views/veska_chat/genui/veska_genui_style.h"

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>

#include <algorithm>
#include <cmath>

#include <memory>

#include "app/config/theme/theme_style.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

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

Gtk::Widget* veskaCardChip(const std::string& icon, const std::string& text, const std::string& key,
                           std::optional<Color> colour, bool successToken) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    box->set_name(key);
    box->get_style_context()->add_class("veska-schedule-chip");
    auto* glyph = Gtk::make_managed<MIcon>(icon, 14);
    a11y::exclude(*glyph);
    auto* label = veskaCardLabel(text, "veska-small");
    label->set_line_wrap(false);
    if (colour) {
        veskaPaintWith(*glyph, *colour, successToken);
        veskaPaintWith(*label, *colour, successToken);
    } else {
        glyph->get_style_context()->add_class("veska-muted");
        label->get_style_context()->add_class("veska-muted");
    }
    box->pack_start(*glyph, Gtk::PACK_SHRINK);
    box->pack_start(*label, Gtk::PACK_SHRINK);
    box->set_halign(Gtk::ALIGN_START);
    return box;
}

Color veskaThemeColour(Gtk::Widget& widget, std::initializer_list<const char*> names, Color fallback) {
    Gdk::RGBA rgba;
    bool found = false;
    for (const char* name : names)
        if ((found = widget.get_style_context()->lookup_color(name, rgba))) break;
    if (!found) return fallback;
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return Color(0xFF000000u | byte(rgba.get_red()) << 16 | byte(rgba.get_green()) << 8 | byte(rgba.get_blue()));
}

void veskaErrorLabel(Gtk::Label& label, const std::string& key) {
    label.set_name(key);
    label.set_xalign(0);
    label.set_line_wrap(true);
    label.get_style_context()->add_class("veska-error-text");
    label.set_no_show_all(true);
    a11y::setLiveRegion(label);
}

void veskaShowError(Gtk::Label& label, const std::optional<std::string>& message) {
    if (message) {
        // Told once per new sentence, not on every redraw.
        const bool fresh = !label.get_visible() || label.get_text() != *message;
        label.set_text(*message);
        label.show();
        if (fresh) a11y::announce(label, *message);
    } else {
        label.hide();
    }
}

}  // namespace quorvane
