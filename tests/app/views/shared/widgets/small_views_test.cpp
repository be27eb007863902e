#include <gtkmm/entry.h>

#include "app/views/shared/widgets/quill_editor_basic.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/widgets/quorvane/app_shimmer.h"
#include "platform/router/gtk/navigator.h"
#include "tests/app/views/shared/widgets/shared_controls_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

namespace quorvane {
namespace {

using sharedcontrolstest::accessibleName;
using sharedcontrolstest::ControlsTest;

TEST(DeltaLinks, OnlyWebAndMailLinksMayOpen) {
    struct Case {
        const char* address;
        bool allowed;
    };
    for (const Case& c : {Case{"https://quorvane.test/a", true}, Case{"HTTP://example.org", true},
                          Case{"mailto:desk@clinic.test", true}, Case{" https://x.test ", true},
                          Case{"javascript:alert(1)", false}, Case{"file:///etc/passwd", false},
                          Case{"data:text/html,hi", false}, Case{"quorvane://case/1", false}, Case{"", false},
                          Case{"//example.org", false}})
        EXPECT_EQ(isAllowedDeltaLink(c.address), c.allowed) << c.address;
}

TEST_F(ControlsTest, ADeltaDocumentRendersThroughTheAllowList) {
    const std::string doc = R"json([
        {"insert": "Retreatment"},
        {"insert": "\n", "attributes": {"header": 2}},
        {"insert": "MB2 ", "attributes": {"bold": true}},
        {"insert": "found", "attributes": {"italic": true, "underline": true, "strike": true, "color": "#ff0000"}},
        {"insert": "\n"},
        {"insert": "guide", "attributes": {"link": "https://quorvane.test/guide"}},
        {"insert": " and "},
        {"insert": "trap", "attributes": {"link": "javascript:alert(1)"}},
        {"insert": "\n"},
        {"insert": {"image": "https://tracker.test/pixel.png"}},
        {"insert": {"video": "https://tracker.test/v.mp4"}},
        {"insert": "\n"},
        {"insert": "Irrigate"},
        {"insert": "\n", "attributes": {"list": "ordered"}},
        {"insert": "Obturate"},
        {"insert": "\n", "attributes": {"list": "ordered"}},
        {"insert": "Recall"},
        {"insert": "\n", "attributes": {"list": "bullet"}}
    ])json";
    std::vector<std::string> opened;
    auto* view = Gtk::make_managed<QuillEditorBasic>(doc, [&](const std::string& a) { opened.push_back(a); });
    showColumn({view});
    const std::string text = view->plainText();
    EXPECT_EQ(view->rendering().links, std::vector<std::string>{"https://quorvane.test/guide"});
    EXPECT_EQ(view->rendering().embeds.size(), 2u);
    EXPECT_NE(text.find("1. Irrigate\n2. Obturate\n\u2022 Recall"), std::string::npos) << text;
    EXPECT_FALSE(view->get_editable());
    // The caret starts at the beginning.
    EXPECT_EQ(view->get_buffer()->get_insert()->get_iter().get_offset(), 0);

    auto buffer = view->get_buffer();
    auto offsetOf = [&](const std::string& needle) {
        return static_cast<int>(g_utf8_pointer_to_offset(text.c_str(), text.c_str() + text.find(needle)));
    };
    auto hasTag = [&](int offset, const char* name) {
        auto it = buffer->get_iter_at_offset(offset);
        return it.has_tag(buffer->get_tag_table()->lookup(name));
    };
    EXPECT_TRUE(hasTag(offsetOf("Retreatment"), "h2"));
    EXPECT_TRUE(hasTag(offsetOf("MB2"), "bold"));
    EXPECT_FALSE(hasTag(offsetOf("MB2"), "italic"));
    for (const char* t : {"italic", "underline", "strike"}) EXPECT_TRUE(hasTag(offsetOf("found"), t)) << t;

    EXPECT_TRUE(view->openLinkAt(offsetOf("guide") + 1));
    EXPECT_FALSE(view->openLinkAt(offsetOf("trap") + 1));
    EXPECT_EQ(opened, std::vector<std::string>{"https://quorvane.test/guide"});
    // The keyboard opens the link under the caret.
    window->present();
    view->grab_focus();
    buffer->place_cursor(buffer->get_iter_at_offset(offsetOf("guide") + 2));
    settle();
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(ControlsTest, ATextThatIsNoDeltaShowsNothing) {
    for (const char* doc : {"not json", "{\"a\": 1}", "42"}) {
        QuillEditorBasic view(doc);
        EXPECT_FALSE(view.rendering().valid) << doc;
        EXPECT_EQ(view.plainText(), "") << doc;
    }
    QuillEditorBasic wrapped(R"({"ops": [{"insert": "Hello\n"}]})");
    EXPECT_EQ(wrapped.plainText(), "Hello");
}

TEST_F(ControlsTest, AStatCardReadsAsOneLabel) {
    auto* card = Gtk::make_managed<StatCard>("Members", "42", "group", Color(0xFF3727BF));
    auto* empty = Gtk::make_managed<StatCard>("", "7", "group", Color(0xFF3727BF));
    showColumn({card, empty});
    EXPECT_EQ(accessibleName(*card), "Members: 42");
    EXPECT_EQ(accessibleName(*empty), ": 7");
}

TEST_F(ControlsTest, TheAddImageBoxIsAFiftyEightPixelButton) {
    int taps = 0;
    auto* box = Gtk::make_managed<AddImageBox>([&] { ++taps; });
    showColumn({box});
    EXPECT_EQ(box->get_allocated_width(), AddImageBox::kSide);
    EXPECT_EQ(box->get_allocated_height(), AddImageBox::kSide);
    EXPECT_EQ(accessibleName(*box), "Add image");
    EXPECT_TRUE(box->get_can_focus());
    box->clicked();
    EXPECT_EQ(taps, 1);
}

TEST_F(ControlsTest, EnterToSendPassesEveryKeyOn) {
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    std::vector<guint> activated;
    entry->signal_activate().connect([&] { activated.push_back(1); });
    auto* wrapper = Gtk::make_managed<EnterToSendListener>(*entry);
    showColumn({wrapper});
    window->present();
    entry->grab_focus();
    settle();
    viewtest::sendKey(*window, loop, GDK_KEY_h);
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    EXPECT_EQ(entry->get_text(), "h");
    EXPECT_EQ(activated.size(), 1u);
    EXPECT_EQ(wrapper->get_name(), EnterToSendListener::kDebugLabel);
}

TEST_F(ControlsTest, TheShimmerTilesAndSmallBlocksKeepTheirSizes) {
    auto* post = Gtk::make_managed<PostableShimmerTile>(true);
    auto* user = Gtk::make_managed<UserShimmerTile>();
    auto* handle = Gtk::make_managed<BottomSheetDragIndicator>();
    auto* bottom = Gtk::make_managed<BottomPadding>();
    auto* veska = Gtk::make_managed<VeskaCard>(VeskaCard::Params{.avatarSize = 40, .nameSize = 16, .subtitleSize = 12});
    showColumn({post, user, handle, bottom, veska});
    EXPECT_EQ(uitest::descendantsOf<AppShimmer>(*post).size(), 1u);
    EXPECT_GE(user->get_allocated_height(), 56);
    EXPECT_EQ(handle->get_allocated_width(), 48);
    EXPECT_EQ(handle->get_allocated_height(), 4);
    EXPECT_EQ(handle->get_margin_top(), 8);
    EXPECT_EQ(bottom->get_allocated_height(), 16);
    EXPECT_EQ(accessibleName(*veska), "Veska, AI Dental Assistant");
    auto texts = uitest::labelTexts(*veska);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "AI Dental Assistant"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "AI"), texts.end());
}

}  // namespace
}  // namespace quorvane
