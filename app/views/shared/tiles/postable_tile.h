#pragma once
// The post tiles of the feeds, search, the post picker and chat.
// PostableTile shows a case or an article: the author, the title, a case's
// detail chips, the cover photo with its count badge, the story or text,
// and the like, comment and share targets. TextPostTile shows a text post.
// Tapping a tile opens its post; the pointer over it lifts it a little.
// A tile narrower than 360 pads 14 a side and stacks its author header; a
// tile told it has less than 320 of height lets its photo fill what is left.
#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <string>

#include "app/models/postable/postable.h"
#include "app/models/postable/text_post_model.h"
#include "platform/async/lifetime.h"
#include "platform/ui/transform_bin.h"

namespace Gtk {
class Box;
class Grid;
class Label;
}  // namespace Gtk

namespace quorvane {

class PostableAuthorHeader;

// A feed row's button whose hover (the button's hover state, which
// restyles everything inside it, and any look of its own) comes when the
// pointer comes onto it or moves or presses over it, not when a scroll moves
// it under a resting pointer.
class TileButton : public Gtk::Button {
public:
    TileButton();
    ~TileButton() override;
    TileButton(const TileButton&) = delete;
    TileButton& operator=(const TileButton&) = delete;
    bool hoverShown() const { return hoverShown_; }

protected:
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    virtual void hoverChanged(bool /*on*/) {}

private:
    void takePointer();
    void showHover(bool on);
    void dropDeferred();
    bool hoverShown_ = false;
    // The enter of a button moved under the pointer, kept until it acts.
    GdkEvent* deferredEnter_ = nullptr;
};

// A tile card that lifts a little, with a raised shadow, under the pointer.
// Its resting shadow is painted from pieces made once (tile_shadow.h), not
// by the theme.
class LiftingTile : public TileButton {
protected:
    void hoverChanged(bool on) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

    platform::TransformBin lift_;

private:
    // When the pointer last came or went (monotonic µs): the theme's raised
    // shadow fades in and out for a while after.
    gint64 hoverChangedAt_ = 0;
};

class PostableTile : public LiftingTile {
public:
    struct Options {
        // Marked in the title and text when not empty.
        std::string highlightText;
        // Runs instead of opening the post's page; none with a null tap
        // (the tile then takes no clicks).
        std::optional<std::function<void()>> onTap;
        // The comment count shown (the post's own when unset).
        std::optional<int> commentCount;
        bool hideActionRow = false;
        // Kept for callers: the text follows the post's kind.
        bool showDescription = false;
        bool hideAuthor = false;
        // A placeholder stands for a cover photo still to load (unset: a
        // case without a cover whose details are not loaded).
        std::optional<bool> imagePending;
        // The like target's action; inactive without one.
        std::function<void()> onLike;
        // The comment target's action; inactive without one.
        std::function<void()> onComment;
        // The height the host gives it, when it is bounded (a chat bubble).
        std::optional<int> availableHeight;
    };
    PostableTile(PostablePtr post, std::string currentUserId);
    PostableTile(PostablePtr post, std::string currentUserId, Options options);
    ~PostableTile() override;
    // Shows another post (or another version of this one) in the widgets
    // it has, making only the parts the new post has and this one lacked.
    void rebind(PostablePtr post, std::string currentUserId, Options options);
    const PostablePtr& post() const { return post_; }
    // The title shown ("Untitled" for none).
    static std::string titleOf(const Postable& post);
    // The page the tile opens.
    static std::string locationOf(const Postable& post);

    bool narrow() const { return narrow_; }
    bool filling() const { return filling_; }
    int sidePadding() const { return narrow_ ? 14 : 20; }
    Gtk::Label* titleLabel() const { return title_; }
    Gtk::Widget* photoFrame() const { return photo_; }
    // The share target's action: the link of the post's kind, copied.
    platform::Future<void> share();

protected:
    void on_clicked() override;
    bool on_focus(Gtk::DirectionType direction) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void build();
    void applyLayout(bool narrow);
    void watchCodes();
    bool showsDerivedCodeTitle() const;
    std::string caseTitle() const;

    PostablePtr post_;
    std::string currentUserId_;
    Options options_;
    Gtk::Box* column_ = nullptr;
    Gtk::Label* title_ = nullptr;
    PostableAuthorHeader* header_ = nullptr;
    Gtk::Widget* photo_ = nullptr;
    Gtk::Widget* shareTarget_ = nullptr;
    // The parts a post may or may not have, kept for the next post.
    Gtk::Box* meta_ = nullptr;
    Gtk::Grid* cover_ = nullptr;
    bool coverFilling_ = false;
    std::string coverKey_;
    std::string coverId_;
    Gtk::Label* pill_ = nullptr;
    Gtk::Grid* pending_ = nullptr;
    Gtk::Label* story_ = nullptr;
    Gtk::Box* delta_ = nullptr;
    PostablePtr deltaPost_;
    Gtk::Label* description_ = nullptr;
    Gtk::Box* actions_ = nullptr;
    Gtk::Button* like_ = nullptr;
    Gtk::Button* comment_ = nullptr;
    Gtk::Label* counts_ = nullptr;
    bool narrow_ = false;
    bool filling_ = false;
    bool laidOut_ = false;
    platform::WidgetLifetime lifetime_;
};

class TextPostTile : public LiftingTile {
public:
    struct Options {
        std::function<void()> onLike;
        // Opens the post (the tap and the open target).
        std::function<void()> onTap;
    };
    TextPostTile(const TextPostModel& post, std::string currentUserId, Options options);
    const std::string& postId() const { return postId_; }

protected:
    void on_clicked() override;
    bool on_focus(Gtk::DirectionType direction) override;

private:
    std::string postId_;
    Options options_;
};

}  // namespace quorvane
