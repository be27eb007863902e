#include "app/views/cases/procedure/case_procedure_field.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <memory>

#include "app/models/cdt/cdt_catalog.h"
#include "app/views/cases/procedure/cdt_code_picker.h"
#include "app/views/cases/procedure/tooth_site_picker.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_text_field.h"

namespace quorvane {
namespace {

std::string toothRequiredText(const std::string& code) {
    return "Pick a tooth number. " + code + " is charted per tooth, so the case needs at least one.";
}

}  // namespace

CaseProcedureField::CaseProcedureField(CaseProcedure value, OnChanged onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      value_(std::move(value)),
      onChanged_(std::move(onChanged)),
      // The tooth chart is the tallest site picker.
      siteSlot_(Gtk::ORIENTATION_VERTICAL, std::make_unique<ToothSitePicker>(
          ToothSitePicker::Params{.mode = ToothSiteMode::tooth, .allowMultiple = true})),
      errorSlot_(Gtk::ORIENTATION_VERTICAL, std::make_unique<MFieldErrorLine>(toothRequiredText("D0000"))) {
    set_name("case-procedure-field");
    auto* heading = Gtk::make_managed<Gtk::Label>("Procedure");
    heading->set_xalign(0);
    heading->get_style_context()->add_class("text-title-medium");
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    a11y::setName(*heading, "Procedure");
    pack_start(*heading, Gtk::PACK_SHRINK);
    auto* line = Gtk::make_managed<Gtk::Label>("Pick one. A CDT code is optional.");
    line->set_xalign(0);
    line->set_line_wrap(true);
    line->get_style_context()->add_class("dim-label");
    pack_start(*line, Gtk::PACK_SHRINK);

    platform::ChoiceChips::Params p;
    const auto& known = kCdtCategoryById();
    for (const char* id : caseProcedureCategoryIds()) {
        auto it = known.find(id);
        if (it == known.end()) continue;
        platform::ChoiceOption o;
        o.id = id;
        o.label = it->second.label;
        p.options.push_back(std::move(o));
    }
    p.selected = value_.category;
    p.allowClear = true;
    p.accessibleName = "Procedure";
    // Every tap, the chosen chip's too, is a category pick.
    p.onChanged = [this](const std::optional<std::string>& id) {
        report(pickCategory(value_, id.value_or(value_.category.value_or(""))));
    };
    auto* chips = Gtk::make_managed<MChoiceChips>(std::move(p));
    chips->set_name("case-procedure-chips");
    for (const char* id : caseProcedureCategoryIds())
        if (auto* chip = chips->chip(id)) chip->set_name(std::string("case-procedure-") + id);
    chips_ = chips;
    pack_start(*chips, Gtk::PACK_SHRINK);

    picker_ = Gtk::make_managed<CdtCodePicker>(CdtCodePicker::Params{
        .onChanged = [this](const std::optional<CdtCode>& code) { report(pickCode(value_, code)); },
        .value = value_.metadata.cdtCode,
        .labelText = "CDT code (optional)",
        .hintText = "Tap to add a CDT code"});
    picker_->set_name("case-procedure-cdt");
    pack_start(*picker_, Gtk::PACK_SHRINK);
    pack_start(siteSlot_, Gtk::PACK_SHRINK);
    pack_start(errorSlot_, Gtk::PACK_SHRINK);
    show_all();
    reflect();
}

CaseProcedureField::~CaseProcedureField() {
    if (sitePicker_) {
        siteSlot_.remove(*sitePicker_);
        delete sitePicker_;
    }
}

void CaseProcedureField::setValue(const CaseProcedure& value) {
    value_ = value;
    reflect();
}

void CaseProcedureField::report(const CaseProcedure& next) {
    // Shows the current value again until the page passes the new one.
    auto keep = value_;
    if (onChanged_) onChanged_(next);
    if (value_ == keep) reflect();
}

void CaseProcedureField::reflect() {
    static_cast<MChoiceChips*>(chips_)->setSelected(value_.category);
    picker_->setValue(value_.metadata.cdtCode);
    if (value_.category) picker_->setPreferredCategories(std::vector<std::string>{*value_.category});
    else picker_->setPreferredCategories(std::nullopt);

    const ToothSiteMode mode = procedureSiteMode(value_);
    const std::string key = mode == ToothSiteMode::none
                                ? std::string()
                                : "case-procedure-site-" + std::string(toothSiteModeName(mode)) + "-" +
                                      (value_.metadata.cdtCode ? value_.metadata.cdtCode->code : std::string());
    if (key != siteKey_) {
        // Another mode or code: a fresh picker.
        if (sitePicker_) {
            siteSlot_.remove(*sitePicker_);
            delete sitePicker_;
            sitePicker_ = nullptr;
        }
        siteKey_ = key;
        if (!key.empty()) {
            sitePicker_ = new ToothSitePicker({.mode = mode,
                                               .onChanged =
                                                   [this](const std::optional<ToothSiteSelection>& site) {
                                                       report(pickSite(value_, site));
                                                   },
                                               .initialSelection = value_.metadata.toothSite,
                                               .allowMultiple = true});
            sitePicker_->set_name(key);
            siteSlot_.pack_start(*sitePicker_, Gtk::PACK_SHRINK);
            sitePicker_->show_all();
        }
    }

    const std::string error = value_.metadata.missingRequiredTooth()
                                  ? toothRequiredText(value_.metadata.cdtCode->code)
                                  : std::string();
    if (error != errorText_) {
        errorText_ = error;
        for (Gtk::Widget* child : errorSlot_.get_children()) {
            errorSlot_.remove(*child);
            delete child;
        }
        if (!error.empty()) {
            auto* line = Gtk::make_managed<MFieldErrorLine>(error);
            line->set_name("photo-metadata-tooth-required");
            line->show_all();
            errorSlot_.pack_start(*line, Gtk::PACK_SHRINK);
        }
    }
}

}  // namespace quorvane
