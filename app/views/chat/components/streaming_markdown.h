#pragma once
// Markdown that may still be arriving. While it streams, the text up to its
// last paragraph break outside a code fence is rendered as Markdown (and
// only grows, so finished blocks are never parsed again) and the rest is
// shown as plain text, so a half-written table or list never makes the
// finished part jump. Once complete, the whole text is Markdown.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstddef>
#include <functional>
#include <string>

namespace platform {
class MarkdownView;
}

namespace quorvane {

// Where the unfinished tail of a streaming text begins: just after the last
// blank line outside any code fence (0 when there is none).
std::size_t streamingMarkdownSplit(const std::string& text);

class StreamingMarkdown : public Gtk::Box {
public:
    struct Options {
        // Every tapped link; none leaves links to the app's opener.
        std::function<void(const std::string& uri)> onLink;
        std::string bodyStyle = "text-body-large";
    };

    explicit StreamingMarkdown(Options options);

    void setText(const std::string& text, bool streaming);

    const std::string& text() const { return text_; }
    bool streaming() const { return streaming_; }
    // The rendered head (streaming) or whole text (finished), or null.
    platform::MarkdownView* headView() const { return head_; }
    platform::MarkdownView* wholeView() const { return whole_; }
    Gtk::Label& tail() { return tail_; }
    // How many times the head was rendered from scratch (not appended to).
    std::size_t headRebuilds() const { return headRebuilds_; }

private:
    platform::MarkdownView* makeView(bool selectable);

    Options options_;
    std::string text_;
    bool streaming_ = false;
    bool started_ = false;
    platform::MarkdownView* head_ = nullptr;
    platform::MarkdownView* whole_ = nullptr;
    Gtk::Label tail_;
    std::size_t headRebuilds_ = 0;
};

}  // namespace quorvane
