#pragma once
// A plain one-row formatting toolbar, 48 pixels high, for a rich-text
// editor, its controls in groups with a divider between groups: by default
// bold, italic, underline | bullet and numbered lists, quote, link | undo
// and redo. The font and size pickers are offered when named. The toggles
// and pickers follow the formats at the caret.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/togglebutton.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/lifetime.h"

namespace platform {

class RichTextEditor;

class RichTextToolbar : public Gtk::Box {
public:
    static constexpr int kHeight = 48;
    // Controls by name: "bold", "italic", "underline", "bullet", "numbered",
    // "quote", "link", "undo", "redo", "font" (Sans Serif, Serif,
    // Monospace) and "size" (Small, Normal, Large, Huge).
    using Groups = std::vector<std::vector<std::string>>;
    static Groups defaultGroups();
    explicit RichTextToolbar(RichTextEditor& editor, const Groups& groups = defaultGroups());
    ~RichTextToolbar() override;

    Gtk::Button* button(const std::string& name) const;
    // The controls' names in the order shown, "|" for each divider.
    std::vector<std::string> layout() const;
    // The choices of the "font" or "size" picker, as (label, value) with
    // none for the default; and choosing one, as its menu entry does.
    static std::vector<std::pair<std::string, std::optional<std::string>>> choicesOf(const std::string& picker);
    void choose(const std::string& picker, const std::optional<std::string>& value);
    // Asks for the selection's link target in a dialog over the window.
    void askForLink();

private:
    struct Entry {
        std::string name;
        Gtk::Button* button = nullptr;
        bool toggle = false;
    };
    Gtk::Button* addButton(const std::string& name, const char* icon, const std::string& label, bool toggle);
    Gtk::Button* addControl(const std::string& name);
    Gtk::Button* addPicker(const std::string& name, const std::string& label);
    void refresh();

    RichTextEditor& editor_;
    std::vector<Entry> entries_;
    std::vector<std::string> layout_;
    bool refreshing_ = false;
    WidgetLifetime lifetime_;
};

}  // namespace platform
