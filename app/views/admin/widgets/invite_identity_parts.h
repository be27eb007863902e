#pragma once
// The pieces every invitation form builds the same way, so that the
// administrators' form and the space's own sheet cannot drift: the choice
// chip, a labelled text field with its help and error lines, the NPI field
// with "Look up", the licensure card, the faculty title chips with their
// fields, and the preview of what the invitation carries.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/invite_faculty_title.h"
#include "app/views/admin/widgets/invite_identity_rules.h"

namespace quorvane {

// A left-aligned, wrapping label with an optional style class.
Gtk::Label* inviteLabel(const std::string& text, const char* styleClass);

// A selectable chip at least 44 px high, filled with the brand colour while
// selected. `key` names the widget and its accessible id.
Gtk::Button* invitePickerChip(const std::string& key, const std::string& label, std::function<void()> onSelected,
                              bool selected);
void setInvitePickerChipSelected(Gtk::Button& chip, bool selected);

// A label over an entry, then the help line (muted, or in `helpClass`) and
// the error line, each shown only with text.
class InviteTextField : public Gtk::Box {
public:
    struct Params {
        std::string key;
        std::string label;
        std::string placeholder;
        int maxLength = 0;
        Gtk::InputPurpose purpose = Gtk::INPUT_PURPOSE_FREE_FORM;
        bool capitalizeWords = false;
    };
    explicit InviteTextField(Params params);

    Gtk::Entry& entry() { return entry_; }
    std::string trimmed() const;
    void setLabel(const std::string& label);
    void setHelp(const std::optional<std::string>& help, const char* helpClass = nullptr);
    void setError(const std::optional<std::string>& error);
    const Gtk::Label& help() const { return help_; }
    const Gtk::Label& error() const { return error_; }
    // Widgets shown after the entry on its row (a spinner, a button).
    Gtk::Box& trailing() { return trailing_; }

private:
    Gtk::Label label_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Entry entry_;
    Gtk::Box trailing_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Label help_;
    Gtk::Label error_;
    std::string helpClass_;
};

// The NPI field: digits only, at most ten, with a spinner while the registry
// is asked and otherwise a "Look up" button.
class InviteNpiField : public InviteTextField {
public:
    InviteNpiField(const std::string& keyPrefix, std::function<void()> onLookUp);
    void update(const std::string& label, const std::string& helpText, bool checking, bool canLookUp);
    Gtk::Button& lookUpButton() { return lookUp_; }
    Gtk::Spinner& spinner() { return spinner_; }

private:
    Gtk::Spinner spinner_;
    Gtk::Button lookUp_;
    bool filtering_ = false;
};

// "Licensed dentist" with its switch and the caption under the card.
class InviteLicensureCard : public Gtk::Box {
public:
    InviteLicensureCard(const std::string& key, std::function<void(bool)> onFlipped);
    void update(bool licensed, bool required);
    Gtk::Switch& toggle() { return switch_; }

private:
    Gtk::Switch switch_;
    Gtk::Label caption_;
    std::function<void(bool)> onFlipped_;
    bool writing_ = false;
};

// The faculty title chips ("Other" last), the free title field while
// "Other" is chosen, and the department field.
class InviteFacultyBlock : public Gtk::Box {
public:
    InviteFacultyBlock(const std::string& keyPrefix, std::function<void(std::optional<InviteFacultyTitle>)> onTitle,
                       std::function<void()> onEdited);
    void update(const std::optional<InviteFacultyTitle>& title);
    InviteTextField& titleField() { return *titleField_; }
    InviteTextField& department() { return *department_; }
    Gtk::Button* chip(InviteFacultyTitle title) const { return chips_[title.index()]; }

private:
    std::function<void(std::optional<InviteFacultyTitle>)> onTitle_;
    std::optional<InviteFacultyTitle> title_;
    std::vector<Gtk::Button*> chips_;
    InviteTextField* titleField_ = nullptr;
    InviteTextField* department_ = nullptr;
};

// "What this invite carries": groups of rows, a label and the value or
// "Not set", with an optional warning note and the registry's context line.
class InvitePreviewBox : public Gtk::Box {
public:
    explicit InvitePreviewBox(const std::string& key, const std::string& title = "What this invite carries");
    void show(const std::vector<InvitePreviewGroup>& groups, const std::optional<std::string>& note,
              const std::optional<std::string>& context);

private:
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 6};
    std::vector<InvitePreviewGroup> shown_;
    std::optional<std::string> shownNote_;
    std::optional<std::string> shownContext_;
    bool built_ = false;
};

// A tinted box with an icon and a wrapped text (the domain note, the
// existing-invitation warning, the banners).
Gtk::Box* inviteNoticeBox(const std::string& key, const std::string& icon, const char* styleClass,
                          Gtk::Label*& text);

}  // namespace quorvane
