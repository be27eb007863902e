#pragma once
// One message of a conversation as a bubble: an assistant answer through
// its answer box, on the left; the member's own message on the right, no
// wider than the width its host gives, with its delivery status under it.
#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "app/models/chat/chat_records.h"

namespace quorvane {

class AIMessageBox;

// Caps its child's width and places it at the start or the end.
class BubbleWidthCap : public Gtk::Bin {
public:
    BubbleWidthCap(int maxWidth, bool atEnd);
    void setMaxWidth(int maxWidth);
    int maxWidth() const { return maxWidth_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    int childWidth(int available) const;
    int maxWidth_;
    bool atEnd_;
};

class MessageBubble : public Gtk::Box {
public:
    struct Params {
        Message message;
        bool isOwn = false;
        std::function<void()> regenerate;
        std::function<void()> regenerateDeeper;
        std::optional<std::string> meta;
        bool typing = false;
        bool streaming = false;
        // The widest the member's own bubble may be; 0: no cap.
        int maxOwnWidth = 0;
    };

    explicit MessageBubble(Params params);
    // The answer's new values, shown in place.
    void update(Params params);

    AIMessageBox* answerBox() const { return answer_; }
    const Params& params() const { return params_; }

    static std::string statusText(MessageStatus status);

private:
    Params params_;
    AIMessageBox* answer_ = nullptr;
    BubbleWidthCap* cap_ = nullptr;
    Gtk::Label* text_ = nullptr;
    Gtk::Label* status_ = nullptr;
};

}  // namespace quorvane
