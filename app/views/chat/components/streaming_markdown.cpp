#include "app/views/chat/components/streaming_markdown.h"

#include <gtk/gtk.h>

#include "platform/ui/markdown/markdown_view.h"

namespace quorvane {

namespace {

std::string streamingTrimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(b, e - b + 1);
}

std::string streamingRightTrimmed(const std::string& s) {
    const auto e = s.find_last_not_of(" \t\r\n\f\v");
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

void destroyStreamingChild(platform::MarkdownView*& view) {
    if (!view) return;
    gtk_widget_destroy(GTK_WIDGET(view->gobj()));
    view = nullptr;
}

}  // namespace

std::size_t streamingMarkdownSplit(const std::string& text) {
    enum class Fence { none, backquote, tilde };
    Fence open = Fence::none;
    std::size_t result = 0;
    std::size_t start = 0;
    bool first = true;
    while (start <= text.size()) {
        const std::size_t nl = text.find('\n', start);
        const bool last = nl == std::string::npos;
        const std::string line = streamingTrimmed(text.substr(start, last ? std::string::npos : nl - start));
        Fence marker = Fence::none;
        if (line.rfind("```", 0) == 0) {
            marker = Fence::backquote;
        } else if (line.rfind("~~~", 0) == 0) {
            marker = Fence::tilde;
        }
        if (marker != Fence::none && open == Fence::none) {
            open = marker;
        } else if (marker != Fence::none && marker == open) {
            open = Fence::none;
        } else if (line.empty() && open == Fence::none && !first && !last) {
            result = nl + 1;
        }
        if (last) break;
        first = false;
        start = nl + 1;
    }
    return result;
}

StreamingMarkdown::StreamingMarkdown(Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), options_(std::move(options)) {
    set_name("streaming-markdown");
    tail_.set_name("streaming-markdown-tail");
    tail_.set_xalign(0);
    tail_.set_line_wrap(true);
    tail_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    tail_.get_style_context()->add_class(options_.bodyStyle);
    tail_.set_no_show_all(true);
    pack_end(tail_, Gtk::PACK_SHRINK);
}

platform::MarkdownView* StreamingMarkdown::makeView(bool selectable) {
    platform::MarkdownView::Options o;
    o.selectable = selectable;
    o.bodyStyle = options_.bodyStyle;
    o.onLink = options_.onLink;
    auto* view = Gtk::make_managed<platform::MarkdownView>(o);
    pack_start(*view, Gtk::PACK_SHRINK);
    reorder_child(*view, 0);
    view->show_all();
    return view;
}

void StreamingMarkdown::setText(const std::string& text, bool streaming) {
    if (started_ && text == text_ && streaming == streaming_) return;
    started_ = true;
    text_ = text;
    streaming_ = streaming;
    if (!streaming) {
        destroyStreamingChild(head_);
        tail_.hide();
        tail_.set_text("");
        if (!whole_) whole_ = makeView(true);
        if (whole_->markdown() != text) whole_->setMarkdown(text);
        return;
    }
    destroyStreamingChild(whole_);
    const std::size_t split = streamingMarkdownSplit(text);
    const std::string head = streamingRightTrimmed(text.substr(0, split));
    const std::string tail = text.substr(split);
    if (head.empty()) {
        destroyStreamingChild(head_);
    } else {
        if (!head_) head_ = makeView(false);
        const std::string& shown = head_->markdown();
        if (shown == head) {
            // Nothing finished since the last piece.
        } else if (!shown.empty() && head.compare(0, shown.size(), shown) == 0) {
            head_->append(head.substr(shown.size()));
        } else {
            head_->setMarkdown(head);
            ++headRebuilds_;
        }
    }
    if (tail.empty()) {
        tail_.hide();
        tail_.set_text("");
    } else {
        if (tail_.get_text().raw() != tail) tail_.set_text(tail);
        tail_.show();
    }
}

}  // namespace quorvane
