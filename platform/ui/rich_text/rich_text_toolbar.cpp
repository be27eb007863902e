#include "platform/ui/rich_text/rich_text_toolbar.h"

#include <atk/atk.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "platform/ui/dialogs.h"
#include "platform/ui/rich_text/rich_text_editor.h"

namespace platform {

namespace {

void nameForAssistiveTools(Gtk::Widget& w, const std::string& name) {
    if (AtkObject* a = gtk_widget_get_accessible(w.gobj())) atk_object_set_name(a, name.c_str());
}

}  // namespace

RichTextToolbar::Groups RichTextToolbar::defaultGroups() {
    return {{"bold", "italic", "underline"}, {"bullet", "numbered", "quote", "link"}, {"undo", "redo"}};
}

std::vector<std::pair<std::string, std::optional<std::string>>> RichTextToolbar::choicesOf(const std::string& picker) {
    if (picker == "font") return {{"Sans Serif", std::nullopt}, {"Serif", "serif"}, {"Monospace", "monospace"}};
    if (picker == "size") return {{"Small", "small"}, {"Normal", std::nullopt}, {"Large", "large"}, {"Huge", "huge"}};
    return {};
}

RichTextToolbar::RichTextToolbar(RichTextEditor& editor, const Groups& groups)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2), editor_(editor) {
    set_name("rich-text-toolbar");
    set_size_request(-1, kHeight);
    set_border_width(4);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) {
            pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL), Gtk::PACK_SHRINK, 4);
            layout_.push_back("|");
        }
        for (const std::string& name : groups[g])
            if (addControl(name)) layout_.push_back(name);
    }
    auto alive = lifetime_.token();
    editor_.signalFormatsChanged().connect([this, alive] {
        if (alive) refresh();
    });
    refresh();
    show_all();
}

Gtk::Button* RichTextToolbar::addControl(const std::string& name) {
    auto inlineToggle = [this](const char* attribute) {
        return [this, attribute] {
            if (refreshing_) return;
            editor_.toggleInline(attribute);
            editor_.grab_focus();
        };
    };
    auto lineToggle = [this](const char* key, nlohmann::ordered_json value) {
        return [this, key, value] {
            if (refreshing_) return;
            editor_.toggleLine(key, value);
            editor_.grab_focus();
        };
    };
    Gtk::Button* b = nullptr;
    if (name == "bold") {
        b = addButton(name, "format-text-bold-symbolic", "Bold", true);
        b->signal_clicked().connect(inlineToggle("bold"));
    } else if (name == "italic") {
        b = addButton(name, "format-text-italic-symbolic", "Italic", true);
        b->signal_clicked().connect(inlineToggle("italic"));
    } else if (name == "underline") {
        b = addButton(name, "format-text-underline-symbolic", "Underline", true);
        b->signal_clicked().connect(inlineToggle("underline"));
    } else if (name == "bullet") {
        b = addButton(name, "view-list-bullet-symbolic", "Bullet list", true);
        b->signal_clicked().connect(lineToggle("list", "bullet"));
    } else if (name == "numbered") {
        b = addButton(name, "view-list-ordered-symbolic", "Numbered list", true);
        b->signal_clicked().connect(lineToggle("list", "ordered"));
    } else if (name == "quote") {
        b = addButton(name, "format-indent-more-symbolic", "Quote", true);
        b->signal_clicked().connect(lineToggle("blockquote", true));
    } else if (name == "link") {
        b = addButton(name, "insert-link-symbolic", "Link", false);
        b->signal_clicked().connect([this] { askForLink(); });
    } else if (name == "undo") {
        b = addButton(name, "edit-undo-symbolic", "Undo", false);
        b->signal_clicked().connect([this] { editor_.undo(); });
    } else if (name == "redo") {
        b = addButton(name, "edit-redo-symbolic", "Redo", false);
        b->signal_clicked().connect([this] { editor_.redo(); });
    } else if (name == "font") {
        b = addPicker(name, "Font");
    } else if (name == "size") {
        b = addPicker(name, "Font size");
    }
    return b;
}

// A menu button whose popover lists the choices; its label is the choice
// at the caret.
Gtk::Button* RichTextToolbar::addPicker(const std::string& name, const std::string& label) {
    auto* b = Gtk::make_managed<Gtk::MenuButton>();
    b->set_name("rich-text-" + name);
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_tooltip_text(label);
    b->set_focus_on_click(false);
    b->set_valign(Gtk::ALIGN_CENTER);
    b->set_label(choicesOf(name).front().first);
    nameForAssistiveTools(*b, label);
    auto* popover = Gtk::make_managed<Gtk::Popover>(*b);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_border_width(4);
    for (const auto& [text, value] : choicesOf(name)) {
        auto* choice = Gtk::make_managed<Gtk::Button>(text);
        choice->set_name("rich-text-" + name + "-" + value.value_or("default"));
        choice->set_relief(Gtk::RELIEF_NONE);
        choice->signal_clicked().connect([this, popover, name, value = value] {
            popover->popdown();
            choose(name, value);
        });
        column->pack_start(*choice, Gtk::PACK_SHRINK);
    }
    column->show_all();
    popover->add(*column);
    b->set_popover(*popover);
    pack_start(*b, Gtk::PACK_SHRINK);
    entries_.push_back(Entry{name, b, false});
    return b;
}

void RichTextToolbar::choose(const std::string& picker, const std::optional<std::string>& value) {
    if (refreshing_) return;
    editor_.setInlineValue(picker, value);
    editor_.grab_focus();
}

std::vector<std::string> RichTextToolbar::layout() const { return layout_; }

RichTextToolbar::~RichTextToolbar() { lifetime_.end(); }

Gtk::Button* RichTextToolbar::addButton(const std::string& name, const char* icon, const std::string& label, bool toggle) {
    Gtk::Button* b = toggle ? Gtk::make_managed<Gtk::ToggleButton>() : Gtk::make_managed<Gtk::Button>();
    b->set_name("rich-text-" + name);
    b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_tooltip_text(label);
    b->set_focus_on_click(false);
    b->set_valign(Gtk::ALIGN_CENTER);
    nameForAssistiveTools(*b, label);
    pack_start(*b, Gtk::PACK_SHRINK);
    entries_.push_back(Entry{name, b, toggle});
    return b;
}

Gtk::Button* RichTextToolbar::button(const std::string& name) const {
    for (const auto& e : entries_)
        if (e.name == name) return e.button;
    return nullptr;
}

void RichTextToolbar::refresh() {
    refreshing_ = true;
    auto set = [this](const char* name, bool on) {
        if (auto* t = dynamic_cast<Gtk::ToggleButton*>(button(name))) t->set_active(on);
    };
    set("bold", editor_.inlineActive("bold"));
    set("italic", editor_.inlineActive("italic"));
    set("underline", editor_.inlineActive("underline"));
    set("bullet", editor_.lineActive("list", "bullet"));
    set("numbered", editor_.lineActive("list", "ordered"));
    set("quote", editor_.lineActive("blockquote", true));
    if (auto* undo = button("undo")) undo->set_sensitive(editor_.canUndo());
    if (auto* redo = button("redo")) redo->set_sensitive(editor_.canRedo());
    for (const char* picker : {"font", "size"}) {
        Gtk::Button* b = button(picker);
        if (!b) continue;
        const auto current = editor_.inlineValue(picker);
        std::string text = choicesOf(picker).front().first;
        for (const auto& [label, value] : choicesOf(picker))
            if (value == current) text = label;
        b->set_label(text);
    }
    refreshing_ = false;
}

void RichTextToolbar::askForLink() {
    const std::string current = editor_.currentLink();
    auto alive = lifetime_.token();
    auto answer = showDialog<std::string>(
        *this,
        [current](std::shared_ptr<DialogHandle<std::string>> handle) -> Gtk::Widget* {
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            column->set_name("rich-text-link-dialog");
            auto* entry = Gtk::make_managed<Gtk::Entry>();
            entry->set_name("rich-text-link-address");
            entry->set_placeholder_text("https://");
            entry->set_text(current);
            entry->set_activates_default(true);
            nameForAssistiveTools(*entry, "Link address");
            auto* problem = Gtk::make_managed<Gtk::Label>("Links start with http://, https:// or mailto:");
            problem->set_name("rich-text-link-problem");
            problem->set_xalign(0);
            problem->set_no_show_all(true);
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            row->set_halign(Gtk::ALIGN_END);
            auto* remove = Gtk::make_managed<Gtk::Button>("Remove link");
            remove->set_name("rich-text-link-remove");
            auto* apply = Gtk::make_managed<Gtk::Button>("Apply");
            apply->set_name("rich-text-link-apply");
            row->pack_start(*remove, Gtk::PACK_SHRINK);
            row->pack_start(*apply, Gtk::PACK_SHRINK);
            std::weak_ptr<DialogHandle<std::string>> weak = handle;
            auto submit = [weak, entry, problem] {
                const std::string address = entry->get_text();
                if (!address.empty() && !isAllowedRichTextLink(address)) {
                    problem->show();
                    return;
                }
                if (auto h = weak.lock()) h->close(address);
            };
            apply->signal_clicked().connect(submit);
            entry->signal_activate().connect(submit);
            remove->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->close(std::string());
            });
            column->pack_start(*entry, Gtk::PACK_SHRINK);
            column->pack_start(*problem, Gtk::PACK_SHRINK);
            column->pack_start(*row, Gtk::PACK_SHRINK);
            column->show_all();
            return column;
        },
        DialogOptions{"Link"});
    answer
        .then([this, alive](const std::optional<std::string>& address) {
            if (!alive || !address) return;
            editor_.setLink(*address);
            editor_.grab_focus();
        })
        .ignore();
}

}  // namespace platform
