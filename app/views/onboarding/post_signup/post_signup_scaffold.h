#pragma once
// The frame the post-signup screens share: an optional back arrow and step
// bar on top, the contents in a scrolling column, the primary button and an
// optional link at the bottom, centred and at most 480 wide.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

class MButton;

// A line of the screens' text, wrapped and aligned to the start; set as
// text, never as markup, since it may carry names from outside.
Gtk::Label* postSignupText(const std::string& text, const char* styleClass = nullptr);

// The screen's headline, announced as a heading.
class PostSignupHeadline : public Gtk::Label {
public:
    explicit PostSignupHeadline(const std::string& text);
};

// The secondary action under the primary button.
class PostSignupLink : public Gtk::Button {
public:
    PostSignupLink(const std::string& text, std::function<void()> action, std::string key = {});

private:
    std::function<void()> action_;
};

// The screens of a post-signup page side by side, moved only by the page's
// own actions: a 250 ms slide, or a jump when motion is to be reduced.
class PostSignupScreens : public Gtk::Stack {
public:
    PostSignupScreens();
    void addScreen(Gtk::Widget& screen);
    void showScreen(int index, bool reducedMotion);

private:
    int count_ = 0;
};

struct PostSignupPrimary {
    std::string label;
    std::function<void()> action;
    std::string key;
};

class PostSignupScaffold : public Gtk::Box {
public:
    // `link` and `back` may be none; a step bar shows for two steps or more.
    PostSignupScaffold(std::vector<Gtk::Widget*> contents, PostSignupPrimary primary, PostSignupLink* link,
                       std::optional<std::function<void()>> back, int step, int count);

    MButton& primary() { return *primary_; }
    Gtk::Button* backButton() { return back_; }

private:
    MButton* primary_ = nullptr;
    Gtk::Button* back_ = nullptr;
};

}  // namespace quorvane
