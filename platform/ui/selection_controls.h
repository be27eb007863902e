#pragma once
// Chips and segments: a button that stands for a choice and shows whether it
// is chosen, and the groups built from it. Filter chips choose many, choice
// chips one (a second tap may clear it), a menu chip opens a menu of options
// with the current one checked, a segmented control is a linked row of which
// exactly one is chosen. Each tells assistive technology its role, its name
// and whether it is selected.
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/chip_row.h"
#include "platform/async/lifetime.h"

namespace platform {

struct ChoiceOption {
    std::string id;
    std::string label;
    // A themed icon before the label, when not empty.
    std::string iconName{};
    // What assistive technology reads instead of the label, when not empty.
    std::string accessibleName{};
};

// What a chip or segment shows: a check mark while chosen, an optional
// icon, the label.
struct ChoiceFace {
    ChoiceFace(const std::string& label, const std::string& iconName);
    // Shows `on` on `button`: the mark, the "selected" style class and the
    // accessible's selected state.
    void reflect(Gtk::Widget& button, bool on, bool showCheckmark);

    Gtk::Box row{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Image check;
    Gtk::Label label;
};

// A toggle whose state belongs to its owner when `onTap` is given: a tap
// then only asks for the opposite, and the owner answers with setSelected.
class SelectableButton : public Gtk::ToggleButton {
public:
    struct Params {
        std::string label;
        bool selected = false;
        std::string iconName{};
        std::string accessibleName{};
        // A check mark before the label while selected.
        bool showCheckmark = true;
        AtkRole role = ATK_ROLE_TOGGLE_BUTTON;
        std::function<void(bool wanted)> onTap{};
    };
    explicit SelectableButton(Params params);

    bool selected() const { return get_active(); }
    // Changes the state without calling onTap.
    void setSelected(bool selected);
    void setLabel(const std::string& label);
    Gtk::Label& label() { return face_.label; }

protected:
    void on_clicked() override;
    void on_toggled() override;

private:
    Params params_;
    ChoiceFace face_;
    bool setting_ = false;
};

// Any number of chips chosen; the ids are reported in option order.
class FilterChips : public ChipRow {
public:
    struct Params {
        std::vector<ChoiceOption> options;
        std::vector<std::string> selected{};
        std::string accessibleName{};
        bool showCheckmark = true;
        std::function<void(const std::vector<std::string>&)> onChanged{};
    };
    explicit FilterChips(Params params);

    std::vector<std::string> selected() const;
    void setSelected(const std::vector<std::string>& ids);
    SelectableButton* chip(const std::string& id) const;

private:
    Params params_;
    std::vector<SelectableButton*> chips_;
};

// At most one chip chosen; with allowClear a tap on the chosen chip clears it.
class ChoiceChips : public ChipRow {
public:
    struct Params {
        std::vector<ChoiceOption> options;
        std::optional<std::string> selected{};
        bool allowClear = false;
        std::string accessibleName{};
        bool showCheckmark = true;
        std::function<void(const std::optional<std::string>&)> onChanged{};
    };
    explicit ChoiceChips(Params params);

    const std::optional<std::string>& selected() const { return selected_; }
    void setSelected(std::optional<std::string> id);
    SelectableButton* chip(const std::string& id) const;

private:
    void tapped(const std::string& id, bool wanted);

    Params params_;
    std::optional<std::string> selected_;
    std::vector<SelectableButton*> chips_;
};

// A chip that opens a menu of its options, the current one checked; "Any"
// (when offered) stands for no choice. Picking reports the choice; closing
// the menu without a pick changes nothing.
class MenuChip : public Gtk::Button {
public:
    struct Params {
        std::string label;
        std::vector<ChoiceOption> options;
        std::optional<std::string> chosen{};
        bool offerAny = true;
        std::string anyLabel = "Any";
        // Shown as selected even without a choice.
        bool alwaysSelected = false;
        bool showCheckmark = true;
        std::function<void(const std::optional<std::string>&)> onChosen{};
    };
    explicit MenuChip(Params params);

    const std::optional<std::string>& chosen() const { return params_.chosen; }
    bool selected() const { return params_.alwaysSelected || params_.chosen.has_value(); }
    void setChosen(std::optional<std::string> id);
    void setLabel(const std::string& label);
    bool menuOpen() const { return menuOpen_; }

protected:
    void on_clicked() override;

private:
    void reflect();

    Params params_;
    ChoiceFace face_;
    Gtk::Image arrow_;
    bool menuOpen_ = false;
    WidgetLifetime lifetime_;
};

// Linked segments of which exactly one is chosen. Left and Right (Home and
// End) move the choice along the row, as in a group of radio buttons.
class SegmentedControl : public Gtk::Box {
public:
    struct Params {
        std::vector<ChoiceOption> segments;
        std::string selected;
        std::string accessibleName{};
        bool showCheckmark = false;
        int minSegmentWidth = 48;
        int minHeight = 48;
        std::function<void(const std::string&)> onChanged{};
    };
    explicit SegmentedControl(Params params);

    const std::string& selected() const { return selected_; }
    void setSelected(const std::string& id);
    SelectableButton* segment(const std::string& id) const;

protected:
    bool on_key_press_event(GdkEventKey* event) override;

private:
    void choose(std::size_t index, bool focus);

    Params params_;
    std::string selected_;
    std::vector<SelectableButton*> segments_;
};

}  // namespace platform
