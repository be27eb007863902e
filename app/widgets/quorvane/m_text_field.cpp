#include "app/widgets/quorvane/m_text_field.h"

#include <gtkmm/stylecontext.h>

#include "app/utils/unicode_text.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/text_input_formatting.h"

namespace quorvane {

Gtk::InputPurpose inputPurposeOf(KeyboardType k) {
    switch (k) {
        case KeyboardType::text:
        case KeyboardType::multiline: return Gtk::INPUT_PURPOSE_FREE_FORM;
        case KeyboardType::number: return Gtk::INPUT_PURPOSE_NUMBER;
        case KeyboardType::phone: return Gtk::INPUT_PURPOSE_PHONE;
        case KeyboardType::email: return Gtk::INPUT_PURPOSE_EMAIL;
        case KeyboardType::url: return Gtk::INPUT_PURPOSE_URL;
        case KeyboardType::name: return Gtk::INPUT_PURPOSE_NAME;
        case KeyboardType::password: return Gtk::INPUT_PURPOSE_PASSWORD;
    }
    return Gtk::INPUT_PURPOSE_FREE_FORM;
}

namespace {

std::string escape(const std::string& s) {
    gchar* e = g_markup_escape_text(s.c_str(), -1);
    std::string out = e;
    g_free(e);
    return out;
}

}  // namespace

MFieldErrorLine::MFieldErrorLine(const std::string& text)
    : Glib::ObjectBase("QuorvaneMFieldErrorLine"), Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
    get_style_context()->add_class("error-line");
    auto* icon = Gtk::make_managed<MIcon>("error_outline", 16);
    icon->set_valign(Gtk::ALIGN_START);
    icon->set_margin_top(1);  // nudged down to sit on the text
    pack_start(*icon, Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_lines(3);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_max_width_chars(1);
    label->set_hexpand(true);
    pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    a11y::exclude(*label);
    show_all_children();
    a11y::setRole(*this, ATK_ROLE_STATIC);
    a11y::setName(*this, text);
    a11y::setLiveRegion(*this);
}

MTextField::MTextField(Params p)
    : Glib::ObjectBase("QuorvaneMTextField"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), params_(std::move(p)) {
    get_style_context()->add_class("m-text-field");

    // Label line: the label and, when required, "  Required" in a smaller style.
    std::string markup = escape(params_.label);
    if (params_.required) markup += "<span size=\"smaller\">" + escape("  Required") + "</span>";
    label_.set_markup(markup);
    label_.set_xalign(0);
    label_.get_style_context()->add_class("field-label");
    if (!params_.enabled) label_.get_style_context()->add_class("disabled");
    pack_start(label_, Gtk::PACK_SHRINK);
    a11y::exclude(label_);

    if (params_.controller) entry_.set_buffer(params_.controller);
    else if (params_.initialValue) entry_.set_text(*params_.initialValue);
    if (params_.hint) entry_.set_placeholder_text(*params_.hint);
    entry_.set_sensitive(params_.enabled);
    entry_.set_editable(params_.enabled);
    entry_.set_visibility(true);
    if (params_.keyboardType) entry_.set_input_purpose(inputPurposeOf(*params_.keyboardType));
    if (params_.maxLength) entry_.set_max_length(*params_.maxLength);
    if (params_.prefixIcon) {
        // Drawn from the icon font at 20 px.
        entry_.set_icon_from_pixbuf(MIcon::pixbuf(*params_.prefixIcon, 20, MIcon::colorFor(entry_)),
                                    Gtk::ENTRY_ICON_PRIMARY);
    }
    if (params_.errorText) entry_.get_style_context()->add_class("error");
    attachInputFormatters(entry_, params_.inputFormatters);
    entry_.signal_changed().connect([this] {
        if (counter_ && params_.maxLength)
            counter_->set_text(std::to_string(text::codePointCount(entry_.get_text().raw())) + "/" +
                               std::to_string(*params_.maxLength));
        if (params_.onChanged) params_.onChanged(entry_.get_text());
    });
    entry_.signal_activate().connect([this] {
        if (params_.onSubmitted) params_.onSubmitted(entry_.get_text());
    });
    pack_start(entry_, Gtk::PACK_SHRINK);
    a11y::setName(entry_, params_.required ? params_.label + ", required" : params_.label);

    if (params_.helper || params_.maxLength) {
        auto* under = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        if (params_.helper) {
            auto* helper = Gtk::make_managed<Gtk::Label>(*params_.helper);
            helper->get_style_context()->add_class("helper");
            helper->set_xalign(0);
            helper->set_line_wrap(true);
            helper->set_lines(3);
            helper->set_ellipsize(Pango::ELLIPSIZE_END);
            helper->set_max_width_chars(1);
            helper->set_hexpand(true);
            under->pack_start(*helper, Gtk::PACK_EXPAND_WIDGET);
            a11y::setDescription(entry_, *params_.helper);
        }
        if (params_.maxLength) {
            counter_ = Gtk::make_managed<Gtk::Label>(std::to_string(text::codePointCount(entry_.get_text().raw())) +
                                                     "/" + std::to_string(*params_.maxLength));
            counter_->get_style_context()->add_class("counter");
            counter_->set_halign(Gtk::ALIGN_END);
            under->pack_end(*counter_, Gtk::PACK_SHRINK);
        }
        under->set_margin_start(16);
        under->set_margin_end(16);
        pack_start(*under, Gtk::PACK_SHRINK);
    }
    if (params_.errorText) {
        auto* line = Gtk::make_managed<MFieldErrorLine>(*params_.errorText);
        line->set_margin_start(16);
        line->set_margin_end(16);
        pack_start(*line, Gtk::PACK_SHRINK);
        errorLine_ = line;
    }
    show_all_children();
    if (params_.autofocus) {
        entry_.signal_map().connect([this] { entry_.grab_focus(); });
    }
}

void InputDecoration::applyTo(Gtk::Entry& entry) const {
    entry.get_style_context()->add_class("filled-decoration");
    if (hintText) entry.set_placeholder_text(*hintText);
    if (prefixIcon) entry.set_icon_from_pixbuf(MIcon::pixbuf(*prefixIcon, 20, MIcon::colorFor(entry)),
                                               Gtk::ENTRY_ICON_PRIMARY);
    a11y::setName(entry, label);
}

Gtk::Box* InputDecoration::wrap(Gtk::Entry& entry) const {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* l = Gtk::make_managed<Gtk::Label>(label);
    l->get_style_context()->add_class("filled-decoration-label");
    l->set_xalign(0);
    box->pack_start(*l, Gtk::PACK_SHRINK);
    applyTo(entry);
    box->pack_start(entry, Gtk::PACK_SHRINK);
    a11y::exclude(*l);
    box->show_all();
    return box;
}

InputDecoration quorvaneFilledInputDecoration(const Gtk::Widget&, const std::string& label,
                                              std::optional<std::string> hintText,
                                              std::optional<std::string> prefixIcon, double hintFontSize) {
    return InputDecoration{label, std::move(hintText), std::move(prefixIcon), hintFontSize};
}

}  // namespace quorvane
