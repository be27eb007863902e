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
