#pragma once
// The field with a send button that the case page puts in its comments
// section: a top-level `general` comment on the case, text only. A
// patient-data refusal shows under the field until the text changes; any
// other failure shows with "Retry" and keeps the text.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>

#include <functional>
#include <optional>
#include <string>

#include "app/models/enums/post_kind.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class InlineCommentComposer : public Gtk::Box {
public:
    static constexpr const char* kFailedText = "Couldn't post comment. Check your connection and try again.";
    struct Params {
        std::string postId;
        std::string postCreatorId;
        PostKind postKind = PostKind::cases;
    };
    explicit InlineCommentComposer(Params params);
    ~InlineCommentComposer() override;

    Gtk::TextView& field() { return field_; }
    Gtk::Button& sendButton() { return send_; }
    std::string text() const;
    void setText(const std::string& text);
    bool canSend() const;
    bool sending() const { return sending_; }
    const std::optional<std::string>& sendError() const { return sendError_; }
    const std::optional<std::string>& refusalMessage() const { return refusal_; }
    // The send button's and "Retry"'s action.
    void send();

private:
    void redraw();
    void finish(std::optional<std::string> error);

    Params params_;
    Gtk::Frame frame_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::TextView field_;
    Gtk::Label hint_{"Add a comment"};
    Gtk::Button send_;
    Gtk::Spinner spinner_;
    Gtk::Box messages_{Gtk::ORIENTATION_VERTICAL, 4};
    bool sending_ = false;
    std::optional<std::string> sendError_;
    std::optional<std::string> refusal_;
    std::optional<std::string> refusedText_;
    platform::WidgetLifetime lifetime_;
};

// Scrolls the nearest scrolling area so the composer stands in its middle,
// then focuses the field when `isMounted` still holds: true then; false when
// there is no composer on screen or the caller left meanwhile.
platform::Future<bool> revealCommentComposer(InlineCommentComposer* composer, std::function<bool()> isMounted);

}  // namespace quorvane
