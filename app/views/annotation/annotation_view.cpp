#include "app/views/annotation/annotation_view.h"

#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <any>
#include <memory>

#include "app/models/cases/phi_refusal.h"
#include "app/models/comment/comment.h"
#include "app/providers/photo/photo_decoder_provider.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/image/photo_disk_cache.h"
#include "app/utils/semantic_labels.h"
#include "app/utils/uuid_text.h"
#include "app/views/annotation/annotation_controller.h"
#include "app/views/annotation/image_annotation_view.h"
#include "app/views/comments/comments_controller.h"
#include "app/views/launcher/floating_launcher.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/shared/image_view.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/shared_screens.h"
#include "platform/image/image_jobs.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/carousel/carousel.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/image_decode.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/ui_styles.h"
#include "platform/ui/zoomable_image_viewer.h"

namespace quorvane {

namespace {

constexpr const char* kEditorPageName = "annotate-case-photo";

void addAnnotationViewStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(
        ".annotation-view-stage { background-color: black; }"
        ".annotation-view-message { color: white; }"
        ".annotation-view-message.error { color: @error_color; }"
        ".annotation-view-counter { background-color: alpha(black, 0.5); padding: 6px; }"
        ".annotation-view-counter label { color: white; }"
        ".annotation-view-error { color: @error_color; }");
}

Gtk::Widget* zoomable(platform::PixbufPtr pixels, const std::string& label) {
    auto* viewer = Gtk::make_managed<platform::ZoomableImageViewer>();
    viewer->setImage(std::move(pixels));
    viewer->setAccessibleLabel(label);
    viewer->set_hexpand(true);
    viewer->set_vexpand(true);
    viewer->set_can_focus(true);
    return viewer;
}

// The editor's Save: the canvas captured, then the editor closed when it
// is still the page on top.
platform::Future<void> annotateAndCloseEditor(std::shared_ptr<AnnotationController> controller,
                                              platform::Router* router,
                                              std::shared_ptr<platform::WidgetLifetime::Token> editor) {
    SentryService::instance().captureUIEvent("AnnotateImageButtonPressed");
    auto capturing = controller->annotate();
    co_await std::move(capturing);
    if (!*editor) co_return;
    const platform::PageEntry* top = router->top();
    if (top && top->page && top->page->name == kEditorPageName) router->pop();
}

}  // namespace

// ---- AsyncPhotoView

AsyncPhotoView::AsyncPhotoView(PhotoModel photo, std::string label)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), photo_(std::move(photo)), label_(std::move(label)) {
    addAnnotationViewStyles();
    set_name("annotation-view-photo");
    set_hexpand(true);
    set_vexpand(true);
    a11y::setRole(*this, ATK_ROLE_IMAGE);
    a11y::setName(*this, label_);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_vexpand(true);
    spinner->start();
    setChild(spinner, Shown::spinner);
}

AsyncPhotoView::~AsyncPhotoView() { lifetime_.end(); }

void AsyncPhotoView::setChild(Gtk::Widget* child, Shown kind) {
    if (child_) platform::discardChild(*this, *child_);
    child_ = child;
    shown_ = kind;
    pack_start(*child_, Gtk::PACK_EXPAND_WIDGET);
    child_->show_all();
}

void AsyncPhotoView::on_map() {
    Gtk::Box::on_map();
    if (started_) return;
    started_ = true;
    if (photo_.hasImageBytes()) {
        decided_ = true;
        showBytes(*photo_.body);
        return;
    }
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!container) {
        decided(std::nullopt, false);
        return;
    }
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, *container, photoDecoderProvider(photo_),
                                     [this, alive](const platform::AsyncValue<std::optional<PhotoBytes>>& state) {
                                         if (!alive || decided_) return;
                                         if (state.hasError()) return decided(std::nullopt, true);
                                         if (!state.hasValue()) return;
                                         decided(*state.valueOrNull(), false);
                                     });
}

void AsyncPhotoView::decided(const std::optional<std::vector<std::uint8_t>>& bytes, bool failed) {
    decided_ = true;
    if (!failed && bytes && !bytes->empty()) return showBytes(*bytes);
    if (!photo_.url().empty()) return showUrl(platform::ProviderScope::of(*this));
    if (failed) return showMessage(kErrorText, "error");
    showMessage(kEmptyText, nullptr);
}

void AsyncPhotoView::showBytes(std::vector<std::uint8_t> bytes) {
    auto alive = lifetime_.token();
    auto decoding = platform::decodeImage(platform::image::imagingPool(), std::move(bytes));
    decoding.onResult([this, alive](const platform::PixbufPtr* pixels, std::exception_ptr) {
        if (!alive) return;
        if (!pixels || !*pixels) return showMessage(kErrorText, "error");
        setChild(zoomable(*pixels, label_), Shown::image);
    });
}

void AsyncPhotoView::showUrl(platform::ProviderContainer* container) {
    std::shared_ptr<ImageViewSources> sources;
    if (container) sources = platform::read(*container, imageViewSourcesProvider);
    if (!sources) sources = makeLocalImageViewSources();
    auto alive = lifetime_.token();
    auto addressing = sources->signedUrl(photo_, ImageTier::original);
    addressing.onResult([this, alive, sources](const std::string* url, std::exception_ptr error) {
        if (!alive) return;
        if (error || !url || url->empty()) return showMessage(kErrorText, "error");
        auto loading = sources->load(*url);
        loading.onResult([this, alive](const platform::PixbufPtr* pixels, std::exception_ptr) {
            if (!alive) return;
            if (!pixels || !*pixels) return showMessage(kErrorText, "error");
            setChild(zoomable(*pixels, label_), Shown::image);
        });
    });
}

void AsyncPhotoView::showMessage(const char* text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name("annotation-view-photo-message");
    label->get_style_context()->add_class("annotation-view-message");
    if (styleClass) label->get_style_context()->add_class(styleClass);
    label->set_halign(Gtk::ALIGN_CENTER);
    label->set_valign(Gtk::ALIGN_CENTER);
    label->set_vexpand(true);
    setChild(label, Shown::message);
}

// ---- AnnotationView

AnnotationView::AnnotationView(std::string caseId, std::string ownerId, std::vector<PhotoModel> photos, int index)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), caseId_(std::move(caseId)), ownerId_(std::move(ownerId)),
      photos_(std::move(photos)) {
    addAnnotationViewStyles();
    set_name("annotation-view");
    const int n = static_cast<int>(photos_.size());
    current_ = n == 0 ? 0 : std::clamp(index, 0, n - 1);
    commentId_ = newUuidText();

    auto* loading = Gtk::make_managed<LoadingScreen>(std::string("Loading..."));
    loading->set_name("annotation-view-loading");
    stack_.add(*loading, "loading");
    stack_.add(content_, "content");
    pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);

    auto* bar = Gtk::make_managed<PageBar>("Image", PageBar::Leading{
                                                        .icon = [] { return std::string("arrow_back"); },
                                                        .tooltip = [] { return std::string("Back"); },
                                                        .visible = [this] { return routerCanGoBack(*this); },
                                                        .onPressed = [this] { routerGoBack(*this); },
                                                    });
    annotate_.set_name("annotation-view-annotate");
    annotate_.set_relief(Gtk::RELIEF_NONE);
    auto* annotateRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* pen = Gtk::make_managed<Gtk::Image>();
    pen->set_from_icon_name("document-edit-symbolic", Gtk::ICON_SIZE_BUTTON);
    annotateRow->pack_start(*pen, Gtk::PACK_SHRINK);
    annotateRow->pack_start(*Gtk::make_managed<Gtk::Label>("Annotate"), Gtk::PACK_SHRINK);
    annotate_.add(*annotateRow);
    a11y::setName(annotate_, "Annotate");
    annotate_.signal_clicked().connect([this] { annotate().ignore(); });
    bar->pack_end(annotate_, Gtk::PACK_SHRINK);
    content_.pack_start(*bar, Gtk::PACK_SHRINK);

    upper_.get_style_context()->add_class("annotation-view-stage");
    upper_.set_name("annotation-view-stage");
    upper_.set_vexpand(true);
    platform::Carousel::Options options;
    options.dots = false;
    options.initialPage = static_cast<std::size_t>(current_);
    std::vector<std::optional<std::string>> captions;
    for (const auto& p : photos_) captions.push_back(p.caption);
    options.pageName = [captions](std::size_t i, std::size_t count) {
        return casePhotoSemanticLabel(i < captions.size() ? captions[i] : std::nullopt, static_cast<int>(i),
                                      static_cast<int>(count));
    };
    pager_ = Gtk::make_managed<platform::Carousel>(options);
    pager_->set_name("annotation-view-pager");
    std::vector<Gtk::Widget*> pages;
    for (int i = 0; i < n; ++i) pages.push_back(Gtk::make_managed<AsyncPhotoView>(photos_[i], labelAt(i)));
    pager_->setPages(pages);
    pager_->signalPageChanged().connect([this](std::size_t i) {
        current_ = static_cast<int>(i);
        refresh();
    });
    upper_.add(*pager_);
    counterStrip_.get_style_context()->add_class("annotation-view-counter");
    counterStrip_.set_valign(Gtk::ALIGN_END);
    counterStrip_.set_halign(Gtk::ALIGN_FILL);
    counter_.set_name("annotation-view-counter");
    counter_.set_hexpand(true);
    counterStrip_.pack_start(counter_, Gtk::PACK_EXPAND_WIDGET);
    counterStrip_.set_no_show_all(true);
    counter_.show();
    upper_.add_overlay(counterStrip_);
    upper_.set_overlay_pass_through(counterStrip_, true);
    content_.pack_start(upper_, Gtk::PACK_EXPAND_WIDGET);

    InputField::Params fp;
    fp.label = "Comment";
    fp.hint = std::string("Add a comment");
    fp.keyboardType = KeyboardType::multiline;
    fp.minLines = 1;
    fp.maxLines = 4;
    fp.key = "annotation-view-comment";
    fp.onChanged = [this](const std::string&) {
        error_.reset();
        refresh();
    };
    field_ = Gtk::make_managed<InputField>(fp);
    // Tab moves on to Save rather than typing a tab.
    if (Gtk::TextView* text = field_->textView()) text->set_accepts_tab(false);
    field_->set_margin_start(12);
    field_->set_margin_end(12);
    field_->set_margin_top(12);
    content_.pack_start(*field_, Gtk::PACK_SHRINK);
    errorLabel_.set_name("annotation-view-comment-error");
    errorLabel_.get_style_context()->add_class("annotation-view-error");
    errorLabel_.set_xalign(0);
    errorLabel_.set_line_wrap(true);
    errorLabel_.set_lines(3);
    errorLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
    errorLabel_.set_margin_start(16);
    errorLabel_.set_margin_end(16);
    errorLabel_.set_no_show_all(true);
    content_.pack_start(errorLabel_, Gtk::PACK_SHRINK);
    save_.set_name("annotation-view-save");
    save_.get_style_context()->add_class("suggested-action");
    save_.set_halign(Gtk::ALIGN_END);
    save_.set_margin_start(12);
    save_.set_margin_end(12);
    save_.set_margin_top(8);
    save_.set_margin_bottom(12);
    save_.set_no_show_all(true);
    save_.signal_clicked().connect([this] { save().ignore(); });
    content_.pack_start(save_, Gtk::PACK_SHRINK);

    stack_.set_visible_child("loading");
    show_all_children();
    refresh();
}

AnnotationView::~AnnotationView() { lifetime_.end(); }

std::string AnnotationView::labelAt(int index) const {
    const std::optional<std::string> caption =
        index >= 0 && index < static_cast<int>(photos_.size()) ? photos_[index].caption : std::nullopt;
    return casePhotoSemanticLabel(caption, index, static_cast<int>(photos_.size()));
}

bool AnnotationView::loadingShown() const { return stack_.get_visible_child_name() == "loading"; }

bool AnnotationView::annotatedShown() const { return annotatedViewer_ && annotatedViewer_->get_visible(); }

void AnnotationView::on_map() {
    Gtk::Box::on_map();
    if (started_) return;
    if (platform::ProviderContainer* container = platform::ProviderScope::of(*this)) start(*container);
}

void AnnotationView::start(platform::ProviderContainer& container) {
    started_ = true;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, annotationControllerProvider,
                                     [this, alive](const platform::AsyncValue<AnnotatedImage>& state) {
                                         if (!alive) return;
                                         annotationLoading_ = state.isLoading() && !state.hasValue();
                                         if (const AnnotatedImage* png = state.valueOrNull(); png && *png) {
                                             annotated_ = **png;
                                             showAnnotated(**png);
                                         }
                                         refresh();
                                     });
    platform::ProviderBinding::watch(*this, container, commentsControllerProvider(caseId_),
                                     [this, alive](const platform::AsyncValue<CommentsState>& state) {
                                         if (!alive) return;
                                         const CommentsState* s = state.valueOrNull();
                                         commentsLoading_ = s ? s->status == StateStatus::loading
                                                              : (state.isLoading() && !state.hasError());
                                         refresh();
                                     });
    platform::ProviderBinding::watch(*this, container, currentUIDProvider,
                                     [this, alive](const std::optional<std::string>& uid) {
                                         if (!alive) return;
                                         memberId_ = uid;
                                         refresh();
                                     });
}

void AnnotationView::showAnnotated(const std::vector<std::uint8_t>& png) {
    platform::PixbufPtr pixels;
    try {
        pixels = platform::decodeImageBytes(png);
    } catch (...) {
        return;
    }
    if (!annotatedViewer_) {
        annotatedViewer_ = Gtk::make_managed<platform::ZoomableImageViewer>();
        annotatedViewer_->set_name("annotation-view-annotated");
        annotatedViewer_->set_hexpand(true);
        annotatedViewer_->set_vexpand(true);
        annotatedViewer_->set_can_focus(true);
        upper_.add_overlay(*annotatedViewer_);
    }
    annotatedViewer_->setImage(std::move(pixels));
    annotatedViewer_->setAccessibleLabel(labelAt(current_) + ", annotated");
    annotatedViewer_->show();
    pager_->hide();
}

void AnnotationView::refresh() {
    stack_.set_visible_child((annotationLoading_ || commentsLoading_) && started_ ? "loading" : "content");
    const int n = static_cast<int>(photos_.size());
    const bool annotated = annotated_.has_value();
    counter_.set_text(std::to_string(current_ + 1) + " / " + std::to_string(n));
    counterStrip_.set_visible(!annotated && n > 1);
    if (!annotated) pager_->show();
    const bool hasText = field_ && !field_->text().empty();
    // Without the member's id the comment would go out without its author.
    const bool knowsMember = memberId_ && !memberId_->empty();
    save_.set_visible((hasText || annotated) && knowsMember);
    save_.set_sensitive(!saving_);
    errorLabel_.set_visible(error_.has_value());
    errorLabel_.set_text(error_.value_or(""));
}

platform::Future<void> AnnotationView::annotate() {
    if (photos_.empty() || ImageAnnotationView::mountedCount() > 0) co_return;
    platform::Router* router = platform::routerOf(*this);
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!router || !container) co_return;
    const PhotoModel photo = photos_[static_cast<std::size_t>(current_)];
    const std::string label = labelAt(current_);
    auto controller = platform::notifier(*container, annotationControllerProvider);
    auto alive = lifetime_.token();
    platform::PageRoute page;
    page.name = kEditorPageName;
    page.fullscreenDialog = true;
    page.builder = [photo, label, controller, router, container](platform::RouteContext&) -> Gtk::Widget* {
        auto editor = std::make_shared<platform::WidgetLifetime::Token>();
        auto* view = Gtk::make_managed<ImageAnnotationView>(
            photo, label, ImageAnnotationView::SaveDrawing{},
            [controller, router, editor]() { return annotateAndCloseEditor(controller, router, editor); },
            container);
        *editor = view->lifetimeToken();
        return view;
    };
    auto pushed = router->pushPage(std::move(page));
    co_await std::move(pushed);
}

platform::Future<std::optional<std::vector<std::uint8_t>>> AnnotationView::imageToAttach(
    platform::ProviderContainer* container) {
    if (annotated_) co_return annotated_;
    if (!container || photos_.empty()) co_return std::nullopt;
    const PhotoModel photo = photos_[static_cast<std::size_t>(current_)];
    // The photo decoder's answer for it: its own bytes first.
    if (photo.hasImageBytes()) co_return photo.body;
    {
        auto keep = platform::listen(*container, photoDecoderProvider(photo), [](const auto*, const auto&) {});
        std::optional<PhotoBytes> decoded;
        try {
            auto reading = platform::readFuture(*container, photoDecoderProvider(photo));
            decoded = co_await std::move(reading);
        } catch (...) {
            // A decoder failure leaves the image pipeline to try.
            decoded.reset();
        }
        if (decoded && !decoded->empty()) co_return *decoded;
    }
    // A signed storage photo has no decoder bytes: its full-size image comes
    // through the photo disk cache, without credentials.
    const std::string url = photo.tieredUrl(ImageTier::original);
    if (url.empty()) co_return std::nullopt;
    try {
        auto loading = photoImageProvider(url, photoDiskCacheOf(container))->load();
        auto bytes = co_await std::move(loading);
        if (!bytes.empty()) co_return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    } catch (...) {
        // Nothing to attach: the comment goes out as a plain one.
    }
    co_return std::nullopt;
}

platform::Future<void> AnnotationView::save() {
    if (saving_) co_return;
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!container || !memberId_ || memberId_->empty()) co_return;
    SentryService::instance().captureUIEvent("AddCommentButtonPressed");
    saving_ = true;
    refresh();
    auto alive = lifetime_.token();
    auto controller = platform::notifier(*container, commentsControllerProvider(caseId_));
    auto gathering = imageToAttach(container);
    std::optional<std::vector<std::uint8_t>> image = co_await std::move(gathering);
    if (!alive) co_return;

    if (!pendingId_) {
        Comment comment;
        comment.id = commentId_;
        comment.commentText = field_->text();
        comment.commentType = image ? CommentType::image : CommentType::general;
        comment.createdAt = platform::Clock::system().now().toLocal();
        comment.creatorId = *memberId_;
        comment.postableId = caseId_;
        std::optional<CommentAddOutcome> outcome;
        std::optional<std::string> refusal;
        try {
            auto adding = controller->add(std::move(comment), ownerId_, PostKind::cases, image);
            outcome = co_await std::move(adding);
        } catch (const PhiRefusal& refused) {
            refusal = refused.message.empty() ? std::string(PhiRefusal::kDefaultMessage) : refused.message;
        }
        if (!alive) co_return;
        saving_ = false;
        if (refusal) {
            error_ = refusal;
            refresh();
            co_return;
        }
        refresh();
        if (*outcome == CommentAddOutcome::posted) {
            field_->setText("");
            commentId_ = newUuidText();
            close();
            co_return;
        }
        if (*outcome == CommentAddOutcome::postedWithoutImage) {
            pendingId_ = commentId_;
            auto shown = CDialog{kNotAttachedTitle, kNotAttachedText}.show(*this);
            co_await std::move(shown);
            co_return;
        }
        auto shown = CDialog{kPostFailedTitle, kPostFailedText}.show(*this);
        co_await std::move(shown);
        co_return;
    }

    bool attached = false;
    if (image) {
        auto attaching = controller->attachImageToComment(*pendingId_, *image);
        attached = co_await std::move(attaching);
    }
    if (!alive) co_return;
    saving_ = false;
    refresh();
    if (attached) {
        pendingId_.reset();
        field_->setText("");
        close();
        co_return;
    }
    auto shown = CDialog{kAttachFailedTitle, kAttachFailedText}.show(*this);
    co_await std::move(shown);
}

void AnnotationView::close() { routerGoBack(*this); }

void openCasePhotoViewer(Gtk::Widget& context, std::string caseId, std::string ownerId,
                         std::vector<PhotoModel> photos, int index) {
    platform::Router* router = platform::routerOf(context);
    if (!router) return;
    platform::PageRoute page;
    page.name = AnnotationView::kPageName;
    page.builder = [caseId, ownerId, photos, index](platform::RouteContext&) -> Gtk::Widget* {
        auto* viewer = Gtk::make_managed<AnnotationView>(caseId, ownerId, photos, index);
        return Gtk::make_managed<SuppressFloatingLauncher>(*viewer);
    };
    router->pushPage(std::move(page)).ignore();
}

}  // namespace quorvane
