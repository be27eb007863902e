#include "platform/ui/rich_text/rich_text_editor.h"

#include <atk/atk.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/texttagtable.h>
#include <gtkmm/tooltip.h>

#include <map>

#include "platform/ui/markdown/markdown_links.h"

namespace platform {

namespace {

using nlohmann::ordered_json;

constexpr const char* kAttributePrefix = "delta:";
constexpr const char* kEmbedPrefix = "delta-embed=";
constexpr const char* kVisualPrefix = "rte-visual:";
constexpr gunichar kObjectChar = 0xFFFC;

// Line formats; a line carries one of them.
bool isBlockKey(const std::string& key) {
    return key == "list" || key == "blockquote" || key == "header" || key == "code-block";
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Attributes in one key order, so equal sets compare and merge as equal.
ordered_json sortedAttributes(const ordered_json& attributes) {
    std::map<std::string, ordered_json> byKey;
    if (attributes.is_object())
        for (auto it = attributes.begin(); it != attributes.end(); ++it) byKey[it.key()] = it.value();
    ordered_json out = ordered_json::object();
    for (auto& [k, v] : byKey) out[k] = v;
    return out;
}

const ordered_json* opsOf(const ordered_json& doc) {
    if (doc.is_array()) return &doc;
    if (doc.is_object()) {
        auto it = doc.find("ops");
        if (it != doc.end() && it->is_array()) return &*it;
    }
    return nullptr;
}

std::vector<Glib::RefPtr<Gtk::TextTag>> tagsWithPrefix(const Glib::RefPtr<Gtk::TextBuffer>& buffer,
                                                       std::initializer_list<const char*> prefixes) {
    std::vector<Glib::RefPtr<Gtk::TextTag>> out;
    buffer->get_tag_table()->foreach([&](const Glib::RefPtr<Gtk::TextTag>& tag) {
        const std::string name = tag->property_name().get_value();
        for (const char* p : prefixes)
            if (startsWith(name, p)) {
                out.push_back(tag);
                return;
            }
    });
    return out;
}

// The attributes the tags at `at` carry.
ordered_json attributesOfTags(const Gtk::TextIter& at) {
    ordered_json out = ordered_json::object();
    for (const auto& tag : at.get_tags()) {
        const std::string name = tag->property_name().get_value();
        if (!startsWith(name, kAttributePrefix)) continue;
        const std::string body = name.substr(std::char_traits<char>::length(kAttributePrefix));
        const auto eq = body.find('=');
        if (eq == std::string::npos) continue;
        ordered_json value = ordered_json::parse(body.substr(eq + 1), nullptr, false);
        if (value.is_discarded()) continue;
        out[body.substr(0, eq)] = value;
    }
    return sortedAttributes(out);
}

std::optional<ordered_json> embedAt(const Gtk::TextIter& at) {
    if (at.get_char() != kObjectChar) return std::nullopt;
    for (const auto& tag : at.get_tags()) {
        const std::string name = tag->property_name().get_value();
        if (!startsWith(name, kEmbedPrefix)) continue;
        ordered_json value = ordered_json::parse(name.substr(std::char_traits<char>::length(kEmbedPrefix)), nullptr, false);
        if (!value.is_discarded()) return value;
    }
    return std::nullopt;
}

// Pushes an insert, merged into the one before when both are text with
// the same attributes.
void pushInsert(ordered_json& ops, ordered_json insert, const ordered_json& attributes) {
    if (insert.is_string() && !ops.empty()) {
        ordered_json& last = ops.back();
        const ordered_json none = ordered_json::object();
        auto la = last.find("attributes");
        const ordered_json& lastAttributes = la != last.end() ? *la : none;
        if (last["insert"].is_string() && lastAttributes == attributes) {
            last["insert"] = last["insert"].get<std::string>() + insert.get<std::string>();
            return;
        }
    }
    ordered_json op = ordered_json::object();
    op["insert"] = std::move(insert);
    if (!attributes.empty()) op["attributes"] = attributes;
    ops.push_back(std::move(op));
}

Gtk::TextIter lineEndOf(const Glib::RefPtr<Gtk::TextBuffer>& buffer, int line) {
    Gtk::TextIter it = buffer->get_iter_at_line(line);
    if (!it.ends_line()) it.forward_to_line_end();
    return it;
}

}  // namespace

bool isAllowedRichTextLink(const std::string& address) { return isOpenableLink(address); }

RichTextEditor::RichTextEditor() : RichTextEditor(Options{}) {}

RichTextEditor::RichTextEditor(Options options) : Glib::ObjectBase("PlatformRichTextEditor"), options_(std::move(options)) {
    set_name("rich-text-editor");
    set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    set_accepts_tab(false);
    set_left_margin(8);
    set_right_margin(8);
    set_top_margin(8);
    set_bottom_margin(8);
    if (options_.capitalizeSentences) set_input_hints(Gtk::INPUT_HINT_UPPERCASE_SENTENCES);
    if (!options_.placeholder.empty())
        if (AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(gobj())))
            atk_object_set_name(a, options_.placeholder.c_str());
    auto buffer = get_buffer();
    buffer->signal_insert().connect([this](const Gtk::TextIter&, const Glib::ustring&, int) { inserting_ = true; },
                                    false);
    buffer->signal_insert().connect(
        [this](const Gtk::TextIter& end, const Glib::ustring& text, int) {
            inserting_ = false;
            onInserted(end, text);
        },
        true);
    buffer->signal_erase().connect([this](const Gtk::TextIter&, const Gtk::TextIter&) { onErased(); }, true);
    buffer->signal_begin_user_action().connect([this] { ++userActions_; });
    buffer->signal_end_user_action().connect([this] {
        if (userActions_ > 0) --userActions_;
        if (userActions_ == 0 && editedInAction_) {
            editedInAction_ = false;
            record(typingInAction_);
        }
    });
    buffer->signal_mark_set().connect([this](const Gtk::TextIter&, const Glib::RefPtr<Gtk::TextMark>& mark) {
        if (applying_ || inserting_ || mark != get_buffer()->get_insert()) return;
        // A caret moved by the member forgets formats toggled for typing.
        if (get_buffer()->get_insert()->get_iter().get_offset() != typingEnd_) pending_.reset();
        formatsChanged_.emit();
    });
    signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawOverlay(cr); }, true);
    showLinkTargetsAsTooltips(*this, [this](int offset) { return linkAt(offset); });
    history_.push_back(Snapshot{deltaJson(), 0});
}

void showLinkTargetsAsTooltips(Gtk::TextView& view, std::function<std::string(int offset)> linkAt) {
    view.set_has_tooltip(true);
    view.signal_query_tooltip().connect(
        [&view, linkAt = std::move(linkAt)](int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            Gtk::TextIter at;
            if (keyboard) {
                at = view.get_buffer()->get_insert()->get_iter();
            } else {
                int bx = 0, by = 0;
                view.window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, x, y, bx, by);
                view.get_iter_at_location(at, bx, by);
            }
            const std::string link = linkAt(at.get_offset());
            if (link.empty()) return false;
            tooltip->set_text(link);
            return true;
        });
}

RichTextEditor::~RichTextEditor() = default;

Glib::RefPtr<Gtk::TextTag> RichTextEditor::attributeTag(const std::string& key, const ordered_json& value) {
    const std::string name = std::string(kAttributePrefix) + key + "=" + value.dump();
    auto table = get_buffer()->get_tag_table();
    if (auto t = table->lookup(name)) return t;
    auto tag = Gtk::TextTag::create(name);
    const bool on = !(value.is_boolean() && !value.get<bool>()) && !value.is_null();
    if (on) {
        if (key == "bold") tag->property_weight() = Pango::WEIGHT_BOLD;
        else if (key == "italic") tag->property_style() = Pango::STYLE_ITALIC;
        else if (key == "underline") tag->property_underline() = Pango::UNDERLINE_SINGLE;
        else if (key == "strike") tag->property_strikethrough() = true;
        else if (key == "font" && value == "serif") tag->property_family() = "Serif";
        else if (key == "font" && value == "monospace") tag->property_family() = "Monospace";
        else if (key == "size" && value == "small") tag->property_scale() = 0.75;
        else if (key == "size" && value == "large") tag->property_scale() = 1.5;
        else if (key == "size" && value == "huge") tag->property_scale() = 2.5;
        else if (key == "link") {
            tag->property_underline() = Pango::UNDERLINE_SINGLE;
            tag->property_foreground() = "#5b7cfa";
        }
    }
    table->add(tag);
    return tag;
}

Glib::RefPtr<Gtk::TextTag> RichTextEditor::visualTag(const std::string& which) {
    const std::string name = kVisualPrefix + which;
    auto table = get_buffer()->get_tag_table();
    if (auto t = table->lookup(name)) return t;
    auto tag = Gtk::TextTag::create(name);
    if (which == "list") tag->property_left_margin() = 36;
    else if (which == "quote") {
        tag->property_left_margin() = 24;
        tag->property_style() = Pango::STYLE_ITALIC;
    } else if (which == "h1") {
        tag->property_scale() = 1.7;
        tag->property_weight() = Pango::WEIGHT_BOLD;
    } else if (which == "h2") {
        tag->property_scale() = 1.45;
        tag->property_weight() = Pango::WEIGHT_BOLD;
    } else if (which == "h3") {
        tag->property_scale() = 1.2;
        tag->property_weight() = Pango::WEIGHT_BOLD;
    }
    table->add(tag);
    return tag;
}

void RichTextEditor::applyAttributes(const Gtk::TextIter& from, const Gtk::TextIter& to, const ordered_json& attributes) {
    if (!attributes.is_object()) return;
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        get_buffer()->apply_tag(attributeTag(it.key(), it.value()), from, to);
}

void RichTextEditor::clearAttributes(const Gtk::TextIter& from, const Gtk::TextIter& to) {
    for (const auto& tag : tagsWithPrefix(get_buffer(), {kAttributePrefix, kEmbedPrefix}))
        get_buffer()->remove_tag(tag, from, to);
}

void RichTextEditor::load(const ordered_json& ops) {
    auto buffer = get_buffer();
    applying_ = true;
    buffer->set_text("");
    finalLine_ = ordered_json::object();
    pending_.reset();
    ordered_json lastNewline = ordered_json::object();
    bool endsWithNewline = false;
    for (const auto& op : ops) {
        if (!op.is_object()) continue;
        auto ins = op.find("insert");
        if (ins == op.end()) continue;
        auto a = op.find("attributes");
        const ordered_json attributes = sortedAttributes(a != op.end() ? *a : ordered_json::object());
        if (ins->is_string()) {
            const std::string text = ins->get<std::string>();
            std::size_t start = 0;
            while (start < text.size()) {
                const std::size_t nl = text.find('\n', start);
                const std::string piece = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
                if (!piece.empty()) {
                    const int at = buffer->end().get_offset();
                    buffer->insert(buffer->end(), piece);
                    applyAttributes(buffer->get_iter_at_offset(at), buffer->end(), attributes);
                    endsWithNewline = false;
                }
                if (nl == std::string::npos) break;
                const int at = buffer->end().get_offset();
                buffer->insert(buffer->end(), "\n");
                applyAttributes(buffer->get_iter_at_offset(at), buffer->end(), attributes);
                lastNewline = attributes;
                endsWithNewline = true;
                start = nl + 1;
            }
        } else if (ins->is_object()) {
            const int at = buffer->end().get_offset();
            buffer->insert(buffer->end(), Glib::ustring(1, kObjectChar));
            auto from = buffer->get_iter_at_offset(at);
            auto embedTag = buffer->get_tag_table()->lookup(kEmbedPrefix + ins->dump());
            if (!embedTag) {
                embedTag = Gtk::TextTag::create(kEmbedPrefix + ins->dump());
                buffer->get_tag_table()->add(embedTag);
            }
            buffer->apply_tag(embedTag, from, buffer->end());
            applyAttributes(buffer->get_iter_at_offset(at), buffer->end(), attributes);
            ++embedCount_;
            endsWithNewline = false;
        }
    }
    // The document's own last newline stays out of the buffer.
    if (endsWithNewline) {
        auto end = buffer->end();
        auto last = end;
        last.backward_char();
        buffer->erase(last, end);
        finalLine_ = lastNewline;
    }
    buffer->place_cursor(buffer->begin());
    applying_ = false;
    typingEnd_ = -1;
    lastWasTyping_ = false;
    refreshLineVisuals();
}

bool RichTextEditor::setDelta(const ordered_json& doc) {
    const ordered_json* ops = opsOf(doc);
    load(ops ? *ops : ordered_json::array());
    history_.assign(1, Snapshot{deltaJson(), 0});
    historyAt_ = 0;
    documentChanged_.emit();
    formatsChanged_.emit();
    return ops != nullptr;
}

bool RichTextEditor::setDeltaJson(const std::string& text) {
    const ordered_json doc = ordered_json::parse(text, nullptr, false);
    if (doc.is_discarded()) return setDelta(ordered_json());
    return setDelta(doc);
}

ordered_json RichTextEditor::delta() const {
    auto buffer = const_cast<RichTextEditor*>(this)->get_buffer();
    ordered_json ops = ordered_json::array();
    Gtk::TextIter it = buffer->begin();
    while (!it.is_end()) {
        Gtk::TextIter next = it;
        if (!next.forward_to_tag_toggle(Glib::RefPtr<Gtk::TextTag>())) next = buffer->end();
        const ordered_json attributes = attributesOfTags(it);
        // Inside a run the tags are the same; embeds go one by one.
        std::string text;
        for (Gtk::TextIter c = it; c != next; c.forward_char()) {
            if (auto embed = embedAt(c)) {
                if (!text.empty()) pushInsert(ops, text, attributes);
                text.clear();
                pushInsert(ops, *embed, attributes);
                continue;
            }
            text += Glib::ustring(1, c.get_char()).raw();
        }
        if (!text.empty()) pushInsert(ops, text, attributes);
        it = next;
    }
    pushInsert(ops, "\n", finalLine_);
    return ops;
}

std::string RichTextEditor::deltaJson() const { return delta().dump(); }

std::string RichTextEditor::plainText() const {
    auto buffer = const_cast<RichTextEditor*>(this)->get_buffer();
    return buffer->get_text(buffer->begin(), buffer->end(), true).raw() + "\n";
}

ordered_json RichTextEditor::inlineAttributesAt(const Gtk::TextIter& at) const {
    if (at.is_end() || at.get_char() == '\n' || embedAt(at)) return ordered_json::object();
    return attributesOfTags(at);
}

ordered_json RichTextEditor::lineAttributesOf(int line) const {
    auto buffer = const_cast<RichTextEditor*>(this)->get_buffer();
    Gtk::TextIter end = lineEndOf(buffer, line);
    if (end.is_end()) return finalLine_;
    return attributesOfTags(end);
}

void RichTextEditor::setLineAttributes(int line, const ordered_json& attributes) {
    auto buffer = get_buffer();
    Gtk::TextIter end = lineEndOf(buffer, line);
    if (end.is_end()) {
        finalLine_ = sortedAttributes(attributes);
        return;
    }
    Gtk::TextIter after = end;
    after.forward_char();
    clearAttributes(end, after);
    applyAttributes(end, after, sortedAttributes(attributes));
}

void RichTextEditor::onInserted(const Gtk::TextIter& endIter, const Glib::ustring& text) {
    if (applying_) return;
    auto buffer = get_buffer();
    const int endOffset = endIter.get_offset();
    const int startOffset = endOffset - static_cast<int>(text.length());
    applying_ = true;
    Gtk::TextIter start = buffer->get_iter_at_offset(startOffset);
    Gtk::TextIter end = buffer->get_iter_at_offset(endOffset);
    clearAttributes(start, end);
    // New lines take the format of the line they split; text the formats
    // before it (or those toggled for typing).
    const ordered_json lineAttributes = lineAttributesOf(end.get_line());
    ordered_json typing = ordered_json::object();
    if (pending_) {
        typing = *pending_;
    } else if (startOffset > 0) {
        Gtk::TextIter before = buffer->get_iter_at_offset(startOffset - 1);
        typing = inlineAttributesAt(before);
    }
    int runStart = startOffset;
    for (int i = startOffset; i <= endOffset; ++i) {
        const bool atEnd = i == endOffset;
        const bool newline = !atEnd && buffer->get_iter_at_offset(i).get_char() == '\n';
        if (atEnd || newline) {
            if (i > runStart) applyAttributes(buffer->get_iter_at_offset(runStart), buffer->get_iter_at_offset(i), typing);
            if (newline)
                applyAttributes(buffer->get_iter_at_offset(i), buffer->get_iter_at_offset(i + 1), lineAttributes);
            runStart = i + 1;
        }
    }
    applying_ = false;
    const bool typed = text.length() == 1 && !g_unichar_isspace(text[0]);
    const bool coalesce = typed && lastWasTyping_ && startOffset == typingEnd_;
    typingEnd_ = endOffset;
    if (typed) pending_.reset();
    refreshLineVisuals();
    if (userActions_ > 0) {
        // Several edits of one action (a replaced selection) are one step.
        typingInAction_ = editedInAction_ ? false : coalesce;
        editedInAction_ = true;
        lastWasTyping_ = typed;
    } else {
        record(coalesce);
        lastWasTyping_ = typed;
    }
    documentChanged_.emit();
    formatsChanged_.emit();
}

void RichTextEditor::onErased() {
    if (applying_) return;
    typingEnd_ = -1;
    refreshLineVisuals();
    if (userActions_ > 0) {
        editedInAction_ = true;
        typingInAction_ = false;
    } else {
        record(false);
    }
    lastWasTyping_ = false;
    documentChanged_.emit();
    formatsChanged_.emit();
}

void RichTextEditor::afterEdit(bool typing) {
    refreshLineVisuals();
    record(typing);
    lastWasTyping_ = false;
    documentChanged_.emit();
    formatsChanged_.emit();
}

void RichTextEditor::record(bool coalesce) {
    Snapshot s{deltaJson(), get_buffer()->get_insert()->get_iter().get_offset()};
    history_.resize(historyAt_ + 1);
    if (coalesce && historyAt_ > 0) {
        history_[historyAt_] = std::move(s);
        return;
    }
    if (history_[historyAt_].delta == s.delta) {
        history_[historyAt_].caret = s.caret;
        return;
    }
    history_.push_back(std::move(s));
    historyAt_ = history_.size() - 1;
}

bool RichTextEditor::canUndo() const { return historyAt_ > 0; }
bool RichTextEditor::canRedo() const { return historyAt_ + 1 < history_.size(); }

void RichTextEditor::restore(const Snapshot& s) {
    const ordered_json doc = ordered_json::parse(s.delta, nullptr, false);
    load(doc.is_array() ? doc : ordered_json::array());
    auto buffer = get_buffer();
    applying_ = true;
    buffer->place_cursor(buffer->get_iter_at_offset(std::min(s.caret, buffer->end().get_offset())));
    applying_ = false;
    lastWasTyping_ = false;
    documentChanged_.emit();
    formatsChanged_.emit();
}

void RichTextEditor::undo() {
    if (!canUndo()) return;
    --historyAt_;
    restore(history_[historyAt_]);
}

void RichTextEditor::redo() {
    if (!canRedo()) return;
    ++historyAt_;
    restore(history_[historyAt_]);
}

std::pair<int, int> RichTextEditor::selectedLines() const {
    auto buffer = const_cast<RichTextEditor*>(this)->get_buffer();
    Gtk::TextIter a, b;
    if (!buffer->get_selection_bounds(a, b)) {
        const int line = buffer->get_insert()->get_iter().get_line();
        return {line, line};
    }
    // A selection that ends at a line's very start leaves that line alone.
    if (b.starts_line() && b.get_line() > a.get_line()) b.backward_char();
    return {a.get_line(), b.get_line()};
}

// The formats of what is typed next start from those already set for it,
// else from the character before the caret.
void RichTextEditor::changeTypingFormats(const std::function<void(ordered_json&)>& change) {
    auto buffer = get_buffer();
    ordered_json base = pending_ ? *pending_ : ordered_json::object();
    if (!pending_) {
        Gtk::TextIter caret = buffer->get_insert()->get_iter();
        if (caret.get_offset() > 0) {
            caret.backward_char();
            base = inlineAttributesAt(caret);
        }
    }
    change(base);
    pending_ = sortedAttributes(base);
    typingEnd_ = buffer->get_insert()->get_iter().get_offset();
    formatsChanged_.emit();
}

void RichTextEditor::toggleInline(const std::string& attribute) {
    auto buffer = get_buffer();
    Gtk::TextIter a, b;
    if (!buffer->get_selection_bounds(a, b)) {
        changeTypingFormats([&](ordered_json& base) {
            if (base.contains(attribute)) base.erase(attribute);
            else base[attribute] = true;
        });
        return;
    }
    const bool allHave = inlineActive(attribute);
    const int from = a.get_offset(), to = b.get_offset();
    applying_ = true;
    auto tag = attributeTag(attribute, true);
    int runStart = from;
    for (int i = from; i <= to; ++i) {
        const bool atEnd = i == to;
        if (atEnd || buffer->get_iter_at_offset(i).get_char() == '\n') {
            if (i > runStart) {
                auto s = buffer->get_iter_at_offset(runStart), e = buffer->get_iter_at_offset(i);
                if (allHave) buffer->remove_tag(tag, s, e);
                else buffer->apply_tag(tag, s, e);
            }
            runStart = i + 1;
        }
    }
    applying_ = false;
    afterEdit(false);
}

void RichTextEditor::setInlineValue(const std::string& attribute, const std::optional<std::string>& value) {
    auto buffer = get_buffer();
    Gtk::TextIter a, b;
    if (!buffer->get_selection_bounds(a, b)) {
        changeTypingFormats([&](ordered_json& base) {
            if (value) base[attribute] = *value;
            else base.erase(attribute);
        });
        return;
    }
    const int from = a.get_offset(), to = b.get_offset();
    // Every tag of the attribute comes off the selection first.
    std::vector<Glib::RefPtr<Gtk::TextTag>> old;
    const std::string prefix = std::string(kAttributePrefix) + attribute + "=";
    buffer->get_tag_table()->foreach([&](const Glib::RefPtr<Gtk::TextTag>& tag) {
        if (startsWith(tag->property_name().get_value(), prefix.c_str())) old.push_back(tag);
    });
    applying_ = true;
    Glib::RefPtr<Gtk::TextTag> tag;
    if (value) tag = attributeTag(attribute, *value);
    int runStart = from;
    for (int i = from; i <= to; ++i) {
        const bool atEnd = i == to;
        if (atEnd || buffer->get_iter_at_offset(i).get_char() == '\n') {
            if (i > runStart) {
                auto s = buffer->get_iter_at_offset(runStart), e = buffer->get_iter_at_offset(i);
                for (const auto& t : old) buffer->remove_tag(t, s, e);
                if (tag) buffer->apply_tag(tag, s, e);
            }
            runStart = i + 1;
        }
    }
    applying_ = false;
    afterEdit(false);
}

std::optional<std::string> RichTextEditor::inlineValue(const std::string& attribute) const {
    auto buffer = const_cast<RichTextEditor*>(this)->get_buffer();
    auto valueIn = [&](const ordered_json& attributes) -> std::optional<std::string> {
        auto it = attributes.find(attribute);
        if (it == attributes.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    Gtk::TextIter a, b;
    if (!buffer->get_selection_bounds(a, b)) {
        if (pending_) return valueIn(*pending_);
        Gtk::TextIter caret = buffer->get_insert()->get_iter();
        if (caret.get_offset() == 0) return std::nullopt;
        caret.backward_char();
        return valueIn(inlineAttributesAt(caret));
    }
    std::optional<std::optional<std::string>> shared;
    for (Gtk::TextIter c = a; c != b; c.forward_char()) {
        if (c.get_char() == '\n') continue;
        auto here = valueIn(inlineAttributesAt(c));
        if (!shared) shared = here;
        else if (*shared != here) return std::nullopt;
    }
    return shared ? *shared : std::nullopt;
}

bool RichTextEditor::inlineActive(const std::string& attribute) const {
    auto buffer = const_cast<RichTextEditor*>(this)->get_buffer();
    Gtk::TextIter a, b;
    if (!buffer->get_selection_bounds(a, b)) {
        if (pending_) return pending_->contains(attribute);
        Gtk::TextIter caret = buffer->get_insert()->get_iter();
        if (caret.get_offset() == 0) return false;
        caret.backward_char();
        return inlineAttributesAt(caret).contains(attribute);
    }
    bool any = false;
    for (Gtk::TextIter c = a; c != b; c.forward_char()) {
        if (c.get_char() == '\n') continue;
        any = true;
        if (!inlineAttributesAt(c).contains(attribute)) return false;
    }
    return any;
}

void RichTextEditor::toggleLine(const std::string& key, const ordered_json& value) {
    const auto [first, last] = selectedLines();
    const bool allHave = lineActive(key, value);
    applying_ = true;
    for (int line = first; line <= last; ++line) {
        ordered_json attributes = lineAttributesOf(line);
        for (auto it = attributes.begin(); it != attributes.end();) {
            if (isBlockKey(it.key())) it = attributes.erase(it);
            else ++it;
        }
        if (!allHave) attributes[key] = value;
        setLineAttributes(line, attributes);
    }
    applying_ = false;
    afterEdit(false);
}

bool RichTextEditor::lineActive(const std::string& key, const ordered_json& value) const {
    const auto [first, last] = selectedLines();
    for (int line = first; line <= last; ++line) {
        const ordered_json attributes = lineAttributesOf(line);
        auto it = attributes.find(key);
        if (it == attributes.end() || *it != value) return false;
    }
    return true;
}

bool RichTextEditor::setLink(const std::string& address) {
    if (!address.empty() && !isAllowedRichTextLink(address)) return false;
    auto buffer = get_buffer();
    Gtk::TextIter a, b;
    if (!buffer->get_selection_bounds(a, b)) return false;
    const int from = a.get_offset(), to = b.get_offset();
    applying_ = true;
    for (const auto& tag : tagsWithPrefix(buffer, {"delta:link="}))
        buffer->remove_tag(tag, buffer->get_iter_at_offset(from), buffer->get_iter_at_offset(to));
    if (!address.empty()) {
        auto tag = attributeTag("link", address);
        int runStart = from;
        for (int i = from; i <= to; ++i) {
            if (i == to || buffer->get_iter_at_offset(i).get_char() == '\n') {
                if (i > runStart) buffer->apply_tag(tag, buffer->get_iter_at_offset(runStart), buffer->get_iter_at_offset(i));
                runStart = i + 1;
            }
        }
    }
    applying_ = false;
    afterEdit(false);
    return true;
}

std::string RichTextEditor::linkAt(int offset) const {
    auto buffer = const_cast<RichTextEditor*>(this)->get_buffer();
    if (offset < 0 || offset >= buffer->end().get_offset()) return {};
    const ordered_json attributes = attributesOfTags(buffer->get_iter_at_offset(offset));
    auto it = attributes.find("link");
    if (it == attributes.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

std::string RichTextEditor::currentLink() const {
    auto buffer = const_cast<RichTextEditor*>(this)->get_buffer();
    Gtk::TextIter a, b;
    if (buffer->get_selection_bounds(a, b)) return linkAt(a.get_offset());
    const int caret = buffer->get_insert()->get_iter().get_offset();
    std::string link = linkAt(caret);
    return link.empty() && caret > 0 ? linkAt(caret - 1) : link;
}

void RichTextEditor::refreshLineVisuals() {
    auto buffer = get_buffer();
    const bool was = applying_;
    applying_ = true;
    for (const auto& tag : tagsWithPrefix(buffer, {kVisualPrefix})) buffer->remove_tag(tag, buffer->begin(), buffer->end());
    const int lines = buffer->get_line_count();
    for (int line = 0; line < lines; ++line) {
        const ordered_json attributes = lineAttributesOf(line);
        std::string which;
        if (attributes.contains("list")) which = "list";
        else if (attributes.contains("blockquote")) which = "quote";
        else if (auto h = attributes.find("header"); h != attributes.end() && h->is_number_integer() &&
                                                      h->get<int>() >= 1 && h->get<int>() <= 3)
            which = "h" + std::to_string(h->get<int>());
        if (which.empty()) continue;
        Gtk::TextIter from = buffer->get_iter_at_line(line);
        Gtk::TextIter to = lineEndOf(buffer, line);
        if (!to.is_end()) to.forward_char();
        buffer->apply_tag(visualTag(which), from, to);
    }
    applying_ = was;
    queue_draw();
}

// List markers, quote bars and the placeholder, drawn over the text.
bool RichTextEditor::drawOverlay(const Cairo::RefPtr<Cairo::Context>& cr) {
    auto buffer = get_buffer();
    Gdk::RGBA color = get_style_context()->get_color(get_style_context()->get_state());
    if (buffer->size() == 0 && !options_.placeholder.empty()) {
        int wx = 0, wy = 0;
        buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, get_left_margin(), get_top_margin(), wx, wy);
        auto layout = create_pango_layout(options_.placeholder);
        cr->save();
        cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), 0.5);
        cr->move_to(wx, wy);
        layout->show_in_cairo_context(cr);
        cr->restore();
        return false;
    }
    const int lines = buffer->get_line_count();
    int number = 0;
    std::string previous;
    for (int line = 0; line < lines; ++line) {
        const ordered_json attributes = lineAttributesOf(line);
        std::string list;
        if (auto l = attributes.find("list"); l != attributes.end() && l->is_string()) list = l->get<std::string>();
        number = list == "ordered" ? (previous == "ordered" ? number + 1 : 1) : 0;
        previous = list;
        const bool quote = attributes.contains("blockquote");
        if (list.empty() && !quote) continue;
        Gtk::TextIter start = buffer->get_iter_at_line(line);
        int y = 0, height = 0;
        get_line_yrange(start, y, height);
        int wx = 0, wy = 0;
        buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, get_left_margin(), y, wx, wy);
        cr->save();
        cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), quote ? 0.35 : 0.85);
        if (quote) {
            cr->rectangle(wx + 4, wy, 3, height);
            cr->fill();
        } else {
            auto layout = create_pango_layout(list == "ordered" ? std::to_string(number) + "." : "\u2022");
            int lw = 0, lh = 0;
            layout->get_pixel_size(lw, lh);
            cr->move_to(wx + 28 - lw, wy);
            layout->show_in_cairo_context(cr);
        }
        cr->restore();
    }
    return false;
}

bool RichTextEditor::on_key_press_event(GdkEventKey* event) {
    const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
    if (mods == GDK_CONTROL_MASK) {
        switch (gdk_keyval_to_lower(event->keyval)) {
            case GDK_KEY_b: toggleInline("bold"); return true;
            case GDK_KEY_i: toggleInline("italic"); return true;
            case GDK_KEY_u: toggleInline("underline"); return true;
            case GDK_KEY_z: undo(); return true;
            case GDK_KEY_y: redo(); return true;
            default: break;
        }
    }
    if (mods == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) && gdk_keyval_to_lower(event->keyval) == GDK_KEY_z) {
        redo();
        return true;
    }
    return Gtk::TextView::on_key_press_event(event);
}

}  // namespace platform
