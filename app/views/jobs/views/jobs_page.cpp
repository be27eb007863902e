#include "app/views/jobs/views/jobs_page.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <map>

#include "app/core/errors/log_ui_error.h"
#include "app/views/jobs/jobs_paths.h"
#include "app/views/jobs/providers/jobs_providers.h"
#include "app/views/jobs/widgets/job_card.h"
#include "app/views/jobs/widgets/job_filter_bar.h"
#include "app/views/jobs/widgets/jobs_message.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/async/errors.h"
#include "platform/async/event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {
namespace {

constexpr int kJobRow = 0;
constexpr int kNoteRow = 1;
constexpr int kFooterRow = 2;
const char* const kNoteKey = "\x01note";
const char* const kFooterKey = "\x01footer";

void pushFrom(Gtk::Widget& from, const std::string& location) {
    if (platform::Router* router = platform::routerOf(from)) router->push(location).ignore();
}

}  // namespace

std::string JobsBoardList::emptyTitle(const JobFilters& f) {
    return JobFilterBar::anyChosen(f) ? "No jobs match these filters" : "No open jobs yet";
}

std::string JobsBoardList::emptyText(const JobFilters&, bool distanceNote, bool generalBoard) {
    if (distanceNote) return kDistanceText;
    return generalBoard ? "When practices in your network post openings, they will show up here."
                        : "This practice has no open positions right now.";
}

JobsBoardList::JobsBoardList(platform::ProviderContainer& container, std::optional<std::string> spaceId)
    : container_(container), spaceId_(std::move(spaceId)) {
    set_name("jobs-board-list");
    set_vexpand(true);
    set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);

    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("jobs-loading");
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    a11y::setName(*spinner, "Loading jobs");
    add(*spinner, "loading");
    add(messageSlot_, "message");

    platform::VirtualList::RowBuilder builder;
    builder.typeOf = [](const std::string& key) {
        if (key == kFooterKey) return kFooterRow;
        return key == kNoteKey ? kNoteRow : kJobRow;
    };
    builder.create = [](int) -> Gtk::Widget* { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0); };
    builder.bind = [this](Gtk::Widget& row, const std::string& key) { bindRow(row, key); };
    builder.estimatedHeight = [](int type) {
        if (type == kFooterRow) return 96.0;
        return type == kNoteRow ? 40.0 : 120.0;
    };
    builder.accessibleName = [this](const std::string& key) -> std::string {
        if (key == kNoteKey) return kDistanceNote;
        if (key == kFooterKey) return footer_ == "more" ? "Loading more jobs" : "End of jobs";
        for (const JobListing& l : shown_)
            if (l.id == key) return l.headline();
        return "";
    };
    platform::VirtualList::Options options;
    options.accessibleName = "Jobs";
    list_ = platform::VirtualList::create(std::move(builder), options);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_name("jobs-list-scroller");
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->add(list_->widget());
    auto alive = lifetime_.token();
    pull_ = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive] {
        // The indicator ends at once; the rows stay until the new answer.
        if (alive) refresh();
        return platform::makeReadyFuture();
    });
    add(*pull_, "list");

    platform::ProviderBinding::watch(*this, container_, jobsListProvider(spaceId_), [this, alive](const auto&) {
        if (alive) scheduleRender();
    });
    platform::ProviderBinding::watch(*this, container_, jobFiltersControllerProvider(spaceId_),
                                     [this, alive](const auto&) {
                                         if (alive) scheduleRender();
                                     });
    show_all();
    render();
}

JobsBoardList::~JobsBoardList() { lifetime_.end(); }

std::vector<std::string> JobsBoardList::shownIds() const {
    std::vector<std::string> ids;
    if (state_ != "list") return ids;
    for (const JobListing& l : shown_) ids.push_back(l.id);
    return ids;
}

bool JobsBoardList::distanceNoteShown() const {
    return state_ == "list" && !keys_.empty() && keys_.front() == kNoteKey;
}

void JobsBoardList::refresh() { container_.invalidate(jobsListProvider(spaceId_).def()); }

void JobsBoardList::scheduleRender() {
    if (renderQueued_) return;
    renderQueued_ = true;
    auto alive = lifetime_.token();
    platform::EventLoop::current().post([this, alive] {
        if (!alive) return;
        renderQueued_ = false;
        render();
    });
}

void JobsBoardList::showMessage(JobsMessage* message) {
    for (Gtk::Widget* child : messageSlot_.get_children()) platform::discardChild(messageSlot_, *child);
    message_ = message;
    messageSlot_.pack_start(*message, Gtk::PACK_EXPAND_WIDGET);
    messageSlot_.show_all();
    state_ = "message";
    set_visible_child("message");
}

void JobsBoardList::render() {
    const auto v = platform::read(container_, jobsListProvider(spaceId_));
    const JobFilters filters = platform::read(container_, jobFiltersControllerProvider(spaceId_));
    if (v.isLoading()) {
        // A refresh keeps what was shown; new filters show the spinner.
        const bool refreshing = (v.hasValue() || v.hasError()) && shownFilters_ == filters && state_ != "loading";
        if (refreshing) return;
        state_ = "loading";
        message_ = nullptr;
        set_visible_child("loading");
        return;
    }
    shownFilters_ = filters;
    auto alive = lifetime_.token();
    if (v.hasError()) {
        const JobsApiException* failure = platform::errorAs<JobsApiException>(v.error());
        if (failure && failure->status == 503) return showMessage(Gtk::make_managed<JobsUnavailableView>());
        auto* retry = Gtk::make_managed<MButton>(MButton::Params{.label = "Retry",
                                                                 .onPressed =
                                                                     [this, alive] {
                                                                         if (alive) refresh();
                                                                     },
                                                                 .variant = MButtonVariant::primary,
                                                                 .key = "jobs-retry"});
        return showMessage(Gtk::make_managed<JobsMessage>("error_outline", "We couldn't load jobs",
                                                          failure ? failure->message : "Please try again.", retry));
    }
    const JobsPage& page = *v.valueOrNull();
    const bool note = filters.nearMe && page.radiusApplied == std::optional<bool>(false);
    if (page.data.empty()) {
        shown_.clear();
        Gtk::Widget* clear = nullptr;
        if (JobFilterBar::anyChosen(filters))
            clear = Gtk::make_managed<MButton>(MButton::Params{
                .label = "Clear filters",
                .onPressed =
                    [this, alive] {
                        if (!alive) return;
                        platform::EventLoop::current().post([this, alive] {
                            if (alive) platform::notifier(container_, jobFiltersControllerProvider(spaceId_))->clear();
                        });
                    },
                .variant = MButtonVariant::tertiary,
                .key = "jobs-clear-filters"});
        return showMessage(Gtk::make_managed<JobsMessage>("work", emptyTitle(filters),
                                                          emptyText(filters, note, !spaceId_), clear));
    }
    message_ = nullptr;
    const std::vector<JobListing> before = shown_;
    shown_ = page.data;
    footer_ = page.nextOffset ? "more" : "end";
    std::vector<std::string> keys;
    if (note) keys.emplace_back(kNoteKey);
    for (const JobListing& l : shown_) keys.push_back(l.id);
    keys.emplace_back(kFooterKey);
    const bool wasList = state_ == "list";
    state_ = "list";
    set_visible_child("list");
    std::map<std::string, const JobListing*> old;
    for (const JobListing& l : before) old[l.id] = &l;
    keys_ = keys;
    list_->setKeys(keys);
    for (const JobListing& l : shown_)
        if (auto it = old.find(l.id); it != old.end() && !(*it->second == l)) list_->update(l.id);
    // The loading row asks again for every new page it stands under.
    list_->update(kFooterKey);
    if (!wasList) list_->scrollToKey(keys.front());
}

void JobsBoardList::askForMore() {
    auto alive = lifetime_.token();
    // After the frame the row was built in, never during the build.
    platform::addPostFrameCallback([this, alive] {
        if (!alive) return;
        auto more = platform::notifier(container_, jobsListProvider(spaceId_))->loadMore();
        more.onResult([](const auto*, std::exception_ptr error) {
            if (error) logUiError(error, "jobs.loadMore");
        });
        more.ignore();
    });
}

void JobsBoardList::bindRow(Gtk::Widget& row, const std::string& key) {
    auto* box = dynamic_cast<Gtk::Box*>(&row);
    if (!box) return;
    for (Gtk::Widget* child : box->get_children()) platform::discardChild(*box, *child);
    // The card inside takes the keyboard; the row around it does not.
    if (Gtk::Widget* item = row.get_parent()) item->set_can_focus(false);
    if (key == kFooterKey) {
        if (footer_ == "more") {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_name("jobs-load-more");
            spinner->set_size_request(24, 24);
            spinner->set_halign(Gtk::ALIGN_CENTER);
            spinner->set_margin_top(16);
            spinner->start();
            a11y::setName(*spinner, "Loading more jobs");
            box->pack_start(*spinner, Gtk::PACK_SHRINK);
            askForMore();
        }
        // Room below the last row for the floating button.
        box->set_size_request(-1, footer_ == "more" ? 96 : 8 + 96);
        box->show_all();
        return;
    }
    if (key == kNoteKey) {
        auto* note = Gtk::make_managed<Gtk::Label>(kDistanceNote);
        note->set_name("jobs-distance-note");
        note->set_line_wrap(true);
        note->set_xalign(0);
        note->set_margin_start(16);
        note->set_margin_end(16);
        note->set_margin_top(8);
        note->set_margin_bottom(4);
        note->get_style_context()->add_class("jobs-distance-note");
        box->pack_start(*note, Gtk::PACK_SHRINK);
        box->show_all();
        return;
    }
    for (const JobListing& l : shown_) {
        if (l.id != key) continue;
        const std::string id = l.id;
        auto alive = lifetime_.token();
        auto* card = Gtk::make_managed<JobCard>(l, [this, alive, id] {
            if (alive) pushFrom(*this, JobsPaths::detail(id));
        });
        box->pack_start(*card, Gtk::PACK_SHRINK);
        box->show_all();
        return;
    }
}

std::string JobsBrowsePage::titleFor(const std::optional<std::string>& spaceName) {
    return spaceName ? "Openings at " + *spaceName : "Jobs";
}

JobsBrowsePage::JobsBrowsePage(platform::ProviderContainer& container, std::optional<std::string> spaceId,
                               std::optional<std::string> spaceName, bool canPost)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), spaceId_(std::move(spaceId)), spaceName_(std::move(spaceName)) {
    set_name("jobs-browse-page");
    bar_ = Gtk::make_managed<PageBar>(titleFor(spaceName_),
                                      PageBar::backOr(*this, spaceId_ ? "/space/" + *spaceId_ : std::string("/")));
    a11y::setRole(bar_->title(), ATK_ROLE_HEADING);
    myListings_ = jobsIconButton("work_history", "My listings", "text-button", "jobs-my-listings");
    myListings_->set_valign(Gtk::ALIGN_CENTER);
    myListings_->set_margin_end(8);
    myListings_->signal_clicked().connect([this] { pushFrom(*this, JobsPaths::mine()); });
    bar_->pack_end(*myListings_, Gtk::PACK_SHRINK);
    pack_start(*bar_, Gtk::PACK_SHRINK);

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    // The list fills the height below the bar, not its natural height.
    body->set_vexpand(true);
    filterBar_ = Gtk::make_managed<JobFilterBar>(container, spaceId_);
    body->pack_start(*filterBar_, Gtk::PACK_SHRINK);
    list_ = Gtk::make_managed<JobsBoardList>(container, spaceId_);
    body->pack_start(*list_, Gtk::PACK_EXPAND_WIDGET);
    auto* width = Gtk::make_managed<MPageWidth>(1200, body);
    width->set_vexpand(true);
    overlay_.add(*width);

    if (!spaceId_ || canPost) {
        post_ = jobsIconButton("add", "Post a job", "fab", "jobs-post");
        post_->set_halign(Gtk::ALIGN_END);
        post_->set_valign(Gtk::ALIGN_END);
        post_->set_margin_end(16);
        post_->set_margin_bottom(16);
        post_->signal_clicked().connect([this] { pushFrom(*this, JobsPaths::create(spaceId_, spaceName_)); });
        overlay_.add_overlay(*post_);
    }
    pack_start(overlay_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

JobsBrowsePage::~JobsBrowsePage() { lifetime_.end(); }

}  // namespace quorvane
