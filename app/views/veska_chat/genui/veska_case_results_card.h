#pragma once
// The cases a tool run of the assistant found: up to five rows that open a
// case or pin it to the conversation, and how many more there are.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/ai/veska_tool.h"

namespace quorvane {

struct VeskaCaseRow {
    std::string id;
    std::string title;
    std::optional<std::string> subtitle;
};

// "3 Mar 2024"; none when the value is not an ISO-8601 date-time.
std::optional<std::string> veskaCaseDate(const nlohmann::ordered_json& value);
// The rows of a run's cases: those without an id dropped.
std::vector<VeskaCaseRow> veskaCaseRows(const VeskaToolRun& run);

class VeskaCaseResultsCard : public Gtk::Box {
public:
    VeskaCaseResultsCard(const VeskaToolRun& run, std::function<void(const std::string& id)> onOpen,
                         std::function<void(const std::string& id, const std::string& title)> onPin,
                         std::optional<std::string> pinnedCaseId);
    // Nothing to show: no rows and no summary.
    bool empty() const { return empty_; }

private:
    bool empty_ = true;
};

}  // namespace quorvane
