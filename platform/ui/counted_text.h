#pragma once
// Text fields with a length limit and a counter under them. The length is
// counted in code points or in UTF-16 code units, as the caller asks. Input
// that would pass the limit is cut to what fits, never inside a character:
// an emoji that does not fit whole is refused whole. What the input method
// is still composing (its preedit) is not in the text yet and is left alone;
// only what it commits is counted. Text the program sets (the initial text,
// setText) is never cut: a longer value from elsewhere is shown whole, with
// a counter past the limit, rather than lost on the next save.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LengthUnit { codePoints, utf16 };

std::size_t textLength(std::string_view utf8, LengthUnit unit);
// The bytes of the longest start of `text` that takes at most `room` units,
// ending where a character ends (a user-perceived one where possible).
std::size_t fittingPrefix(std::string_view text, std::size_t room, LengthUnit unit);

struct CountedTextParams {
    std::size_t maxLength = 0;
    LengthUnit unit = LengthUnit::codePoints;
    std::string text{};
    std::string accessibleName{};
    // The counter's text from the length and the limit; "12/4000" by default.
    std::function<std::string(std::size_t length, std::size_t maxLength)> counterText{};
    std::function<void(const std::string&)> onChanged{};
};

// Shared by both fields: the counter line and the cut of an insertion.
class TextLimit {
public:
    explicit TextLimit(const CountedTextParams& params);
    // How many bytes of `inserted` may go into `current`.
    std::size_t admit(std::string_view current, std::string_view inserted) const;
    // Shows the length on the counter and tells assistive technology on `input`.
    void update(Gtk::Label& counter, Gtk::Widget& input, std::string_view text) const;
    std::size_t length(std::string_view text) const { return textLength(text, params_.unit); }

private:
    const CountedTextParams& params_;
};

class CountedEntry : public Gtk::Box {
public:
    explicit CountedEntry(CountedTextParams params);

    Gtk::Entry& entry() { return entry_; }
    Gtk::Label& counter() { return counter_; }
    std::string text() const { return entry_.get_text(); }
    void setText(const std::string& text);
    std::size_t length() const { return limit_.length(entry_.get_text().raw()); }

private:
    static void onInsert(GtkEditable* editable, const char* text, int length, int* position, gpointer self);

    CountedTextParams params_;
    TextLimit limit_{params_};
    Gtk::Entry entry_;
    Gtk::Label counter_;
    bool inserting_ = false;
};

class CountedTextView : public Gtk::Box {
public:
    // Between `minLines` and `maxLines` lines high; it scrolls beyond that.
    CountedTextView(CountedTextParams params, int minLines = 3, int maxLines = 8);

    Gtk::TextView& view() { return view_; }
    Gtk::Label& counter() { return counter_; }
    std::string text() const;
    void setText(const std::string& text);
    std::size_t length() const { return limit_.length(text()); }
    // The text takes whatever height the view is given beyond its lines.
    void fillHeight() {
        child_property_expand(scroller_) = true;
        child_property_fill(scroller_) = true;
    }

private:
    static void onInsert(GtkTextBuffer* buffer, GtkTextIter* at, const char* text, int length, gpointer self);
    void fitHeight();

    CountedTextParams params_;
    TextLimit limit_{params_};
    Gtk::ScrolledWindow scroller_;
    Gtk::TextView view_;
    Gtk::Label counter_;
    int minLines_;
    int maxLines_;
    bool inserting_ = false;
};

}  // namespace platform
