#pragma once
// Markdown (GitHub's flavour: tables, strikethrough, autolinks) rendered
// into GTK widgets, one widget per top-level block. Text goes through
// escaped Pango markup, so raw HTML shows as typed; images show their alt
// text and are never fetched; links open through linkOpenerProvider and only
// for http, https and mailto.
//
// Streaming: append() parses only the text from the start of the last,
// unfinished block on. A block is finished once another block has begun
// after it; its widget is never rebuilt or touched again.
#include <gtkmm/box.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class MarkdownView : public Gtk::Box {
public:
    struct Options {
        bool selectable = true;
        // The theme's text style for body text.
        std::string bodyStyle = "text-body-large";
        // A view's own link rule: when set, every tapped link goes here
        // instead of the app's opener, which decides what opens.
        std::function<void(const std::string& uri)> onLink;
    };

    MarkdownView();
    explicit MarkdownView(Options options);
    ~MarkdownView() override;

    // Replaces the whole document.
    void setMarkdown(const std::string& text);
    void append(const std::string& text);
    const std::string& markdown() const { return source_; }

    std::size_t blockCount() const { return blocks_.size(); }
    std::size_t finishedBlockCount() const { return finished_; }
    Gtk::Widget* blockWidget(std::size_t index) const;

private:
    struct Block {
        Gtk::Widget* widget = nullptr;
        std::string kind;
    };
    void renderTail();
    // Removes the widgets of blocks from `keep` on.
    void dropUnfinished(std::size_t keep);
    bool openLink(const std::string& uri);

    Options options_;
    std::string source_;
    // Offset in source_ where the unfinished part begins.
    std::size_t tailStart_ = 0;
    std::size_t finished_ = 0;
    // Link reference definitions met in finished text, one a line.
    std::string references_;
    int referenceLines_ = 0;
    std::vector<Block> blocks_;
};

}  // namespace platform
