// The rich-text editor and its toolbar with real widgets under the test
// display: delta documents read and written back unchanged, formats typed
// and toggled, lists and quotes by line, links limited to http, https and
// mailto, undo and redo by whole edits; and the carousel's strip of pages
// narrower than the carousel.
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "platform/ui/carousel/carousel.h"
#include "platform/ui/rich_text/rich_text_editor.h"
#include "platform/ui/rich_text/rich_text_toolbar.h"
#include "tests/platform/ui/ui_test_support.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using platform::RichTextEditor;
using platform::RichTextToolbar;

class RichTextTest : public UiTest {
protected:
    RichTextEditor& make() {
        editor = Gtk::make_managed<RichTextEditor>(RichTextEditor::Options{.placeholder = "Write here"});
        toolbar = Gtk::make_managed<RichTextToolbar>(*editor);
        content->pack_start(*toolbar, Gtk::PACK_SHRINK);
        content->pack_start(*editor, Gtk::PACK_EXPAND_WIDGET);
        content->show_all();
        pump();
        return *editor;
    }
    // As the keyboard types: one user action per character at the caret.
    void type(const std::string& text) {
        auto buffer = editor->get_buffer();
        for (const gunichar c : Glib::ustring(text)) {
            buffer->begin_user_action();
            buffer->insert_interactive_at_cursor(Glib::ustring(1, c));
            buffer->end_user_action();
        }
        pump();
    }
    void select(int from, int to) {
        auto buffer = editor->get_buffer();
        buffer->select_range(buffer->get_iter_at_offset(from), buffer->get_iter_at_offset(to));
    }
    void caretAt(int offset) { editor->get_buffer()->place_cursor(editor->get_buffer()->get_iter_at_offset(offset)); }
    json doc() const { return json::parse(editor->deltaJson()); }
    bool toggleOn(const std::string& name) {
        return dynamic_cast<Gtk::ToggleButton*>(toolbar->button(name))->get_active();
    }

    RichTextEditor* editor = nullptr;
    RichTextToolbar* toolbar = nullptr;
};

TEST_F(RichTextTest, DocumentsComeBackExactlyAsTheyWereRead) {
    RichTextEditor& e = make();
    const std::vector<std::string> docs = {
        R"([{"insert":"\n"}])",
        R"([{"insert":"Plain words.\nA second line.\n"}])",
        R"([{"insert":"Some "},{"insert":"bold","attributes":{"bold":true}},{"insert":" and "},)"
        R"({"insert":"both","attributes":{"bold":true,"italic":true}},{"insert":" then "},)"
        R"({"insert":"under","attributes":{"underline":true}},{"insert":".\n"}])",
        R"([{"insert":"Shade matching"},{"insert":"\n","attributes":{"header":2}},)"
        R"({"insert":"Isolate"},{"insert":"\n","attributes":{"list":"ordered"}},)"
        R"({"insert":"Etch"},{"insert":"\n","attributes":{"list":"ordered"}},)"
        R"({"insert":"Loose ends"},{"insert":"\n","attributes":{"list":"bullet"}},)"
        R"({"insert":"Said once"},{"insert":"\n","attributes":{"blockquote":true}}])",
        R"([{"insert":"See "},{"insert":"the guide","attributes":{"link":"https://quorvane.test/g"}},)"
        R"({"insert":" or "},{"insert":"write","attributes":{"link":"mailto:team@quorvane.test"}},{"insert":"\n"}])",
        // Attributes this editor does not draw stay where they were.
        R"([{"insert":"Red","attributes":{"color":"#e60000","strike":true}},{"insert":" text"},)"
        R"({"insert":"\n","attributes":{"align":"center"}},{"insert":"Ünïcödé ✓ 🦷\n"}])",
        // An embed keeps its place and its value.
        R"([{"insert":"Before "},{"insert":{"image":"https://example.test/x.png"}},{"insert":" after\n"}])",
        R"([{"insert":"Last line in a list"},{"insert":"\n","attributes":{"list":"bullet"}}])",
    };
    for (const auto& d : docs) {
        EXPECT_TRUE(e.setDeltaJson(d));
        EXPECT_EQ(doc(), json::parse(d)) << d;
        // Read twice: the same again.
        EXPECT_TRUE(e.setDelta(e.delta()));
        EXPECT_EQ(doc(), json::parse(d)) << d;
    }
    // A document under "ops" reads the same and is written as its list.
    EXPECT_TRUE(e.setDeltaJson(R"({"ops":[{"insert":"Wrapped\n"}]})"));
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"Wrapped\n"}])"));
    EXPECT_EQ(e.plainText(), "Wrapped\n");
    // Not a document: an empty one.
    EXPECT_FALSE(e.setDeltaJson("not json"));
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"\n"}])"));
    EXPECT_FALSE(e.setDeltaJson(R"({"insert":"x"})"));
    EXPECT_EQ(e.plainText(), "\n");
}

TEST_F(RichTextTest, TypedTextTakesTheFormatsBeforeItOrThoseToggled) {
    RichTextEditor& e = make();
    type("Hello");
    e.toggleInline("bold");
    EXPECT_TRUE(e.inlineActive("bold"));
    pump();
    EXPECT_TRUE(toggleOn("bold"));
    type(" world");
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"Hello"},{"insert":" world","attributes":{"bold":true}},{"insert":"\n"}])"));
    // Bold taken off a selection that is all bold; italic put on a mixed one.
    select(5, 11);
    e.toggleInline("bold");
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"Hello world\n"}])"));
    select(0, 5);
    toolbar->button("italic")->clicked();
    pump();
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"Hello","attributes":{"italic":true}},{"insert":" world\n"}])"));
    EXPECT_TRUE(toggleOn("italic"));
    caretAt(8);
    pump();
    EXPECT_FALSE(toggleOn("italic"));
    // Ctrl+U toggles underline for what comes next.
    caretAt(11);
    editor->grab_focus();
    key(GDK_KEY_u, GDK_CONTROL_MASK);
    type("!");
    EXPECT_EQ(doc().back(), json::parse(R"({"insert":"\n"})"));
    EXPECT_EQ(doc()[doc().size() - 2], json::parse(R"({"insert":"!","attributes":{"underline":true}})"));
}

TEST_F(RichTextTest, ListsAndQuotesBelongToLinesAndCarryOnAcrossEnter) {
    RichTextEditor& e = make();
    type("First");
    toolbar->button("bullet")->clicked();
    pump();
    EXPECT_TRUE(toggleOn("bullet"));
    type("\nSecond");
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"First"},{"insert":"\n","attributes":{"list":"bullet"}},)"
                                 R"({"insert":"Second"},{"insert":"\n","attributes":{"list":"bullet"}}])"));
    // Numbered takes the bullet's place on both selected lines; again, off.
    select(0, 12);
    e.toggleLine("list", "ordered");
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"First"},{"insert":"\n","attributes":{"list":"ordered"}},)"
                                 R"({"insert":"Second"},{"insert":"\n","attributes":{"list":"ordered"}}])"));
    pump();
    EXPECT_TRUE(toggleOn("numbered"));
    EXPECT_FALSE(toggleOn("bullet"));
    e.toggleLine("list", "ordered");
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"First\nSecond\n"}])"));
    // A quote on the first line only.
    caretAt(2);
    toolbar->button("quote")->clicked();
    pump();
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"First"},{"insert":"\n","attributes":{"blockquote":true}},)"
                                 R"({"insert":"Second\n"}])"));
    EXPECT_EQ(e.plainText(), "First\nSecond\n");
}

TEST_F(RichTextTest, LinksOpenOnlyForTheWebAndMail) {
    RichTextEditor& e = make();
    type("Read the guide");
    select(9, 14);
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "quorvane://open", "ftp://x.test/a"})
        EXPECT_FALSE(e.setLink(refused)) << refused;
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"Read the guide\n"}])"));
    EXPECT_TRUE(e.setLink("https://quorvane.test/guide"));
    EXPECT_EQ(e.linkAt(10), "https://quorvane.test/guide");
    EXPECT_EQ(e.linkAt(2), "");
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"Read the "},)"
                                 R"({"insert":"guide","attributes":{"link":"https://quorvane.test/guide"}},{"insert":"\n"}])"));
    EXPECT_EQ(e.currentLink(), "https://quorvane.test/guide");
    // Without a selection nothing is linked; an empty target takes it off.
    caretAt(3);
    EXPECT_FALSE(e.setLink("https://other.test"));
    select(9, 14);
    EXPECT_TRUE(e.setLink(""));
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"Read the guide\n"}])"));
    // A document's own refused link is kept as it was written.
    e.setDeltaJson(R"([{"insert":"x","attributes":{"link":"file:///etc/passwd"}},{"insert":"\n"}])");
    EXPECT_EQ(doc()[0]["attributes"]["link"], "file:///etc/passwd");
}

TEST_F(RichTextTest, UndoAndRedoGoByWholeEdits) {
    RichTextEditor& e = make();
    EXPECT_FALSE(e.canUndo());
    pump();
    EXPECT_FALSE(toolbar->button("undo")->get_sensitive());
    type("Hello");
    type(" world");
    select(0, 5);
    e.toggleInline("bold");
    pump();
    EXPECT_TRUE(toolbar->button("undo")->get_sensitive());
    const json bold = doc();
    toolbar->button("undo")->clicked();
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"Hello world\n"}])"));
    e.undo();
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"Hello \n"}])"));
    e.undo();
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"Hello\n"}])"));
    e.undo();
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"\n"}])"));
    EXPECT_FALSE(e.canUndo());
    e.redo();
    e.redo();
    e.redo();
    e.redo();
    EXPECT_EQ(doc(), bold);
    EXPECT_FALSE(e.canRedo());
    // Ctrl+Z and Ctrl+Shift+Z in the editor; a new edit drops the redo.
    editor->grab_focus();
    key(GDK_KEY_z, GDK_CONTROL_MASK);
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"Hello world\n"}])"));
    key(GDK_KEY_z, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    EXPECT_EQ(doc(), bold);
    e.undo();
    caretAt(11);
    type("!");
    EXPECT_FALSE(e.canRedo());
    // Loading a document starts the history over.
    e.setDeltaJson(R"([{"insert":"Fresh\n"}])");
    EXPECT_FALSE(e.canUndo());
}

TEST_F(RichTextTest, TheToolbarIsOneRowOfNamedControls) {
    make();
    for (const char* name : {"bold", "italic", "underline", "bullet", "numbered", "quote", "link", "undo", "redo"}) {
        Gtk::Button* b = toolbar->button(name);
        ASSERT_NE(b, nullptr) << name;
        AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(b->gobj()));
        EXPECT_FALSE(std::string(atk_object_get_name(a)).empty()) << name;
        EXPECT_FALSE(b->get_tooltip_text().empty()) << name;
    }
    int minimum = 0, natural = 0;
    toolbar->get_preferred_height(minimum, natural);
    EXPECT_EQ(minimum, RichTextToolbar::kHeight);
    AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(editor->gobj()));
    EXPECT_STREQ(atk_object_get_name(a), "Write here");
}

TEST_F(RichTextTest, FontAndSizeCarryAValueOnTheSelectionOrWhatIsTypedNext) {
    RichTextEditor& e = make();
    e.setDeltaJson(R"([{"insert":"Shade guide\n"}])");
    pump();
    select(0, 5);
    e.setInlineValue("font", "serif");
    e.setInlineValue("size", "large");
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"Shade","attributes":{"font":"serif","size":"large"}},)"
                                 R"({"insert":" guide\n"}])"));
    EXPECT_EQ(e.inlineValue("font"), std::optional<std::string>("serif"));
    // A mixed selection has no one value; none takes the value off.
    select(3, 8);
    EXPECT_EQ(e.inlineValue("size"), std::nullopt);
    select(0, 5);
    e.setInlineValue("size", std::nullopt);
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"Shade","attributes":{"font":"serif"}},{"insert":" guide\n"}])"));
    // Without a selection: what is typed next.
    caretAt(11);
    e.setInlineValue("font", "monospace");
    type("!");
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"Shade","attributes":{"font":"serif"}},{"insert":" guide"},)"
                                 R"({"insert":"!","attributes":{"font":"monospace"}},{"insert":"\n"}])"));
    // A value read from a document survives a round trip as it was.
    const std::string huge = R"([{"insert":"Big","attributes":{"size":"huge"}},{"insert":"\n"}])";
    e.setDeltaJson(huge);
    EXPECT_EQ(doc(), json::parse(huge));
}

TEST_F(RichTextTest, TheToolbarLaysOutTheGroupsItIsGivenWithThePickersFollowingTheCaret) {
    editor = Gtk::make_managed<RichTextEditor>(RichTextEditor::Options{.placeholder = "Write here"});
    toolbar = Gtk::make_managed<RichTextToolbar>(*editor, RichTextToolbar::Groups{{"undo", "font", "size"}, {"bold"}});
    content->pack_start(*toolbar, Gtk::PACK_SHRINK);
    content->pack_start(*editor, Gtk::PACK_EXPAND_WIDGET);
    content->show_all();
    pump();
    EXPECT_EQ(toolbar->layout(), (std::vector<std::string>{"undo", "font", "size", "|", "bold"}));
    EXPECT_EQ(toolbar->button("italic"), nullptr);
    EXPECT_EQ(toolbar->button("font")->get_label(), "Sans Serif");
    EXPECT_EQ(toolbar->button("size")->get_label(), "Normal");
    editor->setDeltaJson(R"([{"insert":"Mono","attributes":{"font":"monospace","size":"small"}},{"insert":"\n"}])");
    caretAt(2);
    pump();
    EXPECT_EQ(toolbar->button("font")->get_label(), "Monospace");
    EXPECT_EQ(toolbar->button("size")->get_label(), "Small");
    // A choice from the picker's menu applies to the selection.
    select(0, 4);
    toolbar->choose("size", "huge");
    pump();
    EXPECT_EQ(doc(), json::parse(R"([{"insert":"Mono","attributes":{"font":"monospace","size":"huge"}},{"insert":"\n"}])"));
    EXPECT_EQ(toolbar->button("size")->get_label(), "Huge");
    int minimum = 0, natural = 0;
    toolbar->get_preferred_height(minimum, natural);
    EXPECT_EQ(minimum, RichTextToolbar::kHeight);
}

// The strip: pages of a fixed width side by side, the offset following the
// page shown until the last full view.
class CarouselStripTest : public UiTest {};

TEST_F(CarouselStripTest, PagesOfAFixedWidthScrollToThePageShown) {
    platform::Carousel::Options o;
    o.pageWidth = 120;
    o.transitionMs = 0;
    o.autoAdvance = std::chrono::seconds(4);
    o.arrows = false;
    o.dots = false;
    o.pageName = [](std::size_t i, std::size_t n) { return "Image " + std::to_string(i + 1) + " of " + std::to_string(n); };
    auto* c = Gtk::make_managed<platform::Carousel>(o);
    std::vector<Gtk::Widget*> pages;
    for (int i = 0; i < 4; ++i) {
        auto* l = Gtk::make_managed<Gtk::Label>("P" + std::to_string(i));
        l->set_size_request(80, 80);
        pages.push_back(l);
    }
    c->setPages(pages);
    c->set_size_request(300, 80);
    c->set_halign(Gtk::ALIGN_START);
    content->pack_start(*c, Gtk::PACK_SHRINK);
    c->show_all();
    pump();
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(c->pageWidget(i).get_allocated_width(), 120);
    EXPECT_EQ(c->stripOffset(), 0);
    c->next();
    pump();
    EXPECT_EQ(c->currentPage(), 1u);
    EXPECT_EQ(c->stripOffset(), 120);
    // 480 wide in 300: the last full view starts at 180.
    c->goTo(3);
    pump();
    EXPECT_EQ(c->stripOffset(), 180);
    c->next();
    EXPECT_EQ(c->currentPage(), 3u) << "no wrap";
    EXPECT_TRUE(c->autoAdvanceRunning());
    AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(c->pageWidget(2).gobj()));
    EXPECT_STREQ(atk_object_get_name(a), "Image 3 of 4");
    c->goTo(0);
    loop.advance(std::chrono::seconds(4));
    pump();
    EXPECT_EQ(c->currentPage(), 1u);
}

}  // namespace
