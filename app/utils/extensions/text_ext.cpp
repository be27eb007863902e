#include "app/utils/extensions/text_ext.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/utils/unicode_text.h"

namespace quorvane {

std::vector<HighlightSpan> HighlightString::spansOf(std::string_view t, std::string_view q) {
    if (q.empty() || t.empty()) return {HighlightSpan{std::string(t), false}};
    const std::vector<std::string> text = text::codePoints(t);
    std::vector<gunichar> needle;
    for (const auto& c : text::codePoints(q)) needle.push_back(g_unichar_tolower(g_utf8_get_char(c.c_str())));
    std::vector<HighlightSpan> out;
    std::string plain;
    std::size_t i = 0;
    while (i < text.size()) {
        bool match = i + needle.size() <= text.size();
        for (std::size_t k = 0; match && k < needle.size(); ++k)
            match = g_unichar_tolower(g_utf8_get_char(text[i + k].c_str())) == needle[k];
        if (match) {
            if (!plain.empty()) out.push_back({std::move(plain), false});
            plain.clear();
            std::string m;
            for (std::size_t k = 0; k < needle.size(); ++k) m += text[i + k];
            out.push_back({std::move(m), true});
            i += needle.size();
        } else {
            plain += text[i++];
        }
    }
    if (!plain.empty()) out.push_back({std::move(plain), false});
    return out;
}

namespace {

guint16 channel(double v) { return static_cast<guint16>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5); }

}  // namespace

Gtk::Label* HighlightString::highlightString(Gtk::Label& label, std::string_view query, const Gtk::Widget* context) {
    const Glib::ustring current = label.get_text();
    if (label.get_use_markup() || current.empty() || query.empty()) return &label;

    Gdk::RGBA fg("white"), bg("black");
    double bgAlpha = 128.0 / 255.0;
    if (context) {
        auto style = const_cast<Gtk::Widget*>(context)->get_style_context();
        Gdk::RGBA primary, onPrimary;
        if (style->lookup_color("primary", primary) && style->lookup_color("on_primary", onPrimary)) {
            fg = onPrimary;
            bg = primary;
            bgAlpha = 0.7;
        }
    }

    auto* out = Gtk::make_managed<Gtk::Label>();
    for (const auto& cls : label.get_style_context()->list_classes()) out->get_style_context()->add_class(cls);
    out->set_justify(label.get_justify());
    out->set_xalign(label.get_xalign());
    out->set_yalign(label.get_yalign());
    out->set_line_wrap(label.get_line_wrap());
    out->set_line_wrap_mode(label.get_line_wrap_mode());
    out->set_ellipsize(label.get_ellipsize());
    out->set_lines(label.get_lines());
    out->set_max_width_chars(label.get_max_width_chars());
    out->set_halign(label.get_halign());
    out->set_valign(label.get_valign());
    out->set_selectable(label.get_selectable());
    out->set_text(current);

    // A copy of the label's own attributes (its text style), then the highlights.
    PangoAttrList* own = gtk_label_get_attributes(label.gobj());
    PangoAttrList* attrs = own ? pango_attr_list_copy(own) : pango_attr_list_new();
    std::size_t offset = 0;
    for (const auto& span : spansOf(current.raw(), query)) {
        const std::size_t end = offset + span.text.size();
        if (span.highlighted) {
            PangoAttribute* list[] = {
                pango_attr_foreground_new(channel(fg.get_red()), channel(fg.get_green()), channel(fg.get_blue())),
                pango_attr_background_new(channel(bg.get_red()), channel(bg.get_green()), channel(bg.get_blue())),
                pango_attr_background_alpha_new(channel(bgAlpha)),
            };
            for (PangoAttribute* a : list) {
                a->start_index = static_cast<guint>(offset);
                a->end_index = static_cast<guint>(end);
                pango_attr_list_insert(attrs, a);
            }
        }
        offset = end;
    }
    gtk_label_set_attributes(out->gobj(), attrs);
    pango_attr_list_unref(attrs);
    return out;
}

}  // namespace quorvane
