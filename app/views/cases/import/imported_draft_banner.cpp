#include "app/views/cases/import/imported_draft_banner.h"

#include <gtkmm/label.h>

#include "app/services/import/imported_title.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

bool importedDescriptionHasText(const std::string& description) { return !platform::asciiTrim(description).empty(); }

}  // namespace

Gtk::Label* importPlainLabel(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    // Captions and file names are the member's text, never markup.
    label->set_text(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

ImportedDraftBanner::ImportedDraftBanner(CaseImportSource source, const std::string& description,
                                         std::function<void()> onClear)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6) {
    a11y::setKey(*this, "create-case-imported-banner");
    get_style_context()->add_class("imported-draft-banner");
    const bool instagram = source == CaseImportSource::instagramExport;
    const bool hasText = instagram && importedDescriptionHasText(description);

    auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    titleRow->pack_start(*Gtk::make_managed<MIcon>("lock", 20), Gtk::PACK_SHRINK);
    const std::string title = instagram ? "Imported from Instagram" : "Shared to Quorvane";
    titleRow->pack_start(*importPlainLabel(title, "imported-draft-banner-title"), Gtk::PACK_EXPAND_WIDGET);
    pack_start(*titleRow, Gtk::PACK_SHRINK);

    std::string spoken = title;
    auto add = [&](Gtk::Label* label) {
        pack_start(*label, Gtk::PACK_SHRINK);
        spoken += ". " + label->get_text();
    };
    if (hasText)
        add(importPlainLabel("Your Instagram caption is now the description. Instagram captions often name or tag "
                               "patients, or mention ages and visit dates. Edit it before you create this case."));
    const std::string hints = instagram ? importedCaptionHintSentence(importedCaptionHints(description)) : "";
    if (!hints.empty()) {
        auto* sentence = importPlainLabel(hints, "imported-draft-banner-hints");
        a11y::setKey(*sentence, kHintsKey);
        add(sentence);
    }
    add(importPlainLabel("Check every photo for faces, names, dates and anything else that could identify a patient."));
    add(importPlainLabel("Nothing is posted until you press Create Case.", "imported-draft-banner-muted"));
    if (hasText) {
        MButton::Params p;
        p.label = "Clear description";
        p.onPressed = std::move(onClear);
        p.variant = MButtonVariant::tertiary;
        p.key = kClearKey;
        auto* clear = Gtk::make_managed<MButton>(std::move(p));
        a11y::setKey(*clear, kClearKey);
        clear->set_size_request(48, 48);
        clear->set_halign(Gtk::ALIGN_END);
        pack_start(*clear, Gtk::PACK_SHRINK);
    }
    // One container for assistive technology, read as a whole.
    a11y::setRole(*this, ATK_ROLE_PANEL);
    a11y::setName(*this, spoken);
    show_all();
}

}  // namespace quorvane
