#include "app/views/spaces/portfolio/student_portfolio.h"

#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <functional>

#include "app/config/router/records/cases.h"
#include "app/config/router/records/spaces.h"
#include "app/core/errors/user_message.h"
#include "app/providers/user/user_lookups.h"
#include "app/providers/user/users_by_ids_provider.h"
#include "app/repositories/space/space_repository.h"
#include "app/repositories/space/space_repository_provider.h"
#include "app/utils/semantic_labels.h"
#include "app/views/roadmap/widgets/launcher_room.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/spaces/widgets/spaces_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/state_views.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

const char* const kPortfolioCss =
    ".student-row { border-radius: 12px; background-color: @surface_container; padding: 8px 10px; }\n"
    ".student-row-name { font-weight: 500; }\n"
    ".portfolio-heading { font-weight: 700; font-size: 15px; }\n"
    ".portfolio-case { border-radius: 12px; background-color: @surface_container; padding: 8px 10px; }\n"
    ".portfolio-case-title { font-weight: 600; }\n"
    ".portfolio-case-placeholder { border-radius: 8px; background-color: alpha(@primary, 0.12); color: @primary; }\n";

void ensurePortfolioStyles() {
    static bool done = false;
    if (done) return;
    ensureSpacesStyles();
    done = platform::addStylesAboveTheme(kPortfolioCss);
}

void portfolioClear(Gtk::Container& box) {
    for (Gtk::Widget* child : box.get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
}

void portfolioPush(Gtk::Widget& from, platform::TypedRoute& route) {
    if (platform::Router* router = platform::routerOf(from)) route.push(*router).ignore();
}

Gtk::Widget* centredState(const std::string& icon, const std::string& title, const std::string& line,
                          const std::string& name) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_name(name);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_vexpand(true);
    box->set_margin_top(48);
    box->pack_start(*Gtk::make_managed<MIcon>(icon, 56), Gtk::PACK_SHRINK);
    auto* t = Gtk::make_managed<Gtk::Label>(title);
    t->set_name(name + "-title");
    t->get_style_context()->add_class("portfolio-heading");
    t->set_justify(Gtk::JUSTIFY_CENTER);
    box->pack_start(*t, Gtk::PACK_SHRINK);
    auto* l = Gtk::make_managed<Gtk::Label>(line);
    l->get_style_context()->add_class("spaces-muted");
    l->set_justify(Gtk::JUSTIFY_CENTER);
    l->set_line_wrap(true);
    box->pack_start(*l, Gtk::PACK_SHRINK);
    return box;
}

Gtk::Widget* portfolioCaseTile(const CaseModel& c) {
    auto* tile = Gtk::make_managed<Gtk::Button>();
    tile->set_relief(Gtk::RELIEF_NONE);
    tile->set_name("portfolio-case-" + c.id());
    tile->get_style_context()->add_class("portfolio-case");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    if (!c.photos().empty()) {
        const PhotoModel& first = c.photos().front();
        CachedImageParams p;
        p.photo = first;
        p.radius = 24;
        p.shape = ImageShape::rectangle;
        p.tier = ImageTier::thumb;
        std::optional<int> index;
        std::optional<int> count;
        if (c.isDetailsFetched()) {
            index = 1;
            count = static_cast<int>(c.photos().size());
        }
        p.semanticLabel = casePhotoSemanticLabel(first.caption, index, count);
        row->pack_start(*Gtk::make_managed<CachedImage>(std::move(p)), Gtk::PACK_SHRINK);
    } else {
        auto* square = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        square->set_name("portfolio-case-placeholder");
        square->get_style_context()->add_class("portfolio-case-placeholder");
        square->set_size_request(48, 48);
        auto* icon = Gtk::make_managed<MIcon>("medical_services", 24);
        // Centred by the square alone: an icon asking to expand would make the
        // whole tile expand and float a short list in the page's middle.
        icon->set_valign(Gtk::ALIGN_CENTER);
        square->pack_start(*icon, Gtk::PACK_EXPAND_WIDGET);
        row->pack_start(*square, Gtk::PACK_SHRINK);
    }
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::make_managed<Gtk::Label>(c.title());
    title->get_style_context()->add_class("portfolio-case-title");
    title->set_halign(Gtk::ALIGN_START);
    title->set_xalign(0);
    title->set_line_wrap(true);
    title->set_lines(2);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    auto* date = Gtk::make_managed<Gtk::Label>(portfolioCaseDate(c.createdAt()));
    date->set_name("portfolio-case-date");
    date->get_style_context()->add_class("spaces-muted");
    date->set_halign(Gtk::ALIGN_START);
    texts->pack_start(*date, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    row->pack_end(*Gtk::make_managed<MIcon>("chevron_right", 20), Gtk::PACK_SHRINK);
    tile->add(*row);
    a11y::setName(*tile, c.title() + ", " + portfolioCaseDate(c.createdAt()));
    const std::string id = c.id();
    tile->signal_clicked().connect([tile, id] {
        CaseDetailPageRoute route;
        route.caseId = id;
        portfolioPush(*tile, route);
    });
    return tile;
}

}  // namespace

bool PortfolioParams::operator<(const PortfolioParams& o) const {
    return std::tie(spaceId, userId, limit, offset) < std::tie(o.spaceId, o.userId, o.limit, o.offset);
}

std::size_t PortfolioParams::hash() const {
    std::size_t h = std::hash<std::string>{}(spaceId);
    for (std::size_t part : {std::hash<std::string>{}(userId), std::hash<int>{}(limit), std::hash<int>{}(offset)})
        h ^= part + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

std::string toProviderArgText(const PortfolioParams& key) {
    return "PortfolioParams(spaceId: " + key.spaceId + ", userId: " + key.userId +
           ", limit: " + std::to_string(key.limit) + ", offset: " + std::to_string(key.offset) + ")";
}

const platform::FutureProviderFamily<StudentPortfolioResult, PortfolioParams> studentPortfolioProvider(
    "studentPortfolioProvider", [](platform::Ref ref, PortfolioParams key) {
        std::shared_ptr<SpaceRepository> repository = ref.watch(spaceRepositoryProvider);
        return repository->getStudentPortfolio(key.spaceId, key.userId, key.limit, key.offset);
    });

std::string portfolioCaseDate(const platform::DateTime& createdAt) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int month = createdAt.month();
    const char* name = month >= 1 && month <= 12 ? kMonths[month - 1] : "";
    return std::string(name) + " " + std::to_string(createdAt.day()) + ", " + std::to_string(createdAt.year());
}

// ---------------------------------------------------------------------------
// StudentListTab

StudentListTab::StudentListTab(platform::ProviderContainer& container, std::string spaceId,
                               std::vector<SpaceMemberModel> members, std::function<void()> invite)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      spaceId_(std::move(spaceId)),
      members_(std::move(members)),
      invite_(std::move(invite)) {
    ensurePortfolioStyles();
    set_name("student-list-tab");
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    column_.set_margin_start(16);
    column_.set_margin_end(16);
    column_.set_margin_top(12);
    scroll->add(column_);
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    build();
    // After the first frame: the rows are on screen before the load starts.
    auto alive = lifetime_.token();
    Glib::signal_idle().connect_once([this, alive] {
        if (alive) loadUsers();
    });
}

StudentListTab::~StudentListTab() { lifetime_.end(); }

std::vector<SpaceMemberModel> StudentListTab::studentsOf(const std::vector<SpaceMemberModel>& members) {
    std::vector<SpaceMemberModel> out;
    for (const SpaceMemberModel& m : members)
        if (m.isActive && m.role == SpaceRole::member) out.push_back(m);
    return out;
}

void StudentListTab::setMembers(std::vector<SpaceMemberModel> members) {
    const bool countChanged = members.size() != members_.size();
    members_ = std::move(members);
    build();
    if (countChanged) loadUsers();
}

void StudentListTab::loadUsers() {
    std::vector<std::string> ids;
    for (const SpaceMemberModel& m : studentsOf(members_)) ids.push_back(m.userId);
    if (ids.empty()) return;
    platform::notifier(container_, usersControllerProvider)->loadMultipleUsers(std::move(ids)).ignore();
}

void StudentListTab::build() {
    portfolioClear(column_);
    const std::vector<SpaceMemberModel> students = studentsOf(members_);
    auto* heading = Gtk::make_managed<Gtk::Label>("Students (" + std::to_string(students.size()) + ")");
    heading->set_name("students-heading");
    heading->get_style_context()->add_class("portfolio-heading");
    heading->set_halign(Gtk::ALIGN_START);
    column_.pack_start(*heading, Gtk::PACK_SHRINK);
    if (students.empty()) {
        MEmptyState::Params p;
        p.title = "No students yet";
        p.message = "Students will appear here once they join the space.";
        p.icon = "school";
        p.actionLabel = "Invite students";
        p.actionKey = "students-invite";
        auto alive = lifetime_.token();
        p.onAction = [this, alive] {
            if (alive && invite_) invite_();
        };
        auto* empty = Gtk::make_managed<MEmptyState>(std::move(p));
        empty->set_name("students-empty");
        column_.pack_start(*empty, Gtk::PACK_SHRINK);
        column_.show_all();
        return;
    }
    std::vector<std::string> ids;
    for (const SpaceMemberModel& m : students) ids.push_back(m.userId);
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    rows->set_name("student-rows");
    column_.pack_start(*rows, Gtk::PACK_SHRINK);
    const std::string spaceId = spaceId_;
    platform::ProviderBinding::watch(
        *rows, container_, usersByIds(ids),
        [this, rows, students, ids, spaceId](const platform::AsyncValue<std::vector<UserModel>>& value) {
            portfolioClear(*rows);
            const std::vector<UserModel>* users = value.valueOrNull();
            if (value.hasError() && !users) {
                ErrorStateView::Params p;
                p.title = "Couldn't load students";
                p.error = value.error();
                p.onRetry = [this, ids] { platform::invalidate(container_, usersByIds(ids)); };
                rows->pack_start(*Gtk::make_managed<ErrorStateView>(std::move(p)), Gtk::PACK_SHRINK);
            } else if (!users) {
                auto* spinner = Gtk::make_managed<Gtk::Spinner>();
                spinner->set_name("students-loading");
                spinner->start();
                rows->pack_start(*spinner, Gtk::PACK_SHRINK);
            } else {
                for (const SpaceMemberModel& m : students) {
                    const UserModel* user = nullptr;
                    for (const UserModel& u : *users)
                        if (u.id == m.userId) {
                            user = &u;
                            break;
                        }
                    auto* row = Gtk::make_managed<Gtk::Button>();
                    row->set_relief(Gtk::RELIEF_NONE);
                    row->set_name("student-row-" + m.userId);
                    row->get_style_context()->add_class("student-row");
                    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
                    CachedImageParams image;
                    if (user) image = memberAvatarParams(*user, 20);
                    else {
                        image.radius = 20;
                        image.avatarSeed = m.userId;
                        image.excludeFromSemantics = true;
                    }
                    inner->pack_start(*Gtk::make_managed<CachedImage>(std::move(image)), Gtk::PACK_SHRINK);
                    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
                    const std::string name = user ? user->displayName() : std::string("Student");
                    auto* title = Gtk::make_managed<Gtk::Label>(name);
                    title->set_name("student-row-name");
                    title->get_style_context()->add_class("student-row-name");
                    title->set_halign(Gtk::ALIGN_START);
                    texts->pack_start(*title, Gtk::PACK_SHRINK);
                    const std::string joined = "Joined " + std::to_string(m.joinedAt.year());
                    auto* sub = Gtk::make_managed<Gtk::Label>(joined);
                    sub->set_name("student-row-joined");
                    sub->get_style_context()->add_class("spaces-muted");
                    sub->set_halign(Gtk::ALIGN_START);
                    texts->pack_start(*sub, Gtk::PACK_SHRINK);
                    inner->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
                    auto* folder = Gtk::make_managed<MIcon>("folder_open", 20);
                    folder->get_style_context()->add_class("spaces-primary");
                    inner->pack_end(*folder, Gtk::PACK_SHRINK);
                    row->add(*inner);
                    a11y::setName(*row, name + ", " + joined);
                    const std::string studentId = m.userId;
                    row->signal_clicked().connect([row, spaceId, studentId] {
                        StudentPortfolioPageRoute route;
                        route.spaceId = spaceId;
                        route.studentId = studentId;
                        portfolioPush(*row, route);
                    });
                    rows->pack_start(*row, Gtk::PACK_SHRINK);
                }
            }
            rows->show_all();
        });
    column_.show_all();
}

// ---------------------------------------------------------------------------
// StudentPortfolioPage

StudentPortfolioPage::StudentPortfolioPage(platform::ProviderContainer& container, std::string spaceId,
                                           std::string studentId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      spaceId_(std::move(spaceId)),
      studentId_(std::move(studentId)) {
    ensurePortfolioStyles();
    set_name("student-portfolio-page");
    auto* bar = Gtk::make_managed<PageBar>(
        "Student Portfolio", PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                                              .tooltip = [] { return std::string("Back"); },
                                              .visible = [this] { return routerCanGoBack(*this); },
                                              .onPressed = [this] { routerGoBack(*this); }});
    pack_start(*bar, Gtk::PACK_SHRINK);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    bar->show_all();
    body_.show();
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_,
                                     studentPortfolioProvider(PortfolioParams{spaceId_, studentId_, kPageSize, 0}),
                                     [this, alive](const platform::AsyncValue<StudentPortfolioResult>& value) {
                                         if (alive) onFirstPage(value);
                                     });
}

StudentPortfolioPage::~StudentPortfolioPage() { lifetime_.end(); }

void StudentPortfolioPage::onFirstPage(const platform::AsyncValue<StudentPortfolioResult>& value) {
    first_ = value;
    const StudentPortfolioResult* result = value.valueOrNull();
    if (result && !value.hasError() && cases_.empty() && !result->cases.empty()) {
        // Seeded after this frame, and only while the page is shown.
        auto alive = lifetime_.token();
        const StudentPortfolioResult seed = *result;
        Glib::signal_idle().connect_once([this, alive, seed] {
            if (!alive || !cases_.empty()) return;
            cases_ = seed.cases;
            offset_ = static_cast<std::int64_t>(seed.cases.size());
            hasMore_ = offset_ + seed.offset < seed.total;
            render();
        });
    }
    render();
}

void StudentPortfolioPage::render() {
    portfolioClear(body_);
    scroll_ = nullptr;
    list_ = nullptr;
    if (!first_ || (first_->isLoading() && !first_->hasValue() && !first_->hasError())) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("portfolio-loading");
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->set_vexpand(true);
        spinner->start();
        body_.pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
        body_.show_all();
        return;
    }
    if (first_->hasError() && !(first_->isLoading())) {
        bool denied = false;
        try {
            std::rethrow_exception(first_->error());
        } catch (const PortfolioAccessDeniedException&) {
            denied = true;
        } catch (...) {
        }
        if (denied) {
            body_.pack_start(*centredState("lock", "This portfolio is private",
                                           "Students in this course can't view each other's cases.", "portfolio-private"),
                             Gtk::PACK_EXPAND_WIDGET);
        } else {
            auto* text = centredLabel(userMessageFor(first_->error(), "Couldn't load this portfolio. Please try again."),
                                      nullptr);
            text->set_name("portfolio-error");
            text->set_valign(Gtk::ALIGN_CENTER);
            text->set_vexpand(true);
            body_.pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        }
        body_.show_all();
        return;
    }
    const StudentPortfolioResult* result = first_->valueOrNull();
    const std::vector<CaseModel>& shown = !cases_.empty() || !result ? cases_ : result->cases;
    Gtk::Widget* content = nullptr;
    if (shown.empty()) {
        content = centredState("folder_open", "No cases in portfolio", "This student has not shared any cases yet.",
                               "portfolio-empty");
    } else {
        list_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        list_->set_name("portfolio-cases");
        list_->set_margin_start(16);
        list_->set_margin_end(16);
        list_->set_margin_top(8);
        list_->set_margin_bottom(8);
        for (const CaseModel& c : shown) list_->pack_start(*portfolioCaseTile(c), Gtk::PACK_SHRINK);
        if (loadingMore_) {
            auto* more = Gtk::make_managed<Gtk::Spinner>();
            more->set_name("portfolio-loading-more");
            more->start();
            list_->pack_start(*more, Gtk::PACK_SHRINK);
        }
        content = list_;
    }
    scroll_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll_->set_name("portfolio-scroll");
    scroll_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_->add(*content);
    // The last case's chevron scrolls clear of the floating launcher.
    if (list_) keepLauncherRoom(*scroll_, *list_, list_->get_margin_bottom());
    auto alive = lifetime_.token();
    scroll_->get_vadjustment()->signal_value_changed().connect([this, alive] {
        if (alive) onScrolled();
    });
    auto* pull = Gtk::make_managed<platform::PullToRefresh>(*scroll_, [this, alive]() -> platform::Future<void> {
        if (!alive) return platform::makeReadyFuture();
        return refresh();
    });
    body_.pack_start(*pull, Gtk::PACK_EXPAND_WIDGET);
    body_.show_all();
}

void StudentPortfolioPage::onScrolled() {
    if (!scroll_ || loadingMore_ || !hasMore_) return;
    auto adj = scroll_->get_vadjustment();
    const double maxExtent = adj->get_upper() - adj->get_page_size();
    if (adj->get_value() >= maxExtent - kLoadMoreDistance) loadMore().ignore();
}

platform::Future<void> StudentPortfolioPage::loadMore() {
    if (loadingMore_ || !hasMore_) co_return;
    loadingMore_ = true;
    auto alive = lifetime_.token();
    const double kept = scroll_ ? scroll_->get_vadjustment()->get_value() : 0;
    render();
    std::optional<StudentPortfolioResult> page;
    const auto next = studentPortfolioProvider(PortfolioParams{spaceId_, studentId_, kPageSize, static_cast<int>(offset_)});
    // Listened to until it answers: a page nobody listens to is released at
    // once, and its request with it, so it would never answer.
    platform::ProviderSubscription held = platform::listen(container_, next, [](const auto*, const auto&) {});
    try {
        auto reading = platform::readFuture(container_, next);
        page = co_await std::move(reading);
    } catch (...) {
        page.reset();
    }
    held.close();
    if (!alive) co_return;
    loadingMore_ = false;
    if (page) {
        for (const CaseModel& c : page->cases) cases_.push_back(c);
        offset_ += static_cast<std::int64_t>(page->cases.size());
        hasMore_ = static_cast<std::int64_t>(page->cases.size()) + page->offset < page->total;
    }
    render();
    // The rows are built anew: the reader stays where they were.
    if (scroll_)
        Glib::signal_idle().connect_once([this, alive, kept] {
            if (alive && scroll_) scroll_->get_vadjustment()->set_value(kept);
        });
}

platform::Future<void> StudentPortfolioPage::refresh() {
    studentPortfolioProvider.invalidateAll(container_);
    cases_.clear();
    offset_ = 0;
    hasMore_ = true;
    return platform::makeReadyFuture();
}

}  // namespace quorvane
