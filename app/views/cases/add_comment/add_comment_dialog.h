#pragma once
// The dialog for writing a comment: on the post, in a space's thread or as
// a reply. It adds a `general` comment through the post's comments
// controller and closes when it is posted; a refusal or a failure shows
// under the field and keeps the text.
#include <optional>
#include <string>

#include "app/models/enums/post_kind.h"
#include "platform/async/future.h"

namespace Gtk {
class Widget;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

class AddCommentDialog {
public:
    struct Params {
        std::string postId;
        std::string postCreatorId;
        std::optional<std::string> parentId;
        PostKind postKind = PostKind::cases;
        std::optional<std::string> spaceId;
    };
    static constexpr const char* kFailedText = "Couldn't post comment. Check your connection and try again.";
    // Completes when it closes: true when a comment was posted.
    static platform::Future<bool> show(Gtk::Widget& context, platform::ProviderContainer& container, Params params);
};

}  // namespace quorvane
