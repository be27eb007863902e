#include "app/views/articles/article_editor.h"

#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/textview.h>

#include <algorithm>

#include "app/config/router/records/articles.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/unicode_text.h"
#include "app/utils/uuid_text.h"
#include "app/views/articles/article_page.h"
#include "app/views/articles/article_provider.h"
#include "app/views/articles/my_quil_toolbar.h"
#include "app/views/image_uploader/image_uploader_view.h"
#include "app/views/photo/uploader_controller.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/deep_link/deep_link_recovery_screen.h"
#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/shared_screens.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/best_effort.h"
#include "platform/async/event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/rich_text/rich_text_editor.h"

namespace quorvane {

namespace {

constexpr int kArticleFormWidth = 800;

// The editors' column of fields, from the top.
Gtk::Box* articleFormColumn() {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_border_width(16);
    column->set_vexpand(true);
    return column;
}

InputField* articleTitleField(const std::string& key, std::optional<std::size_t> maxLength) {
    return Gtk::make_managed<InputField>(InputField::Params{.label = "Title",
                                                            .hint = std::string("Write a title for your article"),
                                                            .minLines = 1,
                                                            .maxLines = 1,
                                                            .maxLength = maxLength,
                                                            .key = key});
}

platform::DateTime articleLocalNow() {
    return platform::DateTime::fromWallTime(
        std::chrono::time_point_cast<std::chrono::microseconds>(platform::EventLoop::current().wallNow()));
}

std::vector<PickedFile> articlePickedFiles(const UploaderState& state) {
    std::vector<PickedFile> out;
    for (const auto& f : state.files)
        if (f) out.push_back(*f);
    return out;
}


}  // namespace

std::string articlePhotoFailureText(int failed) {
    return std::to_string(failed) + " photo(s) could not be uploaded. Open the article and add them again.";
}

// ---------------------------------------------------------------------------

ArticleBodyEditor::ArticleBodyEditor() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("article-body-editor");
    auto* frame = Gtk::make_managed<Gtk::Frame>();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    editor_ = Gtk::make_managed<platform::RichTextEditor>(
        platform::RichTextEditor::Options{.placeholder = "Write your article here...", .capitalizeSentences = true});
    editor_->set_size_request(-1, 320);
    toolbar_ = Gtk::make_managed<MyQuilToolbar>(*editor_);
    column->pack_start(*toolbar_, Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
    column->pack_start(*editor_, Gtk::PACK_EXPAND_WIDGET);
    frame->add(*column);
    pack_start(*frame, Gtk::PACK_EXPAND_WIDGET);
}

// ---------------------------------------------------------------------------

ArticleEditorBase::ArticleEditorBase(platform::ProviderContainer& container, Texts texts)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), texts_(std::move(texts)) {}

ArticleEditorBase::~ArticleEditorBase() { lifetime_.end(); }

void ArticleEditorBase::finish(Gtk::Widget& form, const std::string& guardTitle, const std::string& guardMessage,
                               const std::string& barTitle) {
    auto alive = lifetime_.token();
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* bar = Gtk::make_managed<PageBar>(
        barTitle, PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                                   .tooltip = [] { return std::string("Back"); },
                                   .visible = [this] { return routerCanGoBack(*this); },
                                   .onPressed =
                                       [this, alive] {
                                           // Back goes through the guard, as Escape does.
                                           if (!alive) return;
                                           if (platform::Router* r = platform::routerOf(*this))
                                               r->backDispatcher().handleBack();
                                       }});
    page->pack_start(*bar, Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    scroller->add(*Gtk::make_managed<MPageWidth>(kArticleFormWidth, &form));
    page->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    stack_ = Gtk::make_managed<Gtk::Stack>();
    stack_->add(*page, "form");
    stack_->add(*Gtk::make_managed<LoadingScreen>(texts_.loadingTitle, texts_.loadingSubtitle), "loading");
    guard_ = Gtk::make_managed<UnsavedChangesGuard>(
        UnsavedChangesGuard::Params{.isDirty = [this, alive] { return alive && hasUnsavedChanges(); },
                                    .title = guardTitle,
                                    .message = guardMessage,
                                    .discardLabel = "Discard"},
        *stack_);
    pack_start(*guard_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    stack_->set_visible_child("form");
    // Only a change that comes after this page opened counts.
    const auto current = platform::read(container_, postableControllerProvider);
    if (const PostableState* s = current.valueOrNull()) lastStatus_ = s->updateStatus;
    platform::ProviderBinding::watch(*this, container_, postableControllerProvider,
                                     [this, alive](const platform::AsyncValue<PostableState>& value) {
                                         if (!alive) return;
                                         const PostableState* s = value.valueOrNull();
                                         // The controller's own loading or failure is no status.
                                         if (!s || value.isLoading() || value.hasError()) {
                                             lastStatus_.reset();
                                             return;
                                         }
                                         followController(s->updateStatus, s->failedPhotoUploads);
                                     });
}

void ArticleEditorBase::on_map() {
    Gtk::Box::on_map();
    if (resetDone_) return;
    resetDone_ = true;
    // A fresh staging, once the page has shown.
    auto alive = lifetime_.token();
    platform::addPostFrameCallback([this, alive] {
        if (alive) platform::notifier(container_, uploaderControllerProvider)->reset();
    });
}

void ArticleEditorBase::showShown(Shown shown) {
    shown_ = shown;
    if (stack_) stack_->set_visible_child(shown == Shown::loading ? "loading" : "form");
}

// Another operation's status moves only a page that submitted.
void ArticleEditorBase::followController(StateStatus status, int failedPhotoUploads) {
    const std::optional<StateStatus> previous = lastStatus_;
    lastStatus_ = status;
    if (!submitted_) return;
    if (status == StateStatus::loading) {
        showShown(Shown::loading);
        return;
    }
    if (status == StateStatus::success && previous != StateStatus::success) {
        WidgetSnackBarContext context(*this);
        if (failedPhotoUploads < 1)
            SnackBarMessenger::showSuccess(context, texts_.successText, std::chrono::seconds(2));
        else
            SnackBarMessenger::showWarning(context, articlePhotoFailureText(failedPhotoUploads),
                                           std::chrono::seconds(6));
        leave();
        return;
    }
    if (status == StateStatus::error && previous != StateStatus::error) {
        submitted_ = false;
        showShown(Shown::form);
        CDialog{.title = texts_.failureTitle, .content = "Please try again later", .type = DialogType::alert}
            .show(*this)
            .ignore();
    }
}

void ArticleEditorBase::leave() {
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    if (router->canPop()) router->pop();
    else router->go("/");
}

// ---------------------------------------------------------------------------

CreateArticlePage::CreateArticlePage(platform::ProviderContainer& container, std::optional<std::string> spaceId)
    : ArticleEditorBase(container, Texts{"Creating Article", "Please wait while we create your article",
                                         "Article created successfully", "Failed to create article"}),
      spaceId_(std::move(spaceId)) {
    set_name("create-article-page");
    auto alive = lifetime_.token();
    auto* column = articleFormColumn();
    title_ = articleTitleField("create-article-title", std::size_t(kArticleTitleMaxLength));
    column->pack_start(*title_, Gtk::PACK_SHRINK);
    body_ = Gtk::make_managed<ArticleBodyEditor>();
    column->pack_start(*body_, Gtk::PACK_SHRINK);
    uploader_ = Gtk::make_managed<ImageUploaderView>(
        container_, ImageUploaderView::Params{.onStateChanged = [this, alive](const UploaderState& state) {
            if (alive) files_ = articlePickedFiles(state);
        }});
    column->pack_start(*uploader_, Gtk::PACK_SHRINK);
    submit_ = Gtk::make_managed<CButton>("Create Article", [this, alive] {
        if (alive) create().ignore();
    }, CButton::Type::filled, "create-article-submit");
    submit_->setHeight(56);
    column->pack_start(*submit_, Gtk::PACK_SHRINK);
    finish(*column, "Discard this article?", "Your photos and everything you have typed will be lost.",
           "Create Article");
}

bool CreateArticlePage::hasUnsavedChanges() const {
    if (submitted()) return false;
    if (!files_.empty()) return true;
    if (!text::trim(title_->text()).empty()) return true;
    return !text::trim(body_->editor().plainText()).empty();
}

platform::Future<void> CreateArticlePage::create() {
    auto alive = lifetime_.token();
    if (submitted()) co_return;
    const std::string title = text::trim(title_->text());
    if (title.empty() || text::trim(editor().plainText()).empty()) {
        CDialog{.title = "Error", .content = "Title and content cannot be empty", .type = DialogType::alert}
            .show(*this)
            .ignore();
        co_return;
    }
    SentryService::instance().captureUIEvent("CreateArticleButtonPressed");
    setSubmitted(true);
    // The article goes out with its author, so the member's id comes first.
    std::string ownerId;
    try {
        auto reading = platform::readFuture(container_, currentUIDAsyncProvider);
        ownerId = co_await std::move(reading);
    } catch (...) {
        platform::noteIgnoredFailure("article owner", std::current_exception());
    }
    if (!alive) co_return;
    if (ownerId.empty()) {
        setSubmitted(false);
        CDialog{.title = "Failed to create article", .content = "Please try again later", .type = DialogType::alert}
            .show(*this)
            .ignore();
        co_return;
    }
    const platform::DateTime now = articleLocalNow();
    ArticleFields f;
    f.id = newUuidText();
    f.title = title;
    f.ownerId = ownerId;
    f.createdAt = now;
    f.editedAt = now;
    f.spaceId = spaceId_;
    f.description = std::string();
    f.deltaContent = editor().deltaJson();
    f.published = true;
    f.commentCount = 0;
    auto controller = platform::notifier(container_, postableControllerProvider);
    controller->createArticle(ArticleModel(std::move(f)), files_).ignore();
}

// ---------------------------------------------------------------------------

EditArticlePage::EditArticlePage(platform::ProviderContainer& container, ArticleModel article)
    : ArticleEditorBase(container, Texts{"Updating Article", "Please wait while we update your article",
                                         "Article updated successfully", "Failed to update article"}),
      article_(std::move(article)) {
    set_name("edit-article-page");
    auto alive = lifetime_.token();
    rich_ = isRichArticle(article_);
    photos_ = article_.images();
    auto* column = articleFormColumn();
    title_ = articleTitleField("edit-article-title", std::nullopt);
    title_->setText(article_.title());
    column->pack_start(*title_, Gtk::PACK_SHRINK);
    if (rich_) {
        body_ = Gtk::make_managed<ArticleBodyEditor>();
        body_->editor().setDeltaJson(*article_.fields().deltaContent);
        column->pack_start(*body_, Gtk::PACK_SHRINK);
    } else {
        // An article without a description starts with an empty field; the
        // hint says so and nothing of it is ever saved.
        description_ = Gtk::make_managed<InputField>(InputField::Params{.label = "Description",
                                                                       .hint = std::string(kArticleNoContentText),
                                                                       .minLines = 12,
                                                                       .maxLines = std::nullopt,
                                                                       .key = "edit-article-description"});
        description_->setText(article_.fields().description.value_or(""));
        description_->setFieldHeight(450);
        column->pack_start(*description_, Gtk::PACK_SHRINK);
    }
    uploader_ = Gtk::make_managed<ImageUploaderView>(
        container_, ImageUploaderView::Params{
                        .existingPhotos = photos_,
                        .onStateChanged =
                            [this, alive](const UploaderState& state) {
                                if (alive) newFiles_ = articlePickedFiles(state);
                            },
                        .onRemoveExistingPhoto =
                            [this, alive](const PhotoModel& photo) {
                                if (alive) removeExisting(photo);
                            },
                        .onExistingPhotoChanged =
                            [this, alive](const PhotoModel& photo) {
                                if (alive) coverChanged(photo);
                            }});
    column->pack_start(*uploader_, Gtk::PACK_SHRINK);
    submit_ = Gtk::make_managed<CButton>("Update Article", [this, alive] {
        if (alive) update().ignore();
    }, CButton::Type::filled, "edit-article-submit");
    submit_->setHeight(56);
    column->pack_start(*submit_, Gtk::PACK_SHRINK);
    initialTitle_ = title_->text();
    initialBody_ = bodyText();
    finish(*column, "Discard your changes?", "Any photos you added or removed and anything you have typed will be lost.",
           "Edit " + article_.title());
}

std::string EditArticlePage::bodyText() const {
    if (body_) return body_->editor().plainText();
    return description_ ? description_->text() : std::string();
}

bool EditArticlePage::hasUnsavedChanges() const {
    if (submitted()) return false;
    if (!newFiles_.empty() || !removed_.empty()) return true;
    return title_->text() != initialTitle_ || bodyText() != initialBody_;
}

void EditArticlePage::removeExisting(const PhotoModel& photo) {
    auto it = std::find_if(photos_.begin(), photos_.end(), [&](const PhotoModel& p) { return p.id == photo.id; });
    if (it == photos_.end()) return;
    const bool wasCover = it->isPrimary;
    removed_.push_back(*it);
    photos_.erase(it);
    if (wasCover && !photos_.empty()) photos_.front().isPrimary = true;
    uploader_->setExistingPhotos(photos_);
}

void EditArticlePage::coverChanged(const PhotoModel& photo) {
    for (auto& p : photos_) {
        if (p.id == photo.id) p = photo;
        else p.isPrimary = false;
    }
    uploader_->setExistingPhotos(photos_);
}

platform::Future<void> EditArticlePage::update() {
    if (submitted()) co_return;
    const std::string title = text::trim(title_->text());
    const bool bodyEmpty = rich_ ? text::trim(bodyText()).empty() : bodyText().empty();
    if (title.empty() || bodyEmpty) {
        CDialog{.title = "", .content = "Please make sure every field is filled out", .type = DialogType::alert,
                .confirmLabel = std::string("Ok")}
            .show(*this)
            .ignore();
        co_return;
    }
    SentryService::instance().captureUIEvent("UpdateArticleButtonPressed");
    setSubmitted(true);
    ArticleModel::Changes changes{.editedAt = articleLocalNow(), .title = title};
    if (rich_) changes.deltaContent = body_->editor().deltaJson();
    else changes.description = description_->text();
    auto controller = platform::notifier(container_, postableControllerProvider);
    controller->updateArticle(article_.copyWith(std::move(changes)), newFiles_, removed_).ignore();
}

// ---------------------------------------------------------------------------

EditArticleRouteEntry::EditArticleRouteEntry(platform::ProviderContainer& container, std::string articleId,
                                             std::optional<ArticleModel> given)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), articleId_(std::move(articleId)) {
    set_name("edit-article-route-entry");
    if (given) {
        page_ = Gtk::make_managed<EditArticlePage>(container_, *given);
        show(page_);
        return;
    }
    show(Gtk::make_managed<LoadingScreen>(std::string("Loading article...")));
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(
        *this, container_, articleProvider(articleId_), [this, alive](const platform::AsyncValue<ArticleModel>& value) {
            if (!alive || page_) return;
            if (const ArticleModel* a = value.valueOrNull()) {
                page_ = Gtk::make_managed<EditArticlePage>(container_, *a);
                show(page_);
                return;
            }
            if (!value.hasError() || value.isLoading()) {
                show(Gtk::make_managed<LoadingScreen>(std::string("Loading article...")));
                return;
            }
            auto* recovery = Gtk::make_managed<DeepLinkRecoveryScreen>(
                kUnavailableTitle, kUnavailableMessage, "Try again", [this, alive] {
                    if (alive) container_.invalidate(articleProvider(articleId_).def());
                });
            show(recovery);
            recovery_ = recovery;
        });
}

void EditArticleRouteEntry::show(Gtk::Widget* content) {
    recovery_ = nullptr;
    if (content_) remove(*content_);
    content_ = content;
    pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
    content_->show_all();
}

}  // namespace quorvane
