#include "app/views/shared/widgets/quill_editor_basic.h"

#include <gtkmm/box.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include "app/utils/unicode_text.h"
#include "app/views/shared/widgets/shared_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/ui/rich_text/rich_text_editor.h"

namespace quorvane {

namespace {

using nlohmann::json;

// Where the address of a kept link is stored on its tag.
constexpr const char* kLinkKey = "quorvane-delta-link";

Glib::RefPtr<Gtk::TextTag> tagFor(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const std::string& name) {
    auto table = buffer->get_tag_table();
    if (auto t = table->lookup(name)) return t;
    auto tag = Gtk::TextTag::create(name);
    if (name == "bold") tag->property_weight() = Pango::WEIGHT_BOLD;
    else if (name == "italic") tag->property_style() = Pango::STYLE_ITALIC;
    else if (name == "underline") tag->property_underline() = Pango::UNDERLINE_SINGLE;
    else if (name == "strike") tag->property_strikethrough() = true;
    else if (name == "h1") { tag->property_scale() = 1.7; tag->property_weight() = Pango::WEIGHT_BOLD; }
    else if (name == "h2") { tag->property_scale() = 1.45; tag->property_weight() = Pango::WEIGHT_BOLD; }
    else if (name == "h3") { tag->property_scale() = 1.2; tag->property_weight() = Pango::WEIGHT_BOLD; }
    else if (name == "list") tag->property_left_margin() = 20;
    else if (name == "link") tag->property_underline() = Pango::UNDERLINE_SINGLE;
    else if (name == "font:serif") tag->property_family() = "Serif";
    else if (name == "font:monospace") tag->property_family() = "Monospace";
    else if (name == "size:small") tag->property_scale() = 0.75;
    else if (name == "size:large") tag->property_scale() = 1.5;
    else if (name == "size:huge") tag->property_scale() = 2.5;
    table->add(tag);
    return tag;
}

std::string lower(std::string s) { return text::toLower(s); }

// The ops of a document: a list, or an object holding one under "ops".
const json* opsOf(const json& doc) {
    if (doc.is_array()) return &doc;
    if (doc.is_object()) {
        auto it = doc.find("ops");
        if (it != doc.end() && it->is_array()) return &*it;
    }
    return nullptr;
}

bool flag(const json& attrs, const char* name) {
    auto it = attrs.find(name);
    return it != attrs.end() && it->is_boolean() && it->get<bool>();
}

struct Renderer {
    Glib::RefPtr<Gtk::TextBuffer> buffer;
    DeltaRendering out;
    int lineStart = 0;  // offset where the current line began
    int listNumber = 0;
    std::string previousList;
    int linkCount = 0;

    void inlineText(const std::string& text, const json& attrs) {
        std::vector<Glib::RefPtr<Gtk::TextTag>> tags;
        for (const char* name : {"bold", "italic", "underline", "strike"})
            if (flag(attrs, name)) tags.push_back(tagFor(buffer, name));
        // The faces and sizes the article toolbar offers; other values read as plain text.
        for (const char* key : {"font", "size"}) {
            auto v = attrs.find(key);
            if (v == attrs.end() || !v->is_string()) continue;
            const std::string value = v->get<std::string>();
            if (value == "serif" || value == "monospace" || value == "small" || value == "large" || value == "huge")
                tags.push_back(tagFor(buffer, std::string(key) + ":" + value));
        }
        auto link = attrs.find("link");
        if (link != attrs.end() && link->is_string() && isAllowedDeltaLink(link->get<std::string>())) {
            // One tag per link, carrying its address.
            auto tag = Gtk::TextTag::create("link-" + std::to_string(linkCount++));
            tag->property_underline() = Pango::UNDERLINE_SINGLE;
            tag->property_foreground() = "#3727BF";
            tag->set_data(kLinkKey, new std::string(link->get<std::string>()),
                          [](gpointer p) { delete static_cast<std::string*>(p); });
            buffer->get_tag_table()->add(tag);
            tags.push_back(tag);
            out.links.push_back(link->get<std::string>());
        }
        if (tags.empty())
            buffer->insert(buffer->end(), text);
        else
            buffer->insert_with_tags(buffer->end(), text, tags);
    }

    // The newline that ends a line carries the line's attributes.
    void endLine(const json& attrs) {
        std::string list;
        auto l = attrs.find("list");
        if (l != attrs.end() && l->is_string()) list = l->get<std::string>();
        int header = 0;
        auto h = attrs.find("header");
        if (h != attrs.end() && h->is_number_integer()) header = h->get<int>();
        if (list == "ordered") {
            listNumber = previousList == "ordered" ? listNumber + 1 : 1;
        }
        std::string marker;
        if (list == "bullet") marker = "\u2022 ";
        else if (list == "ordered") marker = std::to_string(listNumber) + ". ";
        else if (list == "checked") marker = "\u2611 ";
        else if (list == "unchecked") marker = "\u2610 ";
        if (!marker.empty()) buffer->insert(buffer->get_iter_at_offset(lineStart), marker);
        buffer->insert(buffer->end(), "\n");
        auto from = buffer->get_iter_at_offset(lineStart);
        auto to = buffer->end();
        buffer->apply_tag(tagFor(buffer, "paragraph"), from, to);
        if (header >= 1 && header <= 3) buffer->apply_tag(tagFor(buffer, "h" + std::to_string(header)), from, to);
        if (!marker.empty()) buffer->apply_tag(tagFor(buffer, "list"), from, to);
        previousList = list;
        lineStart = buffer->end().get_offset();
    }

    void op(const json& o) {
        if (!o.is_object()) return;
        auto ins = o.find("insert");
        if (ins == o.end()) return;
        static const json kNone = json::object();
        auto a = o.find("attributes");
        const json& attrs = a != o.end() && a->is_object() ? *a : kNone;
        if (ins->is_string()) {
            const std::string text = ins->get<std::string>();
            std::size_t start = 0;
            while (start <= text.size()) {
                const std::size_t nl = text.find('\n', start);
                const std::string piece = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
                if (!piece.empty()) inlineText(piece, attrs);
                if (nl == std::string::npos) break;
                endLine(attrs);
                start = nl + 1;
            }
            return;
        }
        if (ins->is_object()) {
            // An image, a video or another embed: its place stays empty.
            out.embeds.push_back(buffer->create_child_anchor(buffer->end()));
        }
    }
};

}  // namespace

bool isAllowedDeltaLink(const std::string& address) {
    const std::string a = lower(text::trim(address));
    return a.rfind("http://", 0) == 0 || a.rfind("https://", 0) == 0 || a.rfind("mailto:", 0) == 0;
}

DeltaRendering renderDelta(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const std::string& deltaJson) {
    buffer->set_text("");
    Renderer r{buffer, {}};
    const json doc = json::parse(deltaJson, nullptr, false);
    const json* ops = doc.is_discarded() ? nullptr : opsOf(doc);
    if (!ops) {
        r.out.valid = false;
        return std::move(r.out);
    }
    for (const json& o : *ops) r.op(o);
    // A document ends with its own newline; the block shows no empty line after it.
    auto end = buffer->end();
    auto last = end;
    if (last.backward_char() && last.get_char() == '\n') buffer->erase(last, end);
    return std::move(r.out);
}

QuillEditorBasic::QuillEditorBasic(const std::string& deltaJson, LinkOpener openLink)
    : Glib::ObjectBase("QuorvaneQuillEditorBasic"), openLink_(std::move(openLink)) {
    ensureSharedWidgetStyles();
    get_style_context()->add_class("quill-basic");
    set_editable(false);
    set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    set_left_margin(0);
    set_right_margin(0);
    set_top_margin(0);
    set_bottom_margin(0);
    set_pixels_above_lines(0);
    set_pixels_below_lines(0);
    // Lines 1.4 times the 14 px text.
    set_pixels_inside_wrap(5);
    set_accepts_tab(false);
    rendering_ = renderDelta(get_buffer(), deltaJson);
    for (const auto& anchor : rendering_.embeds) {
        auto* placeholder = Gtk::make_managed<Gtk::Box>();
        placeholder->set_name("quill.embed");
        placeholder->set_size_request(1, 1);
        a11y::exclude(*placeholder);
        add_child_at_anchor(*placeholder, anchor);
        placeholder->show();
    }
    get_buffer()->place_cursor(get_buffer()->begin());
    // A link's target shows as its tooltip.
    platform::showLinkTargetsAsTooltips(*this, [this](int offset) { return linkAt(offset); });
}

std::string QuillEditorBasic::plainText() const {
    auto buffer = const_cast<QuillEditorBasic*>(this)->get_buffer();
    return buffer->get_text(buffer->begin(), buffer->end(), false);
}

std::string QuillEditorBasic::linkAt(int offset) const {
    auto buffer = const_cast<QuillEditorBasic*>(this)->get_buffer();
    auto it = buffer->get_iter_at_offset(offset);
    for (const auto& tag : it.get_tags())
        if (auto* address = static_cast<std::string*>(tag->get_data(kLinkKey))) return *address;
    return {};
}

bool QuillEditorBasic::openLinkAt(int offset) {
    const std::string address = linkAt(offset);
    if (address.empty() || !isAllowedDeltaLink(address)) return false;
    if (openLink_) {
        openLink_(address);
    } else {
        auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
        gtk_show_uri_on_window(window ? window->gobj() : nullptr, address.c_str(), GDK_CURRENT_TIME, nullptr);
    }
    return true;
}

bool QuillEditorBasic::on_button_release_event(GdkEventButton* event) {
    const bool handled = Gtk::TextView::on_button_release_event(event);
    if (event->button != 1) return handled;
    // A click that selected text is not a link press.
    Gtk::TextIter a, b;
    if (get_buffer()->get_selection_bounds(a, b)) return handled;
    int bx = 0, by = 0;
    window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, static_cast<int>(event->x), static_cast<int>(event->y), bx, by);
    Gtk::TextIter at;
    get_iter_at_location(at, bx, by);
    openLinkAt(at.get_offset());
    return handled;
}

bool QuillEditorBasic::on_key_press_event(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
        auto cursor = get_buffer()->get_insert()->get_iter();
        if (openLinkAt(cursor.get_offset())) return true;
    }
    return Gtk::TextView::on_key_press_event(event);
}

}  // namespace quorvane
