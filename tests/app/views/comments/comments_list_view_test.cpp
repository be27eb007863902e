// The comments list in the kit's virtual list: kept, added, removed and
// reordered comments read top to bottom in the order given, a tile is kept
// across changes, inside a scrolled page only the tiles near the view are
// built, and a change of likes alone redraws that comment's like button.
#include <gtest/gtest.h>

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <map>
#include <string>
#include <vector>

#include "app/views/comments/comments_view.h"
#include "platform/async/test_event_loop.h"
#include "platform/time/date_time.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace {

using namespace quorvane;

Comment aComment(int n) {
    Comment c;
    c.id = "c" + std::to_string(n);
    c.creatorId = "author";
    c.postableId = "post";
    c.createdAt = platform::DateTime::utc(2026, 1, 1).add(std::chrono::minutes(n));
    c.commentType = CommentType::general;
    c.commentText = "Comment " + std::to_string(n);
    return c;
}

class CommentsListViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::ensureGtk(); }

    // Newest first, as the section gives them.
    void show(const std::vector<int>& numbers) {
        comments.clear();
        for (int n : numbers) comments.push_back(aComment(n));
        showComments(comments);
    }
    void showComments(const std::vector<Comment>& list) {
        std::vector<CommentList::Item> items;
        for (const Comment& c : list) items.push_back(std::make_shared<const Comment>(c));
        this->list->setComments(items, {}, "member");
        pump();
    }
    // The built tiles' ids top to bottom, as focus and assistive tools walk them.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (Gtk::Widget* virtualList : list->get_children())
            for (Gtk::Widget* row : static_cast<Gtk::Container*>(virtualList)->get_children())
                if (row->get_visible())
                    out.push_back(static_cast<CommentTile*>(static_cast<Gtk::Bin*>(row)->get_child())->comment().id);
        return out;
    }
    static std::vector<std::string> ids(const std::vector<int>& numbers) {
        std::vector<std::string> out;
        for (int n : numbers) out.push_back("c" + std::to_string(n));
        return out;
    }
    static std::vector<int> range(int from, int to) {
        std::vector<int> out;
        for (int n = from; n >= to; --n) out.push_back(n);
        return out;
    }

    // The list in a plain box: nothing around it scrolls.
    void placeInABox() {
        auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        holder->pack_start(*list, Gtk::PACK_SHRINK);
        window.add(*holder);
        window.show_all();
        pump();
    }
    // The list in a page that scrolls, under `above` pixels of other content.
    Gtk::ScrolledWindow* placeInAPage(int above) {
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        if (above > 0) {
            auto* content = Gtk::make_managed<Gtk::Label>("The case");
            content->set_size_request(-1, above);
            page->pack_start(*content, Gtk::PACK_SHRINK);
        }
        page->pack_start(*list, Gtk::PACK_SHRINK);
        scroller->add(*page);
        window.add(*scroller);
        window.show_all();
        pump();
        return scroller;
    }

    // Layout waits for the next frame; the tests look at once.
    void pump() {
        for (int round = 0; round < 4; ++round) {
            viewtest::settle(loop, 1);
            if (window.get_visible()) gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
        }
    }

    platform::TestEventLoop loop;
    std::vector<Comment> comments;
    Gtk::Window window;
    CommentsListView* list = Gtk::manage(new CommentsListView(CommentTileContext{.postId = "post"}));
    void SetUp() override { window.set_default_size(600, 800); }
};

TEST_F(CommentsListViewTest, AThreadOutsideAScrolledPageBuildsEveryTileInOrder) {
    placeInABox();
    show(range(99, 0));
    EXPECT_EQ(shown(), ids(range(99, 0)));
    EXPECT_EQ(list->commentCount(), 100u);
    EXPECT_EQ(list->commentIds(), ids(range(99, 0)));
}

TEST_F(CommentsListViewTest, InAScrolledPageOnlyTheTilesNearTheViewAreBuilt) {
    // The thread under other content of the page, as under a case.
    Gtk::ScrolledWindow* scroller = placeInAPage(400);
    show(range(1999, 0));
    EXPECT_EQ(list->commentCount(), 2000u);
    EXPECT_GT(list->builtCount(), 0u);
    EXPECT_LT(list->builtCount(), 60u) << "tiles far below the view wait";
    ASSERT_NE(list->tileOf("c1999"), nullptr) << "the newest, under the case, shows";
    EXPECT_EQ(list->tileOf("c0"), nullptr);
    // The page is as tall as the whole thread, so its scroll bar says so.
    auto adj = scroller->get_vadjustment();
    EXPECT_GT(adj->get_upper(), 2000 * 40.0);

    // Scrolling the page builds what it then shows.
    adj->set_value(adj->get_upper() / 2);
    pump();
    EXPECT_EQ(list->tileOf("c1999"), nullptr) << "the top's tile went back to be reused";
    EXPECT_LT(list->builtCount(), 60u);
    const std::vector<std::string> middle = shown();
    ASSERT_FALSE(middle.empty());
    // The built tiles are a run of the thread, in its order.
    const auto& all = list->commentIds();
    auto first = std::find(all.begin(), all.end(), middle.front());
    ASSERT_NE(first, all.end());
    EXPECT_TRUE(std::equal(middle.begin(), middle.end(), first));
    EXPECT_GT(first - all.begin(), 500);

    // Bringing a comment into view scrolls the page to it.
    CommentTile* oldest = list->bringIntoView("c0");
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(oldest->comment().id, "c0");
    EXPECT_GT(adj->get_value(), adj->get_upper() / 2);
}

TEST_F(CommentsListViewTest, AddsRemovesAndOlderPagesKeepTheOrderAndTheTiles) {
    placeInABox();
    show(range(99, 0));
    CommentTile* kept = list->tileOf("c50");
    ASSERT_NE(kept, nullptr);
    // A new comment on top, one deleted from the middle, an older page below.
    std::vector<int> next = range(100, 0);
    next.erase(std::find(next.begin(), next.end(), 60));
    for (int n = -1; n >= -45; --n) next.push_back(n);
    show(next);
    EXPECT_EQ(shown(), ids(next));
    EXPECT_EQ(list->tileOf("c50"), kept);
    EXPECT_EQ(list->tileOf("c60"), nullptr);
    EXPECT_EQ(list->commentCount(), next.size());
    std::vector<int> fewer;
    for (int n : next)
        if (n < 20 || n > 70) fewer.push_back(n);
    show(fewer);
    EXPECT_EQ(shown(), ids(fewer));
    EXPECT_EQ(list->commentIds(), ids(fewer));
}

TEST_F(CommentsListViewTest, AnOrderChangedAmongKeptTilesIsShownAsGiven) {
    placeInABox();
    show(range(79, 0));
    std::vector<int> swapped = range(79, 0);
    std::swap(swapped[3], swapped[70]);
    show(swapped);
    EXPECT_EQ(shown(), ids(swapped));
    show({});
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(list->commentCount(), 0u);
}

TEST_F(CommentsListViewTest, ALikeAloneRedrawsTheLikeButtonAndKeepsTheText) {
    placeInABox();
    show(range(2, 0));
    CommentTile* tile = list->tileOf("c1");
    ASSERT_NE(tile, nullptr);
    auto* text = viewtest::findAll(tile, "comment-text-c1", false).front();
    auto* like = dynamic_cast<Gtk::Button*>(viewtest::findAll(tile, "comment-like-c1", false).front());
    auto* otherText = viewtest::findAll(list->tileOf("c2"), "comment-text-c2", false).front();
    std::vector<Comment> next = comments;
    next[1].likedUserIds = {"member"};
    showComments(next);
    // The same widgets, the count and the name told anew.
    EXPECT_EQ(list->tileOf("c1"), tile);
    EXPECT_EQ(viewtest::findAll(tile, "comment-text-c1", false).front(), text);
    EXPECT_EQ(viewtest::findAll(tile, "comment-like-c1", false).front(), like);
    EXPECT_EQ(viewtest::findAll(list->tileOf("c2"), "comment-text-c2", false).front(), otherText);
    EXPECT_TRUE(tile->comment().isLikedBy("member"));
    bool counted = false;
    for (Gtk::Widget* w : static_cast<Gtk::Container*>(like->get_child())->get_children())
        if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_text() == "1") counted = true;
    EXPECT_TRUE(counted);
    EXPECT_EQ(uitest::accessibleOf(*like).name, "Liked, 1 like");
}

TEST_F(CommentsListViewTest, ATileReusedForAnotherCommentShowsThatComment) {
    // Replies opened on one comment stay with it, not with the tile.
    Gtk::ScrolledWindow* scroller = placeInAPage(0);
    comments.clear();
    for (int n = 299; n >= 0; --n) comments.push_back(aComment(n));
    Comment reply = aComment(1000);
    reply.parentId = "c299";
    std::map<std::string, std::vector<Comment>> replies{{"c299", {reply}}};
    std::vector<CommentList::Item> items;
    for (const Comment& c : comments) items.push_back(std::make_shared<const Comment>(c));
    list->setComments(items, replies, "member");
    pump();
    CommentTile* top = list->tileOf("c299");
    ASSERT_NE(top, nullptr);
    top->toggleReplies();
    pump();
    EXPECT_TRUE(top->repliesShown());
    auto adj = scroller->get_vadjustment();
    adj->set_value(adj->get_upper() - adj->get_page_size());
    pump();
    ASSERT_EQ(list->tileOf("c299"), nullptr);
    for (const std::string& id : shown()) {
        CommentTile* t = list->tileOf(id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->get_name(), "comment-tile-" + id);
        EXPECT_FALSE(viewtest::findAll(t, "comment-text-" + id, false).empty()) << id;
        EXPECT_FALSE(t->repliesShown()) << id;
        EXPECT_EQ(t->comment().id, id);
    }
    adj->set_value(0);
    pump();
    top = list->tileOf("c299");
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->repliesShown()) << "opened replies are remembered by comment";
    EXPECT_FALSE(viewtest::findAll(top, "nested-comment-c1000", true).empty());
}

}  // namespace
