#pragma once
// What every picker card shares: the options it lists, the card itself
// (header, search from 9 options, rows, a lazily built list above 50 matches,
// notices, the commit button and "Sent to Veska."), the property readers and
// the commit that writes the chosen ids and sends the member's action.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/searchentry.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/genui/catalog.h"

namespace platform {
class VirtualList;
}

namespace quorvane {

struct VeskaPickerChip {
    std::string label;
    std::string icon;         // none when empty
    bool primary = false;     // drawn in the primary colour, else muted
};

struct VeskaPickerOption {
    std::string id;
    std::string title;
    std::optional<std::string> subtitle;
    std::vector<std::string> searchTerms;
    // Makes the view between the mark and the texts (a thumbnail, a badge).
    std::function<Gtk::Widget*()> leading;
    std::vector<VeskaPickerChip> chips;

    // `query` is trimmed and not empty: a plain substring in lower case.
    bool matches(const std::string& query) const;
};

struct VeskaPickerSelection {
    std::vector<std::string> selectedIds;
    std::vector<std::string> emails;
};

struct VeskaPickerSetup {
    std::string prompt;
    std::string icon;
    std::vector<VeskaPickerOption> options;
    bool multiSelect = false;
    std::function<void(VeskaPickerSelection)> onSubmit;
    std::string emptyText;
    std::string searchHint;
    std::string cardKey;
    std::vector<std::string> preselected;
};

class VeskaPickerShell : public Gtk::Box {
public:
    static constexpr std::size_t kSearchFrom = 9;
    static constexpr std::size_t kLazyAbove = 50;
    static constexpr int kLazyHeight = 320;

    explicit VeskaPickerShell(VeskaPickerSetup setup);

    // Where a caller puts its own controls under the list (shown until the
    // commit).
    Gtk::Box& footer() { return *footer_; }
    // The component changed: ids newly in `preselected` become selected (only
    // the last of them in single choice), ids no longer listed are dropped.
    void update(std::vector<VeskaPickerOption> options, std::vector<std::string> preselected);

    void toggle(const std::string& id);
    void submit();
    bool settled() const { return settled_; }
    const std::vector<std::string>& selected() const { return selected_; }
    const std::string& query() const { return query_; }
    Gtk::SearchEntry* search() { return search_; }
    Gtk::Button* confirm() { return confirm_; }
    platform::VirtualList* lazyList() { return lazy_; }
    // Once the member committed, the commit is the host's: it settles the card.
    void settle();

private:
    bool isSelected(const std::string& id) const;
    void makeConfirm();
    void redrawBody();
    void refreshMarks();
    void refreshFooter();
    Gtk::Widget* makeRow(const VeskaPickerOption& option);
    void bindRow(Gtk::Widget& row, const VeskaPickerOption& option);

    VeskaPickerSetup setup_;
    std::vector<std::string> selected_;
    std::string query_;
    bool settled_ = false;
    Gtk::SearchEntry* search_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Box* footer_ = nullptr;
    Gtk::Box* bottom_ = nullptr;
    Gtk::Button* confirm_ = nullptr;
    platform::VirtualList* lazy_ = nullptr;
    std::map<std::string, Gtk::Widget*> rows_;
    std::map<std::string, std::size_t> indexOf_;
};

// Property readers: a value's text form, trimmed, none when missing or empty;
// the elements of an array that are objects, in order.
std::optional<std::string> veskaPickerString(const nlohmann::ordered_json& data, const char* key);
std::vector<nlohmann::ordered_json> veskaPickerRows(const nlohmann::ordered_json& data, const char* key);
bool veskaPickerFlag(const nlohmann::ordered_json& data, const char* key);

// Writes the chosen ids (and e-mail addresses) into the surface's data model
// and dispatches the action with its context.
void veskaEmitPickerSelection(platform::genui::ComponentContext& context, const nlohmann::ordered_json& properties,
                              const VeskaPickerSelection& selection, const std::string& defaultAction);

// An A2UI action property: a named event with its context, or a function
// call.
nlohmann::ordered_json veskaActionSchema(const std::string& description);
// The properties every picker has, with its list key and row schema.
nlohmann::ordered_json veskaPickerSchema(const char* listKey, const std::string& listDescription,
                                         nlohmann::ordered_json rowSchema, const std::string& description);

// The commit bound to the component: its data context, dispatch and
// properties.
std::function<void(VeskaPickerSelection)> veskaPickerCommit(platform::genui::ComponentContext& context,
                                                            const std::string& defaultAction);
// A picker card over the component's properties, committing through the
// component's context.
Gtk::Widget* veskaPickerCard(platform::genui::ComponentContext& context, VeskaPickerSetup setup,
                             const std::string& defaultAction);

}  // namespace quorvane
