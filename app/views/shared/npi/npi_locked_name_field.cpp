#include "app/views/shared/npi/npi_locked_name_field.h"

#include <gtkmm/stylecontext.h>

#include "app/utils/unicode_text.h"
#include "app/views/shared/npi/npi_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

std::optional<std::string> _nonEmpty(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string t = text::trim(*text);
    if (t.empty()) return std::nullopt;
    return t;
}

NpiLockedNameField::NpiLockedNameField(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), params_(std::move(params)), entry_(params_.controller) {
    ensureNpiStyles();
    if (params_.locked) get_style_context()->add_class("npi-locked");
    label_.set_text(params_.label);
    label_.set_xalign(0);
    pack_start(label_, Gtk::PACK_SHRINK);
    entry_.set_input_hints(Gtk::INPUT_HINT_UPPERCASE_WORDS);
    entry_.set_input_purpose(Gtk::INPUT_PURPOSE_NAME);
    entry_.set_sensitive(params_.enabled);
    entry_.set_editable(!params_.locked);
    entry_.set_activates_default(params_.textInputAction == TextInputAction::done);
    const unsigned ink = MIcon::colorFor(entry_);
    entry_.set_icon_from_pixbuf(MIcon::pixbuf("person_outline", 20, ink), Gtk::ENTRY_ICON_PRIMARY);
    if (params_.locked) {
        entry_.set_icon_from_pixbuf(MIcon::pixbuf("lock_outline", 18, ink), Gtk::ENTRY_ICON_SECONDARY);
        entry_.set_icon_tooltip_text("Locked to your NPI record", Gtk::ENTRY_ICON_SECONDARY);
    }
    a11y::setName(entry_, params_.label);
    if (params_.locked) a11y::setDescription(entry_, params_.lockedNote);
    pack_start(entry_, Gtk::PACK_SHRINK);
    note_.set_text(params_.lockedNote);
    note_.set_xalign(0);
    note_.get_style_context()->add_class("npi-field-note");
    note_.set_name("npiLockedNote");
    pack_start(note_, Gtk::PACK_SHRINK);
    error_.set_xalign(0);
    error_.get_style_context()->add_class("error");
    pack_start(error_, Gtk::PACK_SHRINK);
    show_all();
    note_.set_no_show_all(true);
    error_.set_no_show_all(true);
    note_.set_visible(params_.locked);
    error_.hide();
}

std::optional<std::string> NpiLockedNameField::activeAutofillHint() const {
    if (params_.locked) return std::nullopt;
    return params_.autofillHint;
}

std::optional<std::string> NpiLockedNameField::validate() {
    std::optional<std::string> message =
        params_.validator ? params_.validator(std::string(entry_.get_text())) : std::nullopt;
    error_.set_text(message.value_or(""));
    error_.set_visible(message.has_value());
    return message;
}

}  // namespace quorvane
