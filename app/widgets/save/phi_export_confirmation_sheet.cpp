#include "app/widgets/save/phi_export_confirmation_sheet.h"

#include <glibmm/markup.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/save/save_buttons.h"

namespace quorvane {

namespace {

const char* phiNoun(PhiReviewSubject subject) { return subject == PhiReviewSubject::note ? "note" : "card"; }

bool phiRedacted(const PhiExportConfirmationSheet::Params& p) { return p.includesPhoto && p.redactionCount > 0; }
bool phiSeveral(const PhiExportConfirmationSheet::Params& p) { return p.includesPhoto && p.imageCount > 1; }
std::optional<std::string> phiBlocked(const PhiExportConfirmationSheet::Params& p) {
    return p.includesPhoto ? std::nullopt : p.photoBlockedReason;
}

Gtk::Label* phiLabel(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

}  // namespace

std::string PhiExportConfirmationSheet::summaryText(const Params& p) {
    if (!p.includesPhoto) {
        if (auto blocked = phiBlocked(p)) return *blocked;
        return std::string("No photo is included. This ") + phiNoun(p.subject) +
               " carries text only. Check that wording for any patient information before it leaves Quorvane.";
    }
    if (phiRedacted(p))
        return "Removed " + std::to_string(p.redactionCount) + " item" + (p.redactionCount == 1 ? "" : "s") +
               " of burned-in text from " + (phiSeveral(p) ? "these images" : "this image") + ".";
    if (phiSeveral(p))
        return "No burned-in text was found. Check all " + std::to_string(p.imageCount) +
               " images yourself for any patient information before sharing.";
    return "No burned-in text was found. Check the image yourself for any patient information before sharing.";
}

std::string PhiExportConfirmationSheet::checkboxText(const Params& p) {
    if (p.includesPhoto)
        return phiSeveral(p) ? "I reviewed all " + std::to_string(p.imageCount) + " images for patient information"
                             : "I reviewed this image for patient information";
    const std::string base = std::string("I reviewed this ") + phiNoun(p.subject) + " for patient information";
    return phiBlocked(p) ? base + ". I understand the photo is not included." : base;
}

PhiExportConfirmationSheet::PhiExportConfirmationSheet(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), params_(std::move(params)) {
    set_name("phi-export-confirmation");
    auto* title = phiLabel(params_.title);
    title->set_markup("<b>" + Glib::Markup::escape_text(params_.title) + "</b>");
    pack_start(*title, Gtk::PACK_SHRINK);
    if (params_.preview) {
        params_.preview->get_style_context()->add_class("rounded");
        pack_start(*params_.preview, Gtk::PACK_SHRINK);
    }

    auto* summary = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    summary->set_name("phi-redaction-summary");
    summary->get_style_context()->add_class(phiRedacted(params_) ? "highlight-container" : "neutral-container");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    const char* icon = phiBlocked(params_)             ? "text_snippet_outlined"
                       : phiRedacted(params_)          ? "shield_outlined"
                       : params_.includesPhoto         ? "visibility_outlined"
                                                       : "hide_image_outlined";
    auto* glyph = Gtk::make_managed<MIcon>(icon, 20);
    a11y::exclude(*glyph);
    head->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* text = phiLabel(summaryText(params_));
    text->set_name("phi-redaction-summary-text");
    head->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    summary->pack_start(*head, Gtk::PACK_SHRINK);
    if (phiBlocked(params_)) {
        auto* note = phiLabel("The card goes out with the Quorvane panel instead of the photo.");
        note->set_name("phi-photo-blocked-note");
        summary->pack_start(*note, Gtk::PACK_SHRINK);
    }
    if (params_.onRecheck) {
        recheck_ = saveButton("refresh", "Check again", "phi-photo-recheck-button");
        recheck_->set_halign(Gtk::ALIGN_START);
        recheck_->signal_clicked().connect([this] {
            if (!params_.busy && params_.onRecheck) params_.onRecheck();
        });
        summary->pack_start(*recheck_, Gtk::PACK_SHRINK);
    }
    for (const auto& reason : params_.redactionReasons)
        summary->pack_start(*phiLabel("\u2022 " + reason, "dim-label"), Gtk::PACK_SHRINK);
    pack_start(*summary, Gtk::PACK_SHRINK);

    if (!params_.checklistItems.empty()) {
        auto* checklist = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        checklist->set_name("phi-review-checklist");
        checklist->pack_start(*phiLabel("Quorvane checks for burned-in text only. Before you share, look for:"),
                              Gtk::PACK_SHRINK);
        for (const auto& item : params_.checklistItems) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            auto* eye = Gtk::make_managed<MIcon>("visibility_outlined", 16);
            a11y::exclude(*eye);
            row->pack_start(*eye, Gtk::PACK_SHRINK);
            row->pack_start(*phiLabel(item), Gtk::PACK_EXPAND_WIDGET);
            checklist->pack_start(*row, Gtk::PACK_SHRINK);
        }
        pack_start(*checklist, Gtk::PACK_SHRINK);
    }

    checkbox_ = Gtk::make_managed<Gtk::CheckButton>(checkboxText(params_));
    checkbox_->set_name("phi-review-checkbox");
    checkbox_->signal_toggled().connect([this] {
        reviewed_ = checkbox_->get_active() && !checkbox_->get_inconsistent();
        refresh();
    });
    pack_start(*checkbox_, Gtk::PACK_SHRINK);

    confirm_ = Gtk::make_managed<Gtk::Button>();
    confirm_->set_name("phi-share-button");
    confirm_->get_style_context()->add_class("suggested-action");
    auto* confirmContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    confirmContent->set_halign(Gtk::ALIGN_CENTER);
    confirmGlyph_ = Gtk::make_managed<MIcon>(params_.confirmIcon.empty() ? "share" : params_.confirmIcon, 18);
    a11y::exclude(*confirmGlyph_);
    spinner_ = Gtk::make_managed<Gtk::Spinner>();
    confirmText_ = Gtk::make_managed<Gtk::Label>();
    confirmContent->pack_start(*confirmGlyph_, Gtk::PACK_SHRINK);
    confirmContent->pack_start(*spinner_, Gtk::PACK_SHRINK);
    confirmContent->pack_start(*confirmText_, Gtk::PACK_SHRINK);
    confirmContent->show_all();
    confirm_->add(*confirmContent);
    confirm_->signal_clicked().connect([this] {
        if (reviewed_ && !params_.busy && params_.onConfirm) params_.onConfirm();
    });
    pack_start(*confirm_, Gtk::PACK_SHRINK);

    if (params_.onSaveTo) {
        saveTo_ = saveButton("save_outlined", "Save to\u2026", "phi-save-to-button");
        saveTo_->set_relief(Gtk::RELIEF_NONE);
        saveTo_->signal_clicked().connect([this] {
            if (reviewed_ && !params_.busy && params_.onSaveTo) params_.onSaveTo();
        });
        pack_start(*saveTo_, Gtk::PACK_SHRINK);
    }
    show_all();
    refresh();
}

void PhiExportConfirmationSheet::setBusy(bool busy) {
    params_.busy = busy;
    refresh();
}

void PhiExportConfirmationSheet::refresh() {
    const bool canAct = reviewed_ && !params_.busy;
    checkbox_->set_sensitive(!params_.busy);
    if (recheck_) recheck_->set_sensitive(!params_.busy);
    confirm_->set_sensitive(canAct);
    if (saveTo_) saveTo_->set_sensitive(canAct);
    const std::string label = params_.busy ? "Preparing\u2026" : params_.confirmLabel;
    confirmText_->set_text(label);
    a11y::setName(*confirm_, label);
    confirmGlyph_->set_visible(!params_.busy);
    spinner_->set_visible(params_.busy);
    if (params_.busy) spinner_->start();
    else spinner_->stop();
}

}  // namespace quorvane
