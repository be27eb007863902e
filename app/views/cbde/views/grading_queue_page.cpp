#include "app/views/cbde/views/grading_queue_page.h"

#include <glibmm/main.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "app/models/cases/case_model.h"
#include "app/providers/cbde/grading_queue_summary.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/providers/pending_grade_queue.h"
#include "app/views/cbde/rubrics/grading_rubric.h"
#include "app/views/cbde/widgets/faculty_grading_sheet.h"
#include "app/views/postable/postable_controller.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/async/event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/pull_to_refresh.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;

namespace {

std::string queueTrim(const std::string& v) {
    const auto b = v.find_first_not_of(" \t\n\r");
    if (b == std::string::npos) return "";
    return v.substr(b, v.find_last_not_of(" \t\n\r") - b + 1);
}

void queueClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

}  // namespace

Gtk::Widget* makeGradingPill(const std::string& text, const char* icon, const char* style, const std::string& name) {
    auto* pill = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    pill->set_name(name);
    pill->get_style_context()->add_class("pill");
    if (style) pill->get_style_context()->add_class(style);
    if (icon) {
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
        image->set_pixel_size(12);
        pill->pack_start(*image, Gtk::PACK_SHRINK);
    }
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    pill->pack_start(*label, Gtk::PACK_SHRINK);
    return pill;
}

namespace {

Gtk::Widget* queueMessage(const char* icon, const std::string& text, const std::string& name, Gtk::Widget* button) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->set_name(name);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_vexpand(true);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_DND);
    image->set_pixel_size(32);
    box->pack_start(*image, Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    box->pack_start(*label, Gtk::PACK_SHRINK);
    if (button) {
        button->set_halign(Gtk::ALIGN_CENTER);
        box->pack_start(*button, Gtk::PACK_SHRINK);
    }
    return box;
}

}  // namespace

std::optional<std::string> resolveGradingCategoryId(const CaseSubmissionModel& submission,
                                                    const std::optional<AssignmentModel>& assignment) {
    std::optional<std::string> preferred;
    if (assignment && assignment->defaultCategoryId && !queueTrim(*assignment->defaultCategoryId).empty())
        preferred = queueTrim(*assignment->defaultCategoryId);
    else if (submission.assignmentDefaultCategoryId && !queueTrim(*submission.assignmentDefaultCategoryId).empty())
        preferred = queueTrim(*submission.assignmentDefaultCategoryId);
    std::vector<std::string> tags;
    for (const auto& t : submission.procedureCategoryIds)
        if (!queueTrim(t).empty()) tags.push_back(queueTrim(t));
    if (tags.empty()) return preferred;
    if (preferred && std::find(tags.begin(), tags.end(), *preferred) != tags.end()) return preferred;
    return tags.front();
}

bool isSubmissionLate(const std::optional<AssignmentModel>& assignment, const CaseSubmissionModel& submission) {
    return assignment && assignment->dueAt && submission.createdAt.isAfter(*assignment->dueAt);
}

bool claimedByAnother(const CaseSubmissionModel& s, const std::optional<std::string>& me, const platform::DateTime& now) {
    if (!s.claimedBy || s.claimedBy == me || !s.claimedAt) return false;
    return now.microsecondsSinceEpoch() - s.claimedAt->microsecondsSinceEpoch() < 86'400'000'000LL;
}

std::string describePendingGrade(const PendingGrade& g) {
    const std::string action = g.kind == PendingGradeKind::approve ? "Approve as submitted"
                               : g.isSignOff()                      ? "Sign-off"
                                                                    : "Needs work";
    const std::string subject = g.caseTitle && !g.caseTitle->empty() ? *g.caseTitle : "a case";
    std::string state;
    switch (g.state) {
        case PendingGradeState::pending: state = " \u00b7 waiting for connection"; break;
        case PendingGradeState::sending: state = " \u00b7 sending\u2026"; break;
        case PendingGradeState::conflict:
            state = " \u00b7 not recorded: " + (g.lastError && !g.lastError->empty() ? *g.lastError
                                                                                     : std::string("the server refused it"));
            break;
    }
    return action + " \u00b7 " + subject + state;
}

std::string unsentStripHeading(const std::vector<PendingGrade>& grades) {
    int n = 0;
    for (const auto& g : grades)
        if (g.state != PendingGradeState::conflict) ++n;
    if (n == 0) return "Grades that could not be recorded";
    return std::to_string(n) + (n == 1 ? " grade" : " grades") + " saved on this device, not sent yet";
}

Gtk::Widget* makeLateBadge(const CaseSubmissionModel& submission, const std::optional<AssignmentModel>& assignment) {
    if (!isSubmissionLate(assignment, submission)) return Gtk::make_managed<Gtk::Box>();
    return makeGradingPill("Late", nullptr, "error-container", "late-badge");
}

// -- the case prefetch -------------------------------------------------------

namespace {

// Cases some row is loading now, by the post controller loading them (a
// member's controller ends with their session).
struct CaseBeingLoaded {
    std::weak_ptr<void> controller;
    std::string caseId;
};
std::vector<CaseBeingLoaded>& casesBeingLoaded() {
    static std::vector<CaseBeingLoaded> loading;
    return loading;
}
bool sameLoad(const CaseBeingLoaded& a, const std::weak_ptr<void>& controller, const std::string& caseId) {
    return a.caseId == caseId && !a.controller.owner_before(controller) && !controller.owner_before(a.controller);
}

}  // namespace

PrefetchCaseWhenListLoads::~PrefetchCaseWhenListLoads() {
    posts_.close();
    prefetchLifetime_.end();
}

void PrefetchCaseWhenListLoads::startPrefetch(platform::ProviderContainer& container, Gtk::Widget&) {
    prefetchContainer_ = &container;
    heard_ = loadedCase();
    posts_ = platform::listen(container, postableControllerProvider, [this](const auto*, const auto&) {
        try {
            onList();
        } catch (const std::logic_error&) {
            // The session ended under the row; its page goes with it.
        }
    });
    auto alive = prefetchLifetime_.token();
    platform::EventLoop::current().post([this, alive] {
        if (alive) requestCase();
    });
}

bool PrefetchCaseWhenListLoads::holds() const { return static_cast<bool>(loadedCase()); }

std::shared_ptr<const CaseModel> PrefetchCaseWhenListLoads::loadedCase() const {
    if (!prefetchContainer_) return nullptr;
    const auto v = platform::read(*prefetchContainer_, postableControllerProvider);
    const PostableState* state = v.valueOrNull();
    if (!state) return nullptr;
    const std::string id = prefetchCaseId();
    for (const auto& p : state->postables)
        if (auto c = std::dynamic_pointer_cast<const CaseModel>(p); c && c->id() == id) return c;
    return nullptr;
}

void PrefetchCaseWhenListLoads::requestCase() {
    if (!prefetchContainer_) return;
    const std::string c = prefetchCaseId();
    if (requested_ == c) return;
    const auto v = platform::read(*prefetchContainer_, postableControllerProvider);
    // While the posts reload the controller takes no fetch; the reloaded
    // state calls back.
    if (!v.valueOrNull() || v.isLoading()) return;
    requested_ = c;
    held_ = holds();
    if (held_) return;
    // Rows of one case ask once: the others see it arrive in the post state.
    auto controller = platform::notifier(*prefetchContainer_, postableControllerProvider);
    const std::weak_ptr<void> owner = std::shared_ptr<void>(controller);
    auto& loading = casesBeingLoaded();
    std::erase_if(loading, [](const CaseBeingLoaded& l) { return l.controller.expired(); });
    for (const auto& l : loading)
        if (sameLoad(l, owner, c)) return;
    loading.push_back({owner, c});
    controller->loadCaseById(c).onResult([owner, c](const auto*, std::exception_ptr) {
        std::erase_if(casesBeingLoaded(), [&](const CaseBeingLoaded& l) { return sameLoad(l, owner, c); });
    });
}

void PrefetchCaseWhenListLoads::onList() {
    if (!prefetchContainer_) return;
    const auto v = platform::read(*prefetchContainer_, postableControllerProvider);
    if (!v.valueOrNull() || v.isLoading()) return;
    if (requested_ == prefetchCaseId()) {
        if (holds())
            held_ = true;
        else if (held_) {
            held_ = false;
            requested_.reset();
            requestCase();
        }
    } else {
        requestCase();
    }
    auto now = loadedCase();
    if (now == heard_) return;
    heard_ = std::move(now);
    onPostsChanged();
}

// -- a row ---------------------------------------------------------------------

GradingQueueRow::GradingQueueRow(platform::ProviderContainer& container, CaseSubmissionModel submission)
    : container_(container), submission_(std::move(submission)) {
    set_name("grading-queue-row-" + submission_.id);
    set_relief(Gtk::RELIEF_NONE);
    set_size_request(-1, 72);
    add(content_);
    auto alive = lifetime_.token();
    signal_clicked().connect([this, alive] {
        if (alive) open();
    });
    // The prefetch first: a case already loaded makes the row tappable at once.
    startPrefetch(container_, *this);
    render();
}

std::string GradingQueueRow::accessibleLabel() const { return label_; }

void GradingQueueRow::render() {
    queueClear(content_);
    const auto c = loadedCase();
    const std::optional<std::string> me = platform::read(container_, currentUserIdProvider);
    const std::string title = c && !c->title().empty() ? c->title() : "Untitled case";
    const std::string student = platform::read(container_, userProfessionalNameProvider(submission_.studentId));
    const bool late = submission_.assignmentDueAt && submission_.createdAt.isAfter(*submission_.assignmentDueAt);
    const bool mine = submission_.claimedBy && submission_.claimedBy == me;
    const bool other = claimedByAnother(submission_, me, platform::LoopClock(platform::EventLoop::current()).now());
    std::string claimant;
    if (other) claimant = platform::read(container_, userProfessionalNameProvider(*submission_.claimedBy));

    auto* thumb = Gtk::make_managed<Gtk::Image>();
    thumb->set_from_icon_name("image-x-generic-symbolic", Gtk::ICON_SIZE_DND);
    thumb->set_size_request(56, 56);
    content_.pack_start(*thumb, Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* t = Gtk::make_managed<Gtk::Label>(title);
    t->set_xalign(0);
    t->set_ellipsize(Pango::ELLIPSIZE_END);
    t->get_style_context()->add_class("title");
    column->pack_start(*t, Gtk::PACK_SHRINK);
    auto* s = Gtk::make_managed<Gtk::Label>(student);
    s->set_xalign(0);
    s->set_ellipsize(Pango::ELLIPSIZE_END);
    s->get_style_context()->add_class("muted");
    column->pack_start(*s, Gtk::PACK_SHRINK);
    auto* pills = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    if (submission_.contextName)
        pills->pack_start(*makeGradingPill(*submission_.contextName, "go-home-symbolic", nullptr, "pill-context"),
                          Gtk::PACK_SHRINK);
    if (submission_.assignmentName)
        pills->pack_start(*makeGradingPill(*submission_.assignmentName, "document-edit-symbolic", nullptr, "pill-assignment"),
                          Gtk::PACK_SHRINK);
    if (late) pills->pack_start(*makeGradingPill("Late", nullptr, "error-container", "pill-late"), Gtk::PACK_SHRINK);
    if (mine)
        pills->pack_start(*makeGradingPill("You're grading", "document-edit-symbolic", "secondary-container", "pill-mine"),
                          Gtk::PACK_SHRINK);
    if (other)
        pills->pack_start(*makeGradingPill("Claimed by " + claimant, "changes-prevent-symbolic", nullptr, "pill-claimed"),
                          Gtk::PACK_SHRINK);
    column->pack_start(*pills, Gtk::PACK_SHRINK);
    content_.pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = Gtk::make_managed<Gtk::Image>();
    chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
    content_.pack_start(*chevron, Gtk::PACK_SHRINK);

    std::vector<std::string> parts{title, "by " + student};
    if (submission_.contextName) parts.push_back("in " + *submission_.contextName);
    if (submission_.assignmentName) parts.push_back(*submission_.assignmentName);
    if (late) parts.push_back("late");
    if (mine) parts.push_back("you are grading this");
    if (other) parts.push_back("claimed by " + claimant);
    parts.push_back("tap to grade");
    label_.clear();
    for (const auto& p : parts) label_ += (label_.empty() ? "" : ", ") + p;
    a11y::setName(*this, label_);
    set_sensitive(static_cast<bool>(c));
    content_.show_all();
}

void GradingQueueRow::open() {
    const auto c = loadedCase();
    if (!c) return;
    const GradingRubricScope scope = gradingRubricScope(container_, submission_);
    FacultyGradingSheet::Args args{c, submission_, resolveGradingCategoryId(submission_),
                                   scope.organizationId,
                                   scope.spaceId.empty() ? std::nullopt : std::optional(scope.spaceId)};
    FacultyGradingSheet::show(*this, container_, std::move(args)).ignore();
}

// -- the page ------------------------------------------------------------------

GradingQueuePage::GradingQueuePage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("grading-queue-page");
    auto* bar = Gtk::make_managed<PageBar>(
        "To grade", PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                                     .tooltip = [] { return std::string("Back"); },
                                     .visible = [] { return true; },
                                     .onPressed =
                                         [this] {
                                             if (routerCanGoBack(*this))
                                                 routerGoBack(*this);
                                             else if (auto* r = platform::routerOf(*this))
                                                 r->go("/");
                                         }});
    pack_start(*bar, Gtk::PACK_SHRINK);
    strip_.set_name("grading-queue-unsent");
    strip_.set_margin_start(16);
    strip_.set_margin_end(16);
    strip_.set_margin_bottom(8);
    strip_.set_no_show_all(true);
    pack_start(strip_, Gtk::PACK_SHRINK);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_vexpand(true);
    content_.set_name("grading-queue-body");
    scrolled->add(content_);
    auto alive = lifetime_.token();
    pull_ = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive] {
        if (!alive) return platform::makeReadyFuture();
        return refresh();
    });
    pack_start(*pull_, Gtk::PACK_EXPAND_WIDGET);
    auto again = [this](const auto*, const auto&) {
        if (renderQueued_) return;
        renderQueued_ = true;
        auto token = lifetime_.token();
        Glib::signal_idle().connect_once([this, token] {
            if (!token) return;
            renderQueued_ = false;
            render();
        });
    };
    watches_.push_back(platform::listen(container_, gradingQueueProvider(std::nullopt), again));
    watches_.push_back(platform::listen(container_, pendingGradeQueueProvider, again));
    watches_.push_back(platform::listen(container_, pendingGradesUnstoredProvider, again));
    render();
    show_all();
}

GradingQueuePage::~GradingQueuePage() {
    for (auto& w : watches_) w.close();
    lifetime_.end();
}

Future<void> GradingQueuePage::refresh() {
    platform::ProviderContainer& c = container_;
    gradingQueueProvider.invalidateAll(c);
    c.invalidate(gradingQueueSummaryProvider.def());
    auto queue = platform::notifier(c, pendingGradeQueueProvider);
    Future<void> flushing = queue->flush();
    co_await std::move(flushing);
    auto arriving = platform::readFuture(c, gradingQueueProvider(std::nullopt));
    try {
        co_await std::move(arriving);
    } catch (...) {
        // The page shows the failure itself.
    }
}

void GradingQueuePage::renderStrip() {
    queueClear(strip_);
    const std::vector<PendingGrade> grades = platform::read(container_, pendingGradeQueueProvider);
    if (grades.empty()) {
        strip_.hide();
        return;
    }
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("network-transmit-symbolic", Gtk::ICON_SIZE_BUTTON);
    head->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* heading = Gtk::make_managed<Gtk::Label>(unsentStripHeading(grades));
    heading->set_name("grading-queue-unsent-heading");
    heading->set_xalign(0);
    heading->set_line_wrap(true);
    head->pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
    bool anyOpen = false;
    for (const auto& g : grades) anyOpen = anyOpen || g.state != PendingGradeState::conflict;
    platform::ProviderContainer* c = &container_;
    if (anyOpen)
        head->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                             .label = "Retry now",
                             .onPressed = [c] { platform::notifier(*c, pendingGradeQueueProvider)->flush().ignore(); },
                             .variant = MButtonVariant::tertiary,
                             .key = "grading-queue-retry"}),
                         Gtk::PACK_SHRINK);
    strip_.pack_start(*head, Gtk::PACK_SHRINK);
    if (platform::read(container_, pendingGradesUnstoredProvider)) {
        auto* warn = Gtk::make_managed<Gtk::Label>(
            "These grades are only in this window: the device could not save them yet. Keep the app open.");
        warn->set_name("grading-queue-unstored");
        warn->set_xalign(0);
        warn->set_line_wrap(true);
        warn->get_style_context()->add_class("error");
        strip_.pack_start(*warn, Gtk::PACK_SHRINK);
    }
    for (const auto& g : grades) {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        line->set_name("grading-queue-unsent-" + g.submissionId);
        auto* text = Gtk::make_managed<Gtk::Label>(describePendingGrade(g));
        text->set_xalign(0);
        text->set_line_wrap(true);
        text->get_style_context()->add_class(g.state == PendingGradeState::conflict ? "error" : "muted");
        line->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        if (g.state == PendingGradeState::sending) {
            auto* ring = Gtk::make_managed<Gtk::Spinner>();
            ring->start();
            line->pack_start(*ring, Gtk::PACK_SHRINK);
        }
        if (g.state == PendingGradeState::conflict) {
            const std::string id = g.submissionId;
            line->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                                 .label = "Dismiss",
                                 .onPressed =
                                     [c, id] { platform::notifier(*c, pendingGradeQueueProvider)->discard(id).ignore(); },
                                 .variant = MButtonVariant::tertiary,
                                 .key = "grading-queue-dismiss-" + id}),
                             Gtk::PACK_SHRINK);
        }
        strip_.pack_start(*line, Gtk::PACK_SHRINK);
    }
    // show_all stops at a box that is not shown with its parent's: the lines
    // are shown one by one.
    for (Gtk::Widget* child : strip_.get_children()) child->show_all();
    strip_.show();
}

void GradingQueuePage::render() {
    renderStrip();
    queueClear(content_);
    rows_.clear();
    const auto v = platform::read(container_, gradingQueueProvider(std::nullopt));
    platform::ProviderContainer* c = &container_;
    if (v.hasError()) {
        auto* retry = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Retry",
            .onPressed = [c] { gradingQueueProvider.invalidateAll(*c); },
            .variant = MButtonVariant::primary,
            .key = "grading-queue-load-retry"});
        content_.pack_start(*queueMessage("network-offline-symbolic", "Couldn't load your grading queue.",
                                          "grading-queue-error", retry),
                            Gtk::PACK_EXPAND_WIDGET);
    } else if (!v.valueOrNull()) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("grading-queue-loading");
        spinner->start();
        spinner->set_size_request(32, 32);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->set_vexpand(true);
        a11y::setName(*spinner, "Loading your grading queue");
        content_.pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    } else if (!v.valueOrNull()->canGrade) {
        content_.pack_start(*queueMessage("applications-science-symbolic",
                                          "You don't grade any courses yet. Course faculty and school admins see "
                                          "submissions here.",
                                          "grading-queue-not-grader", nullptr),
                            Gtk::PACK_EXPAND_WIDGET);
    } else {
        const std::vector<PendingGrade> outbox = platform::read(container_, pendingGradeQueueProvider);
        for (const auto& s : v.valueOrNull()->items) {
            bool inOutbox = false;
            for (const auto& g : outbox) inOutbox = inOutbox || g.submissionId == s.id;
            if (inOutbox) continue;
            if (!rows_.empty()) content_.pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
            auto* row = Gtk::make_managed<GradingQueueRow>(container_, s);
            rows_.push_back(row);
            content_.pack_start(*row, Gtk::PACK_SHRINK);
        }
        if (rows_.empty()) {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            box->set_name("grading-queue-empty");
            box->set_margin_top(120);
            box->pack_start(*queueMessage("object-select-symbolic", "Nothing waiting to be graded.",
                                          "grading-queue-empty-message", nullptr),
                            Gtk::PACK_SHRINK);
            auto* hint = Gtk::make_managed<Gtk::Label>(
                "Submissions land here when a student submits a case to one of your courses. Create assignments "
                "from a course's Assignments tab so students know what to submit.");
            hint->set_line_wrap(true);
            hint->set_justify(Gtk::JUSTIFY_CENTER);
            hint->get_style_context()->add_class("muted");
            box->pack_start(*hint, Gtk::PACK_SHRINK);
            content_.pack_start(*box, Gtk::PACK_SHRINK);
        }
    }
    content_.show_all();
}

}  // namespace quorvane
