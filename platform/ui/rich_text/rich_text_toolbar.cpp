#include "platform/ui/rich_text/rich_text_toolbar.h"

#include <atk/atk.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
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

RichTextToolbar::RichTextToolbar(RichTextEditor& editor) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2), editor_(editor) {
    set_name("rich-text-toolbar");
    set_size_request(-1, kHeight);
    set_border_width(4);
    auto* bold = addButton("bold", "format-text-bold-symbolic", "Bold", true);
    auto* italic = addButton("italic", "format-text-italic-symbolic", "Italic", true);
    auto* underline = addButton("underline", "format-text-underline-symbolic", "Underline", true);
    pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL), Gtk::PACK_SHRINK, 4);
    auto* bullet = addButton("bullet", "view-list-bullet-symbolic", "Bullet list", true);
    auto* numbered = addButton("numbered", "view-list-ordered-symbolic", "Numbered list", true);
    auto* quote = addButton("quote", "format-indent-more-symbolic", "Quote", true);
    auto* link = addButton("link", "insert-link-symbolic", "Link", false);
    pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL), Gtk::PACK_SHRINK, 4);
    auto* undo = addButton("undo", "edit-undo-symbolic", "Undo", false);
    auto* redo = addButton("redo", "edit-redo-symbolic", "Redo", false);
    auto inlineToggle = [this](const char* attribute) {
        return [this, attribute] {
            if (refreshing_) return;
            editor_.toggleInline(attribute);
            editor_.grab_focus();
        };
    };
    bold->signal_clicked().connect(inlineToggle("bold"));
    italic->signal_clicked().connect(inlineToggle("italic"));
    underline->signal_clicked().connect(inlineToggle("underline"));
    auto lineToggle = [this](const char* key, nlohmann::ordered_json value) {
        return [this, key, value] {
            if (refreshing_) return;
            editor_.toggleLine(key, value);
            editor_.grab_focus();
        };
    };
    bullet->signal_clicked().connect(lineToggle("list", "bullet"));
    numbered->signal_clicked().connect(lineToggle("list", "ordered"));
    quote->signal_clicked().connect(lineToggle("blockquote", true));
    link->signal_clicked().connect([this] { askForLink(); });
    undo->signal_clicked().connect([this] { editor_.undo(); });
    redo->signal_clicked().connect([this] { editor_.redo(); });
    auto alive = lifetime_.token();
    editor_.signalFormatsChanged().connect([this, alive] {
        if (alive) refresh();
    });
    refresh();
    show_all();
}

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
    button("undo")->set_sensitive(editor_.canUndo());
    button("redo")->set_sensitive(editor_.canRedo());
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
