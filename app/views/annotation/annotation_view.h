#pragma once
// The case photo viewer: pages through a stored case's photos, offers
// Annotate (the drawing editor over the photo shown) and posts an image
// comment on the case carrying the drawing, or without one the photo being
// viewed. The case photo itself never changes.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/photo_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class Carousel;
class ProviderContainer;
class ZoomableImageViewer;
}  // namespace platform

namespace quorvane {

class InputField;

// One photo of the viewer, zoomable: its own bytes, the decoder's, or its
// signed URL; a text when there is nothing to show.
class AsyncPhotoView : public Gtk::Box {
public:
    static constexpr const char* kEmptyText = "Image data is empty";
    static constexpr const char* kErrorText = "Error loading image";
    enum class Shown { spinner, image, message };
    explicit AsyncPhotoView(PhotoModel photo, std::string label);
    ~AsyncPhotoView() override;
    Shown shown() const { return shown_; }

protected:
    void on_map() override;

private:
    void decided(const std::optional<std::vector<std::uint8_t>>& bytes, bool failed);
    void showBytes(std::vector<std::uint8_t> bytes);
    void showUrl(platform::ProviderContainer* container);
    void showMessage(const char* text, const char* styleClass);
    void setChild(Gtk::Widget* child, Shown kind);

    PhotoModel photo_;
    std::string label_;
    bool started_ = false;
    bool decided_ = false;
    Shown shown_ = Shown::spinner;
    Gtk::Widget* child_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

class AnnotationView : public Gtk::Box {
public:
    static constexpr const char* kPageName = "case-photo-viewer";
    static constexpr const char* kPostFailedTitle = "Could not post comment";
    static constexpr const char* kPostFailedText =
        "Your comment and annotation were not saved. Your drawing is still here. Check your connection and try "
        "again.";
    static constexpr const char* kNotAttachedTitle = "Image not attached";
    static constexpr const char* kNotAttachedText =
        "Your comment was posted, but the drawing could not be attached to it. Your drawing is still here. Tap "
        "Save to try attaching it again.";
    static constexpr const char* kAttachFailedTitle = "Could not attach the image";
    static constexpr const char* kAttachFailedText =
        "Your comment is still posted without it. Your drawing is still here. Check your connection and try again.";

    AnnotationView(std::string caseId, std::string ownerId, std::vector<PhotoModel> photos, int index);
    ~AnnotationView() override;

    int currentIndex() const { return current_; }
    bool loadingShown() const;
    bool saving() const { return saving_; }
    const std::string& commentId() const { return commentId_; }
    const std::optional<std::string>& pendingCommentId() const { return pendingId_; }
    const std::optional<std::string>& errorText() const { return error_; }
    bool annotatedShown() const;
    platform::Carousel* pager() const { return pager_; }
    Gtk::Label& counter() { return counter_; }
    Gtk::Button& annotateButton() { return annotate_; }
    Gtk::Button& saveButton() { return save_; }
    InputField* field() const { return field_; }
    platform::ZoomableImageViewer* annotatedViewer() const { return annotatedViewer_; }

    // What the buttons do.
    platform::Future<void> annotate();
    platform::Future<void> save();

protected:
    void on_map() override;

private:
    void start(platform::ProviderContainer& container);
    void refresh();
    void showAnnotated(const std::vector<std::uint8_t>& png);
    std::string labelAt(int index) const;
    platform::Future<std::optional<std::vector<std::uint8_t>>> imageToAttach(platform::ProviderContainer* container);
    void close();

    std::string caseId_;
    std::string ownerId_;
    std::vector<PhotoModel> photos_;
    int current_ = 0;
    bool saving_ = false;
    std::string commentId_;
    std::optional<std::string> pendingId_;
    std::optional<std::string> error_;
    std::optional<std::string> memberId_;
    bool annotationLoading_ = true;
    bool commentsLoading_ = true;
    std::optional<std::vector<std::uint8_t>> annotated_;
    bool started_ = false;

    Gtk::Stack stack_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Button annotate_;
    Gtk::Overlay upper_;
    platform::Carousel* pager_ = nullptr;
    Gtk::Box counterStrip_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Label counter_;
    platform::ZoomableImageViewer* annotatedViewer_ = nullptr;
    InputField* field_ = nullptr;
    Gtk::Label errorLabel_;
    Gtk::Button save_{"Save"};
    platform::WidgetLifetime lifetime_;
};

// Pushes the viewer over the page of `context`, the floating launcher
// hidden while it shows.
void openCasePhotoViewer(Gtk::Widget& context, std::string caseId, std::string ownerId,
                         std::vector<PhotoModel> photos, int index);

}  // namespace quorvane
