#pragma once
// The full-screen page of one comment's image, zoomable, with its author,
// its age and its text over it. Everything comes from the route's
// arguments; only the image itself may be fetched.
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <memory>
#include <optional>
#include <string>

#include "app/models/comment/comment.h"
#include "app/models/user/user_model.h"
#include "platform/async/lifetime.h"

namespace platform {
class ZoomableImageViewer;
}

namespace quorvane {

struct ImageCommentViewArguments {
    Comment comment;
    std::optional<UserModel> author;
};

// "just now", "5 minutes ago", "3 hours ago", "2 days ago", then the date.
std::string commentAgeText(const platform::DateTime& createdAt, const platform::DateTime& now);

class ImageCommentView : public Gtk::Overlay {
public:
    static constexpr const char* kUnavailableText = "Image unavailable";
    explicit ImageCommentView(ImageCommentViewArguments arguments);
    ~ImageCommentView() override;

    enum class Shown { loading, image, unavailable };
    Shown shown() const { return shown_; }
    std::string authorText() const;
    std::string commentText() const;
    platform::ZoomableImageViewer* viewer() const { return viewer_; }

private:
    void start();
    void showBytes(const std::vector<std::uint8_t>& bytes);
    void showUrlFallback();
    void showLoading();
    void showUnavailable();
    void setPhotoChild(Gtk::Widget* child);

    ImageCommentViewArguments args_;
    Gtk::Box photo_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Widget* photoChild_ = nullptr;
    Gtk::Label* author_ = nullptr;
    Gtk::Label* text_ = nullptr;
    platform::ZoomableImageViewer* viewer_ = nullptr;
    Shown shown_ = Shown::loading;
    bool started_ = false;
    std::shared_ptr<void> fullScreenHold_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
