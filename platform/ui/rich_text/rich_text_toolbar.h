#pragma once
// A plain one-row formatting toolbar, 48 pixels high, for a rich-text
// editor: bold, italic, underline, bullet and numbered lists, quote, link,
// undo and redo. The toggles follow the formats at the caret.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/togglebutton.h>

#include <string>
#include <vector>

#include "platform/async/lifetime.h"

namespace platform {

class RichTextEditor;

class RichTextToolbar : public Gtk::Box {
public:
    static constexpr int kHeight = 48;
    explicit RichTextToolbar(RichTextEditor& editor);
    ~RichTextToolbar() override;

    // By its name: "bold", "italic", "underline", "bullet", "numbered",
    // "quote", "link", "undo", "redo".
    Gtk::Button* button(const std::string& name) const;
    // Asks for the selection's link target in a dialog over the window.
    void askForLink();

private:
    struct Entry {
        std::string name;
        Gtk::Button* button = nullptr;
        bool toggle = false;
    };
    Gtk::Button* addButton(const std::string& name, const char* icon, const std::string& label, bool toggle);
    void refresh();

    RichTextEditor& editor_;
    std::vector<Entry> entries_;
    bool refreshing_ = false;
    WidgetLifetime lifetime_;
};

}  // namespace platform
