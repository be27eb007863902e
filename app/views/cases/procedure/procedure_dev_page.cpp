#include "app/views/cases/procedure/procedure_dev_page.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include <memory>

#include "app/views/cases/procedure/case_procedure_field.h"
#include "app/views/cases/procedure/phi_attestation_form.h"
#include "app/views/cases/procedure/photo_metadata_form.h"

namespace quorvane {

namespace {

// What the page keeps, as the Create Case page will.
struct DevState {
    CaseProcedure procedure;
    PhotoMetadata tagging;
    std::optional<PhiAttestation> attestation;
};

Gtk::Label* sectionTitle(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->get_style_context()->add_class("text-title-small");
    label->get_style_context()->add_class("dim-label");
    return label;
}

}  // namespace

ProcedureDevPage::ProcedureDevPage() {
    set_name("procedure-dev-page");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto state = std::make_shared<DevState>();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 24);
    column->set_border_width(24);

    auto* stage = Gtk::make_managed<CdtStageDropdown>(CdtStageDropdown::Params{});
    // The field shows what the page keeps; the stage follows its code.
    auto fieldSlot = std::make_shared<CaseProcedureField*>(nullptr);
    auto* field =
        Gtk::make_managed<CaseProcedureField>(CaseProcedure{}, [state, fieldSlot, stage](const CaseProcedure& next) {
            state->procedure = next;
            if (*fieldSlot) (*fieldSlot)->setValue(next);
            stage->setCode(next.metadata.cdtCode);
        });
    *fieldSlot = field;
    field->set_name("create-case-procedure");
    column->pack_start(*field, Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    column->pack_start(*sectionTitle("Photo stage"), Gtk::PACK_SHRINK);
    column->pack_start(*stage, Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    auto* tagging = Gtk::make_managed<EditCasePhotoMetadataForm>(
        EditCasePhotoMetadataForm::Params{.existingCodes = {kDemoCaseCodes[0], kDemoCaseCodes[1]},
                                          .onChanged = [state](const PhotoMetadata& m) { state->tagging = m; }});
    column->pack_start(*tagging, Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    auto formSlot = std::make_shared<PhiAttestationForm*>(nullptr);
    auto* attestation = Gtk::make_managed<PhiAttestationForm>(PhiAttestationForm::Params{
        .compact = true, .enabled = true, .onChanged = [state, formSlot](const std::optional<PhiAttestation>& v) {
            state->attestation = v;
            if (*formSlot) (*formSlot)->setValue(v);
        }});
    *formSlot = attestation;
    attestation->set_name("create-case-phi-attestation");
    column->pack_start(*attestation, Gtk::PACK_SHRINK);
    add(*column);
    show_all();
}

}  // namespace quorvane
