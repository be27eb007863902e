#pragma once
// Small views many screens reuse: the loading placeholders of a post and a
// member row, a statistic card, the dashed "add an image" box, the keyboard
// wrapper of message fields, the assistant's author line, the app-bar back
// button, the drag handle of bottom sheets and the bottom spacer.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "app/config/theme/color.h"

namespace quorvane {

class AppShimmer;

// The loading placeholder of a post in the feed.
class PostableShimmerTile : public Gtk::Box {
public:
    // `flag` is kept for callers that pass it; the tile does not read it.
    explicit PostableShimmerTile(bool flag = false);
    AppShimmer& shimmer() { return *shimmer_; }

private:
    AppShimmer* shimmer_ = nullptr;
};

// The loading placeholder of a member row.
class UserShimmerTile : public Gtk::Box {
public:
    UserShimmerTile();
    AppShimmer& shimmer() { return *shimmer_; }

private:
    AppShimmer* shimmer_ = nullptr;
};

// A count with its label in a tinted box; read as "label: value".
class StatCard : public Gtk::Box {
public:
    StatCard(const std::string& label, const std::string& value, const std::string& icon, Color accent);
};

// A 58 by 58 dashed box with a plus; a press runs `onTap`.
class AddImageBox : public Gtk::Button {
public:
    static constexpr int kSide = 58;
    explicit AddImageBox(std::function<void()> onTap, std::string accessibleName = "Add image");

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_clicked() override;

private:
    std::function<void()> onTap_;
};

// Wraps a message field; it passes every key on untouched, so Enter and
// Shift+Enter reach the field as they would without it.
class EnterToSendListener : public Gtk::Box {
public:
    static constexpr const char* kDebugLabel = "EnterToSendListener";
    explicit EnterToSendListener(Gtk::Widget& child);
    // Key events the wrapper has seen pass by.
    int keysSeen() const { return keysSeen_; }

private:
    int keysSeen_ = 0;
};

// The author line of what the assistant wrote: avatar, "Veska" with the
// "AI" badge, and "AI Dental Assistant".
class VeskaCard : public Gtk::Box {
public:
    struct Params {
        int avatarSize = 32;
        double nameSize = 14;
        double subtitleSize = 12;
        int padding = 0;
    };
    explicit VeskaCard(Params params);
};

// The leading button of an app bar: pops the page when the router can,
// else goes to `fallback` (a page opened from a link has nothing to pop).
class AppBackLeading : public Gtk::Button {
public:
    static constexpr const char* kKey = "app-back-leading";
    AppBackLeading(std::string fallback, std::string icon = "arrow_back", std::string tooltip = "Back");

private:
    void on_clicked() override;
    std::string fallback_;
};

// The grab handle at the top of bottom sheets; callers centre it.
class BottomSheetDragIndicator : public Gtk::DrawingArea {
public:
    BottomSheetDragIndicator();

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

// 16 px of nothing that ends lists and sheets.
class BottomPadding : public Gtk::Box {
public:
    BottomPadding();
};

}  // namespace quorvane
