#include "app/views/jobs/views/job_detail_page.h"

#include <glib.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include <cstdint>
#include <utility>

#include "app/api/jobs/jobs_api.h"
#include "app/config/router/records/users.h"
#include "app/core/errors/log_ui_error.h"
#include "app/repositories/report/report_repository.h"
#include "app/utils/signed_url.h"
#include "app/views/jobs/jobs_paths.h"
#include "app/views/jobs/providers/jobs_providers.h"
#include "app/views/jobs/widgets/jobs_message.h"
#include "app/views/reports/report_content_sheet.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/async/errors.h"
#include "platform/base/ascii.h"
#include "platform/async/event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/date_format.h"
#include "platform/ui/chip_row.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;

namespace {

using HostRef = std::shared_ptr<platform::SnackbarHost*>;

// Where an answer's notice goes, fixed before the request: the window's
// host, and the member's session it was asked in. A notice that arrives
// after that member signed out is not shown to the next one.
struct JobDetailNotice {
    HostRef host;
    platform::ProviderContainer* container = nullptr;
    std::uint64_t session = 0;

    void show(const std::string& message) const;
};

void jobDetailSnack(const HostRef& host, const std::string& message) {
    if (!host || !*host) return;
    platform::SnackbarOptions options;
    options.message = message;
    options.name = "job-snackbar";
    (*host)->showSnackbar(std::move(options));
}

void JobDetailNotice::show(const std::string& message) const {
    if (container && container->sessionScope() != session) return;
    jobDetailSnack(host, message);
}

JobDetailNotice jobDetailNotice(Gtk::Widget& from, platform::ProviderContainer& container) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(from);
    return {platform::watchedSnackbarHost(host ? host : platform::SnackbarHost::root()), &container,
            container.sessionScope()};
}

Gtk::Label* jobDetailLabel(const std::string& text, const char* cls) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_halign(Gtk::ALIGN_START);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (cls) label->get_style_context()->add_class(cls);
    return label;
}

// An icon and a text on one line.
Gtk::Box* jobDetailIconLine(const std::string& icon, const std::string& text, const char* key) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->pack_start(*Gtk::make_managed<MIcon>(icon, 18), Gtk::PACK_SHRINK);
    Gtk::Label* label = jobDetailLabel(text, "job-detail-line");
    if (key) label->set_name(key);
    row->pack_start(*label, Gtk::PACK_SHRINK);
    return row;
}

Gtk::Widget* jobDetailChip(const std::string& text, const std::optional<std::string>& icon = std::nullopt) {
    auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    chip->get_style_context()->add_class("job-detail-chip");
    if (icon) chip->pack_start(*Gtk::make_managed<MIcon>(*icon, 16), Gtk::PACK_SHRINK);
    chip->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
    return chip;
}

MButton* jobDetailButton(const std::string& label, const std::string& icon, MButtonVariant variant,
                         const std::string& key, std::function<void()> onPressed) {
    auto* button = Gtk::make_managed<MButton>(
        MButton::Params{.label = label, .onPressed = std::move(onPressed), .variant = variant, .icon = icon, .key = key});
    a11y::setName(*button, label);
    button->set_halign(Gtk::ALIGN_START);
    return button;
}

// A failure that is not the board's own: logged, and the member reads the
// general text.
void jobDetailUnexpected(std::exception_ptr failure, const JobDetailNotice& notice, const char* place) {
    logUiError(failure, place);
    notice.show(JobDetailPage::kTryAgain);
}


// One request of the page: on success the listing (and, for the poster's
// writes, the member's listings) reload and the success text shows; the
// board's failures show their message; anything else is logged and the
// member reads the general text. Never fails.
Future<void> jobDetailRequest(JobDetailNotice notice, platform::ProviderContainer* container, std::string jobId,
                              std::function<Future<void>()> request, bool mine, std::string success,
                              const char* place) {
    std::exception_ptr failure;
    try {
        auto pending = request();
        co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The container outlives the page; the panel may not.
        container->invalidate(jobDetailProvider(jobId).def());
        if (mine) platform::invalidate(*container, myJobsProvider);
        notice.show(success);
    } else if (const auto* board = platform::errorAs<JobsApiException>(failure)) {
        notice.show(board->message);
    } else {
        jobDetailUnexpected(failure, notice, place);
    }
}
}  // namespace

JobLinkOpener _openExternally(Gtk::Widget& widget) {
    ExternalUrlLauncher launcher = externalUrlLauncherFor(widget);
    return [launcher](const std::string& url) {
        if (launcher.launch) launcher.launch(url).ignore();
    };
}

// ---- texts ----------------------------------------------------------------

std::string JobDetailPage::_datesLine(const JobListing& l) {
    const std::string posted = platform::formatDateSkeleton(l.createdAt, "yMMMd");
    const std::string expires = platform::formatDateSkeleton(l.expiresAt, "yMMMd");
    return "Posted " + posted + (l.isExpired ? ". Expired " : ". Open until ") + expires + ".";
}

std::optional<std::string> JobDetailPage::_applyLink(const std::optional<std::string>& link) {
    if (!link) return std::nullopt;
    // A blank or a control character is no part of an address a browser
    // would open as written.
    for (unsigned char c : *link)
        if (c <= 0x20 || c == 0x7f) return std::nullopt;
    GError* error = nullptr;
    GUri* parsed = g_uri_parse(link->c_str(), G_URI_FLAGS_NONE, &error);
    if (!parsed) {
        if (error) g_error_free(error);
        return std::nullopt;
    }
    const std::string scheme = g_uri_get_scheme(parsed) ? platform::asciiLower(g_uri_get_scheme(parsed)) : "";
    const char* host = g_uri_get_host(parsed);
    const bool ok = (scheme == "https" || scheme == "http") && host && *host && !g_uri_get_userinfo(parsed);
    g_uri_unref(parsed);
    return ok ? link : std::nullopt;
}

bool JobDetailPage::_applicantPhotoAllowed(const std::string& url) { return isGcsSignedUrl(url); }

std::string JobDetailPage::_interestedHeading(std::size_t count) {
    return count == 1 ? "1 person interested" : std::to_string(count) + " people interested";
}

std::string JobDetailPage::_applicantSubtitle(const JobApplicant& a) {
    std::vector<std::string> parts;
    if (std::string line = a.positionLine(); !line.empty()) parts.push_back(std::move(line));
    if (a.isLicensedDentist) parts.emplace_back("Licensed dentist");
    if (a.city && a.state) parts.push_back(*a.city + ", " + *a.state);
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : " \u00b7 ") + p;
    return out;
}

// ---- the page ---------------------------------------------------------------

JobDetailPage::JobDetailPage(platform::ProviderContainer& container, std::string jobId, JobLinkOpener opener)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), jobId_(std::move(jobId)),
      opener_(std::move(opener)) {
    set_name("job-detail-page");
    bar_ = Gtk::make_managed<PageBar>("Job", PageBar::backOr(*this, JobsPaths::browse()));
    a11y::setRole(bar_->title(), ATK_ROLE_HEADING);
    overflowSlot_.set_valign(Gtk::ALIGN_CENTER);
    overflowSlot_.set_margin_end(8);
    bar_->pack_end(overflowSlot_, Gtk::PACK_SHRINK);
    pack_start(*bar_, Gtk::PACK_SHRINK);

    stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    stack_.set_vexpand(true);
    stack_.add(*jobsSpinner("job-loading", "Loading job"), "loading");
    stack_.add(messageSlot_, "message");
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_name("job-detail-scroller");
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* width = Gtk::make_managed<MPageWidth>(1200, &listingSlot_);
    // The listing reads from the top, however short it is.
    width->set_valign(Gtk::ALIGN_START);
    listingSlot_.set_valign(Gtk::ALIGN_START);
    scrolled->add(*width);
    stack_.add(*scrolled, "listing");
    pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);

    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, jobDetailProvider(jobId_), [this, alive](const auto&) {
        if (alive) scheduleRender();
    });
    show_all();
    render();
}

JobDetailPage::~JobDetailPage() { lifetime_.end(); }

void JobDetailPage::scheduleRender() { renders_.schedule(); }

void JobDetailPage::setOverflow(const JobListing* listing) {
    for (Gtk::Widget* child : overflowSlot_.get_children()) platform::discardChild(overflowSlot_, *child);
    auto alive = lifetime_.token();
    overflow_ = listing ? _OverflowMenu::create(container_, *listing,
                                                [this, alive]() -> Gtk::Widget* { return alive ? this : nullptr; })
                        : nullptr;
    if (overflow_) overflowSlot_.pack_start(*overflow_, Gtk::PACK_SHRINK);
    overflowSlot_.show_all();
}

void JobDetailPage::showMessage(JobsMessage* message) {
    message_ = message;
    jobsFillSlot(messageSlot_, *message);
    state_ = "message";
    stack_.set_visible_child("message");
}

void JobDetailPage::render() {
    const auto v = platform::read(container_, jobDetailProvider(jobId_));
    const JobListing* held = v.valueOrNull();
    setOverflow(held);
    if (v.isLoading() && !held && !v.hasError()) {
        state_ = "loading";
        message_ = nullptr;
        stack_.set_visible_child("loading");
        return;
    }
    if (v.isLoading() && state_ != "loading") return;  // a reload keeps what shows
    if (v.hasError() && !(held && v.isLoading())) {
        const JobsApiException* failure = platform::errorAs<JobsApiException>(v.error());
        if (failure && failure->status == 503) return showMessage(Gtk::make_managed<JobsUnavailableView>());
        if (failure && failure->status == 404)
            return showMessage(Gtk::make_managed<JobsMessage>("work_off", "This listing is no longer available",
                                                              "It may have been filled, closed or expired."));
        auto alive = lifetime_.token();
        auto* retry = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Retry",
            .onPressed =
                [this, alive] {
                    if (alive) container_.invalidate(jobDetailProvider(jobId_).def());
                },
            .variant = MButtonVariant::primary,
            .key = "job-retry"});
        return showMessage(Gtk::make_managed<JobsMessage>("error_outline", "We couldn't load this job",
                                                          failure ? failure->message : "Please try again.", retry));
    }
    if (!held) return;
    shown_ = *held;
    message_ = nullptr;
    for (Gtk::Widget* child : listingSlot_.get_children()) platform::discardChild(listingSlot_, *child);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(16);
    column->set_margin_bottom(24);
    column->pack_start(*Gtk::make_managed<_Header>(*held), Gtk::PACK_SHRINK);
    if (held->viewerIsOwner)
        column->pack_start(*Gtk::make_managed<_OwnerPanel>(container_, *held), Gtk::PACK_SHRINK);
    else
        column->pack_start(*Gtk::make_managed<_ApplyPanel>(container_, *held,
                                                           opener_ ? opener_ : _openExternally(*this)),
                           Gtk::PACK_SHRINK);
    Gtk::Label* about = jobDetailLabel("About the role", "job-detail-heading");
    a11y::setRole(*about, ATK_ROLE_HEADING);
    column->pack_start(*about, Gtk::PACK_SHRINK);
    Gtk::Label* description = jobDetailLabel(held->description, "job-detail-description");
    description->set_name("job-description");
    description->set_selectable(true);
    description->set_can_focus(false);
    column->pack_start(*description, Gtk::PACK_SHRINK);
    Gtk::Label* dates = jobDetailLabel(_datesLine(*held), "job-detail-dates");
    dates->set_name("job-dates");
    column->pack_start(*dates, Gtk::PACK_SHRINK);
    listingSlot_.pack_start(*column, Gtk::PACK_SHRINK);
    listingSlot_.show_all();
    state_ = "listing";
    stack_.set_visible_child("listing");
}

// ---- the header -------------------------------------------------------------

JobDetailPage::_Header::_Header(const JobListing& l) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    set_name("job-header");
    Gtk::Label* headline = jobDetailLabel(l.headline(), "job-detail-headline");
    a11y::setRole(*headline, ATK_ROLE_HEADING);
    pack_start(*headline, Gtk::PACK_SHRINK);
    if (l.organizationName) pack_start(*jobDetailLabel(*l.organizationName, "job-detail-org"), Gtk::PACK_SHRINK);
    auto* chips = Gtk::make_managed<platform::ChipRow>(8, 8);
    chips->add(*jobDetailChip(std::string(l.role.label())));
    if (l.specialty) chips->add(*jobDetailChip(std::string(l.specialty->label())));
    chips->add(*jobDetailChip(std::string(l.employmentType.label())));
    if (const std::string place = l.placeLabel(); !place.empty())
        chips->add(*jobDetailChip(place, std::string("place")));
    pack_start(*chips, Gtk::PACK_SHRINK);
    if (auto pay = formatJobPay(l.compensationMin, l.compensationMax, l.compensationPeriod))
        pack_start(*jobDetailIconLine("payments", *pay, "job-pay"), Gtk::PACK_SHRINK);
    if (auto nearby = l.networkNearbyLabel())
        pack_start(*jobDetailIconLine("people", *nearby, "job-network-nearby"), Gtk::PACK_SHRINK);
}

// ---- the apply panel ----------------------------------------------------------

JobDetailPage::_ApplyPanel::_ApplyPanel(platform::ProviderContainer& container, const JobListing& listing,
                                        JobLinkOpener opener)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), container_(container), listing_(listing), opener_(std::move(opener)) {
    set_name("job-apply-panel");
    build();
}

JobDetailPage::_ApplyPanel::~_ApplyPanel() { lifetime_.end(); }

void JobDetailPage::_ApplyPanel::build() {
    for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
    primary_ = nullptr;
    withdraw_ = nullptr;
    auto alive = lifetime_.token();
    if (!listing_.isOpen()) {
        Gtk::Label* closed = jobDetailLabel("This listing is not taking interest right now.", "job-detail-line");
        closed->set_name("job-not-taking-interest");
        pack_start(*closed, Gtk::PACK_SHRINK);
    } else if (listing_.applyMethod == JobApplyMethod::external) {
        std::function<void()> open;
        if (auto link = _applyLink(listing_.applyUrl))
            open = [opener = opener_, url = *link] {
                if (opener) opener(url);
            };
        primary_ = jobDetailButton("Apply on their website", "open_in_new", MButtonVariant::primary, "job-apply-external",
                                   std::move(open));
        pack_start(*primary_, Gtk::PACK_SHRINK);
    } else if (listing_.viewerInterested) {
        primary_ = jobDetailButton("Interest sent", "check", MButtonVariant::secondary, "job-interest-sent", {});
        pack_start(*primary_, Gtk::PACK_SHRINK);
        std::function<void()> withdraw;
        if (!busy_)
            withdraw = [this, alive] {
                if (alive) _withdraw().ignore();
            };
        withdraw_ = jobDetailButton("Withdraw", "", MButtonVariant::tertiary, "job-withdraw", std::move(withdraw));
        pack_start(*withdraw_, Gtk::PACK_SHRINK);
    } else {
        std::function<void()> interested;
        if (!busy_)
            interested = [this, alive] {
                if (alive) _interested().ignore();
            };
        primary_ = jobDetailButton("I'm interested", "handshake", MButtonVariant::primary, "job-interested",
                                   std::move(interested));
        pack_start(*primary_, Gtk::PACK_SHRINK);
    }
    show_all();
}

Future<void> JobDetailPage::_ApplyPanel::_interested() {
    auto alive = lifetime_.token();
    platform::ConfirmationOptions options;
    options.title = "Share your profile?";
    options.message = listing_.organizationName.value_or("The poster") +
                      " will get a notification that you're interested, with a link to your Quorvane profile, "
                      "credentials and positions.";
    options.confirmLabel = "Send";
    options.cancelLabel = "Cancel";
    auto asking = platform::showConfirmationDialog(*this, std::move(options));
    const bool yes = co_await std::move(asking);
    if (!yes || !alive) co_return;
    auto running = _run([api = platform::read(container_, jobsApiProvider), id = listing_.id] {
        return api->expressInterest(id);
    }, "Sent. They can now see your profile.");
    co_await std::move(running);
}

Future<void> JobDetailPage::_ApplyPanel::_withdraw() {
    auto running = _run([api = platform::read(container_, jobsApiProvider), id = listing_.id] {
        return api->withdrawInterest(id);
    }, "Interest withdrawn.");
    co_await std::move(running);
}

Future<void> JobDetailPage::_ApplyPanel::_run(std::function<Future<void>()> request, std::string success) {
    const JobDetailNotice notice = jobDetailNotice(*this, container_);
    auto alive = lifetime_.token();
    busy_ = true;
    build();
    auto running = jobDetailRequest(notice, &container_, listing_.id, std::move(request), false, std::move(success),
                                    "jobs.detail.apply");
    co_await std::move(running);
    if (alive) {
        busy_ = false;
        build();
    }
}

// ---- the owner panel ----------------------------------------------------------

JobDetailPage::_OwnerPanel::_OwnerPanel(platform::ProviderContainer& container, const JobListing& listing)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container), listing_(listing) {
    set_name("job-owner-panel");
    get_style_context()->add_class("job-owner-panel");
    status_ = jobDetailLabel("Your listing: " + listing_.statusLabel(), "job-detail-status");
    status_->set_name("job-owner-status");
    pack_start(*status_, Gtk::PACK_SHRINK);
    if (listing_.isRemoved()) {
        pack_start(*jobDetailLabel("Quorvane removed this listing for breaking the community guidelines. Contact "
                                   "support if you think this is a mistake.",
                                   "job-detail-line"),
                   Gtk::PACK_SHRINK);
    } else {
        auto* actions = Gtk::make_managed<platform::ChipRow>(8, 8);
        actions->set_name("job-owner-actions");
        pack_start(*actions, Gtk::PACK_SHRINK);
        pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        interested_ = Gtk::make_managed<_Interested>(container_, listing_);
        pack_start(*interested_, Gtk::PACK_SHRINK);
    }
    build();
}

JobDetailPage::_OwnerPanel::~_OwnerPanel() { lifetime_.end(); }

std::string JobDetailPage::_OwnerPanel::statusText() const { return status_->get_text(); }

void JobDetailPage::_OwnerPanel::build() {
    if (listing_.isRemoved()) return;
    Gtk::Widget* row = nullptr;
    for (Gtk::Widget* child : get_children())
        if (child->get_name() == "job-owner-actions") row = child;
    auto* actions = dynamic_cast<platform::ChipRow*>(row);
    if (!actions) return;
    for (Gtk::Widget* child : actions->get_children()) platform::discardChild(*actions, *child);
    auto alive = lifetime_.token();
    auto when = [this, alive](std::function<void()> act) -> std::function<void()> {
        if (busy_) return {};
        return [alive, act = std::move(act)] {
            if (alive) act();
        };
    };
    const std::string id = listing_.id;
    edit_ = jobDetailButton("Edit", "edit", MButtonVariant::secondary, "job-edit", when([this, id] {
                                if (platform::Router* r = platform::routerOf(*this)) r->push(JobsPaths::edit(id)).ignore();
                            }));
    actions->add(*edit_);
    close_ = nullptr;
    if (listing_.isOpen()) {
        close_ = jobDetailButton("Close", "lock", MButtonVariant::secondary, "job-close", when([this, id] {
                                     _act([id](std::shared_ptr<JobsApi> api) {
                                         return api->closeJob(id).then([](const JobListing&) {});
                                     }, "Listing closed.").ignore();
                                 }));
        actions->add(*close_);
    }
    renew_ = jobDetailButton(listing_.isOpen() ? "Extend 30 days" : "Renew", "refresh", MButtonVariant::secondary,
                             "job-renew", when([this, id] {
                                 _act([id](std::shared_ptr<JobsApi> api) {
                                     return api->renewJob(id).then([](const JobListing&) {});
                                 }, "Listing open for another 30 days.").ignore();
                             }));
    actions->add(*renew_);
    actions->show_all();
}

Future<void> JobDetailPage::_OwnerPanel::_act(std::function<Future<void>(std::shared_ptr<JobsApi>)> request,
                                              std::string success) {
    const JobDetailNotice notice = jobDetailNotice(*this, container_);
    auto alive = lifetime_.token();
    busy_ = true;
    build();
    auto running = jobDetailRequest(
        notice, &container_, listing_.id,
        [api = platform::read(container_, jobsApiProvider), request = std::move(request)] { return request(api); },
        true, std::move(success), "jobs.detail.owner");
    co_await std::move(running);
    if (alive) {
        busy_ = false;
        build();
    }
}

// ---- the interested members ------------------------------------------------------

JobDetailPage::_Interested::_Interested(platform::ProviderContainer& container, const JobListing& listing)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), jobId_(listing.id) {
    set_name("job-interested");
    pack_start(content_, Gtk::PACK_SHRINK);
    if (listing.applyMethod == JobApplyMethod::external) {
        state_ = "external";
        content_.pack_start(*jobDetailLabel("Applicants use your website link, so nobody applies in Quorvane.",
                                            "job-detail-line"),
                            Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, jobInterestsProvider(jobId_), [this, alive](const auto&) {
        if (alive) platform::EventLoop::current().post([this, alive] {
            if (alive) render();
        });
    });
    render();
}

JobDetailPage::_Interested::~_Interested() { lifetime_.end(); }

std::vector<Gtk::Button*> JobDetailPage::_Interested::rows() const {
    std::vector<Gtk::Button*> out;
    for (Gtk::Widget* child : const_cast<Gtk::Box&>(content_).get_children())
        if (auto* b = dynamic_cast<Gtk::Button*>(child)) out.push_back(b);
    return out;
}

void JobDetailPage::_Interested::render() {
    for (Gtk::Widget* child : content_.get_children()) platform::discardChild(content_, *child);
    const auto v = platform::read(container_, jobInterestsProvider(jobId_));
    if (v.isLoading() && !v.hasValue()) {
        state_ = "loading";
        auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
        bar->set_name("job-interested-loading");
        bar->pulse();
        a11y::setName(*bar, "Loading who is interested");
        content_.pack_start(*bar, Gtk::PACK_SHRINK);
    } else if (v.hasError() && !v.hasValue()) {
        state_ = "failed";
        content_.pack_start(*jobDetailLabel("We couldn't load who is interested.", "job-detail-line"), Gtk::PACK_SHRINK);
    } else if (const auto* list = v.valueOrNull(); list && list->empty()) {
        state_ = "empty";
        content_.pack_start(*jobDetailLabel("Nobody has tapped \"I'm interested\" yet.", "job-detail-line"),
                            Gtk::PACK_SHRINK);
    } else if (list) {
        state_ = "list";
        Gtk::Label* heading = jobDetailLabel(_interestedHeading(list->size()), "job-detail-heading");
        heading->set_name("job-interested-count");
        a11y::setRole(*heading, ATK_ROLE_HEADING);
        content_.pack_start(*heading, Gtk::PACK_SHRINK);
        for (const JobApplicant& a : *list) {
            auto* row = Gtk::make_managed<Gtk::Button>();
            row->set_relief(Gtk::RELIEF_NONE);
            row->set_name("job-applicant-" + a.userId);
            row->get_style_context()->add_class("job-applicant-row");
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            CachedImageParams photo;
            if (a.photoUrl && _applicantPhotoAllowed(*a.photoUrl)) photo.imageUrl = *a.photoUrl;
            photo.avatarInitials = a.initial();
            photo.avatarSeed = a.userId;
            photo.radius = 20;
            photo.excludeFromSemantics = true;
            line->pack_start(*Gtk::make_managed<CachedImage>(std::move(photo)), Gtk::PACK_SHRINK);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            texts->pack_start(*jobDetailLabel(a.displayName(), "job-applicant-name"), Gtk::PACK_SHRINK);
            const std::string subtitle = _applicantSubtitle(a);
            if (!subtitle.empty()) texts->pack_start(*jobDetailLabel(subtitle, "job-detail-line"), Gtk::PACK_SHRINK);
            texts->set_valign(Gtk::ALIGN_CENTER);
            line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
            line->pack_end(*Gtk::make_managed<MIcon>("chevron_right", 20), Gtk::PACK_SHRINK);
            row->add(*line);
            a11y::setName(*row, subtitle.empty() ? a.displayName() : a.displayName() + ", " + subtitle);
            row->signal_clicked().connect([row, uid = a.userId] {
                if (platform::Router* r = platform::routerOf(*row)) {
                    PublicProfilePageRoute route;
                    route.uid = uid;
                    route.push(*r).ignore();
                }
            });
            content_.pack_start(*row, Gtk::PACK_SHRINK);
        }
    }
    content_.show_all();
}

// ---- the app bar's menu -----------------------------------------------------------

std::vector<std::string> JobDetailPage::_OverflowMenu::entries(const JobListing& l) {
    std::vector<std::string> out;
    if (!l.viewerIsOwner) out.emplace_back("report");
    if (l.viewerCanModerate && !l.isRemoved()) out.emplace_back("remove");
    return out;
}

Gtk::Button* JobDetailPage::_OverflowMenu::create(platform::ProviderContainer& container, const JobListing& l,
                                                  std::function<Gtk::Widget*()> page) {
    const std::vector<std::string> offered = entries(l);
    if (offered.empty()) return nullptr;
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_relief(Gtk::RELIEF_NONE);
    button->add(*Gtk::make_managed<MIcon>("more_vert", 24));
    button->set_tooltip_text("Listing options");
    a11y::setName(*button, "Listing options");
    a11y::setKey(*button, "job-overflow");
    const std::string id = l.id;
    button->signal_clicked().connect([button, &container, offered, id, page] {
        std::vector<platform::MenuItem> items;
        for (const std::string& e : offered) {
            platform::MenuItem item{e, e == "report" ? kReport : kRemove};
            item.destructive = e == "remove";
            item.name = "job-menu-" + e;
            items.push_back(std::move(item));
        }
        auto picked = platform::showPopoverMenu(*button, std::move(items));
        // The button may be rebuilt while the menu is open: the answer is
        // acted on from the page, when it is still shown.
        picked.onResult([page, &container, id](const std::optional<std::string>* pick, std::exception_ptr) {
            Gtk::Widget* from = page();
            if (!pick || !*pick || !from) return;
            if (**pick == "report") {
                ReportContentSheet::show(*from, container, id, ReportTargetType::jobListing).ignore();
            } else if (**pick == "remove") {
                _remove(*from, container, id).ignore();
            }
        });
        picked.ignore();
    });
    return button;
}

Future<void> JobDetailPage::_OverflowMenu::_remove(Gtk::Widget& from, platform::ProviderContainer& container,
                                                   std::string jobId) {
    platform::ConfirmationOptions options;
    options.title = "Remove this listing?";
    options.message = "It disappears for everyone and the poster cannot renew it.";
    options.confirmLabel = "Remove";
    options.cancelLabel = "Cancel";
    options.destructive = true;
    const JobDetailNotice notice = jobDetailNotice(from, container);
    auto asking = platform::showConfirmationDialog(from, std::move(options));
    const bool yes = co_await std::move(asking);
    if (!yes) co_return;
    auto running = jobDetailRequest(
        notice, &container, jobId, [api = platform::read(container, jobsApiProvider), jobId] { return api->removeJob(jobId); },
        false, "Listing removed.", "jobs.detail.remove");
    co_await std::move(running);
}

}  // namespace quorvane
