#pragma once
// A header that scrolls away above a pinned bar as the content below it
// scrolls: in full at offset 0, shorter by the offset, gone once the offset
// passes its height, back as the content returns to the top. The content
// keeps its own scrolled window (a virtualised list pages through it); the
// header follows the offset it is told.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>

#include "platform/async/lifetime.h"

namespace quorvane {

class CollapsingHeader : public Gtk::ScrolledWindow {
public:
    CollapsingHeader();
    ~CollapsingHeader() override;

    // Holds the header's widgets.
    Gtk::Box& content() { return box_; }
    void setOffset(double offset);
    double offset() const { return offset_; }
    // The header's own height at its width, and how much of it shows.
    int naturalHeight() const { return natural_; }
    int visibleHeight() const;
    // Told when a widget of the header takes the keyboard focus while the
    // header is partly hidden, so the owner can bring it back.
    void onFocusWhileHidden(std::function<void()> f) { focusWhileHidden_ = std::move(f); }
    // The content's scrolled window: the wheel over the header scrolls it.
    void setScrollTarget(std::function<Gtk::ScrolledWindow*()> f) { scrollTarget_ = std::move(f); }

private:
    void collapse();

    Gtk::Box box_;
    double offset_ = 0;
    int natural_ = 0;
    std::function<void()> focusWhileHidden_;
    std::function<Gtk::ScrolledWindow*()> scrollTarget_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
