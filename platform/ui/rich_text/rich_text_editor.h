#pragma once
// An editor of rich-text documents in the Delta form (a JSON list of insert
// operations, each with optional attributes; a newline carries the
// attributes of the line it ends). Every attribute of a loaded document is
// kept on its characters as a tag, known or not, so a document read and
// written back without edits is the same document. Shown: bold, italic,
// underline, strike, links, bullet and numbered lists, quotes and headers;
// embeds keep their place as one object character and are not fetched.
// Undo and redo go by whole edits (a typed word is one step).
#include <gtkmm/textview.h>
#include <nlohmann/json.hpp>
#include <sigc++/signal.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Whether a link may be set or opened: http, https and mailto only.
bool isAllowedRichTextLink(const std::string& address);

// Shows, as the view's tooltip, the link target `linkAt` gives for the
// character under the pointer (or at the caret, from the keyboard); no
// tooltip where it gives an empty text.
void showLinkTargetsAsTooltips(Gtk::TextView& view, std::function<std::string(int offset)> linkAt);

class RichTextEditor : public Gtk::TextView {
public:
    struct Options {
        std::string placeholder;
        bool capitalizeSentences = true;
    };
    RichTextEditor();
    explicit RichTextEditor(Options options);
    ~RichTextEditor() override;

    // Replaces the document (a list of ops, or an object with "ops"); the
    // undo history starts over. False, and an empty document, when `ops` is
    // not a document.
    bool setDelta(const nlohmann::ordered_json& ops);
    bool setDeltaJson(const std::string& text);
    // The document as a list of ops; it always ends with a newline.
    nlohmann::ordered_json delta() const;
    std::string deltaJson() const;
    // The text with a newline at the end; an embed reads as U+FFFC.
    std::string plainText() const;

    // Inline formats: "bold", "italic", "underline". With a selection they
    // apply to it (or come off when all of it has them); without one, to
    // what is typed next.
    void toggleInline(const std::string& attribute);
    bool inlineActive(const std::string& attribute) const;
    // Inline formats with a value: "font" ("serif", "monospace") and "size"
    // ("small", "large", "huge"); none goes back to the default face or
    // size. Applied as toggleInline is.
    void setInlineValue(const std::string& attribute, const std::optional<std::string>& value);
    // The value at the caret, or the one all of the selection shares; none
    // for the default or a mixed selection.
    std::optional<std::string> inlineValue(const std::string& attribute) const;
    // Line formats of the lines the selection touches: "list" with
    // "bullet" or "ordered", "blockquote" with true. A line has one of them.
    void toggleLine(const std::string& key, const nlohmann::ordered_json& value);
    bool lineActive(const std::string& key, const nlohmann::ordered_json& value) const;
    // Links the selection; an empty address takes the link off. False for a
    // target other than http, https and mailto, or without a selection.
    bool setLink(const std::string& address);
    // The link at a buffer offset, or "".
    std::string linkAt(int offset) const;
    // The link around the caret or selection start, or "".
    std::string currentLink() const;

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();

    // The document changed (text or formats).
    sigc::signal<void()>& signalDocumentChanged() { return documentChanged_; }
    // The formats at the caret may differ (moved, toggled, edited).
    sigc::signal<void()>& signalFormatsChanged() { return formatsChanged_; }

    const std::string& placeholder() const { return options_.placeholder; }

protected:
    bool on_key_press_event(GdkEventKey* event) override;

private:
    struct Snapshot {
        std::string delta;
        int caret = 0;
    };
    void load(const nlohmann::ordered_json& ops);
    void changeTypingFormats(const std::function<void(nlohmann::ordered_json&)>& change);
    void onInserted(const Gtk::TextIter& end, const Glib::ustring& text);
    void onErased();
    void afterEdit(bool typing);
    void record(bool typing);
    void restore(const Snapshot& s);
    void refreshLineVisuals();
    bool drawOverlay(const Cairo::RefPtr<Cairo::Context>& cr);
    nlohmann::ordered_json inlineAttributesAt(const Gtk::TextIter& at) const;
    nlohmann::ordered_json lineAttributesOf(int line) const;
    void setLineAttributes(int line, const nlohmann::ordered_json& attributes);
    void applyAttributes(const Gtk::TextIter& from, const Gtk::TextIter& to, const nlohmann::ordered_json& attributes);
    void clearAttributes(const Gtk::TextIter& from, const Gtk::TextIter& to);
    Glib::RefPtr<Gtk::TextTag> attributeTag(const std::string& key, const nlohmann::ordered_json& value);
    Glib::RefPtr<Gtk::TextTag> visualTag(const std::string& name);
    std::pair<int, int> selectedLines() const;

    Options options_;
    // The attributes of the last line, whose newline the buffer does not hold.
    nlohmann::ordered_json finalLine_ = nlohmann::ordered_json::object();
    // Inline formats for the next typed text, set by a toggle without a selection.
    std::optional<nlohmann::ordered_json> pending_;
    std::vector<Snapshot> history_;
    std::size_t historyAt_ = 0;
    bool lastWasTyping_ = false;
    int typingEnd_ = -1;
    bool applying_ = false;
    bool inserting_ = false;
    int userActions_ = 0;
    bool editedInAction_ = false;
    bool typingInAction_ = false;
    int embedCount_ = 0;
    sigc::signal<void()> documentChanged_;
    sigc::signal<void()> formatsChanged_;
};

}  // namespace platform
