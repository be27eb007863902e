#include <gtest/gtest.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "app/utils/phone_input_formatter.h"
#include "app/widgets/quorvane/m_text_field.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;

namespace {

// A phone field in a real window, typed into with key events.
class PhoneEntry : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        field_ = std::make_unique<MTextField>(MTextField::Params{
            .label = "Phone",
            .keyboardType = KeyboardType::phone,
            .inputFormatters = {std::make_shared<PhoneInputFormatter>()}});
        window_.add(*field_);
        window_.show_all();
        uitest::pumpGtk();
        entry().grab_focus();
        uitest::pumpGtk();
    }
    void TearDown() override {
        window_.remove();
        field_.reset();
    }
    Gtk::Entry& entry() { return field_->entry(); }
    void key(guint keyval) {
        for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
            GdkEvent* ev = gdk_event_new(type);
            ev->key.window = GDK_WINDOW(g_object_ref(window_.get_window()->gobj()));
            ev->key.keyval = keyval;
            ev->key.send_event = TRUE;
            ev->key.time = GDK_CURRENT_TIME;
            GdkKeymapKey* keys = nullptr;
            gint n = 0;
            if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval,
                                                  &keys, &n) &&
                n > 0) {
                ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
                g_free(keys);
            }
            GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
            gdk_event_set_device(ev, gdk_seat_get_keyboard(seat));
            gtk_widget_event(GTK_WIDGET(entry().gobj()), ev);
            gdk_event_free(ev);
        }
        uitest::pumpGtk();
    }
    void type(const std::string& keys) {
        for (char c : keys) key(gdk_unicode_to_keyval(static_cast<guint32>(c)));
    }
    std::string text() { return entry().get_text(); }
    int caret() { return entry().get_position(); }
    void paste(const std::string& t) {
        // What the entry does with pasted text: insert at the caret, then move the caret.
        int pos = caret();
        gtk_editable_insert_text(GTK_EDITABLE(entry().gobj()), t.c_str(), -1, &pos);
        gtk_editable_set_position(GTK_EDITABLE(entry().gobj()), pos);
        uitest::pumpGtk();
    }

    struct GtkUp {
        GtkUp() { uitest::ensureGtk(); }
    } gtkUp_;
    Gtk::Window window_;
    std::unique_ptr<MTextField> field_;
};

}  // namespace

TEST_F(PhoneEntry, TypingDigitsShowsTheGrowingForm) {
    const char* expected[] = {"(5",        "(55",         "(555)",        "(555) 2",       "(555) 23",
                              "(555) 234", "(555) 234-5", "(555) 234-56", "(555) 234-567", "(555) 234-5678"};
    const std::string digits = "5552345678";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        type(std::string(1, digits[i]));
        EXPECT_EQ(text(), expected[i]);
        EXPECT_EQ(caret(), static_cast<int>(text().size()));
    }
    type("9");  // an eleventh digit is dropped
    EXPECT_EQ(text(), "(555) 234-5678");
}

TEST_F(PhoneEntry, LettersAndSymbolsAddNothing) {
    type("555");
    type("a");
    type("#");
    EXPECT_EQ(text(), "(555)");
}

TEST_F(PhoneEntry, DeletionLeavesTheTextAsTheMemberLeftIt) {
    type("5552");
    EXPECT_EQ(text(), "(555) 2");
    key(GDK_KEY_BackSpace);
    EXPECT_EQ(text(), "(555) ");
    key(GDK_KEY_BackSpace);
    EXPECT_EQ(text(), "(555)");
    key(GDK_KEY_BackSpace);
    EXPECT_EQ(text(), "(555");
    EXPECT_EQ(caret(), 4);
}

TEST_F(PhoneEntry, DigitTypedInTheMiddleKeepsTheCaretAfterIt) {
    type("5552345678");
    entry().set_position(3);  // after "(55"
    uitest::pumpGtk();
    type("9");
    EXPECT_EQ(text(), "(559) 523-4567");
    EXPECT_EQ(caret(), 4);
}

TEST_F(PhoneEntry, PasteKeepsTheFirstTenDigitsWithTheCaretAtTheEnd) {
    paste("+1 (555) 234-5678 ext 9");
    EXPECT_EQ(text(), "(155) 523-4567");
    EXPECT_EQ(caret(), static_cast<int>(text().size()));
}
