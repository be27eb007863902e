#pragma once
// One text post in full, opened from a text-post row: its author, its
// text, when it was posted and edited, and its length.
#include <string>

#include "app/models/postable/text_post_model.h"
#include "platform/async/future.h"
#include "platform/time/date_time.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

struct TextPostDetailDialog {
    static constexpr const char* kName = "text-post-detail-dialog";
    // Completes when it has closed.
    static platform::Future<void> show(Gtk::Widget& context, const TextPostModel& post);
    // The dialog's content (a managed widget); `close` closes it.
    static Gtk::Widget* build(const TextPostModel& post, std::function<void()> close);

    // "3y ago", "2mo ago", "5d ago", "4h ago", "12m ago" or "Just now", from
    // the whole days, hours and minutes between `then` and `now`.
    static std::string formatTimeAgo(const platform::DateTime& then, const platform::DateTime& now);
    // The same against the wall clock of the loop.
    static std::string formatTimeAgo(const platform::DateTime& then);
    // The text's length in characters followed by " characters".
    static std::string lengthText(const std::string& text);
};

}  // namespace quorvane
