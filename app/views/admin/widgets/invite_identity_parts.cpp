#include "app/views/admin/widgets/invite_identity_parts.h"

#include <utility>

#include "app/utils/unicode_text.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/chip_row.h"

namespace quorvane {
namespace {

MIcon* partsIcon(const std::string& name, double size, const char* styleClass = nullptr) {
    auto* icon = Gtk::make_managed<MIcon>(name, size);
    if (styleClass) icon->get_style_context()->add_class(styleClass);
    a11y::exclude(*icon);
    return icon;
}

}  // namespace

Gtk::Label* inviteLabel(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

Gtk::Button* invitePickerChip(const std::string& key, const std::string& label, std::function<void()> onSelected,
                              bool selected) {
    auto* chip = Gtk::make_managed<Gtk::Button>(label);
    chip->get_style_context()->add_class("invite-picker-chip");
    chip->set_can_focus(true);
    a11y::setKey(*chip, key);
    a11y::setName(*chip, label);
    chip->signal_clicked().connect(std::move(onSelected));
    setInvitePickerChipSelected(*chip, selected);
    return chip;
}

void setInvitePickerChipSelected(Gtk::Button& chip, bool selected) {
    auto style = chip.get_style_context();
    if (selected)
        style->add_class("invite-picker-chip-selected");
    else
        style->remove_class("invite-picker-chip-selected");
    a11y::setChecked(chip, selected);
}

InviteTextField::InviteTextField(Params params) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
    label_.set_text(params.label);
    label_.set_xalign(0);
    label_.get_style_context()->add_class("invite-field-label");
    label_.set_mnemonic_widget(entry_);
    entry_.set_placeholder_text(params.placeholder);
    if (params.maxLength > 0) entry_.set_max_length(params.maxLength);
    entry_.set_input_purpose(params.purpose);
    if (params.capitalizeWords) entry_.set_input_hints(Gtk::INPUT_HINT_UPPERCASE_WORDS);
    entry_.set_hexpand(true);
    a11y::setKey(entry_, params.key);
    a11y::setName(entry_, params.label);
    help_.set_xalign(0);
    help_.set_line_wrap(true);
    help_.set_lines(3);
    help_.get_style_context()->add_class("invite-field-help");
    help_.set_no_show_all(true);
    error_.set_xalign(0);
    error_.set_line_wrap(true);
    error_.get_style_context()->add_class("invite-field-error");
    error_.set_no_show_all(true);
    a11y::setLiveRegion(error_);
    row_.pack_start(entry_, Gtk::PACK_EXPAND_WIDGET);
    row_.pack_start(trailing_, Gtk::PACK_SHRINK);
    pack_start(label_, Gtk::PACK_SHRINK);
    pack_start(row_, Gtk::PACK_SHRINK);
    pack_start(help_, Gtk::PACK_SHRINK);
    pack_start(error_, Gtk::PACK_SHRINK);
}

std::string InviteTextField::trimmed() const { return std::string(text::trim(entry_.get_text().raw())); }

void InviteTextField::setLabel(const std::string& label) {
    if (label_.get_text() == label) return;
    label_.set_text(label);
    a11y::setName(entry_, label);
}

void InviteTextField::setHelp(const std::optional<std::string>& help, const char* helpClass) {
    const std::string wanted = helpClass ? helpClass : "";
    if (wanted != helpClass_) {
        if (!helpClass_.empty()) help_.get_style_context()->remove_class(helpClass_);
        if (!wanted.empty()) help_.get_style_context()->add_class(wanted);
        helpClass_ = wanted;
    }
    if (help && !help->empty()) {
        if (help_.get_text() != *help) help_.set_text(*help);
        help_.show();
        a11y::setDescription(entry_, *help);
    } else {
        help_.hide();
        a11y::setDescription(entry_, "");
    }
}

void InviteTextField::setError(const std::optional<std::string>& error) {
    if (error) {
        error_.set_text(*error);
        error_.show();
        entry_.get_style_context()->add_class("error");
    } else {
        error_.hide();
        error_.set_text("");
        entry_.get_style_context()->remove_class("error");
    }
}

InviteNpiField::InviteNpiField(const std::string& keyPrefix, std::function<void()> onLookUp)
    : InviteTextField(Params{.key = keyPrefix + ".npi",
                             .label = "NPI Number (optional)",
                             .placeholder = "10-digit National Provider Identifier",
                             .maxLength = 10,
                             .purpose = Gtk::INPUT_PURPOSE_DIGITS}) {
    // Digits only: anything else typed or pasted is dropped as it arrives.
    entry().signal_insert_text().connect(
        [this](const Glib::ustring& text, int* position) {
            if (filtering_) return;
            std::string digits;
            for (char c : text.raw())
                if (c >= '0' && c <= '9') digits += c;
            if (digits == text.raw()) return;
            entry().signal_insert_text().emission_stop();
            if (digits.empty()) return;
            filtering_ = true;
            entry().insert_text(digits, static_cast<int>(digits.size()), *position);
            filtering_ = false;
        },
        false);
    lookUp_.set_image_from_icon_name("system-search-symbolic");
    lookUp_.set_tooltip_text("Look up");
    lookUp_.get_style_context()->add_class("flat");
    a11y::setKey(lookUp_, keyPrefix + ".npiLookup");
    a11y::setName(lookUp_, "Look up");
    lookUp_.signal_clicked().connect(std::move(onLookUp));
    a11y::setName(spinner_, "Checking the registry");
    spinner_.set_no_show_all(true);
    trailing().pack_start(spinner_, Gtk::PACK_SHRINK);
    trailing().pack_start(lookUp_, Gtk::PACK_SHRINK);
}

void InviteNpiField::update(const std::string& label, const std::string& helpText, bool checking, bool canLookUp) {
    setLabel(label);
    setHelp(helpText);
    spinner_.set_visible(checking);
    if (checking)
        spinner_.start();
    else
        spinner_.stop();
    lookUp_.set_visible(!checking);
    lookUp_.set_sensitive(canLookUp);
}

InviteLicensureCard::InviteLicensureCard(const std::string& key, std::function<void(bool)> onFlipped)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), onFlipped_(std::move(onFlipped)) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    card->get_style_context()->add_class("invite-licensure-card");
    card->pack_start(*partsIcon("verified_user", 22, "invite-licensure-icon"), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*inviteLabel("Licensed dentist", "invite-semibold"), Gtk::PACK_SHRINK);
    texts->pack_start(*inviteLabel("Also holds a dental license and NPI", "invite-muted"), Gtk::PACK_SHRINK);
    card->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    switch_.set_valign(Gtk::ALIGN_CENTER);
    a11y::setKey(switch_, key);
    a11y::setName(switch_, "Licensed dentist");
    switch_.property_active().signal_changed().connect([this] {
        if (!writing_ && onFlipped_) onFlipped_(switch_.get_active());
    });
    card->pack_end(switch_, Gtk::PACK_SHRINK);
    caption_.set_xalign(0);
    caption_.set_line_wrap(true);
    caption_.get_style_context()->add_class("invite-muted");
    pack_start(*card, Gtk::PACK_SHRINK);
    pack_start(caption_, Gtk::PACK_SHRINK);
}

void InviteLicensureCard::update(bool licensed, bool required) {
    writing_ = true;
    if (switch_.get_active() != licensed) switch_.set_active(licensed);
    writing_ = false;
    switch_.set_sensitive(!required);
    caption_.set_text(required ? "Dentist as a role includes licensure."
                               : "Independent of role. A dean can be Faculty and a licensed dentist.");
}

InviteFacultyBlock::InviteFacultyBlock(const std::string& keyPrefix,
                                       std::function<void(std::optional<InviteFacultyTitle>)> onTitle,
                                       std::function<void()> onEdited)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), onTitle_(std::move(onTitle)) {
    pack_start(*inviteLabel("Title", "invite-field-label"), Gtk::PACK_SHRINK);
    // Each chip at its own width, the lines packed from the start.
    auto* flow = Gtk::make_managed<platform::ChipRow>(8, 8);
    a11y::setKey(*flow, keyPrefix + ".titleChips");
    for (InviteFacultyTitle title : InviteFacultyTitle::values()) {
        auto* chip = invitePickerChip(keyPrefix + ".titleChip." + std::string(title.name()), std::string(title.label()),
                                      [this, title] {
                                          if (title_ && *title_ == title)
                                              onTitle_(std::nullopt);
                                          else
                                              onTitle_(title);
                                      },
                                      false);
        chips_.push_back(chip);
        flow->append(*chip);
    }
    pack_start(*flow, Gtk::PACK_SHRINK);
    pack_start(*inviteLabel("Shown on their profile and in the invite email.", "invite-muted"), Gtk::PACK_SHRINK);
    titleField_ = Gtk::make_managed<InviteTextField>(InviteTextField::Params{.key = keyPrefix + ".facultyTitle",
                                                                             .label = "Title",
                                                                             .placeholder = "Dean, Program Director",
                                                                             .maxLength = 100,
                                                                             .capitalizeWords = true});
    titleField_->set_no_show_all(true);
    titleField_->entry().signal_changed().connect(onEdited);
    pack_start(*titleField_, Gtk::PACK_SHRINK);
    department_ = Gtk::make_managed<InviteTextField>(
        InviteTextField::Params{.key = keyPrefix + ".facultyDepartment",
                                .label = "Department (optional)",
                                .placeholder = "Endodontics, General Dentistry",
                                .maxLength = 255,
                                .capitalizeWords = true});
    department_->entry().signal_changed().connect(onEdited);
    pack_start(*department_, Gtk::PACK_SHRINK);
}

void InviteFacultyBlock::update(const std::optional<InviteFacultyTitle>& title) {
    title_ = title;
    for (InviteFacultyTitle t : InviteFacultyTitle::values())
        setInvitePickerChipSelected(*chips_[t.index()], title && *title == t);
    const bool other = title && *title == InviteFacultyTitle::other;
    if (other && !titleField_->get_visible()) titleField_->show_all();
    if (!other) titleField_->hide();
}

InvitePreviewBox::InvitePreviewBox(const std::string& key, const std::string& title)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    get_style_context()->add_class("invite-preview");
    a11y::setKey(*this, key);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    head->pack_start(*partsIcon("visibility", 16, "invite-muted"), Gtk::PACK_SHRINK);
    head->pack_start(*inviteLabel(title, "invite-semibold"), Gtk::PACK_SHRINK);
    pack_start(*head, Gtk::PACK_SHRINK);
    pack_start(body_, Gtk::PACK_SHRINK);
}

void InvitePreviewBox::show(const std::vector<InvitePreviewGroup>& groups, const std::optional<std::string>& note,
                            const std::optional<std::string>& context) {
    if (built_ && groups == shown_ && note == shownNote_ && context == shownContext_) return;
    built_ = true;
    shown_ = groups;
    shownNote_ = note;
    shownContext_ = context;
    for (Gtk::Widget* child : body_.get_children()) {
        body_.remove(*child);
        delete child;
    }
    for (const InvitePreviewGroup& group : groups) {
        if (!group.title.empty()) body_.pack_start(*inviteLabel(group.title, "invite-preview-group"), Gtk::PACK_SHRINK);
        for (const InvitePreviewRow& row : group.rows) {
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            auto* label = inviteLabel(row.label, "invite-muted");
            label->set_size_request(120, -1);
            label->set_line_wrap(false);
            line->pack_start(*label, Gtk::PACK_SHRINK);
            const bool empty = row.value.empty();
            line->pack_start(*inviteLabel(empty ? "Not set" : row.value, empty ? "invite-muted" : "invite-semibold"),
                             Gtk::PACK_EXPAND_WIDGET);
            body_.pack_start(*line, Gtk::PACK_SHRINK);
        }
    }
    if (note) body_.pack_start(*inviteLabel(*note, "invite-warning-text"), Gtk::PACK_SHRINK);
    if (context) body_.pack_start(*inviteLabel(*context, "invite-italic"), Gtk::PACK_SHRINK);
    body_.show_all();
}

Gtk::Box* inviteNoticeBox(const std::string& key, const std::string& icon, const char* styleClass, Gtk::Label*& text) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    box->get_style_context()->add_class("invite-notice");
    box->get_style_context()->add_class(styleClass);
    a11y::setKey(*box, key);
    box->pack_start(*partsIcon(icon, 18, "invite-notice-icon"), Gtk::PACK_SHRINK);
    text = inviteLabel("", "invite-notice-text");
    text->set_selectable(false);
    box->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    // Callers show and hide the box itself; what it holds is always shown.
    box->show_all();
    return box;
}

}  // namespace quorvane
