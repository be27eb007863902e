#pragma once
// The classic settings line: a title (15 px, weight 500) over a subtitle,
// with a control at the end (as a rule a drop-down). No padding of its own.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace quorvane {

class CFormField : public Gtk::Box {
public:
    // `trailing` is taken over; its accessible description becomes the subtitle.
    CFormField(const std::string& title, const std::string& subtitle, Gtk::Widget* trailing);

    Gtk::Label& title() { return title_; }
    Gtk::Label& subtitle() { return subtitle_; }

private:
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_;
    Gtk::Label subtitle_;
};

}  // namespace quorvane
