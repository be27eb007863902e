#pragma once
// The parts of the rubric editor that edit one attribute of a question or of
// the rubric: the EPA drop-down with its group headings, the options chips
// with their add field, the critical item with its failing answers and the
// five scale labels. Each shows what it is given and reports edits to its
// owner; none holds a copy of the draft.
#include <gtkmm/box.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/switch.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/rubric_template.h"

namespace platform {
class ChipRow;
class FilterChips;
}  // namespace platform

namespace quorvane {

// Only a changed text re-lays the label out.
void setChangedText(Gtk::Label& label, const std::string& text);

// "None", a " (legacy)" entry for a key the framework no longer assigns,
// then each top-level EPA: a plain entry, or a disabled heading followed by
// its nested EPAs indented.
class RubricEpaDropdown : public Gtk::Box {
public:
    using OnChange = std::function<void(const std::optional<std::string>&)>;
    RubricEpaDropdown(const std::string& key, OnChange onChange);

    void set(const EpaFramework& framework, const std::string& label, const std::optional<std::string>& supporting,
             const std::optional<std::string>& current);
    Gtk::ComboBox& combo() { return combo_; }
    // The text the closed drop-down shows.
    std::string shownText() const;
    // The entries' values and labels, in order.
    std::vector<std::pair<std::string, std::string>> entries() const;

    static constexpr const char* kGroupPrefix = "#epa-group:";
    static constexpr const char* kNone = "#none";

private:
    struct Columns : Gtk::TreeModelColumnRecord {
        Columns() {
            add(id);
            add(text);
            add(markup);
            add(sensitive);
        }
        Gtk::TreeModelColumn<Glib::ustring> id;
        Gtk::TreeModelColumn<Glib::ustring> text;
        Gtk::TreeModelColumn<Glib::ustring> markup;
        Gtk::TreeModelColumn<bool> sensitive;
    };
    void changed();

    OnChange onChange_;
    Columns columns_;
    Glib::RefPtr<Gtk::ListStore> store_;
    Gtk::Label label_;
    Gtk::ComboBox combo_;
    Gtk::Label supporting_;
    std::string shape_;
    std::string activeId_;
    bool setting_ = false;
};

// One chip per option with its remove button, then the "Add an option"
// field and its button.
class RubricOptionsEditor : public Gtk::Box {
public:
    struct Actions {
        std::function<void(const std::string& option)> remove;
        // Given the field's trimmed text; answers whether it was added (the
        // field is then cleared).
        std::function<bool(const std::string& text)> add;
    };
    RubricOptionsEditor(const std::string& key, Actions actions);

    void set(const std::vector<std::string>& options, bool signoff);
    Gtk::Entry& field() { return field_; }
    Gtk::Button& addButton() { return *add_; }
    // The remove button of an option, or none when it has none.
    Gtk::Button* removeButton(const std::string& option) const;

private:
    void submit();

    Actions actions_;
    platform::ChipRow* chips_ = nullptr;
    Gtk::Entry field_;
    Gtk::Button* add_ = nullptr;
    std::vector<std::string> shown_;
    std::optional<bool> shownSignoff_;
    std::vector<std::pair<std::string, Gtk::Button*>> removes_;
};

// The "Critical item" switch and, while on, one chip per option that marks it
// as a failing answer.
class RubricCriticalEditor : public Gtk::Box {
public:
    struct Actions {
        std::function<void(bool on)> toggle;
        std::function<void(const std::string& option, bool failing)> mark;
    };
    RubricCriticalEditor(const std::string& key, Actions actions);

    void set(bool critical, const std::vector<std::string>& options, const std::vector<std::string>& failing);
    Gtk::Switch& toggle() { return switch_; }
    platform::FilterChips* chips() const { return chips_; }

private:
    Actions actions_;
    Gtk::Switch switch_;
    Gtk::Label failingLabel_;
    Gtk::Box chipsHolder_{Gtk::ORIENTATION_VERTICAL, 0};
    platform::FilterChips* chips_ = nullptr;
    std::vector<std::string> shownOptions_;
    std::vector<std::string> rawOptions_;
    std::vector<std::string> shownFailing_;
    std::optional<bool> shownCritical_;
    bool setting_ = false;
};

// Five "Level" fields; an edit of one reports all five.
class RubricScaleLabelsEditor : public Gtk::Box {
public:
    RubricScaleLabelsEditor(const std::string& keyPrefix, std::function<void(std::vector<std::string>)> onChange);

    void set(bool entrustment, const std::vector<std::string>& labels);
    Gtk::Entry& level(int index) { return levels_[static_cast<std::size_t>(index)]; }

private:
    std::function<void(std::vector<std::string>)> onChange_;
    Gtk::Label title_;
    std::array<Gtk::Entry, 5> levels_;
    bool setting_ = false;
};

}  // namespace quorvane
