// The create menu and the text-post dialog in a real window: one option runs
// at once and is reported, several open the card at the top right whose
// buttons close it before they run; the text-post dialog's lines, and the
// time-ago text at each of its boundaries.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include "app/views/feed/feed_states.h"
#include "app/views/postable/create_menu.h"
#include "app/views/postable/text_post_detail_dialog.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/sentry/sentry.h"
#include "platform/ui/overlay_host.h"
#include "tests/app/repositories/scripted_answers.h"
#include "app/config/theme/theme_style.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane {
namespace {

namespace vt = viewtest;
using namespace std::chrono;

// The user-interface events reported, by their message.
class UiEvents {
public:
    UiEvents() {
        platform::sentry::Sentry::init([this](platform::sentry::SentryOptions& o) {
            o.dsn = "https://public@127.0.0.1:9/1";
            o.transport = std::make_shared<repository_test::NoTransport>();
            o.beforeBreadcrumb = [this](platform::sentry::Breadcrumb crumb,
                                        platform::sentry::Hint&) -> std::optional<platform::sentry::Breadcrumb> {
                if (crumb.category == "ui" && crumb.message) messages.push_back(*crumb.message);
                return crumb;
            };
        }).ignore();
    }
    ~UiEvents() { platform::sentry::Sentry::close(); }
    std::vector<std::string> messages;
};

class CreateMenuUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 600);
        host = Gtk::make_managed<platform::OverlayHost>();
        opener = Gtk::make_managed<Gtk::Button>("Open");
        opener->set_halign(Gtk::ALIGN_START);
        opener->set_valign(Gtk::ALIGN_START);
        column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        column->pack_start(*opener, Gtk::PACK_SHRINK);
        host->add(*column);
        window->add(*host);
        window->show_all();
        vt::settle(loop);
    }
    void TearDown() override {
        window.reset();
        vt::settle(loop);
    }
    // The card on screen, if any.
    CreatePostablesCard* card() {
        auto all = vt::findAll(window.get(), "create-postables-dialog");
        auto desktop = vt::findAll(window.get(), "desktop-create-postables-dialog");
        all.insert(all.end(), desktop.begin(), desktop.end());
        for (Gtk::Widget* w : all)
            if (w->get_mapped()) return dynamic_cast<CreatePostablesCard*>(w);
        return nullptr;
    }
    std::vector<CreateMenuOption> options(std::size_t n) {
        std::vector<CreateMenuOption> out;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string label = "Option " + std::to_string(i + 1);
            out.push_back({label, [this, label](Gtk::Widget& context) {
                               ran.push_back(label);
                               // The menu is gone by the time an option runs.
                               ranWithMenuOpen = ranWithMenuOpen || card() != nullptr;
                               ranOn = &context;
                           }});
        }
        return out;
    }

    platform::TestEventLoop loop;
    UiEvents events;
    std::unique_ptr<Gtk::Window> window;
    platform::OverlayHost* host = nullptr;
    Gtk::Button* opener = nullptr;
    Gtk::Box* column = nullptr;
    std::vector<std::string> ran;
    bool ranWithMenuOpen = false;
    Gtk::Widget* ranOn = nullptr;
};

TEST_F(CreateMenuUiTest, NoOptionsDoNothingAndOneRunsAtOnceWithoutAMenu) {
    openCreateMenu(*opener, {});
    vt::settle(loop);
    EXPECT_EQ(host->layerCount(), 0);
    EXPECT_TRUE(events.messages.empty());

    openCreateMenu(*opener, options(1), true);
    vt::settle(loop);
    EXPECT_EQ(ran, std::vector<std::string>{"Option 1"});
    EXPECT_EQ(ranOn, opener);
    EXPECT_EQ(host->layerCount(), 0);
    EXPECT_EQ(events.messages, std::vector<std::string>{"CreateMenuSingleOptionSelected"});
}

TEST_F(CreateMenuUiTest, SeveralOptionsOpenTheCardAtTheTopRightAndAButtonClosesItBeforeRunning) {
    struct Row {
        bool desktop;
        int top;
        int right;
    };
    for (const Row& row : {Row{false, 90, 16}, Row{true, 80, 128}}) {
        ran.clear();
        events.messages.clear();
        openCreateMenu(*opener, options(3), row.desktop);
        vt::settle(loop);
        ASSERT_NE(card(), nullptr);
        EXPECT_EQ(events.messages, std::vector<std::string>{"CreatePostableDialogOpened"});
        CreatePostablesCard* shown = card();
        ASSERT_EQ(shown->buttons().size(), 3u);
        // One width for all, right-aligned, in the options' order.
        int x0 = 0, y0 = 0;
        // Placed once the host has allocated its new layer.
        vt::runUntil(loop, [&] {
            shown->translate_coordinates(*host, 0, 0, x0, y0);
            return y0 == row.top;
        });
        EXPECT_EQ(y0, row.top);
        EXPECT_EQ(host->get_allocated_width() - (x0 + shown->get_allocated_width()), row.right);
        const int width = shown->buttons()[0]->get_allocated_width();
        for (Gtk::Button* b : shown->buttons()) EXPECT_EQ(b->get_allocated_width(), width);
        vt::screenshotIfAsked(*window, row.desktop ? "create_menu_desktop" : "create_menu_narrow");

        shown->buttons()[1]->clicked();
        vt::settle(loop);
        EXPECT_EQ(ran, std::vector<std::string>{"Option 2"});
        EXPECT_FALSE(ranWithMenuOpen);
        EXPECT_EQ(card(), nullptr);
        EXPECT_EQ(host->layerCount(), 0);
    }
}

TEST_F(CreateMenuUiTest, EscapeClosesTheMenuAndRunsNothing) {
    openCreateMenu(*opener, options(2), true);
    vt::settle(loop);
    ASSERT_NE(card(), nullptr);
    vt::sendKey(*window, loop, GDK_KEY_Escape);
    vt::settle(loop);
    EXPECT_EQ(card(), nullptr);
    EXPECT_TRUE(ran.empty());
}

TEST_F(CreateMenuUiTest, TheTextPostDialogShowsTheTextItsTimesAndItsLength) {
    TextPostFields f;
    f.id = "t1";
    f.ownerId = "owner-1";
    f.content = "Zirconia or e.max?";
    f.createdAt = platform::DateTime::fromWallTime(time_point_cast<microseconds>(loop.wallNow()) - hours(5), true);
    auto shown = TextPostDetailDialog::show(*opener, TextPostModel(f));
    vt::settle(loop);
    // A label's text, or an info line's text beside its icon.
    auto text = [&](const std::string& name) {
        auto all = vt::findAll(window.get(), name);
        if (all.empty()) return std::string("(none)");
        if (auto* l = dynamic_cast<Gtk::Label*>(all.front())) return std::string(l->get_text());
        std::string out;
        if (auto* box = dynamic_cast<Gtk::Container*>(all.front()))
            for (Gtk::Widget* c : box->get_children())
                if (auto* l = dynamic_cast<Gtk::Label*>(c); l && !dynamic_cast<MIcon*>(c)) out = l->get_text();
        return out;
    };
    EXPECT_EQ(text("text-post-dialog-content"), "Zirconia or e.max?");
    EXPECT_EQ(text("text-post-dialog-posted"), "Posted 5h ago");
    EXPECT_EQ(text("text-post-dialog-edited"), "(none)") << "never edited: no Edited line";
    EXPECT_EQ(text("text-post-dialog-length"), "18 characters");
    vt::paintFrames(*window, loop, 30);
    vt::screenshotIfAsked(*window, "text_post_dialog");
    auto closes = vt::findAll(window.get(), "text-post-dialog-close");
    ASSERT_EQ(closes.size(), 1u);
    dynamic_cast<Gtk::Button*>(closes.front())->clicked();
    vt::settle(loop);
    EXPECT_TRUE(shown.isReady());
    EXPECT_EQ(host->layerCount(), 0);

    f.content.clear();
    f.editedAt = f.createdAt;
    auto empty = TextPostDetailDialog::show(*opener, TextPostModel(f));
    vt::settle(loop);
    EXPECT_EQ(text("text-post-dialog-content"), "No content");
    EXPECT_EQ(text("text-post-dialog-length"), "0 characters");
    EXPECT_EQ(text("text-post-dialog-edited"), "Edited 5h ago");
    vt::sendKey(*window, loop, GDK_KEY_Escape);
    vt::settle(loop);
    EXPECT_TRUE(empty.isReady());
}

TEST_F(CreateMenuUiTest, ATextPostRowOfAFeedOpensTheWholePost) {
    TextPostFields f;
    f.id = "t9";
    f.ownerId = "owner-1";
    f.content = "Rubber dam first, always.";
    f.createdAt = platform::DateTime::fromWallTime(time_point_cast<microseconds>(loop.wallNow()) - minutes(2), true);
    Gtk::Widget* row = makePostableFeedTile(std::make_shared<TextPostModel>(f), "me", FeedType::global, std::nullopt);
    column->pack_start(*row, Gtk::PACK_SHRINK);
    vt::settle(loop);
    auto* button = dynamic_cast<Gtk::Button*>(row);
    ASSERT_NE(button, nullptr) << "the row takes a press and Enter";
    EXPECT_EQ(row->get_name(), "text-post-row-t9");
    button->clicked();
    vt::settle(loop);
    auto dialogs = vt::findAll(window.get(), TextPostDetailDialog::kName);
    ASSERT_EQ(dialogs.size(), 1u);
    auto content = vt::findAll(window.get(), "text-post-dialog-content");
    ASSERT_EQ(content.size(), 1u);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(content.front())->get_text(), "Rubber dam first, always.");
}

TEST(FormatTimeAgoTest, EachBoundary) {
    const platform::DateTime now = platform::DateTime::utc(2026, 6, 1, 12);
    struct Row {
        microseconds ago;
        const char* expected;
    };
    const std::vector<Row> rows = {
        {seconds(0), "Just now"},
        {seconds(59), "Just now"},
        {seconds(60), "1m ago"},
        {minutes(59) + seconds(59), "59m ago"},
        {hours(1), "1h ago"},
        {hours(23) + minutes(59), "23h ago"},
        {hours(24), "1d ago"},
        {hours(24 * 30), "30d ago"},
        {hours(24 * 31), "1mo ago"},
        {hours(24 * 365), "12mo ago"},
        {hours(24 * 366), "1y ago"},
        {hours(24 * 800), "2y ago"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TextPostDetailDialog::formatTimeAgo(now.subtract(row.ago), now), row.expected)
            << duration_cast<seconds>(row.ago).count() << " s";
    }
    // A local time counts the same instant.
    EXPECT_EQ(TextPostDetailDialog::formatTimeAgo(now.subtract(hours(2)).toLocal(), now), "2h ago");
}

TEST(FormatTimeAgoTest, ReadsTheLoopsWallClock) {
    platform::TestEventLoop loop;
    const auto wall = platform::DateTime::fromWallTime(time_point_cast<microseconds>(loop.wallNow()), true);
    EXPECT_EQ(TextPostDetailDialog::formatTimeAgo(wall.subtract(minutes(3))), "3m ago");
    loop.advance(minutes(60));
    EXPECT_EQ(TextPostDetailDialog::formatTimeAgo(wall.subtract(minutes(3))), "1h ago");
}

}  // namespace
}  // namespace quorvane
