#include "app/views/jobs/views/my_jobs_page.h"

#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include "app/api/jobs/jobs_api.h"
#include "app/views/jobs/jobs_paths.h"
#include "app/views/jobs/providers/jobs_providers.h"
#include "app/views/jobs/widgets/job_card.h"
#include "app/views/jobs/widgets/jobs_message.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/async/errors.h"
#include "platform/async/event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"

namespace quorvane {

namespace {

void myJobsPush(Gtk::Widget& from, const std::string& location) {
    if (platform::Router* router = platform::routerOf(from)) router->push(location).ignore();
}

}  // namespace

MyJobsPage::MyJobsPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("my-jobs-page");
    bar_ = Gtk::make_managed<PageBar>("My listings", PageBar::backOr(*this, JobsPaths::browse()));
    a11y::setRole(bar_->title(), ATK_ROLE_HEADING);
    pack_start(*bar_, Gtk::PACK_SHRINK);

    stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    stack_.set_vexpand(true);
    stack_.add(*jobsSpinner("my-jobs-loading", "Loading your listings"), "loading");
    stack_.add(messageSlot_, "message");
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_name("my-jobs-scroller");
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // Room below the last card for the floating button.
    cards_.set_margin_bottom(96);
    scrolled->add(cards_);
    auto alive = lifetime_.token();
    pull_ = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive] {
        // The indicator ends at once; the cards stay until the new answer.
        if (alive) platform::invalidate(container_, myJobsProvider);
        return platform::makeReadyFuture();
    });
    stack_.add(*pull_, "list");
    auto* width = Gtk::make_managed<MPageWidth>(1200, &stack_);
    width->set_vexpand(true);
    overlay_.add(*width);

    post_ = jobsIconButton("add", "Post a job", "fab", "jobs-post");
    post_->set_halign(Gtk::ALIGN_END);
    post_->set_valign(Gtk::ALIGN_END);
    post_->set_margin_end(16);
    post_->set_margin_bottom(16);
    post_->signal_clicked().connect([this] { myJobsPush(*this, JobsPaths::create()); });
    overlay_.add_overlay(*post_);
    pack_start(overlay_, Gtk::PACK_EXPAND_WIDGET);

    platform::ProviderBinding::watch(*this, container_, myJobsProvider, [this, alive](const auto&) {
        if (alive) scheduleRender();
    });
    show_all();
    render();
}

MyJobsPage::~MyJobsPage() { lifetime_.end(); }

void MyJobsPage::scheduleRender() { renders_.schedule(); }

void MyJobsPage::showMessage(JobsMessage* message) {
    message_ = message;
    jobsFillSlot(messageSlot_, *message);
    state_ = "message";
    stack_.set_visible_child("message");
}

void MyJobsPage::render() {
    const auto v = platform::read(container_, myJobsProvider);
    if (v.isLoading()) {
        // A refresh keeps what shows.
        if (!state_.empty() && state_ != "loading") return;
        state_ = "loading";
        stack_.set_visible_child("loading");
        return;
    }
    if (v.hasError()) {
        const JobsApiException* failure = platform::errorAs<JobsApiException>(v.error());
        if (failure && failure->status == 503) return showMessage(Gtk::make_managed<JobsUnavailableView>());
        auto alive = lifetime_.token();
        auto* retry = Gtk::make_managed<MButton>(MButton::Params{.label = "Retry",
                                                                 .onPressed =
                                                                     [this, alive] {
                                                                         if (alive) platform::invalidate(container_, myJobsProvider);
                                                                     },
                                                                 .variant = MButtonVariant::primary,
                                                                 .key = "my-jobs-retry"});
        return showMessage(Gtk::make_managed<JobsMessage>("error_outline", "We couldn't load your listings",
                                                          failure ? failure->message : "Please try again.", retry));
    }
    const std::vector<JobListing>& listings = *v.valueOrNull();
    ids_.clear();
    if (listings.empty()) return showMessage(Gtk::make_managed<JobsMessage>("work", kEmptyTitle, kEmptyText));
    message_ = nullptr;
    for (Gtk::Widget* child : cards_.get_children()) platform::discardChild(cards_, *child);
    auto alive = lifetime_.token();
    for (const JobListing& l : listings) {
        ids_.push_back(l.id);
        auto* card = Gtk::make_managed<JobCard>(
            l,
            [this, alive, id = l.id] {
                if (alive) myJobsPush(*this, JobsPaths::detail(id));
            },
            true);
        cards_.pack_start(*card, Gtk::PACK_SHRINK);
    }
    cards_.show_all();
    state_ = "list";
    stack_.set_visible_child("list");
}

}  // namespace quorvane
