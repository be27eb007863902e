#pragma once
// Choosing one of the cases or articles the app has loaded, to share it in
// a message: a search over title, treatment and owner, the list of posts,
// and, unless a tap picks at once, a confirm step. Shown inside a sheet
// that its caller opens and closes.
#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "app/models/postable/postable.h"
#include "app/utils/media_type.h"
#include "app/views/chat/components/postable_picker_controller.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Entry;
class Button;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class PostablePicker : public Gtk::Box {
public:
    struct Params {
        MediaType mediaType = MediaType::cases;
        std::function<void(PostablePtr)> onSelected;
        bool selectOnTap = false;
        std::string confirmLabel = "Send";
        // Closes the sheet without a result ("Cancel").
        std::function<void()> onCancel;
    };
    static constexpr const char* kEmptyTitle = "No cases or articles found";
    static constexpr const char* kNoMatch = "No cases or articles match your search.";
    static constexpr const char* kNothingYet = "There are no cases or articles to share yet.";
    static constexpr const char* kLoadFailed = "Couldn't load your cases and articles.";

    PostablePicker(platform::ProviderContainer& container, Params params);
    ~PostablePicker() override;

    const std::string& title() const { return title_; }
    const std::string& searchHint() const { return searchHint_; }
    Gtk::Entry* searchField() const { return search_; }
    // The post tiles on show, in order.
    std::vector<PostablePtr> shownPosts() const { return shown_; }
    bool confirming() const { return confirming_; }

private:
    void show(const PostablePickerState& state);
    std::shared_ptr<PostablePickerController> controller();

    platform::ProviderContainer& container_;
    Params params_;
    std::string title_;
    std::string searchHint_;
    std::string currentUserId_;
    Gtk::Box* listing_ = nullptr;
    Gtk::Entry* search_ = nullptr;
    Gtk::Button* clear_ = nullptr;
    Gtk::Box* results_ = nullptr;
    Gtk::Box* confirm_ = nullptr;
    std::vector<PostablePtr> shown_;
    std::optional<std::string> shownError_;
    std::string shownHighlight_;
    bool drawn_ = false;
    bool confirming_ = false;
    platform::WidgetLifetime lifetime_;
};

// Opens the picker in a sheet over `context`; the post tapped (selectOnTap)
// or confirmed, none when cancelled or dismissed. The sheet closes first.
platform::Future<std::optional<PostablePtr>> showPostablePicker(Gtk::Widget& context,
                                                                platform::ProviderContainer& container,
                                                                MediaType mediaType, bool selectOnTap,
                                                                std::string confirmLabel);

}  // namespace quorvane
