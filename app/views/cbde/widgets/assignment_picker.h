#pragma once
// The searchable in-form picker of one course assignment (or none), over the
// shared searchable list. The caller owns the selection and rebuilds the
// picker with it; the query lives in the picker until it is made anew.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/cbde_records.h"
#include "platform/state/provider_container.h"
#include "platform/time/date_time.h"

namespace Gtk {
class Entry;
class Label;
}  // namespace Gtk

namespace quorvane {

class SearchableList;

// What a row announces: name, "due <date>", "late", then what a tap does.
std::string assignmentPickerLabel(const AssignmentModel& a, bool selected, const platform::DateTime& now);
// The active assignments whose lower-cased name holds `query` (already
// trimmed and lower-cased), in the given order.
std::vector<AssignmentModel> assignmentPickerMatches(const std::vector<AssignmentModel>& all, const std::string& query);

class AssignmentPicker : public Gtk::Box {
public:
    using OnChanged = std::function<void(std::optional<std::string>)>;
    AssignmentPicker(platform::ProviderContainer& container, std::string courseSpaceId,
                     std::optional<std::string> selected, OnChanged onChanged, std::string helpText);
    ~AssignmentPicker() override;

    void setSelected(std::optional<std::string> selected);
    const std::string& query() const { return query_; }
    Gtk::Entry& searchField();
    // The rows of the active assignments, filtered by the query.
    SearchableList& list() { return *search_; }

private:
    void render();
    void applyQuery();

    platform::ProviderContainer& container_;
    std::string courseSpaceId_;
    std::optional<std::string> selected_;
    OnChanged onChanged_;
    std::string query_;
    SearchableList* search_ = nullptr;
    Gtk::Label* noMatch_ = nullptr;
    // The rows' assignments and whether each is the selected one.
    std::vector<AssignmentModel> rowAssignments_;
    std::vector<bool> rowSelected_;
    Gtk::Box status_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box chip_{Gtk::ORIENTATION_HORIZONTAL, 0};
    platform::ProviderSubscription watch_;
};

}  // namespace quorvane
