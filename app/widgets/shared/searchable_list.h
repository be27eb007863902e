#pragma once
// A search field over a list of rows that are filtered in place as the
// member types, never rebuilt: Down leaves the field for the first row
// shown, the arrows then move between rows, and Enter (or a click) picks
// one. The owner makes the rows, decides which are shown and what the
// note under an empty list says.
#include <gtkmm/box.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Entry;
class Label;
class ListBox;
class ListBoxRow;
class ScrolledWindow;
}  // namespace Gtk

namespace quorvane {

class SearchableList : public Gtk::Box {
public:
    struct Options {
        // Packed above the field when given.
        Gtk::Widget* caption = nullptr;
        // Packed between the field and the list when given (a help line).
        Gtk::Widget* belowField = nullptr;
        std::string placeholder;
        // The accessible names of the field and of the list.
        std::string searchName;
        std::string listName;
        const char* listClass = nullptr;
        int maxContentHeight = 200;
        // Packed under the list; shown instead of it while no row is.
        Gtk::Label* emptyNote = nullptr;
    };
    // The field's text, as the member types it (not when the owner clears it).
    using OnQuery = std::function<void(const std::string&)>;
    // The index of the row picked.
    using OnPick = std::function<void(std::size_t)>;
    SearchableList(Options options, OnQuery onQuery, OnPick onPick);

    // Replaces every row; all are shown until setShown says otherwise.
    void setRows(std::vector<Gtk::ListBoxRow*> rows);
    // Which rows stay (one flag a row); the list shows while one does, the
    // empty note otherwise. Whether any row is shown.
    bool setShown(std::vector<bool> shown);
    // Empties the field without telling the owner.
    void clearQuery();
    bool focusFirstShown();

    std::size_t size() const { return rows_.size(); }
    bool shown(std::size_t i) const { return i < shown_.size() && shown_[i]; }
    Gtk::ListBoxRow* row(std::size_t i) const { return rows_[i]; }

    Gtk::Entry& entry() const { return *entry_; }
    Gtk::ListBox& list() const { return *list_; }
    Gtk::ScrolledWindow& scroller() const { return *scroller_; }

private:
    OnQuery onQuery_;
    OnPick onPick_;
    std::vector<Gtk::ListBoxRow*> rows_;
    std::vector<bool> shown_;
    bool settingQuery_ = false;

    Gtk::Entry* entry_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::ListBox* list_ = nullptr;
    Gtk::Label* empty_ = nullptr;
};

}  // namespace quorvane
