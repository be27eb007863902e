#include "app/views/articles/article_page.h"

#include <glibmm/markup.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "app/api/endpoints.h"
#include "app/config/router/records/articles.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/unicode_text.h"
#include "app/views/articles/article_provider.h"
#include "app/views/cases/add_comment/add_comment_dialog.h"
#include "app/views/comments/comments_view.h"
#include "app/views/galleries/gallery_page.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/user/owner_card.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/quill_editor_basic.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/image_view.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/share_link.h"
#include "app/widgets/shared/shared_screens.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/date_format.h"
#include "platform/ui/carousel/carousel.h"
#include "platform/ui/markdown/markdown_links.h"
#include "platform/ui/markdown/markdown_view.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr int kArticleMaxWidth = 1200;
constexpr int kArticleStripSide = 80;
constexpr int kArticleStripPageWidth = 120;

void articleUiEvent(const char* name) { SentryService::instance().captureUIEvent(name); }

Gtk::Button* articleBarButton(const std::string& key, const char* icon, const std::string& tooltip) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_name("article-" + key);
    b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_tooltip_text(tooltip);
    b->set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(*b, tooltip);
    return b;
}


}  // namespace

std::string articleImageLabel(std::size_t index, std::size_t count) {
    return "Article image " + std::to_string(index + 1) + " of " + std::to_string(count);
}

std::string articleDateText(const platform::DateTime& editedAt, const std::string& locale) {
    return platform::formatDatePattern(editedAt.toLocal(), "EEE MMM d, y", locale);
}

std::string articleWebLink(const std::string& articleId) {
    return Endpoints::appBaseUrl() + "/article/" + Endpoints::seg(articleId);
}

bool isRichArticle(const ArticleModel& article) {
    const auto& delta = article.fields().deltaContent;
    return delta && !delta->empty();
}

int articleFirstImageSide(int windowWidth) { return std::max(1, std::min(windowWidth, 160)); }

std::optional<std::string> openableShareLink(const ArticleModel& article) {
    const auto& link = article.fields().shareLink;
    if (!link) return std::nullopt;
    const std::string trimmed = text::trim(*link);
    if (trimmed.empty() || !platform::isOpenableLink(trimmed)) return std::nullopt;
    return trimmed;
}

// ---------------------------------------------------------------------------

ArticleImage::ArticleImage(const PhotoModel& photo, int size, const std::string& label)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), label_(label) {
    set_name("article-image");
    CachedImageParams p;
    p.photo = photo;
    p.tier = ImageTier::medium;
    p.shape = ImageShape::rectangle;
    p.brokenImageFallback = true;
    p.semanticLabel = label;
    auto* image = Gtk::make_managed<CachedImage>(p);
    image->set_hexpand(true);
    image->set_vexpand(true);
    pack_start(*image, Gtk::PACK_EXPAND_WIDGET);
    a11y::setName(*this, label);
    setSide(size);
}

void ArticleImage::setSide(int size) { set_size_request(size, size); }

// ---------------------------------------------------------------------------

ArticleShareButton::ArticleShareButton(std::string articleId) : articleId_(std::move(articleId)) {
    set_name("article-share");
    set_image_from_icon_name("send-to-symbolic", Gtk::ICON_SIZE_BUTTON);
    set_relief(Gtk::RELIEF_NONE);
    set_tooltip_text("Share");
    set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(*this, "Share");
    signal_clicked().connect(lifetime_.guard([this] { share().ignore(); }));
}

ArticleShareButton::~ArticleShareButton() { lifetime_.end(); }

platform::Future<void> ArticleShareButton::share() {
    articleUiEvent("ShareArticleButtonPressed");
    return shareLinkWithFeedback(*this, articleWebLink(articleId_), this);
}

// ---------------------------------------------------------------------------

ArticleView::ArticleView(platform::ProviderContainer& container, std::string articleId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), articleId_(std::move(articleId)) {
    set_name("article-view");
    showLoading();
    watch();
}

ArticleView::~ArticleView() {
    windowResized_.disconnect();
    lifetime_.end();
}

void ArticleView::watch() {
    if (watching_) return;
    watching_ = true;
    auto alive = lifetime_.token();
    // The member's id first, so the article is drawn with the right actions.
    platform::ProviderBinding::watch(*this, container_, currentUIDAsyncProvider,
                                     [this, alive](const platform::AsyncValue<std::string>& uid) {
                                         if (!alive) return;
                                         std::optional<std::string> next;
                                         if (uid.valueOrNull()) next = *uid.valueOrNull();
                                         if (next == uid_) return;
                                         uid_ = next;
                                         if (article_) showArticle(*article_);
                                     });
    platform::ProviderBinding::watch(*this, container_, articleProvider(articleId_),
                                     [this, alive](const platform::AsyncValue<ArticleModel>& value) {
                                         if (!alive) return;
                                         if (const ArticleModel* a = value.valueOrNull()) showArticle(*a);
                                         else if (value.hasError()) showError(value.error());
                                         else showLoading();
                                     });
}

void ArticleView::on_map() {
    Gtk::Box::on_map();
    followWindowWidth();
}

void ArticleView::setContent(Gtk::Widget* content) {
    if (content_) remove(*content_);
    content_ = content;
    pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
    content_->show_all();
}

void ArticleView::forgetParts() {
    bar_ = nullptr;
    firstImage_ = nullptr;
    strip_ = nullptr;
    body_ = learnMore_ = nullptr;
    comments_ = nullptr;
}

void ArticleView::showLoading() {
    shown_ = Shown::loading;
    forgetParts();
    setContent(Gtk::make_managed<LoadingScreen>(std::string("Loading...")));
}

void ArticleView::showError(std::exception_ptr error) {
    shown_ = Shown::error;
    forgetParts();
    setContent(Gtk::make_managed<ErrorScreen>(ErrorScreen::Params{.error = error, .title = "Something went wrong"}));
}

Gtk::Button* ArticleView::action(const std::string& key) const {
    if (!bar_) return nullptr;
    for (Gtk::Widget* w : bar_->get_children())
        if (w->get_name() == "article-" + key) return dynamic_cast<Gtk::Button*>(w);
    return nullptr;
}

Gtk::Widget* ArticleView::buildBar(const ArticleModel& article) {
    auto* bar = Gtk::make_managed<PageBar>(
        "", PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                             .tooltip = [] { return std::string("Back"); },
                             .visible = [this] { return routerCanGoBack(*this); },
                             .onPressed = [this] { routerGoBack(*this); }});
    bar->set_name("article-bar");
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    actions->set_halign(Gtk::ALIGN_END);
    actions->set_hexpand(true);
    bar_ = actions;
    auto alive = lifetime_.token();
    if (owner_) {
        auto* edit = articleBarButton("edit", "document-edit-symbolic", "Edit article");
        edit->signal_clicked().connect([this, alive] {
            if (alive) editArticle();
        });
        actions->pack_start(*edit, Gtk::PACK_SHRINK);
        auto* remove = articleBarButton("delete", "user-trash-symbolic", "Delete article");
        remove->signal_clicked().connect([this, alive] {
            if (alive && !deleting_) confirmAndDelete().ignore();
        });
        actions->pack_start(*remove, Gtk::PACK_SHRINK);
    }
    actions->pack_start(*Gtk::make_managed<ArticleShareButton>(articleId_), Gtk::PACK_SHRINK);
    if (!article.images().empty()) {
        auto* photos = articleBarButton("photos", "image-x-generic-symbolic", "View article photos");
        photos->signal_clicked().connect([this, alive] {
            if (alive) openGallery();
        });
        actions->pack_start(*photos, Gtk::PACK_SHRINK);
    }
    bar->pack_end(*actions, Gtk::PACK_EXPAND_WIDGET);
    return bar;
}

Gtk::Widget* ArticleView::buildBody(const ArticleModel& article) {
    if (isRichArticle(article)) {
        auto* rich = Gtk::make_managed<QuillEditorBasic>(*article.fields().deltaContent, [this](const std::string& url) {
            platform::read(container_, platform::linkOpenerProvider).open(url);
        });
        rich->set_name("article-body");
        return rich;
    }
    const auto& description = article.fields().description;
    if (description && !text::trim(*description).empty()) {
        auto* markdown = Gtk::make_managed<platform::MarkdownView>();
        markdown->set_name("article-body");
        markdown->setMarkdown(*description);
        markdown->set_hexpand(true);
        return markdown;
    }
    auto* none = Gtk::make_managed<Gtk::Label>(kArticleNoContentText);
    none->set_name("article-body");
    none->set_xalign(0);
    none->get_style_context()->add_class("dim-label");
    return none;
}

void ArticleView::showArticle(const ArticleModel& article) {
    shown_ = Shown::article;
    article_ = article;
    owner_ = uid_.has_value() && article.ownerId() == *uid_;
    auto alive = lifetime_.token();
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    page->pack_start(*buildBar(article), Gtk::PACK_SHRINK);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("article-scroll");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_border_width(16);
    column->set_vexpand(true);

    auto* title = Gtk::make_managed<Gtk::Label>(article.title());
    title->set_name("article-title");
    title->set_xalign(0);
    title->set_line_wrap(true);
    title->set_selectable(true);
    title->get_style_context()->add_class("text-headline-small");
    title->set_markup("<b>" + Glib::Markup::escape_text(article.title()) + "</b>");
    column->pack_start(*title, Gtk::PACK_SHRINK);

    auto* byline = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    byline->set_name("article-byline");
    byline->pack_start(*Gtk::make_managed<OwnerCard>(OwnerCard::Params{.uid = article.ownerId()}), Gtk::PACK_SHRINK);
    auto* date = Gtk::make_managed<Gtk::Label>(" | " + articleDateText(article.editedAt()));
    date->set_name("article-date");
    date->get_style_context()->add_class("dim-label");
    byline->pack_start(*date, Gtk::PACK_SHRINK);
    column->pack_start(*byline, Gtk::PACK_SHRINK);

    const auto& images = article.images();
    firstImage_ = nullptr;
    strip_ = nullptr;
    if (!images.empty()) {
        auto* tap = Gtk::make_managed<Gtk::Button>();
        tap->set_name("article-first-image");
        tap->set_relief(Gtk::RELIEF_NONE);
        tap->set_halign(Gtk::ALIGN_CENTER);
        tap->set_vexpand(false);
        firstImage_ = Gtk::make_managed<ArticleImage>(images.front(), 160, articleImageLabel(0, images.size()));
        tap->add(*firstImage_);
        a11y::setName(*tap, firstImage_->label());
        tap->signal_clicked().connect([this, alive] {
            if (alive) openImage(0);
        });
        column->pack_start(*tap, Gtk::PACK_SHRINK);
    }
    if (images.size() > 1) {
        platform::Carousel::Options o;
        o.pageName = [](std::size_t i, std::size_t n) { return articleImageLabel(i, n); };
        o.wrapAround = false;
        o.autoAdvance = std::chrono::seconds(4);
        o.transitionMs = 800;
        o.arrows = false;
        o.dots = false;
        o.pageWidth = kArticleStripPageWidth;
        strip_ = Gtk::make_managed<platform::Carousel>(o);
        strip_->set_name("article-strip");
        strip_->set_size_request(-1, kArticleStripSide);
        // Its pages may grow; the page's column does not give it the rest.
        strip_->set_vexpand(false);
        std::vector<Gtk::Widget*> pages;
        for (std::size_t i = 0; i < images.size(); ++i) {
            auto* cell = Gtk::make_managed<Gtk::Button>();
            cell->set_name("article-strip-image");
            cell->set_relief(Gtk::RELIEF_NONE);
            cell->set_halign(Gtk::ALIGN_START);
            cell->set_valign(Gtk::ALIGN_CENTER);
            auto* image = Gtk::make_managed<ArticleImage>(images[i], kArticleStripSide, articleImageLabel(i, images.size()));
            cell->add(*image);
            a11y::setName(*cell, image->label());
            cell->signal_clicked().connect([this, alive, i] {
                if (alive) openImage(i);
            });
            pages.push_back(cell);
        }
        strip_->setPages(pages);
        column->pack_start(*strip_, Gtk::PACK_SHRINK);
    }

    body_ = buildBody(article);
    body_->set_vexpand(false);
    column->pack_start(*body_, Gtk::PACK_SHRINK);

    learnMore_ = nullptr;
    if (auto link = openableShareLink(article)) {
        learnMore_ = Gtk::make_managed<Gtk::Button>();
        learnMore_->set_name("article-learn-more");
        learnMore_->set_relief(Gtk::RELIEF_NONE);
        learnMore_->set_halign(Gtk::ALIGN_START);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        row->pack_start(*Gtk::make_managed<Gtk::Image>("insert-link-symbolic", Gtk::ICON_SIZE_BUTTON), Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::make_managed<Gtk::Label>("Learn More"), Gtk::PACK_SHRINK);
        learnMore_->add(*row);
        learnMore_->set_tooltip_text(*link);
        a11y::setName(*learnMore_, "Learn More");
        a11y::setDescription(*learnMore_, *link);
        const std::string target = *link;
        learnMore_->signal_clicked().connect([this, alive, target] {
            if (alive) platform::read(container_, platform::linkOpenerProvider).open(target);
        });
        column->pack_start(*learnMore_, Gtk::PACK_SHRINK);
    }

    column->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);

    const std::string id = article.id();
    const std::string ownerId = article.ownerId();
    auto* comments = Gtk::make_managed<CommentsView>(CommentsView::Params{
        .postId = id,
        .postCreatorId = ownerId,
        .postKind = PostKind::articles,
        .likeCount = static_cast<int>(article.likes().size()),
        .onCommentsTap =
            [this, alive, id, ownerId] {
                if (!alive) return;
                AddCommentDialog::show(*this, container_,
                                       AddCommentDialog::Params{.postId = id, .postCreatorId = ownerId,
                                                                .postKind = PostKind::articles})
                    .ignore();
            }});
    comments->set_name("article-comments");
    comments_ = comments;
    column->pack_start(*comments, Gtk::PACK_SHRINK);

    scroller->add(*Gtk::make_managed<MPageWidth>(kArticleMaxWidth, column));
    page->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    setContent(page);
    followWindowWidth();
}

void ArticleView::followWindowWidth() {
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (!window) return;
    if (!windowResized_.connected()) {
        auto alive = lifetime_.token();
        windowResized_ = window->signal_size_allocate().connect([this, alive](Gtk::Allocation& a) {
            if (alive && firstImage_) firstImage_->setSide(articleFirstImageSide(a.get_width()));
        });
    }
    if (firstImage_) firstImage_->setSide(articleFirstImageSide(window->get_allocated_width()));
}

void ArticleView::editArticle() {
    if (!article_ || !owner_) return;
    articleUiEvent("EditArticleButtonPressed");
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    EditArticlePageRoute route;
    route.articleId = articleId_;
    route.article = *article_;
    router->push(route.location(), route.extra()).ignore();
}

platform::Future<void> ArticleView::confirmAndDelete() {
    auto alive = lifetime_.token();
    CDialog dialog{.title = "Delete Article",
                   .content = "Are you sure you want to delete this article? This action cannot be undone.",
                   .type = DialogType::deleteConfirmation,
                   .confirmLabel = std::string("Delete")};
    auto asking = dialog.show(*this);
    const bool confirmed = co_await std::move(asking);
    if (!alive || !confirmed || deleting_) co_return;
    articleUiEvent("DeleteArticleButtonPressed");
    deleting_ = true;
    if (bar_) bar_->set_sensitive(false);
    auto controller = platform::notifier(container_, postableControllerProvider);
    auto deleting = controller->deleteArticle(articleId_);
    const bool deleted = co_await std::move(deleting);
    if (!alive) co_return;
    deleting_ = false;
    if (deleted) {
        leave();
        co_return;
    }
    // The article is back in the feeds; the member stays with it.
    if (bar_) bar_->set_sensitive(true);
    WidgetSnackBarContext context(*this);
    SnackBarMessenger::showError(context, kArticleDeleteFailedText);
}

void ArticleView::leave() {
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    if (router->canPop()) router->pop();
    else router->go("/");
}

void ArticleView::openGallery() {
    if (!article_) return;
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    GalleryPage::Params p;
    p.photos = article_->images();
    p.title = "Article Gallery";
    p.reorderable = owner_;
    p.parentId = article_->id();
    p.postKind = PostKind::articles;
    p.highlightedIndex = 0;
    platform::ProviderContainer* c = &container_;
    platform::PageRoute page;
    page.name = "article-gallery";
    page.builder = [c, p](platform::RouteContext&) -> Gtk::Widget* { return Gtk::make_managed<GalleryPage>(*c, p); };
    router->pushPage(std::move(page)).ignore();
}

void ArticleView::openImage(std::size_t index) {
    if (!article_ || index >= article_->images().size()) return;
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    ImageView::Params p;
    p.photo = article_->images()[index];
    p.accessibilityLabel = articleImageLabel(index, article_->images().size());
    platform::PageRoute page;
    page.name = "article-image";
    page.fullscreenDialog = true;
    page.builder = [p](platform::RouteContext&) -> Gtk::Widget* { return Gtk::make_managed<ImageView>(p); };
    router->pushPage(std::move(page)).ignore();
}

// ---------------------------------------------------------------------------

ArticlePage::ArticlePage(platform::ProviderContainer& container, std::string articleId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("article-page");
    view_ = Gtk::make_managed<ArticleView>(container, std::move(articleId));
    pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

}  // namespace quorvane
