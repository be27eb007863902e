#include "app/views/cases/detail/case_detail_page.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/separator.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "app/api/endpoints.h"
#include "app/config/router/records/main.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/date_utils.h"
#include "app/views/cases/export/case_export_sheet.h"
#include "app/views/cases/add_comment/shared_to_spaces_provider.h"
#include "app/views/cases/case_treatments_view.h"
#include "app/views/cases/components/case_images_view.h"
#include "app/views/cases/detail/case_cdt_summary.h"
#include "app/views/cases/detail/case_sharing.h"
#include "app/views/cases/upload/case_upload_cards.h"
#include "app/views/cases/upload/case_upload_queue.h"
#include "app/views/comments/comments_controller.h"
#include "app/views/comments/comments_view.h"
#include "app/views/comments/inline_comment_composer.h"
#include "app/views/cbde/case_courses.h"
#include "app/views/galleries/gallery_page.h"
#include "app/views/invites/share_link_for.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/reports/report_content_sheet.h"
#include "app/views/shared/user/owner_card.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/veska_chat/components/ask_veska_button.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/share_link.h"
#include "app/widgets/shared/shared_screens.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/markdown/markdown_view.h"
#include "platform/ui/pull_to_refresh.h"

namespace quorvane {

namespace {

constexpr auto kCaseDetailSnackBar = std::chrono::seconds(4);

void caseDetailUiEvent(const char* name) { SentryService::instance().captureUIEvent(name); }

Gtk::Widget* caseDetailCard(Gtk::Widget* child, const std::string& name) {
    auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    frame->set_name(name);
    frame->get_style_context()->add_class("card");
    frame->set_border_width(12);
    frame->pack_start(*child, Gtk::PACK_SHRINK);
    return frame;
}

Gtk::Button* caseMenuRow(const std::string& key, const char* icon, const std::string& label, bool danger = false) {
    auto* row = Gtk::make_managed<Gtk::Button>();
    row->set_name(key);
    row->set_relief(Gtk::RELIEF_NONE);
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    inner->pack_start(*Gtk::make_managed<Gtk::Image>(icon, Gtk::ICON_SIZE_MENU), Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(label);
    text->set_xalign(0);
    inner->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    row->add(*inner);
    if (danger) row->get_style_context()->add_class("destructive-action");
    a11y::setName(*row, label);
    return row;
}

std::string caseMenuRowLabel(Gtk::Widget* row) {
    AtkObject* a = gtk_widget_get_accessible(row->gobj());
    const char* n = a ? atk_object_get_name(a) : nullptr;
    return n ? n : "";
}

Gtk::Widget* caseScreen(const char* title, const char* message, const char* icon, std::function<void()> action = {}) {
    DeadEndScreen::Params p{.title = title, .message = message, .icon = icon};
    if (action) {
        p.actionLabel = std::string("Try again");
        p.onAction = std::move(action);
    }
    return Gtk::make_managed<DeadEndScreen>(p);
}

}  // namespace

int caseDetailCoverIndex(const std::vector<PhotoModel>& photos) {
    if (photos.empty()) return 0;
    for (std::size_t i = 0; i < photos.size(); ++i)
        if (photos[i].isPrimary) return static_cast<int>(std::min(i, photos.size() - 1));
    return 0;
}

std::string caseDetailStatusText(const CaseModel& theCase) {
    const auto& status = theCase.fields().status;
    if (!status) return "Planned";
    return std::string(status->label());
}

std::string casePublicLink(const CaseModel& theCase) {
    const auto& shortId = theCase.fields().shortId;
    if (shortId && !shortId->empty()) return Endpoints::publicCaseShortLink(*shortId);
    return Endpoints::publicCaseUuidLink(theCase.id());
}

PostablePtr findLoadedCase(const std::vector<PostablePtr>& posts, const std::string& caseId) {
    for (const PostablePtr& p : posts)
        if (p && p->id() == caseId && dynamic_cast<const CaseModel*>(p.get())) return p;
    return nullptr;
}

CaseDetailAppBarTitle::CaseDetailAppBarTitle(const std::string& title) {
    set_name("case-detail-title");
    set_text(title);
    set_xalign(0);
    set_ellipsize(Pango::ELLIPSIZE_END);
    get_style_context()->add_class("text-title-large");
}

CaseDetailBackButton::CaseDetailBackButton() {
    set_name("case-detail-back");
    set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    set_relief(Gtk::RELIEF_NONE);
    set_tooltip_text("Go Back");
    a11y::setName(*this, "Go Back");
    signal_clicked().connect([this] { DeadEndScreen::leave(*this); });
}

CaseUnavailableScreen::CaseUnavailableScreen()
    : DeadEndScreen({.title = "Case not found",
                     .message = "This case may have been deleted, or it may be shared only with a space you're not in.",
                     .icon = "search_off"}) {
    set_name("case-unavailable-screen");
}

// ---------------------------------------------------------------------------

CaseDetailPage::CaseDetailPage(platform::ProviderContainer& container, std::string caseId, bool scrollToComments,
                               bool showFeedback)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      caseId_(std::move(caseId)),
      scrollToCommentsOnOpen_(scrollToComments),
      showFeedback_(showFeedback) {
    set_name("case-detail-page");
    set_hexpand(true);
    set_vexpand(true);
    watch();
    rebuild();
    auto alive = lifetime_.token();
    // The feed may hold the case with its reduced photo list only.
    platform::addPostFrameCallback([this, alive] {
        if (!alive || !open_) return;
        platform::notifier(container_, postableControllerProvider)->restoreFullPhotos(caseId_).ignore();
    });
}

CaseDetailPage::~CaseDetailPage() {
    open_ = false;
    scrollTimer_.cancel();
    scrolled_.disconnect();
    for (auto& s : subscriptions_) s.close();
    lifetime_.end();
}

void CaseDetailPage::watch() {
    auto alive = lifetime_.token();
    auto queue = [this, alive] {
        if (!alive || rebuildQueued_) return;
        rebuildQueued_ = true;
        platform::EventLoop::current().postMicrotask([this, alive] {
            if (!alive) return;
            rebuildQueued_ = false;
            rebuild();
        });
    };
    subscriptions_.push_back(platform::listen(container_, postableControllerProvider, [queue](auto*, const auto&) { queue(); }));
    subscriptions_.push_back(platform::listen(container_, currentUIDAsyncProvider, [queue](auto*, const auto&) { queue(); }));
    subscriptions_.push_back(platform::listen(container_, enrolledCoursesProvider, [queue](auto*, const auto&) { queue(); }));
    const std::string id = caseId_;
    subscriptions_.push_back(platform::listen(
        container_,
        platform::Selection(caseUploadQueueProvider,
                            [id](const CaseUploadBatches& b) { return caseUploadsInFlight(b, id); }),
        [queue](auto*, const auto&) { queue(); }));
}

void CaseDetailPage::showScreen(Shown shown, Gtk::Widget* screen) {
    shown_ = shown;
    case_.reset();
    scrolled_.disconnect();
    scroller_ = nullptr;
    pull_ = nullptr;
    shareButton_ = nullptr;
    menuButton_ = nullptr;
    menuBox_ = nullptr;
    comments_ = nullptr;
    composer_ = nullptr;
    if (content_) platform::discardChild(*this, *content_);
    content_ = screen;
    pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
    content_->show_all();
}

void CaseDetailPage::rebuild() {
    if (!open_) return;
    const auto uid = platform::read(container_, currentUIDAsyncProvider);
    if (uid.hasError() && !uid.hasValue()) {
        if (shown_ != Shown::initializing)
            showScreen(Shown::initializing, Gtk::make_managed<LoadingScreen>(std::string("Initializing..."),
                                                                               std::string("Please wait while we set up your session.")));
        return;
    }
    memberId_ = uid.valueOrNull() ? *uid.valueOrNull() : std::string();
    const auto controller = platform::read(container_, postableControllerProvider);
    const PostableState* state = controller.valueOrNull();
    if (!state) {
        if (controller.hasError() && !controller.isLoading()) {
            if (shown_ != Shown::unavailable)
                showScreen(Shown::unavailable, caseScreen("Couldn't load this case", "Check your connection and try again.",
                                                          "cloud_off", [this] { retry(); }));
        } else if (shown_ != Shown::loading) {
            showScreen(Shown::loading, Gtk::make_managed<LoadingScreen>(std::string("Loading...")));
        }
        return;
    }
    PostablePtr found = findLoadedCase(state->postables, caseId_);
    if (found) {
        loadRequested_ = false;
        loadFailure_.reset();
        showCase(std::static_pointer_cast<const CaseModel>(found));
        return;
    }
    if (deleting_) return;  // the case is gone while the server decides
    if (loadFailure_) {
        switch (*loadFailure_) {
            case PostableFetchFailure::notFound:
                if (shown_ != Shown::notFound)
                    showScreen(Shown::notFound, Gtk::make_managed<CaseUnavailableScreen>());
                return;
            case PostableFetchFailure::forbidden:
                if (shown_ != Shown::forbidden)
                    showScreen(Shown::forbidden,
                               caseScreen("Case unavailable", "You don't have access to this case.", "lock"));
                return;
            default:
                if (shown_ != Shown::unavailable)
                    showScreen(Shown::unavailable, caseScreen("Couldn't load this case", "Check your connection and try again.",
                                                              "cloud_off", [this] { retry(); }));
                return;
        }
    }
    if (!loadRequested_) startLoad();
    if (shown_ != Shown::loadingCase)
        showScreen(Shown::loadingCase, Gtk::make_managed<LoadingScreen>(std::string("Loading case details..."),
                                                                         std::string("Please wait while we fetch the case information.")));
}

void CaseDetailPage::startLoad() {
    loadRequested_ = true;
    auto alive = lifetime_.token();
    auto loading = platform::notifier(container_, postableControllerProvider)->loadCaseById(caseId_);
    loading.onResult([this, alive](const std::optional<PostableFetchFailure>* answer, std::exception_ptr error) {
        if (!alive || !open_) return;
        std::optional<PostableFetchFailure> failure;
        if (error) failure = PostableFetchFailure::unavailable;
        else if (answer) failure = *answer;
        if (!failure) return;
        loadFailure_ = failure;
        rebuild();
    });
}

void CaseDetailPage::retry() {
    const auto controller = platform::read(container_, postableControllerProvider);
    if (controller.hasError() && !controller.hasValue()) container_.invalidate(postableControllerProvider.def());
    loadRequested_ = false;
    loadFailure_.reset();
    rebuild();
}

Gtk::Widget* CaseDetailPage::commentsHeader() const { return comments_ ? comments_->header() : nullptr; }

Gtk::Widget* CaseDetailPage::menuItem(const std::string& key) const {
    if (!menuBox_) return nullptr;
    for (Gtk::Widget* w : menuBox_->get_children())
        if (w->get_name() == key) return w;
    return nullptr;
}

std::vector<std::string> CaseDetailPage::menuLabels() const {
    std::vector<std::string> out;
    if (!menuBox_) return out;
    for (Gtk::Widget* w : menuBox_->get_children()) out.push_back(caseMenuRowLabel(w));
    return out;
}

Gtk::Widget* CaseDetailPage::buildMenu(const CaseModel& theCase) {
    menuButton_ = Gtk::make_managed<Gtk::MenuButton>();
    menuButton_->set_relief(Gtk::RELIEF_NONE);
    menuButton_->set_image_from_icon_name("view-more-symbolic", Gtk::ICON_SIZE_BUTTON);
    auto* popover = Gtk::make_managed<Gtk::Popover>(*menuButton_);
    menuBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    menuBox_->set_border_width(6);
    popover->add(*menuBox_);
    menuButton_->set_popover(*popover);
    auto alive = lifetime_.token();
    auto add = [this, popover, alive](Gtk::Button* row, std::function<void()> action) {
        row->signal_clicked().connect([popover, alive, action] {
            if (!alive) return;
            popover->popdown();
            action();
        });
        menuBox_->pack_start(*row, Gtk::PACK_SHRINK);
    };
    if (!owner_) {
        menuButton_->set_name("case-viewer-actions-menu");
        menuButton_->set_tooltip_text("More actions");
        a11y::setName(*menuButton_, "More actions");
        add(caseMenuRow("case-report-menu-item", "emoji-flags-symbolic", "Report"), [this] { report(); });
        menuBox_->show_all();
        return menuButton_;
    }
    menuButton_->set_name("case-owner-actions-menu");
    menuButton_->set_tooltip_text("Case actions");
    a11y::setName(*menuButton_, "Case actions");
    auto* edit = caseMenuRow("case-edit-menu-item", "document-edit-symbolic",
                             uploadsInFlight_ ? "Edit (photos not uploaded yet)" : "Edit");
    edit->set_sensitive(!uploadsInFlight_);
    add(edit, [this] { editCase(); });
    if (hasCourses_) {
        add(caseMenuRow("case-submit-for-review-menu-item", "mail-send-symbolic", "Submit for review"), [this, alive] {
            caseDetailUiEvent("SubmitCaseForReviewPressed");
            StartSubmissionFlow::show(*this, container_, caseId_, memberId_).ignore();
        });
    }
    add(caseMenuRow("case-export-card-menu-item", "document-save-symbolic", "Export card\u2026"), [this] { exportCard(); });
    if (!theCase.fields().photos.empty())
        add(caseMenuRow("case-gallery-menu-item", "image-x-generic-symbolic", "Gallery"), [this] { openGallery(); });
    add(caseMenuRow("case-manage-sharing-menu-item", "emblem-shared-symbolic", "Manage sharing"), [this] { manageSharing(); });
    add(caseMenuRow("case-delete-menu-item", "user-trash-symbolic", "Delete", true),
        [this] { confirmAndDelete().ignore(); });
    menuBox_->show_all();
    return menuButton_;
}

Gtk::Widget* CaseDetailPage::buildBar(const CaseModel& theCase) {
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    bar->set_name("case-detail-bar");
    bar->set_border_width(4);
    bar->pack_start(*Gtk::make_managed<CaseDetailBackButton>(), Gtk::PACK_SHRINK);
    bar->pack_start(*Gtk::make_managed<CaseDetailAppBarTitle>(theCase.fields().title), Gtk::PACK_EXPAND_WIDGET);
    bar->pack_start(*Gtk::make_managed<AskVeskaButton>(caseId_), Gtk::PACK_SHRINK);
    shareButton_ = Gtk::make_managed<Gtk::Button>();
    shareButton_->set_name("case-share-button");
    shareButton_->set_image_from_icon_name("send-to-symbolic", Gtk::ICON_SIZE_BUTTON);
    shareButton_->set_relief(Gtk::RELIEF_NONE);
    shareButton_->set_tooltip_text("Share");
    a11y::setName(*shareButton_, "Share");
    auto alive = lifetime_.token();
    shareButton_->signal_clicked().connect([this, alive] {
        if (alive) share();
    });
    bar->pack_start(*shareButton_, Gtk::PACK_SHRINK);
    bar->pack_start(*buildMenu(theCase), Gtk::PACK_SHRINK);
    return bar;
}

Gtk::Widget* CaseDetailPage::buildHeaderCard(const CaseModel& theCase) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_name("case-detail-header");
    row->pack_start(*Gtk::make_managed<OwnerCard>(OwnerCard::Params{.uid = theCase.fields().ownerId}), Gtk::PACK_SHRINK);
    auto* end = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    end->set_halign(Gtk::ALIGN_END);
    end->set_hexpand(true);
    auto* pill = Gtk::make_managed<Gtk::Label>(caseDetailStatusText(theCase));
    pill->set_name("case-detail-status");
    pill->set_halign(Gtk::ALIGN_END);
    pill->get_style_context()->add_class("pill");
    end->pack_start(*pill, Gtk::PACK_SHRINK);
    // The loop's clock, as the feed's tiles read it, so both give one age.
    const platform::LoopClock clock(platform::EventLoop::current());
    auto* date = Gtk::make_managed<Gtk::Label>(formatShortDate(theCase.fields().createdAt, clock));
    date->set_name("case-detail-date");
    date->set_halign(Gtk::ALIGN_END);
    date->get_style_context()->add_class("dim-label");
    end->pack_start(*date, Gtk::PACK_SHRINK);
    row->pack_start(*end, Gtk::PACK_EXPAND_WIDGET);
    return caseDetailCard(row, "case-detail-header-card");
}

void CaseDetailPage::showCase(const std::shared_ptr<const CaseModel>& theCase) {
    const bool owner = !memberId_.empty() && theCase->fields().ownerId == memberId_;
    const bool inFlight = caseUploadsInFlight(platform::read(container_, caseUploadQueueProvider), caseId_);
    const bool courses = hasEnrolledCourses(platform::read(container_, enrolledCoursesProvider));
    if (shown_ == Shown::theCase && case_ == theCase && owner == owner_ && inFlight == uploadsInFlight_ &&
        courses == hasCourses_)
        return;
    ++builds_;
    owner_ = owner;
    uploadsInFlight_ = inFlight;
    hasCourses_ = courses;
    // What the member typed and where the page stood survive the new build.
    std::string typed = composer_ ? composer_->text() : std::string();
    const double offset = scroller_ ? scroller_->get_vadjustment()->get_value() : 0;
    const bool wasShown = shown_ == Shown::theCase;
    const CaseModel& c = *theCase;
    const auto& f = c.fields();
    auto alive = lifetime_.token();

    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    page->set_name("case-detail-content");
    Gtk::Widget* bar = buildBar(c);

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_name("case-detail-column");
    column->set_border_width(16);
    if (owner_ && showFeedback_)
        column->pack_start(*Gtk::make_managed<CaseFeedbackSection>(container_, caseId_, memberId_, true), Gtk::PACK_SHRINK);
    if (owner_) {
        column->pack_start(*Gtk::make_managed<CaseUploadProgressCard>(container_, caseId_), Gtk::PACK_SHRINK);
        std::set<std::int64_t> stored;
        for (const PhotoModel& p : f.photos)
            if (!p.hasImageBytes()) stored.insert(p.displayOrder);
        column->pack_start(*Gtk::make_managed<CaseUploadRecoveryCard>(container_, caseId_, stored, f.isCaseDetailsFetched),
                           Gtk::PACK_SHRINK);
    }
    CaseImagesView::Params images{.caseId = caseId_,
                                  .ownerId = f.ownerId,
                                  .photos = f.photos,
                                  .coverIndex = caseDetailCoverIndex(f.photos),
                                  .detailsFetched = f.isCaseDetailsFetched};
    if (owner_) {
        images.photoOptionsAction = [this, alive](const PhotoModel& photo) {
            if (!alive || !case_) return;
            caseDetailUiEvent("ExportCasePhotoPressed");
            CaseExportSheet::show(*this, container_, *case_, photo).ignore();
        };
    }
    column->pack_start(*Gtk::make_managed<CaseImagesView>(images), Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<CaseCdtSummary>(container_, c, memberId_), Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<SharedToChips>(container_, caseId_, owner_), Gtk::PACK_SHRINK);
    if (owner_ && !showFeedback_)
        column->pack_start(*Gtk::make_managed<CaseFeedbackSection>(container_, caseId_, memberId_, false), Gtk::PACK_SHRINK);
    column->pack_start(*buildHeaderCard(c), Gtk::PACK_SHRINK);
    if (!f.caseTreatments.empty())
        column->pack_start(*caseDetailCard(Gtk::make_managed<CaseTreatmentsView>(f.caseTreatments), "case-detail-treatments"),
                           Gtk::PACK_SHRINK);
    auto* description = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    auto* heading = Gtk::make_managed<Gtk::Label>();
    heading->set_markup("<b>Description</b>");
    heading->set_xalign(0);
    description->pack_start(*heading, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<platform::MarkdownView>();
    text->set_name("case-description-text");
    text->setMarkdown(f.description);
    text->set_hexpand(true);
    description->pack_start(*text, Gtk::PACK_SHRINK);
    column->pack_start(*caseDetailCard(description, "case-detail-description"), Gtk::PACK_SHRINK);

    const auto& likers = c.favoriteUserIds();
    composer_ = Gtk::make_managed<InlineCommentComposer>(
        InlineCommentComposer::Params{.postId = caseId_, .postCreatorId = f.ownerId, .postKind = PostKind::cases});
    composer_->set_name("case-inline-comment-composer");
    if (!typed.empty()) composer_->setText(typed);
    comments_ = Gtk::make_managed<CommentsView>(CommentsView::Params{
        .postId = caseId_,
        .postCreatorId = f.ownerId,
        .postKind = PostKind::cases,
        .likeCount = static_cast<int>(likers.size()),
        .isLiked = std::find(likers.begin(), likers.end(), memberId_) != likers.end(),
        .onLikeTap = [this, alive] { if (alive) like(); },
        .onCommentsTap =
            [this, alive] {
                if (!alive) return;
                caseDetailUiEvent("InlineCommentFocused");
                scrollToComments();
            },
        .composer = composer_});
    comments_->set_name("case-comments");
    column->pack_start(*comments_, Gtk::PACK_SHRINK);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("case-detail-scroll");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    scroller->add(*Gtk::make_managed<MPageWidth>(kColumnWidth, column));
    auto* pull = Gtk::make_managed<platform::PullToRefresh>(*scroller, [this, alive]() -> platform::Future<void> {
        if (!alive) return platform::Future<void>::ready({});
        return refresh();
    });
    page->pack_start(*bar, Gtk::PACK_SHRINK);
    page->pack_start(*pull, Gtk::PACK_EXPAND_WIDGET);

    // Swap in the new build.
    scrolled_.disconnect();
    if (content_) platform::discardChild(*this, *content_);
    content_ = page;
    shown_ = Shown::theCase;
    case_ = theCase;
    scroller_ = scroller;
    pull_ = pull;
    pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
    page->show_all();
    scrolled_ = scroller_->get_vadjustment()->signal_value_changed().connect([this, alive] {
        if (alive) checkOlderComments();
    });
    if (wasShown && offset > 0) {
        platform::addPostFrameCallback([this, alive, offset] {
            if (alive && scroller_) scroller_->get_vadjustment()->set_value(offset);
        });
    }
    if (scrollToCommentsOnOpen_ && !commentsScrollScheduled_) {
        commentsScrollScheduled_ = true;
        platform::addPostFrameCallback([this, alive] {
            if (alive) commentsScrollStep();
        });
    }
}

// ---------------------------------------------------------------------------
// Scrolling to the comments

void CaseDetailPage::scheduleCommentsScroll(platform::Duration delay) {
    scrollTimer_.cancel();
    auto alive = lifetime_.token();
    scrollTimer_ = platform::EventLoop::current().postDelayed(delay, [this, alive] {
        if (alive && open_) commentsScrollStep();
    });
}

void CaseDetailPage::commentsScrollStep() {
    if (!open_) return;
    const auto comments = platform::read(container_, commentsControllerProvider(caseId_));
    if (!comments.isLoading() || comments.hasValue() || comments.hasError()) {
        if (comments.hasValue() || comments.hasError()) {
            scrollTimer_.cancel();
            auto alive = lifetime_.token();
            scrollTimer_ = platform::EventLoop::current().postDelayed(std::chrono::milliseconds(500), [this, alive] {
                if (alive && open_) scrollToComments();
            });
            return;
        }
    }
    if (commentsScrollRetries_ >= kMaxScrollRetries) return;
    ++commentsScrollRetries_;
    scheduleCommentsScroll(std::chrono::seconds(1));
}

void CaseDetailPage::animateScrollTo(double target) {
    if (!scroller_) return;
    auto adj = scroller_->get_vadjustment();
    const double from = adj->get_value();
    auto alive = lifetime_.token();
    scrollTween_
        .start({.duration = std::chrono::milliseconds(500), .curve = platform::Curve::easeInOut,
                .reducedMotion = platform::reducedMotionFor(*this)},
               [this, alive, from, target](double t) {
                   if (alive && scroller_) scroller_->get_vadjustment()->set_value(platform::lerp(from, target, t));
               })
        .ignore();
}

void CaseDetailPage::fallbackScroll() {
    if (!scroller_) return;
    auto adj = scroller_->get_vadjustment();
    animateScrollTo(0.7 * std::max(0.0, adj->get_upper() - adj->get_page_size()));
}

void CaseDetailPage::scrollToComments() {
    if (!open_ || !scroller_) return;
    auto alive = lifetime_.token();
    if (composer_ && composer_->get_mapped()) {
        auto revealing = revealCommentComposer(composer_, [this, alive] { return alive && open_; });
        revealing.onResult([this, alive](const bool*, std::exception_ptr) {
            if (!alive || !open_) return;
            scrollTimer_.cancel();
            scrollTimer_ = platform::EventLoop::current().postDelayed(std::chrono::milliseconds(600), [this, alive] {
                if (!alive || !open_ || !composer_ || !scroller_) return;
                int x = 0;
                int y = 0;
                const bool placed = composer_->translate_coordinates(*scroller_, 0, 0, x, y);
                const int height = composer_->get_allocated_height();
                const double viewport = scroller_->get_vadjustment()->get_page_size();
                if (!placed || y < 0 || y + height > viewport)
                    revealCommentComposer(composer_, [this, alive] { return alive && open_; }).ignore();
            });
        });
        return;
    }
    Gtk::Widget* header = commentsHeader();
    if (!header || !header->get_mapped()) {
        fallbackScroll();
        return;
    }
    int x = 0;
    int y = 0;
    if (!header->translate_coordinates(*scroller_, 0, 0, x, y)) {
        fallbackScroll();
        return;
    }
    auto adj = scroller_->get_vadjustment();
    const double maxExtent = std::max(0.0, adj->get_upper() - adj->get_page_size());
    const double target = std::clamp(y + adj->get_value() - 0.2 * adj->get_page_size(), 0.0, maxExtent);
    animateScrollTo(target);
}

void CaseDetailPage::checkOlderComments() {
    if (!open_ || !scroller_) return;
    auto adj = scroller_->get_vadjustment();
    const double below = adj->get_upper() - adj->get_page_size() - adj->get_value();
    if (below > kOlderCommentsDistance) return;
    const auto comments = platform::read(container_, commentsControllerProvider(caseId_));
    const CommentsState* s = comments.valueOrNull();
    if (s && s->hasOlder && !s->isLoadingOlder && !s->olderFailed)
        platform::notifier(container_, commentsControllerProvider(caseId_))->loadOlder().ignore();
}

// ---------------------------------------------------------------------------
// Refresh

platform::Future<void> CaseDetailPage::refresh() {
    auto alive = lifetime_.token();
    // The page may close while this waits: only locals are used until then.
    platform::ProviderContainer& container = container_;
    const std::string caseId = caseId_;
    const std::string memberId = memberId_;
    const auto controller = platform::read(container, postableControllerProvider);
    const PostableState* state = controller.valueOrNull();
    PostablePtr present = state ? findLoadedCase(state->postables, caseId) : nullptr;
    const bool ownerRefresh = present && !memberId.empty() && present->ownerId() == memberId;
    const bool wasPresent = present != nullptr;
    // Held until the refresh ends so that no source is dropped meanwhile.
    std::vector<platform::ProviderSubscription> held;
    auto commentsSource = commentsControllerProvider(caseId);
    auto spacesSource = sharedToSpacesProvider(caseId);
    container.invalidate(commentsSource.def());
    container.invalidate(spacesSource.def());
    held.push_back(platform::listen(container, commentsSource, [](auto*, const auto&) {}));
    held.push_back(platform::listen(container, spacesSource, [](auto*, const auto&) {}));
    if (ownerRefresh) {
        container.invalidate(caseSubmissionsProvider(caseId).def());
        container.invalidate(caseAssessmentsProvider(CaseAssessmentsKey{caseId}).def());
        held.push_back(platform::listen(container, caseSubmissionsProvider(caseId), [](auto*, const auto&) {}));
        held.push_back(platform::listen(container, caseAssessmentsProvider(CaseAssessmentsKey{caseId}), [](auto*, const auto&) {}));
    }
    bool sourceFailed = false;
    bool unexpected = false;
    std::optional<PostableFetchFailure> answer;
    try {
        auto refreshing = platform::notifier(container, postableControllerProvider)->refreshCaseById(caseId);
        auto comments = platform::readFuture(container, commentsSource);
        try {
            auto c = co_await std::move(comments);
            (void)c;
        } catch (...) {
            sourceFailed = true;
        }
        auto spaces = platform::readFuture(container, spacesSource);
        try {
            auto s = co_await std::move(spaces);
            (void)s;
        } catch (...) {
            sourceFailed = true;
        }
        if (ownerRefresh) {
            auto submissions = platform::readFuture(container, caseSubmissionsProvider(caseId));
            try {
                auto s = co_await std::move(submissions);
                (void)s;
            } catch (...) {
                sourceFailed = true;
            }
            auto assessments = platform::readFuture(container, caseAssessmentsProvider(CaseAssessmentsKey{caseId}));
            try {
                auto a = co_await std::move(assessments);
                (void)a;
            } catch (...) {
                sourceFailed = true;
            }
        }
        auto result = co_await std::move(refreshing);
        answer = result;
    } catch (...) {
        unexpected = true;
    }
    for (auto& h : held) h.close();
    if (!alive || !open_) co_return;
    WidgetSnackBarContext messenger(*this);
    if (unexpected) {
        SnackBarMessenger::showError(messenger, kCaseRefreshFailedText, kCaseDetailSnackBar);
        co_return;
    }
    if (answer == PostableFetchFailure::forbidden || answer == PostableFetchFailure::notFound) {
        loadRequested_ = true;
        loadFailure_ = answer;
        platform::notifier(container_, postableControllerProvider)->evictCase(caseId_);
        rebuild();
        co_return;
    }
    if (sourceFailed || (answer && wasPresent)) {
        SnackBarMessenger::showError(messenger, kCaseRefreshFailedText, kCaseDetailSnackBar);
        co_return;
    }
    loadFailure_ = answer;
    loadRequested_ = answer.has_value();
    rebuild();
}

// ---------------------------------------------------------------------------
// Actions

void CaseDetailPage::like() {
    caseDetailUiEvent("CaseLikeDislikePressed");
    platform::notifier(container_, postableControllerProvider)->toggleFavoriteCase(caseId_, case_).ignore();
}

void CaseDetailPage::share() {
    if (!case_) return;
    caseDetailUiEvent("ShareCasePressed");
    if (!owner_) {
        shareLink().ignore();
        return;
    }
    auto alive = lifetime_.token();
    auto choosing = platform::showBottomSheet<std::string>(
        *this, [](std::shared_ptr<platform::DialogHandle<std::string>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<std::string>> weak = handle;
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
            box->set_name("case-share-options");
            box->set_border_width(12);
            auto* link = caseMenuRow("case-share-link-option", "insert-link-symbolic", "Share link");
            link->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->close("link");
            });
            auto* insta = caseMenuRow("case-share-instagram-option", "camera-photo-symbolic", "Share to Instagram");
            insta->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->close("instagram");
            });
            box->pack_start(*link, Gtk::PACK_SHRINK);
            box->pack_start(*insta, Gtk::PACK_SHRINK);
            return box;
        });
    choosing.onResult([this, alive](const std::optional<std::string>* choice, std::exception_ptr) {
        if (!alive || !open_ || !choice || !*choice) return;
        if (**choice == "link") {
            shareLink().ignore();
        } else if (**choice == "instagram" && case_) {
            caseDetailUiEvent("ShareToInstagramPressed");
            CaseExportSheet::show(*this, container_, *case_, std::nullopt, true).ignore();
        }
    });
}

platform::Future<void> CaseDetailPage::shareLink() {
    if (!case_) co_return;
    auto alive = lifetime_.token();
    auto asking = shareLinkFor(container_, casePublicLink(*case_), caseId_);
    auto link = co_await std::move(asking);
    if (!alive || !open_) co_return;
    auto sharing = shareLinkWithFeedback(*this, link, shareButton_);
    co_await std::move(sharing);
}

void CaseDetailPage::editCase() {
    if (!case_ || !owner_ || uploadsInFlight_) return;
    caseDetailUiEvent("EditCasePressed");
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    EditCasePageRoute route;
    route.caseId = caseId_;
    route.caseModel = *case_;
    router->push(route.location(), route.extra()).ignore();
}

void CaseDetailPage::exportCard() {
    if (!case_) return;
    caseDetailUiEvent("ExportCaseCardPressed");
    CaseExportSheet::show(*this, container_, *case_).ignore();
}

void CaseDetailPage::manageSharing() {
    caseDetailUiEvent("ManageSharingPressed");
    ManageSharingSheet::show(*this, container_, caseId_).ignore();
}

void CaseDetailPage::report() {
    caseDetailUiEvent("ReportCasePressed");
    ReportContentSheet::show(*this, container_, caseId_, ReportTargetType::case_).ignore();
}

void CaseDetailPage::openGallery() {
    if (!case_ || case_->fields().photos.empty()) return;
    caseDetailUiEvent("CaseGalleryPressed");
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    GalleryPage::Params p;
    p.photos = case_->fields().photos;
    p.title = "Case Gallery";
    p.reorderable = true;
    p.parentId = caseId_;
    p.postKind = PostKind::cases;
    p.highlightedIndex = -1;
    for (std::size_t i = 0; i < p.photos.size(); ++i)
        if (p.photos[i].isPrimary) {
            p.highlightedIndex = static_cast<int>(i);
            break;
        }
    platform::ProviderContainer* c = &container_;
    platform::PageRoute page;
    page.name = "case-gallery";
    page.builder = [c, p](platform::RouteContext&) -> Gtk::Widget* { return Gtk::make_managed<GalleryPage>(*c, p); };
    router->pushPage(std::move(page)).ignore();
}

platform::Future<void> CaseDetailPage::confirmAndDelete() {
    if (!case_ || deleting_) co_return;
    caseDetailUiEvent("DeleteCasePressed");
    auto alive = lifetime_.token();
    CDialog dialog{.title = "Delete Case",
                   .content = "Are you sure you want to delete this case? This action cannot be undone.",
                   .type = DialogType::deleteConfirmation,
                   .confirmLabel = std::string("OK")};
    auto asking = dialog.show(*this);
    const bool confirmed = co_await std::move(asking);
    if (!alive || !confirmed || deleting_ || !case_) co_return;
    caseDetailUiEvent("DeleteCaseConfirmed");
    deleting_ = true;
    auto messenger = std::make_shared<WidgetSnackBarContext>(*this);
    auto controller = platform::notifier(container_, postableControllerProvider);
    auto deleting = controller->deleteCase(caseId_, case_->fields().spaceId);
    co_await std::move(deleting);
    if (!alive) co_return;
    deleting_ = false;
    // A refused delete puts the case back among the loaded posts.
    const auto now = platform::read(container_, postableControllerProvider);
    const bool back = now.valueOrNull() && findLoadedCase(now.valueOrNull()->postables, caseId_);
    if (back) {
        SnackBarMessenger::showError(*messenger, kCaseDeleteFailedText, kCaseDetailSnackBar);
        rebuild();
        co_return;
    }
    SnackBarMessenger::showSuccess(*messenger, kCaseDeletedText, kCaseDetailSnackBar);
    leave();
}

void CaseDetailPage::leave() {
    platform::Router* router = platform::routerOf(*this);
    if (router && router->canPop()) {
        router->pop();
        return;
    }
    // Nothing to go back to: the page says the case is gone.
    loadRequested_ = true;
    loadFailure_ = PostableFetchFailure::notFound;
    rebuild();
}

// ---------------------------------------------------------------------------

}  // namespace quorvane
