#include <gtkmm/textbuffer.h>

#include <memory>
#include <string>

#include "platform/ui/counted_text.h"
#include "ui_test_support.h"

using platform::CountedEntry;
using platform::CountedTextParams;
using platform::CountedTextView;
using platform::LengthUnit;

namespace {

const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600, four bytes, two UTF-16 units
const std::string kAcuteE = "e\xCC\x81";        // e and a combining acute: one character, two code points

TEST(TextLength, CountsCodePointsOrUtf16Units) {
    struct Case {
        std::string text;
        std::size_t codePoints;
        std::size_t utf16;
    };
    for (const Case& c : {Case{"", 0, 0}, Case{"abc", 3, 3}, Case{"\xC3\xA9t\xC3\xA9", 3, 3}, Case{"a" + kGrin, 2, 3},
                          Case{kGrin + kGrin, 2, 4}, Case{kAcuteE, 2, 2}}) {
        EXPECT_EQ(platform::textLength(c.text, LengthUnit::codePoints), c.codePoints) << c.text;
        EXPECT_EQ(platform::textLength(c.text, LengthUnit::utf16), c.utf16) << c.text;
    }
}

TEST(TextLength, TheFittingStartNeverEndsInsideACharacter) {
    struct Case {
        std::string text;
        std::size_t room;
        LengthUnit unit;
        std::size_t bytes;
    };
    const Case cases[] = {
        {kGrin, 1, LengthUnit::utf16, 0},              // half an emoji is no emoji
        {kGrin, 2, LengthUnit::utf16, 4},
        {kGrin, 1, LengthUnit::codePoints, 4},
        {"ab" + kGrin + "c", 3, LengthUnit::utf16, 2},  // stops before the emoji, not after "c"
        {"ab" + kGrin + "c", 4, LengthUnit::utf16, 6},
        {kAcuteE + "x", 1, LengthUnit::codePoints, 0},  // the accent stays with its letter
        {kAcuteE + "x", 2, LengthUnit::codePoints, 3},
        {"abc", 0, LengthUnit::utf16, 0},
        {"abc", 9, LengthUnit::utf16, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::fittingPrefix(c.text, c.room, c.unit), c.bytes) << c.text << " room " << c.room;
}

// Both fields, driven the same way.
struct Field {
    Gtk::Widget* root;
    Gtk::Widget* input;
    Gtk::Label* counter;
    // Focus with the caret at the end.
    std::function<void()> focus;
    std::function<std::string()> text;
    // Text as an input method commits it, at the caret.
    std::function<void(const std::string&)> commit;
    // What is drawn, preedit included (where GTK lets one read it).
    std::function<std::string()> shown;
};

Field fieldOf(CountedEntry& e) {
    return {&e, &e.entry(), &e.counter(),
            [&e] {
                e.entry().grab_focus();  // selects everything
                e.entry().set_position(-1);
            },
            [&e] { return e.text(); },
            [&e](const std::string& t) {
                int at = e.entry().get_position();
                e.entry().insert_text(t, static_cast<int>(t.size()), at);
            },
            [&e] { return std::string(pango_layout_get_text(gtk_entry_get_layout(e.entry().gobj()))); }};
}

Field fieldOf(CountedTextView& v) {
    return {&v, &v.view(), &v.counter(),
            [&v] {
                v.view().grab_focus();
                auto buffer = v.view().get_buffer();
                buffer->place_cursor(buffer->end());
            },
            [&v] { return v.text(); },
            [&v](const std::string& t) { v.view().get_buffer()->insert_interactive_at_cursor(t); },
            // The text view keeps its preedit in its private line layout.
            nullptr};
}

enum class Kind { entry, textView };

class CountedTextTest : public UiTest, public ::testing::WithParamInterface<Kind> {
protected:
    Field make(CountedTextParams params) {
        if (GetParam() == Kind::entry) {
            auto* e = Gtk::make_managed<CountedEntry>(std::move(params));
            content->pack_start(*e, Gtk::PACK_SHRINK);
            content->show_all();
            pump();
            return fieldOf(*e);
        }
        auto* v = Gtk::make_managed<CountedTextView>(std::move(params), 3, 8);
        content->pack_start(*v, Gtk::PACK_SHRINK);
        content->show_all();
        pump();
        return fieldOf(*v);
    }

    void type(const std::string& ascii, GdkModifierType state = GdkModifierType(0)) {
        for (char c : ascii) key(gdk_unicode_to_keyval(static_cast<guint32>(c)), state);
    }

    // The desktop's way to type any character: Ctrl+Shift+U and its hex code,
    // then Space to commit, the modifiers held throughout. Until the commit
    // the code is the input method's preedit.
    static constexpr GdkModifierType kHexMods = GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    void startHexInput(const std::string& hex) {
        key(GDK_KEY_U, kHexMods);
        type(hex, kHexMods);
    }
    void commitHexInput() { key(GDK_KEY_space, kHexMods); }
};

TEST_P(CountedTextTest, AtTheLimitAFourByteEmojiIsRefusedWholeInUtf16) {
    std::string changes;
    Field f = make({.maxLength = 5, .unit = LengthUnit::utf16, .text = "abcd", .accessibleName = "Internal notes",
                    .onChanged = [&](const std::string& t) { changes = t; }});
    EXPECT_EQ(f.counter->get_text(), "4/5");
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(f.input->gobj())), "Internal notes");
    f.focus();
    f.commit(kGrin);  // one unit left, the emoji takes two
    pump();
    EXPECT_EQ(f.text(), "abcd");
    EXPECT_EQ(f.counter->get_text(), "4/5");
    key(GDK_KEY_BackSpace);
    EXPECT_EQ(f.text(), "abc");
    f.commit(kGrin);
    pump();
    EXPECT_EQ(f.text(), "abc" + kGrin);
    EXPECT_EQ(f.counter->get_text(), "5/5");
    EXPECT_EQ(changes, "abc" + kGrin);
    type("z");  // full: typing does nothing
    EXPECT_EQ(f.text(), "abc" + kGrin);
}

TEST_P(CountedTextTest, CountingCodePointsTheSameEmojiFitsInOne) {
    Field f = make({.maxLength = 5, .unit = LengthUnit::codePoints, .text = "abcd"});
    f.focus();
    f.commit(kGrin);
    pump();
    EXPECT_EQ(f.text(), "abcd" + kGrin);
    EXPECT_EQ(f.counter->get_text(), "5/5");
}

TEST_P(CountedTextTest, APasteTooLongIsCutWhereACharacterEnds) {
    Field f = make({.maxLength = 6, .unit = LengthUnit::utf16, .text = "abc",
                    .counterText = [](std::size_t n, std::size_t max) {
                        return std::to_string(max - n) + " left";
                    }});
    EXPECT_EQ(f.counter->get_text(), "3 left");
    f.focus();
    f.commit("xy" + kGrin + "z");  // room for three units: "xy", and half an emoji
    pump();
    EXPECT_EQ(f.text(), "abcxy");
    EXPECT_EQ(f.counter->get_text(), "1 left");
}

TEST_P(CountedTextTest, TheInputMethodComposesFreelyAndItsCommitIsCounted) {
    Field f = make({.maxLength = 5, .unit = LengthUnit::utf16, .text = "abcd"});
    f.focus();
    startHexInput("1f600");
    // Composing: the field's text and counter are untouched, and what the
    // input method shows was not cut short.
    EXPECT_EQ(f.text(), "abcd");
    EXPECT_EQ(f.counter->get_text(), "4/5");
    if (f.shown) {
        EXPECT_NE(f.shown().find("1f600"), std::string::npos) << f.shown();
    }
    commitHexInput();  // U+1F600: two units, one left
    EXPECT_EQ(f.text(), "abcd");
    if (f.shown) {
        EXPECT_EQ(f.shown(), "abcd");
    }
    key(GDK_KEY_BackSpace);
    startHexInput("1f600");
    commitHexInput();
    EXPECT_EQ(f.text(), "abc" + kGrin);
    EXPECT_EQ(f.counter->get_text(), "5/5");
}

TEST_P(CountedTextTest, ALongerValueFromElsewhereIsShownWholeAndOnlyShrinks) {
    Field f = make({.maxLength = 5, .unit = LengthUnit::utf16, .text = "abcdef" + kGrin});
    EXPECT_EQ(f.text(), "abcdef" + kGrin) << "never cut what the member did not type";
    EXPECT_EQ(f.counter->get_text(), "8/5");
    EXPECT_STREQ(atk_object_get_description(gtk_widget_get_accessible(f.input->gobj())), "8/5");
    f.focus();
    type("x");
    EXPECT_EQ(f.text(), "abcdef" + kGrin);
    key(GDK_KEY_BackSpace);
    EXPECT_EQ(f.text(), "abcdef");
    EXPECT_EQ(f.counter->get_text(), "6/5");
}

INSTANTIATE_TEST_SUITE_P(Fields, CountedTextTest, ::testing::Values(Kind::entry, Kind::textView),
                         [](const auto& info) { return info.param == Kind::entry ? "Entry" : "TextView"; });

}  // namespace
