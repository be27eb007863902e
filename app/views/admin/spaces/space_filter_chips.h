#pragma once
// The directory's filters: one template at a time, private or open, and
// "Clear Filters" while either is set. Holds no state of its own: the page
// tells it what is chosen (show), never rebuilding it from a chip's own tap.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
}
namespace platform {
class SelectableButton;
}

namespace quorvane {

// The seven space templates in the directory's order: id, label, icon.
struct SpaceTemplateEntry {
    const char* id;
    const char* label;
    const char* icon;
};
const std::vector<SpaceTemplateEntry>& spaceTemplateTable();
// The table's label, or the id itself for any other id.
std::string spaceTemplateLabel(const std::string& id);

// A filter chip of the administrators' directories: its icon before the
// label, selected or not; `onTap` is given the wanted state.
platform::SelectableButton* adminFilterChip(const std::string& label, const std::string& icon, const std::string& name,
                                            bool selected, std::function<void(bool)> onTap);
// The "Clear Filters" action chip beside them.
Gtk::Button* adminClearFiltersChip(const std::string& name, std::function<void()> onClear);

class SpaceFilterChips : public Gtk::Box {
public:
    struct Params {
        std::optional<std::string> templateId;
        std::optional<bool> isPrivate;
        std::function<void(std::optional<std::string>)> onTemplate;
        std::function<void(std::optional<bool>)> onVisibility;
    };
    explicit SpaceFilterChips(Params params);
    void show(const std::optional<std::string>& templateId, std::optional<bool> isPrivate);
    platform::SelectableButton* chip(const std::string& name) const;
    Gtk::Button& clearChip() { return *clear_; }

private:
    std::vector<std::pair<std::string, platform::SelectableButton*>> chips_;
    Gtk::Button* clear_ = nullptr;
};

}  // namespace quorvane
