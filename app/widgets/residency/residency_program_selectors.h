#pragma once
// Picking one residency programme: the searchable selector (a header that
// unfolds a search field over the programmes, full or compact style), the
// form field for a narrowed list (a plain drop-down for three or fewer)
// and the compact selector over every programme. The caller keeps the
// chosen programme and passes it back in.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/residency_program.h"

namespace Gtk {
class Button;
class ComboBoxText;
class Entry;
class Image;
class Label;
class ListBox;
class ListBoxRow;
class Revealer;
class ScrolledWindow;
}  // namespace Gtk

namespace quorvane {

class SearchableList;

using OnResidencyProgram = std::function<void(ResidencyProgram)>;

// The programmes whose lower-cased label holds the lower-cased `search`
// (not trimmed), in the order given; all of them for an empty search.
std::vector<ResidencyProgram> filterResidencyPrograms(const std::vector<ResidencyProgram>& programs,
                                                      const std::string& search);
// Every programme, in declaration order.
std::vector<ResidencyProgram> allResidencyPrograms();

class SearchableResidencyProgramSelector : public Gtk::Box {
public:
    struct Params {
        std::optional<ResidencyProgram> selectedProgram;
        OnResidencyProgram onChanged;
        std::optional<std::vector<ResidencyProgram>> programs;
        std::optional<std::string> label;
        std::optional<std::string> hintText;
        bool isRequired = false;
        bool compact = false;
    };
    explicit SearchableResidencyProgramSelector(Params params);

    // A new build from the caller: the choice and the offer show at once.
    void setParams(Params params);

    bool expanded() const { return expanded_; }
    void toggleExpanded();
    void setSearchText(const std::string& text);
    std::vector<ResidencyProgram> visiblePrograms() const;
    bool pick(ResidencyProgram program);
    std::string emptyText() const;

    Gtk::Button* header() const { return header_; }
    Gtk::Entry* searchField() const;
    Gtk::Label* chosenLabel() const { return chosen_; }

private:
    void rebuildRows();
    void applyFilter();
    void markSelected();
    void refreshHeader();

    Params params_;
    std::vector<ResidencyProgram> available_;
    std::vector<Gtk::Image*> checks_;
    std::string searchText_;
    bool expanded_ = false;

    Gtk::Button* header_ = nullptr;
    Gtk::Box* headingSlot_ = nullptr;
    Gtk::Label* hint_ = nullptr;
    Gtk::Label* chosen_ = nullptr;
    Gtk::Image* arrow_ = nullptr;
    Gtk::Revealer* revealer_ = nullptr;
    SearchableList* list_ = nullptr;
    Gtk::Label* empty_ = nullptr;
};

class ResidencyProgramSelector : public Gtk::Box {
public:
    struct Params {
        std::optional<ResidencyProgram> selectedProgram;
        OnResidencyProgram onChanged;
        std::optional<std::vector<ResidencyProgram>> filteredResidencyPrograms;
        bool isRequired = false;
    };
    explicit ResidencyProgramSelector(Params params);

    // The searchable selector for more than three programmes, else none.
    SearchableResidencyProgramSelector* searchable() const { return searchable_; }
    // The plain drop-down for three or fewer, else none.
    Gtk::ComboBoxText* dropDown() const { return dropDown_; }

private:
    SearchableResidencyProgramSelector* searchable_ = nullptr;
    Gtk::ComboBoxText* dropDown_ = nullptr;
    std::vector<ResidencyProgram> offer_;
};

// The compact selector over every programme (it cannot narrow the list).
class ResidencyProgramSelectorCompact : public SearchableResidencyProgramSelector {
public:
    ResidencyProgramSelectorCompact(std::optional<ResidencyProgram> selectedProgram, OnResidencyProgram onChanged,
                                    std::string label, std::optional<std::string> hintText);
};

}  // namespace quorvane
