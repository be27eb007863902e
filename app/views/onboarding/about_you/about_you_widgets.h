#pragma once
// The small pieces every about-you screen shares: the motion rule, the icon
// tile, the selectable row with its round check, the section heading, the
// large pill button and the flow's headline.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <chrono>
#include <functional>
#include <string>

namespace quorvane {

class MIcon;

// Every duration of the about-you screens: zero when the desktop has
// animations switched off (GtkSettings "gtk-enable-animations").
class MMotion {
public:
    static std::chrono::milliseconds of(Gtk::Widget& context, std::chrono::milliseconds duration);
    static bool reduced(Gtk::Widget& context);
};

// A 32 by 32 square holding an 18-size icon; filled while selected.
class AboutYouIconTile : public Gtk::Box {
public:
    explicit AboutYouIconTile(const std::string& icon);
    void setSelected(bool selected);
};

// The check mark in a circle; it fades between its two looks.
class RoundCheck : public Gtk::Box {
public:
    explicit RoundCheck(bool selected, int diameter = 22);
    void setSelected(bool selected);
    bool selected() const { return selected_; }

private:
    MIcon* mark_ = nullptr;
    bool selected_ = false;
};

// One selectable row: icon tile, label and round check; for assistive
// technology one button named by its label, with a selected state. Labels
// are text, never markup: places and spaces are named by others.
class AboutYouChoiceRow : public Gtk::Button {
public:
    AboutYouChoiceRow(const std::string& label, const std::string& icon, bool selected, std::function<void()> onTap);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    const std::string& text() const { return text_; }

private:
    void on_clicked() override;
    std::string text_;
    std::function<void()> onTap_;
    AboutYouIconTile* tile_ = nullptr;
    RoundCheck* check_ = nullptr;
    bool selected_ = false;
};

// A section heading, announced as one.
class AboutYouLabel : public Gtk::Label {
public:
    explicit AboutYouLabel(const std::string& text);
};

// The large pill button: filled (the primary) or outlined (the secondary).
// While busy it is disabled, shows a spinner and reads "<label>, loading".
class AboutYouPillButton : public Gtk::Button {
public:
    AboutYouPillButton(std::string label, std::function<void()> action, bool busy, bool outlined);
    void setBusy(bool busy);
    void setAction(std::function<void()> action);
    bool busy() const { return busy_; }
    const std::string& label() const { return label_; }

private:
    void on_clicked() override;
    void refresh();
    std::string label_;
    std::function<void()> action_;
    bool busy_ = false;
    Gtk::Stack face_;
    Gtk::Label text_;
    Gtk::Spinner spinner_;
};

// Names a drop-down and the button inside it that takes the focus.
void nameAboutYouDropDown(Gtk::Widget& comboBox, const std::string& name);

// A line of the flow's own text, wrapped; text, never markup.
Gtk::Label* aboutYouText(const std::string& text, const char* styleClass = nullptr);
// The flow's headline (the theme's large headline at 34), announced as a
// header.
Gtk::Label* aboutYouHeadline(const std::string& text);

}  // namespace quorvane
