// The message list in a real window under the test display: newest at the
// bottom with a line for each local day, rows kept by message id while
// messages arrive, a changed message drawn again in its own row, and an
// empty input showing nothing (TZ=America/New_York). Rows are built at a
// painted frame.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/views/chat/components/messages_list_view.h"
#include "platform/async/test_event_loop.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane {
namespace {

Message listMessage(const std::string& id, platform::DateTime at, const std::string& text) {
    Message m;
    m.id = id;
    m.chatId = "room";
    m.creatorId = "u2";
    m.message = text;
    m.messageType = MessageType::text;
    m.createdAt = at;
    return m;
}

class MessagesListViewUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::ensureGtk(); }
    void SetUp() override {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(480, 600);
        view = Gtk::make_managed<MessagesListView>([this](const Message& m) -> Gtk::Widget* {
            ++built;
            auto* label = Gtk::make_managed<Gtk::Label>(m.message);
            label->set_name("row-text");
            return label;
        });
        window->add(*view);
        window->show_all();
        settle();
    }
    void TearDown() override {
        window.reset();
        loop.runUntilIdle();
    }
    void settle() {
        for (int i = 0; i < 6; ++i) {
            viewtest::settle(loop, 2);
            loop.advance(std::chrono::milliseconds(1));
        }
        viewtest::paintFrames(*window, loop, 3);
    }
    std::string textOf(const std::string& id) {
        Gtk::Widget* row = view->list().rowContent(MessagesListOrder::rowKeyOf(id));
        if (!row) return "";
        for (Gtk::Widget* w : viewtest::findAll(row, "row-text", false))
            if (auto* l = dynamic_cast<Gtk::Label*>(w)) return l->get_text();
        return "";
    }

    platform::TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
    MessagesListView* view = nullptr;
    int built = 0;
};

TEST_F(MessagesListViewUiTest, ShowsDaysOldestFirstAndKeepsRowsAsMessagesArrive) {
    view->setMessages({});
    settle();
    EXPECT_EQ(view->list().count(), 0u);

    const auto day1 = platform::DateTime::local(2026, 3, 19, 22, 0);
    const auto day2 = platform::DateTime::local(2026, 3, 20, 9, 0);
    view->setMessages({listMessage("b", day2, "morning"), listMessage("a", day1, "evening")});
    settle();
    EXPECT_EQ(view->list().keys(),
              (std::vector<std::string>{"day:2026-03-19", "m:a", "day:2026-03-20", "m:b"}));
    EXPECT_EQ(textOf("a"), "evening");
    EXPECT_EQ(textOf("b"), "morning");
    const Gtk::Widget* rowA = view->list().rowContent("m:a");
    const int builtBefore = built;

    // A newer message arrives and an older one's text changes: only its row
    // draws again, and the other rows stay the rows they were.
    view->setMessages({listMessage("a", day1, "evening, edited"), listMessage("b", day2, "morning"),
                       listMessage("c", day2.add(std::chrono::minutes(5)), "later")});
    settle();
    EXPECT_EQ(view->list().keys().back(), "m:c");
    EXPECT_EQ(view->list().rowContent("m:a"), rowA);
    EXPECT_EQ(textOf("a"), "evening, edited");
    EXPECT_EQ(textOf("c"), "later");
    EXPECT_LE(built - builtBefore, 2) << "the new row and the changed one only";
    EXPECT_EQ(view->order().sortCount(), 2u);
}

// A row of Veska's answer is read as the answer shows, not as its Markdown.
TEST(MessagesSpokenMarkdown, AnAnswerReadsWithoutItsMarks) {
    struct Case {
        const char* markdown;
        const char* spoken;
    };
    const Case cases[] = {
        {"## Technique\n\nUse a **rubber dam** and `2%` chlorhexidine.",
         "Technique Use a rubber dam and 2% chlorhexidine."},
        {"- first step\n- second _step_\n1. numbered", "first step second step numbered"},
        {"> quoted\n\n---\nSee [the guideline](https://example.org/g).", "quoted See the guideline."},
        {"plain_snake stays", "plain_snake stays"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(messagesSpokenMarkdown(c.markdown), c.spoken);
    }
}

}  // namespace
}  // namespace quorvane
