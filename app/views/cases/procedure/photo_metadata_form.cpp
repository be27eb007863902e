#include "app/views/cases/procedure/photo_metadata_form.h"

#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/models/cdt/cdt_catalog.h"
#include "app/repositories/cdt/cdt_providers.h"
#include "app/views/cases/procedure/cdt_code_picker.h"
#include "app/views/cases/procedure/tooth_site_picker.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "app/widgets/quorvane/m_text_field.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

std::string codeTextOf(const std::optional<CdtCode>& code) { return code ? code->code : std::string(); }

Gtk::Label* fieldLabel(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->get_style_context()->add_class("text-label-medium");
    return label;
}

// A read-only field that only says why it cannot be used yet.
Gtk::Widget* disabledField(const std::string& label, Gtk::Label& text) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    box->pack_start(*fieldLabel(label), Gtk::PACK_SHRINK);
    text.set_xalign(0);
    text.set_margin_start(12);
    text.set_margin_top(12);
    text.set_margin_bottom(12);
    auto* frame = Gtk::make_managed<Gtk::Box>();
    frame->get_style_context()->add_class("outlined-field");
    frame->set_sensitive(false);
    frame->pack_start(text, Gtk::PACK_EXPAND_WIDGET);
    box->pack_start(*frame, Gtk::PACK_SHRINK);
    return box;
}

class ChoiceRow : public MTappable {
public:
    ChoiceRow(const std::string& key, const std::string& text, const std::optional<std::string>& hint)
        : MTappable("QuorvaneChoiceRow") {
        set_name(key);
        setCornerRadius(8);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        row->set_margin_start(8);
        row->set_margin_end(8);
        row->set_margin_top(8);
        row->set_margin_bottom(8);
        icon_ = Gtk::make_managed<MIcon>("radio_button_unchecked", 22);
        a11y::exclude(*icon_);
        row->pack_start(*icon_, Gtk::PACK_SHRINK);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        text_.set_xalign(0);
        text_.set_line_wrap(true);
        a11y::exclude(text_);
        column->pack_start(text_, Gtk::PACK_SHRINK);
        if (hint) {
            auto* h = Gtk::make_managed<Gtk::Label>(*hint);
            h->set_xalign(0);
            h->get_style_context()->add_class("text-body-small");
            h->get_style_context()->add_class("dim-label");
            a11y::exclude(*h);
            column->pack_start(*h, Gtk::PACK_SHRINK);
        }
        row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
        add(*row);
        a11y::setRole(*this, ATK_ROLE_RADIO_BUTTON);
        hint_ = hint.value_or("");
        setText(text);
        setSelected(false);
    }
    void setText(const std::string& text) {
        text_.set_text(text);
        a11y::setName(*this, hint_.empty() ? text : text + " " + hint_);
    }
    void setSelected(bool on) {
        icon_->setIcon(on ? "radio_button_checked" : "radio_button_unchecked");
        a11y::setChecked(*this, on);
        auto style = get_style_context();
        if (on) style->add_class("selected");
        else style->remove_class("selected");
    }

private:
    MIcon* icon_ = nullptr;
    Gtk::Label text_;
    std::string hint_;
};

}  // namespace

// ---------------------------------------------------------------------------

CdtStageDropdown::CdtStageDropdown(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), params_(std::move(params)), selected_(params_.initialStage) {
    set_name("cdt-stage-field");
    disabledText_.set_name("cdt-stage-disabled");
    stack_.add(*disabledField(params_.labelText, disabledText_), "disabled");

    auto* loading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    loading->pack_start(*fieldLabel(params_.labelText), Gtk::PACK_SHRINK);
    auto* loadingRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(16, 16);
    spinner->start();
    loadingRow->pack_start(*spinner, Gtk::PACK_SHRINK);
    loadingRow->pack_start(*Gtk::make_managed<Gtk::Label>("Loading stages..."), Gtk::PACK_SHRINK);
    loading->pack_start(*loadingRow, Gtk::PACK_SHRINK);
    stack_.add(*loading, "loading");

    auto* failed = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    failed->pack_start(*fieldLabel(params_.labelText), Gtk::PACK_SHRINK);
    failed->pack_start(*Gtk::make_managed<MFieldErrorLine>("Failed to load stages"), Gtk::PACK_SHRINK);
    auto* failedRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* could = Gtk::make_managed<Gtk::Label>("Could not load stages.");
    could->set_xalign(0);
    failedRow->pack_start(*could, Gtk::PACK_EXPAND_WIDGET);
    failedRow->pack_start(
        *Gtk::make_managed<MButton>(MButton::Params{.label = "Retry",
                                                    .onPressed = lifetime_.guard([this] {
                                                        if (auto* c = platform::ProviderScope::of(*this); c && params_.code)
                                                            platform::invalidate(*c, cdtStagesForCodeProvider(params_.code->code));
                                                    }),
                                                    .variant = MButtonVariant::tertiary,
                                                    .key = "cdt-stage-retry"}),
        Gtk::PACK_SHRINK);
    failed->pack_start(*failedRow, Gtk::PACK_SHRINK);
    stack_.add(*failed, "failed");

    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    list->pack_start(*fieldLabel(params_.labelText), Gtk::PACK_SHRINK);
    dropdown_.set_name("cdt-stage-dropdown");
    a11y::setName(dropdown_, params_.labelText);
    dropdown_.signal_changed().connect([this] {
        if (filling_ || !stages_) return;
        const int i = dropdown_.get_active_row_number();
        if (i < 0 || i >= static_cast<int>(stages_->size())) return;
        selected_ = (*stages_)[i];
        if (params_.onChanged) params_.onChanged(selected_);
    });
    list->pack_start(dropdown_, Gtk::PACK_SHRINK);
    stack_.add(*list, "list");
    stack_.set_homogeneous(false);
    pack_start(stack_, Gtk::PACK_SHRINK);
    show_all();

    if (!params_.code) show("none");
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        if (params_.code && !subscription_.isActive()) follow();
    });
}

CdtStageDropdown::~CdtStageDropdown() { subscription_.close(); }

std::string CdtStageDropdown::state() const {
    const std::string visible = stack_.get_visible_child_name();
    if (visible == "disabled") return params_.code ? "empty" : "none";
    return visible;
}

void CdtStageDropdown::show(const std::string& state) {
    if (state == "none" || state == "empty") {
        disabledText_.set_text(state == "none" ? "Select procedure first"
                                               : "No stages defined for " + codeTextOf(params_.code));
        stack_.set_visible_child("disabled");
        return;
    }
    stack_.set_visible_child(state);
}

void CdtStageDropdown::follow() {
    subscription_.close();
    stages_.reset();
    if (!params_.code) {
        show("none");
        return;
    }
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!container) return;
    show("loading");
    subscription_ = platform::listen(
        *container, cdtStagesForCodeProvider(params_.code->code),
        [this](const auto*, const platform::AsyncValue<CdtStageList>& value) {
            if (value.isLoading()) show("loading");
            else if (value.hasError()) show("failed");
            else if (value.hasValue()) showStages(*value.value());
        },
        true);
}

void CdtStageDropdown::showStages(const CdtStageList& stages) {
    stages_ = stages;
    if (!stages || stages->empty()) {
        show("empty");
        return;
    }
    filling_ = true;
    dropdown_.remove_all();
    int active = -1;
    for (std::size_t i = 0; i < stages->size(); ++i) {
        dropdown_.append((*stages)[i].stageKey, (*stages)[i].stageLabel);
        if (selected_ && (*stages)[i].stageKey == selected_->stageKey) active = static_cast<int>(i);
    }
    dropdown_.set_active(active);
    filling_ = false;
    show("list");
}

void CdtStageDropdown::setCode(const std::optional<CdtCode>& code) {
    const bool changed = codeTextOf(code) != codeTextOf(params_.code) || code.has_value() != params_.code.has_value();
    params_.code = code;
    if (!changed) return;
    selected_.reset();
    follow();
    platform::addPostFrameCallback(lifetime_.guard([this] {
        if (get_mapped() && params_.onChanged) params_.onChanged(std::nullopt);
    }));
}

// ---------------------------------------------------------------------------

EditCasePhotoMetadataForm::EditCasePhotoMetadataForm(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), params_(std::move(params)) {
    set_name("edit-case-photo-metadata");
    site_ = params_.initial.toothSite;
    const auto& existing = params_.existingCodes;
    if (params_.initial.cdtCode) {
        code_ = params_.initial.cdtCode;
        const bool onCase = std::find(existing.begin(), existing.end(), code_->code) != existing.end();
        mode_ = onCase ? ChoiceMode::existing : ChoiceMode::addNew;
    } else if (existing.empty()) {
        mode_ = ChoiceMode::addNew;
    }

    auto* heading = Gtk::make_managed<Gtk::Label>("Procedure tagging");
    heading->set_xalign(0);
    heading->get_style_context()->add_class("text-title-medium");
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    pack_start(*heading, Gtk::PACK_SHRINK);
    auto* line = Gtk::make_managed<Gtk::Label>("This tagging applies to all photos in this upload.");
    line->set_xalign(0);
    line->set_line_wrap(true);
    line->get_style_context()->add_class("dim-label");
    pack_start(*line, Gtk::PACK_SHRINK);

    if (existing.empty()) {
        auto* none =
            Gtk::make_managed<Gtk::Label>("No procedure tagged on this case yet. Pick one for the new photos.");
        none->set_xalign(0);
        none->set_line_wrap(true);
        pack_start(*none, Gtk::PACK_SHRINK);
    }
    for (const auto& code : existing) {
        auto* row =
            Gtk::make_managed<ChoiceRow>("edit-case-existing-cdt-" + code, code, std::string("(existing on case)"));
        row->setOnTap([this, code] { chooseExisting(code); });
        rows_.emplace_back(code, row);
        pack_start(*row, Gtk::PACK_SHRINK);
    }
    if (!existing.empty()) {
        addNew_ =
            Gtk::make_managed<ChoiceRow>("edit-case-add-new-procedure-toggle", "+ Add new procedure", std::nullopt);
        addNew_->setOnTap([this] { chooseAddNew(); });
        pack_start(*addNew_, Gtk::PACK_SHRINK);
    }
    picker_ = Gtk::make_managed<CdtCodePicker>(
        CdtCodePicker::Params{.onChanged =
                                  [this](const std::optional<CdtCode>& code) {
                                      mode_ = ChoiceMode::addNew;
                                      code_ = code;
                                      site_.reset();
                                      reflect(true);
                                      report();
                                  },
                              .value = mode_ == ChoiceMode::addNew ? code_ : std::nullopt,
                              .labelText = "CDT procedure code",
                              .hintText = "Tap to choose a CDT code"});
    picker_->set_name("edit-case-add-new-procedure-picker");
    if (!existing.empty()) picker_->set_margin_start(32);
    picker_->set_no_show_all(true);
    pack_start(*picker_, Gtk::PACK_SHRINK);
    pack_start(siteSlot_, Gtk::PACK_SHRINK);
    show_all();
    reflect(true);

    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        if (!following_) follow();
    });
}

EditCasePhotoMetadataForm::~EditCasePhotoMetadataForm() = default;

void EditCasePhotoMetadataForm::follow() {
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!container || params_.existingCodes.empty()) return;
    following_ = true;
    platform::ProviderBinding::watch(*this, *container, cdtCodesProvider(std::nullopt),
                                     [this](const platform::AsyncValue<CdtCodeList>& value) {
                                         codes_ = value.hasValue() ? *value.value() : CdtCodeList{};
                                         for (auto& [code, row] : rows_) {
                                             auto label = getShortLabel(code, codes_);
                                             static_cast<ChoiceRow*>(row)->setText(label ? code + ": " + *label : code);
                                         }
                                     });
}

void EditCasePhotoMetadataForm::reflect(bool siteChanged) {
    for (auto& [code, row] : rows_)
        static_cast<ChoiceRow*>(row)->setSelected(mode_ == ChoiceMode::existing && code_ && code_->code == code);
    if (addNew_) static_cast<ChoiceRow*>(addNew_)->setSelected(mode_ == ChoiceMode::addNew);
    const bool showPicker = mode_ == ChoiceMode::addNew;
    picker_->set_visible(showPicker);
    if (showPicker) picker_->show_all();
    picker_->setValue(mode_ == ChoiceMode::addNew ? code_ : std::nullopt);
    if (!siteChanged) return;
    // A new code gets a fresh site picker in its own mode.
    if (sitePicker_) {
        siteSlot_.remove(*sitePicker_);
        delete sitePicker_;
        sitePicker_ = nullptr;
    }
    const ToothSiteMode mode =
        code_ ? toothSiteModeForCategory(code_->category, code_->code) : toothSiteModeForCategory("");
    if (mode == ToothSiteMode::none) return;
    sitePicker_ = new ToothSitePicker({.mode = mode,
                                       .onChanged =
                                           [this](const std::optional<ToothSiteSelection>& site) {
                                               site_ = site;
                                               report();
                                           },
                                       .initialSelection = site_,
                                       .allowMultiple = false});
    siteSlot_.pack_start(*sitePicker_, Gtk::PACK_SHRINK);
    sitePicker_->show_all();
}

void EditCasePhotoMetadataForm::report() {
    if (params_.onChanged) params_.onChanged({code_, site_});
}

void EditCasePhotoMetadataForm::chooseExisting(const std::string& code) {
    mode_ = ChoiceMode::existing;
    if (auto found = findCdtCode(code, codes_)) {
        code_ = *found;
    } else {
        CdtCode minimal;
        minimal.code = code;
        minimal.shortLabel = code;
        code_ = minimal;
    }
    site_.reset();
    reflect(true);
    report();
}

void EditCasePhotoMetadataForm::chooseAddNew() {
    if (mode_ == ChoiceMode::addNew) return;
    mode_ = ChoiceMode::addNew;
    code_.reset();
    site_.reset();
    reflect(true);
    report();
}

}  // namespace quorvane
