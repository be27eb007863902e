#pragma once
// The two pages that write articles: a new one (optionally in a space) and
// an edit of a loaded one. Both have the title, a rich-text body under its
// toolbar (or, for an article without rich text, its Markdown description in
// a plain field) and the photo area; they hand the work to the post
// controller, wait on its update status, close with a notice and explain a
// failure. Both stand in an UnsavedChangesGuard.
#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/state_status.h"
#include "app/models/photo/picked_file.h"
#include "app/models/postable/article_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
class RichTextEditor;
}  // namespace platform

namespace quorvane {

class CButton;
class DeepLinkRecoveryScreen;
class ImageUploaderView;
class InputField;
class MyQuilToolbar;
class LoadingScreen;
class UnsavedChangesGuard;

inline constexpr int kArticleTitleMaxLength = 72;
// "2 photo(s) could not be uploaded. Open the article and add them again."
std::string articlePhotoFailureText(int failed);

// The frame with the toolbar over the editor.
class ArticleBodyEditor : public Gtk::Box {
public:
    ArticleBodyEditor();
    platform::RichTextEditor& editor() { return *editor_; }
    MyQuilToolbar& toolbar() { return *toolbar_; }

private:
    platform::RichTextEditor* editor_ = nullptr;
    MyQuilToolbar* toolbar_ = nullptr;
};

// What both pages share: the form or the waiting screen, following the
// post controller's update status after a submit.
class ArticleEditorBase : public Gtk::Box {
public:
    enum class Shown { form, loading };
    Shown shown() const { return shown_; }
    bool submitted() const { return submitted_; }
    InputField& titleField() { return *title_; }
    ImageUploaderView& uploader() { return *uploader_; }
    CButton& submitButton() { return *submit_; }
    UnsavedChangesGuard& guard() { return *guard_; }
    virtual bool hasUnsavedChanges() const = 0;

protected:
    struct Texts {
        std::string loadingTitle;
        std::string loadingSubtitle;
        std::string successText;
        std::string failureTitle;
    };
    ArticleEditorBase(platform::ProviderContainer& container, Texts texts);
    ~ArticleEditorBase() override;
    // Puts the form (inside its guard) in the page and starts following the
    // controller.
    void finish(Gtk::Widget& form, const std::string& guardTitle, const std::string& guardMessage,
                const std::string& barTitle);
    void on_map() override;
    void followController(StateStatus status, int failedPhotoUploads);
    void leave();
    void setSubmitted(bool on) { submitted_ = on; }
    void showShown(Shown shown);

    platform::ProviderContainer& container_;
    Texts texts_;
    InputField* title_ = nullptr;
    ImageUploaderView* uploader_ = nullptr;
    CButton* submit_ = nullptr;
    UnsavedChangesGuard* guard_ = nullptr;
    Gtk::Stack* stack_ = nullptr;
    platform::WidgetLifetime lifetime_;

private:
    Shown shown_ = Shown::form;
    bool submitted_ = false;
    bool resetDone_ = false;
    std::optional<StateStatus> lastStatus_;
};

class CreateArticlePage : public ArticleEditorBase {
public:
    CreateArticlePage(platform::ProviderContainer& container, std::optional<std::string> spaceId);
    bool hasUnsavedChanges() const override;
    platform::RichTextEditor& editor() { return body_->editor(); }
    ArticleBodyEditor& body() { return *body_; }
    const std::vector<PickedFile>& pickedFiles() const { return files_; }
    platform::Future<void> create();

private:
    std::optional<std::string> spaceId_;
    ArticleBodyEditor* body_ = nullptr;
    std::vector<PickedFile> files_;
};

class EditArticlePage : public ArticleEditorBase {
public:
    EditArticlePage(platform::ProviderContainer& container, ArticleModel article);
    bool hasUnsavedChanges() const override;
    bool richTextEditor() const { return rich_; }
    // The rich-text editor, or null in plain mode.
    platform::RichTextEditor* editor() { return body_ ? &body_->editor() : nullptr; }
    // The description field, or null in rich mode.
    InputField* descriptionField() { return description_; }
    const std::vector<PhotoModel>& photos() const { return photos_; }
    const std::vector<PhotoModel>& removedPhotos() const { return removed_; }
    const std::vector<PickedFile>& newFiles() const { return newFiles_; }
    platform::Future<void> update();

private:
    std::string bodyText() const;
    void removeExisting(const PhotoModel& photo);
    void coverChanged(const PhotoModel& photo);

    ArticleModel article_;
    bool rich_ = false;
    ArticleBodyEditor* body_ = nullptr;
    InputField* description_ = nullptr;
    std::vector<PhotoModel> photos_;
    std::vector<PickedFile> newFiles_;
    std::vector<PhotoModel> removed_;
    std::string initialTitle_;
    std::string initialBody_;
};

// The edit route's page: the article the route carries at once, else the
// one articleProvider loads, or the recovery screen when it cannot be read.
class EditArticleRouteEntry : public Gtk::Box {
public:
    static constexpr const char* kUnavailableTitle = "Article unavailable";
    static constexpr const char* kUnavailableMessage = "We could not load this article. It may have been deleted.";
    EditArticleRouteEntry(platform::ProviderContainer& container, std::string articleId,
                          std::optional<ArticleModel> given);
    EditArticlePage* page() const { return page_; }
    // The recovery screen, while it shows.
    DeepLinkRecoveryScreen* recovery() const { return recovery_; }

private:
    void show(Gtk::Widget* content);

    platform::ProviderContainer& container_;
    std::string articleId_;
    DeepLinkRecoveryScreen* recovery_ = nullptr;
    Gtk::Widget* content_ = nullptr;
    EditArticlePage* page_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
