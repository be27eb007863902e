#pragma once
// The job board's full-page messages: an icon, a title, a text and an
// optional button, centred; the one every board page shows while the board
// is switched off here; and the small parts its pages share.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
}

namespace quorvane {

// A button with an icon before its text, in one of the theme's looks
// ("fab", "text-button"), named and keyed by `key`.
Gtk::Button* jobsIconButton(const std::string& icon, const std::string& text, const char* look, const char* key);
// The centred spinner of a page's first load.
Gtk::Widget* jobsSpinner(const char* name, const std::string& accessibleName);
// Puts `child` (managed) alone in `slot` and shows it.
void jobsFillSlot(Gtk::Box& slot, Gtk::Widget& child);

// Runs `render` once, on the next loop turn, however many changes asked for
// it in this one; never after the queue has gone.
class JobsRenderQueue {
public:
    explicit JobsRenderQueue(std::function<void()> render) : render_(std::move(render)) {}
    ~JobsRenderQueue() { lifetime_.end(); }
    JobsRenderQueue(const JobsRenderQueue&) = delete;
    JobsRenderQueue& operator=(const JobsRenderQueue&) = delete;
    void schedule();

private:
    std::function<void()> render_;
    bool queued_ = false;
    platform::WidgetLifetime lifetime_;
};

class JobsMessage : public Gtk::Box {
public:
    // A managed button, shown 16 pixels below the text.
    JobsMessage(const std::string& icon, const std::string& title, const std::string& text,
                Gtk::Widget* button = nullptr);
    const std::string& title() const { return title_; }
    const std::string& text() const { return text_; }
    Gtk::Widget* button() const { return button_; }

private:
    std::string title_;
    std::string text_;
    Gtk::Widget* button_ = nullptr;
};

class JobsUnavailableView : public JobsMessage {
public:
    static constexpr const char* kTitle = "Job listings are not available yet";
    JobsUnavailableView();
};

}  // namespace quorvane
