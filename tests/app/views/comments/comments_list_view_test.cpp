// The comments list's tiles in their boxes: kept, added, removed and
// reordered comments read top to bottom in the order given, a tile is kept
// across changes, and a change of likes alone redraws the like button.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <map>
#include <string>
#include <vector>

#include "app/views/comments/comments_view.h"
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
        std::vector<const Comment*> ptrs;
        for (const Comment& c : comments) ptrs.push_back(&c);
        list->setComments(ptrs, {}, "member");
    }
    // The tiles' ids top to bottom, through their boxes.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (Gtk::Widget* chunk : list->get_children())
            for (Gtk::Widget* tile : static_cast<Gtk::Container*>(chunk)->get_children())
                out.push_back(static_cast<CommentTile*>(tile)->comment().id);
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

    std::vector<Comment> comments;
    CommentsListView* list = Gtk::manage(new CommentsListView(CommentTileContext{.postId = "post"}));
    Gtk::Box holder{Gtk::ORIENTATION_VERTICAL};
    void SetUp() override { holder.pack_start(*list); }
};

TEST_F(CommentsListViewTest, ALongThreadIsHeldInBoxesOfForty) {
    show(range(99, 0));
    EXPECT_EQ(list->get_children().size(), 3u);
    EXPECT_EQ(shown(), ids(range(99, 0)));
    EXPECT_EQ(list->tileCount(), 100u);
}

TEST_F(CommentsListViewTest, AddsRemovesAndOlderPagesKeepTheOrderAndTheTiles) {
    show(range(99, 0));
    CommentTile* kept = list->tileOf("c50");
    // A new comment on top, one deleted from the middle, an older page below.
    std::vector<int> next = range(100, 0);
    next.erase(std::find(next.begin(), next.end(), 60));
    for (int n = -1; n >= -45; --n) next.push_back(n);
    show(next);
    EXPECT_EQ(shown(), ids(next));
    EXPECT_EQ(list->tileOf("c50"), kept);
    EXPECT_EQ(list->tileOf("c60"), nullptr);
    // Every tile of a box deleted: the box goes too.
    std::vector<int> fewer;
    for (int n : next)
        if (n < 20 || n > 70) fewer.push_back(n);
    show(fewer);
    EXPECT_EQ(shown(), ids(fewer));
    for (Gtk::Widget* chunk : list->get_children())
        EXPECT_FALSE(static_cast<Gtk::Container*>(chunk)->get_children().empty());
}

TEST_F(CommentsListViewTest, AnOrderChangedAmongKeptTilesIsShownAsGiven) {
    show(range(79, 0));
    std::vector<int> swapped = range(79, 0);
    std::swap(swapped[3], swapped[70]);
    show(swapped);
    EXPECT_EQ(shown(), ids(swapped));
    show({});
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(list->get_children().empty());
}

TEST_F(CommentsListViewTest, ALikeAloneRedrawsTheLikeButtonAndKeepsTheText) {
    show(range(2, 0));
    CommentTile* tile = list->tileOf("c1");
    auto* text = viewtest::findAll(tile, "comment-text-c1", false).front();
    auto* like = dynamic_cast<Gtk::Button*>(viewtest::findAll(tile, "comment-like-c1", false).front());
    std::vector<Comment> next = comments;
    next[1].likedUserIds = {"member"};
    std::vector<const Comment*> ptrs;
    for (const Comment& c : next) ptrs.push_back(&c);
    list->setComments(ptrs, {}, "member");
    // The same widgets, the count and the name told anew.
    EXPECT_EQ(viewtest::findAll(tile, "comment-text-c1", false).front(), text);
    EXPECT_EQ(viewtest::findAll(tile, "comment-like-c1", false).front(), like);
    EXPECT_TRUE(tile->comment().isLikedBy("member"));
    bool counted = false;
    for (Gtk::Widget* w : static_cast<Gtk::Container*>(like->get_child())->get_children())
        if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_text() == "1") counted = true;
    EXPECT_TRUE(counted);
}

}  // namespace
