#pragma once
// Marks every match of a search query inside a label's text.
#include <string>
#include <string_view>
#include <vector>

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk

namespace quorvane {

struct HighlightSpan {
    std::string text;
    bool highlighted = false;
    friend bool operator==(const HighlightSpan&, const HighlightSpan&) = default;
};

struct HighlightString {
    // The text cut into plain and matched spans: the query is matched as
    // literal text, ignoring case, left to right, without overlaps; each
    // match keeps the spelling of the text. Empty query: one plain span.
    static std::vector<HighlightSpan> spansOf(std::string_view text, std::string_view query);

    // A new label showing `label`'s text with the matches highlighted, keeping
    // its style classes, alignment, wrapping, ellipsis and line limit. With a
    // `context` the highlight is the theme's on-primary on primary at 70 %
    // opacity; without, white on black at 50 %. Returns `label` itself when it
    // shows markup rather than plain text, is empty, or the query is empty.
    // A new label is managed (owned by the container it is added to).
    static Gtk::Label* highlightString(Gtk::Label& label, std::string_view query,
                                       const Gtk::Widget* context = nullptr);
};

}  // namespace quorvane
