#include "app/views/cases/procedure/phi_attestation_form.h"

#include <glibmm/markup.h>
#include <gtkmm/stylecontext.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_tappable.h"

namespace quorvane {

namespace {

class StatementRow : public MTappable {
public:
    StatementRow() : MTappable("QuorvanePhiStatementRow") {}
};

}  // namespace

PhiAttestationForm::PhiAttestationForm(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, params.compact ? 8 : 12), params_(std::move(params)) {
    get_style_context()->add_class("phi-attestation");
    const Gtk::Align align = params_.compact ? Gtk::ALIGN_FILL : Gtk::ALIGN_START;
    auto* heading = Gtk::make_managed<Gtk::Label>("Patient privacy");
    heading->set_name("phi-attestation-heading");
    heading->set_xalign(0);
    heading->set_halign(align);
    heading->get_style_context()->add_class("text-title-medium");
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    pack_start(*heading, Gtk::PACK_SHRINK);
    auto* rule = Gtk::make_managed<Gtk::Label>(
        "Required for patient images. Faces are not allowed: crop to lips and teeth. Eye bars and emoji do not "
        "de-identify a face.");
    rule->set_name("phi-attestation-face-rule");
    rule->set_xalign(0);
    rule->set_halign(align);
    rule->set_line_wrap(true);
    rule->get_style_context()->add_class("text-body-small");
    rule->get_style_context()->add_class("dim-label");
    pack_start(*rule, Gtk::PACK_SHRINK);

    row_ = Gtk::make_managed<StatementRow>();
    row_->set_name("phi-attestation-deidentified");
    row_->set_halign(align);
    row_->setCornerRadius(12);
    row_->get_style_context()->add_class("phi-attestation-row");
    row_->set_size_request(-1, 48);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    line->set_margin_start(12);
    line->set_margin_end(12);
    line->set_margin_top(8);
    line->set_margin_bottom(8);
    box_ = Gtk::make_managed<MIcon>("check_box_outline_blank", 24);
    box_->set_name("phi-attestation-checkbox");
    box_->set_valign(Gtk::ALIGN_CENTER);
    a11y::exclude(*box_);
    line->pack_start(*box_, Gtk::PACK_SHRINK);
    statement_.set_xalign(0);
    statement_.set_line_wrap(true);
    statement_.set_valign(Gtk::ALIGN_CENTER);
    a11y::exclude(statement_);
    line->pack_start(statement_, Gtk::PACK_EXPAND_WIDGET);
    row_->add(*line);
    row_->setOnTap([this] { toggle(); });
    a11y::setRole(*row_, ATK_ROLE_CHECK_BOX);
    a11y::setName(*row_, std::string(PhiAttestation(PhiAttestation::deidentified).statement()));
    pack_start(*row_, Gtk::PACK_SHRINK);
    show_all();
    reflect();
}

bool PhiAttestationForm::checked() const { return params_.value == PhiAttestation::deidentified; }

void PhiAttestationForm::setValue(const std::optional<PhiAttestation>& value) {
    params_.value = value;
    reflect();
}

void PhiAttestationForm::setEnabled(bool enabled) {
    params_.enabled = enabled;
    reflect();
}

void PhiAttestationForm::toggle() {
    if (!params_.enabled || !params_.onChanged) return;
    if (checked()) params_.onChanged(std::nullopt);
    else params_.onChanged(PhiAttestation(PhiAttestation::deidentified));
}

void PhiAttestationForm::reflect() {
    const bool on = checked();
    const std::string text(PhiAttestation(PhiAttestation::deidentified).statement());
    statement_.set_markup(on ? "<b>" + Glib::Markup::escape_text(text) + "</b>" : Glib::Markup::escape_text(text));
    box_->setIcon(on ? "check_box" : "check_box_outline_blank");
    auto style = row_->get_style_context();
    if (on) style->add_class("checked");
    else style->remove_class("checked");
    // Disabled: dimmed, and neither the row nor its box reacts.
    row_->set_sensitive(params_.enabled);
    a11y::setChecked(*row_, on);
}

AttestationResetNote::AttestationResetNote() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    set_name("attestation-reset-note");
    auto* icon = Gtk::make_managed<MIcon>("info_outline", 18);
    a11y::exclude(*icon);
    pack_start(*icon, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(kText);
    text->set_xalign(0);
    text->set_line_wrap(true);
    a11y::exclude(*text);
    pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    a11y::setRole(*this, ATK_ROLE_NOTIFICATION);
    a11y::setName(*this, kText);
    a11y::setLiveRegion(*this);
    show_all();
}

}  // namespace quorvane
