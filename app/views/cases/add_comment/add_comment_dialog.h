#pragma once
// The dialog for writing a comment: on the post, in a space's thread or as
// a reply. It adds a `general` comment through the post's comments
// controller and closes when it is posted. A patient-information refusal
// stands under the field until the text changes; any other failure shows
// the error line and keeps the text for another try.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

#include "app/models/enums/post_kind.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class Label;
class Spinner;
class Stack;
class TextView;
class Widget;
}  // namespace Gtk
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

// What the dialog holds: the title, the field with its refusal, the error
// line, "Cancel" and "Post Comment". `close` is called once, with true
// when the comment was posted.
class AddCommentForm : public Gtk::Box {
public:
    AddCommentForm(platform::ProviderContainer& container, AddCommentDialog::Params params,
                   std::function<void(bool posted)> close);
    ~AddCommentForm() override;

    Gtk::TextView* field() const { return field_; }
    Gtk::Button* postButton() const { return post_; }
    bool posting() const { return posting_; }
    const std::optional<std::string>& refusal() const { return refusal_; }
    const std::optional<std::string>& errorLine() const { return error_; }
    platform::Future<void> postComment();
    void cancel();

private:
    void refresh();
    void onTextChanged();

    platform::ProviderContainer& container_;
    AddCommentDialog::Params params_;
    std::function<void(bool)> close_;
    bool closed_ = false;
    bool posting_ = false;
    std::optional<std::string> error_;
    std::optional<std::string> refusal_;
    std::optional<std::string> refusedText_;
    Gtk::TextView* field_ = nullptr;
    Gtk::Label* hint_ = nullptr;
    Gtk::Label* refusalLabel_ = nullptr;
    Gtk::Label* errorLabel_ = nullptr;
    Gtk::Button* post_ = nullptr;
    Gtk::Stack* postFace_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
