#include "app/views/cbde/widgets/case_feedback_section.h"

#include <glibmm/markup.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "app/providers/user/user_lookups.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/views/case_assessment_sheet.h"
#include "app/views/cbde/views/start_submission_flow.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/time/date_format.h"
#include "platform/ui/discard_child.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::DateTime;
using platform::Future;

namespace {

std::string feedbackTrim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

int feedbackReachedSteps(CaseSubmissionStatus s) {
    switch (s) {
        case CaseSubmissionStatus::draft:
            return 1;
        case CaseSubmissionStatus::selfSubmitted:
            return 2;
        case CaseSubmissionStatus::facultyReviewing:
            return 3;
        case CaseSubmissionStatus::signedOff:
        case CaseSubmissionStatus::needsWork:
            return 4;
    }
    return 1;
}

Gtk::Label* feedbackLabel(const std::string& text, const char* cssClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (cssClass) l->get_style_context()->add_class(cssClass);
    return l;
}

}  // namespace

std::string feedbackDate(const DateTime& t) { return platform::formatDatePattern(t.toLocal(), "MMM d, y"); }

std::string SubmissionTimelineStep::accessibleText() const {
    if (!reached) return label + ", not yet";
    if (date) return label + ", " + feedbackDate(*date);
    return label;
}

CaseFeedbackView caseFeedbackViewOf(const std::vector<CaseSubmissionModel>& submissions,
                                    const std::vector<CaseAssessmentRecord>& records, const std::string& viewerId) {
    CaseFeedbackView v;
    for (const CaseSubmissionModel& s : submissions) {
        if (s.studentId != viewerId) continue;
        if (!v.latest || s.updatedAt.isAfter(v.latest->updatedAt)) v.latest = s;
    }
    if (!v.latest) return v;
    for (const CaseAssessmentRecord& r : records) {
        if (r.submissionId != v.latest->id) continue;
        if (!r.isFaculty() && !r.isSelf()) continue;
        auto& slot = r.isFaculty() ? v.faculty : v.self;
        if (!slot || r.createdAt.isAfter(slot->createdAt)) slot = r;
    }
    v.superseded = v.faculty && v.self && v.self->createdAt.isAfter(v.faculty->createdAt) &&
                   (v.latest->status == CaseSubmissionStatus::selfSubmitted ||
                    v.latest->status == CaseSubmissionStatus::facultyReviewing);
    return v;
}

std::vector<SubmissionTimelineStep> submissionTimeline(const CaseSubmissionModel& s,
                                                       const std::optional<CaseAssessmentRecord>& faculty) {
    const int reached = feedbackReachedSteps(s.status);
    std::vector<SubmissionTimelineStep> steps(4);
    steps[0].label = "Started";
    steps[0].date = s.createdAt;
    steps[1].label = "Submitted";
    if (s.status == CaseSubmissionStatus::selfSubmitted) steps[1].date = s.updatedAt;
    steps[2].label = "In faculty review";
    steps[2].date = s.claimedAt;
    if (s.status == CaseSubmissionStatus::signedOff) {
        steps[3].label = "Signed off";
        if (s.signedOffAt) steps[3].date = s.signedOffAt;
        else if (faculty) steps[3].date = faculty->createdAt;
    } else if (s.status == CaseSubmissionStatus::needsWork) {
        steps[3].label = "Needs work";
        steps[3].errorStyle = true;
        if (faculty) steps[3].date = faculty->createdAt;
    } else {
        steps[3].label = "Decision";
    }
    for (int i = 0; i < 4; ++i) {
        steps[i].reached = i < reached;
        steps[i].current = i == reached - 1;
        if (!steps[i].reached) steps[i].date.reset();
    }
    return steps;
}

CaseFeedbackSection::CaseFeedbackSection(platform::ProviderContainer& container, std::string caseId,
                                         std::string viewerId, bool refreshOnOpen)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      caseId_(std::move(caseId)),
      viewerId_(std::move(viewerId)) {
    set_name("case-feedback-section");
    set_no_show_all(true);
    submissions_ = platform::listen(container_, caseSubmissionsProvider(caseId_), [this](const auto*, const auto&) { render(); });
    records_ =
        platform::listen(container_, caseAssessmentRecordsProvider(caseId_), [this](const auto*, const auto&) { render(); });
    if (refreshOnOpen) {
        auto alive = lifetime_.token();
        platform::EventLoop::current().addPostFrameCallback([this, alive] {
            if (!alive) return;
            container_.invalidate(caseSubmissionsProvider(caseId_).def());
            container_.invalidate(caseAssessmentsProvider(CaseAssessmentsKey{caseId_}).def());
        });
    }
    render();
}

CaseFeedbackSection::~CaseFeedbackSection() {
    submissions_.close();
    records_.close();
    reviewer_.close();
    lifetime_.end();
}

void CaseFeedbackSection::render() {
    for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
    const auto subs = platform::read(container_, caseSubmissionsProvider(caseId_));
    const auto recs = platform::read(container_, caseAssessmentRecordsProvider(caseId_));
    const auto* list = subs.hasError() && !subs.isLoading() ? nullptr : subs.valueOrNull();
    const auto* records = recs.hasError() && !recs.isLoading() ? nullptr : recs.valueOrNull();
    view_ = list ? caseFeedbackViewOf(*list, records ? *records : std::vector<CaseAssessmentRecord>{}, viewerId_)
                 : CaseFeedbackView{};
    if (!view_.latest) {
        hide();
        return;
    }
    const CaseSubmissionModel& s = *view_.latest;
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    card->set_name("case-feedback-card");
    card->set_border_width(16);
    card->get_style_context()->add_class("outlined-card");
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<b>Faculty review</b>");
    title->set_xalign(0);
    card->pack_start(*title, Gtk::PACK_SHRINK);

    auto* timeline = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    timeline->set_name("submission-timeline");
    const auto steps = submissionTimeline(s, view_.faculty);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const SubmissionTimelineStep& step = steps[i];
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_name("submission-timeline-row");
        auto* rail = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        rail->set_size_request(20, -1);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        const char* iconName = !step.reached ? "radio-symbolic"
                                             : (step.errorStyle ? "dialog-error-symbolic" : "emblem-ok-symbolic");
        icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_BUTTON);
        icon->set_pixel_size(18);
        if (!step.reached) icon->set_opacity(0.5);
        rail->pack_start(*icon, Gtk::PACK_SHRINK);
        if (i + 1 < steps.size()) {
            auto* line = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL);
            line->set_size_request(2, 12);
            line->set_halign(Gtk::ALIGN_CENTER);
            line->set_opacity(0.25);
            rail->pack_start(*line, Gtk::PACK_SHRINK);
        }
        row->pack_start(*rail, Gtk::PACK_SHRINK);
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_xalign(0);
        label->set_valign(Gtk::ALIGN_START);
        std::string markup = Glib::Markup::escape_text(step.label);
        if (step.current) markup = "<b>" + markup + "</b>";
        label->set_markup(markup);
        if (!step.reached) label->get_style_context()->add_class("dim-label");
        if (step.reached && step.errorStyle) label->get_style_context()->add_class("error");
        row->pack_start(*label, Gtk::PACK_SHRINK);
        if (step.reached && step.date) {
            auto* date = feedbackLabel(feedbackDate(*step.date), "dim-label");
            date->set_valign(Gtk::ALIGN_START);
            row->pack_start(*date, Gtk::PACK_SHRINK);
        }
        a11y::merge(*row, step.accessibleText());
        timeline->pack_start(*row, Gtk::PACK_SHRINK);
    }
    card->pack_start(*timeline, Gtk::PACK_SHRINK);

    if (view_.faculty) {
        const CaseAssessmentRecord& f = *view_.faculty;
        if (reviewerWatched_ != f.responderId) {
            reviewer_.close();
            reviewerWatched_ = f.responderId;
            auto alive = lifetime_.token();
            reviewer_ = platform::listen(container_, userByIdProvider(f.responderId), [this, alive](const auto*, const auto&) {
                if (alive) Glib::signal_idle().connect_once([this, alive] {
                    if (alive) render();
                });
            });
        }
        card->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        const auto reviewer = platform::read(container_, userByIdProvider(f.responderId));
        std::string name = reviewer ? feedbackTrim(reviewer->displayName()) : "";
        if (name.empty()) name = "faculty";
        const CbdeDecision decision = f.decision();
        const bool needsWork = decision == CbdeDecision::needsWork;
        auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* heading = Gtk::make_managed<Gtk::Label>();
        heading->set_name("case-feedback-heading");
        heading->set_xalign(0);
        heading->set_markup("<b>" + Glib::Markup::escape_text((view_.superseded ? "Previous review by " : "Reviewed by ") + name) +
                            "</b>");
        head->pack_start(*heading, Gtk::PACK_SHRINK);
        auto* badge = Gtk::make_managed<Gtk::Label>(cbdeDecisionLabel(decision));
        badge->set_name("case-feedback-decision");
        badge->get_style_context()->add_class(needsWork ? "error-container" : "primary-container");
        head->pack_start(*badge, Gtk::PACK_SHRINK);
        card->pack_start(*head, Gtk::PACK_SHRINK);
        card->pack_start(*feedbackLabel(feedbackDate(f.createdAt), "dim-label"), Gtk::PACK_SHRINK);
        const auto comments = f.comments();
        if (!comments.empty()) {
            auto* caption = feedbackLabel(needsWork ? "What to fix" : "Comments", needsWork ? "error" : "dim-label");
            card->pack_start(*caption, Gtk::PACK_SHRINK);
            for (const CbdeFeedbackLine& c : comments) {
                auto* text = feedbackLabel(comments.size() >= 2 ? c.label + ": " + c.value : c.value);
                text->set_name("case-feedback-comment");
                text->set_selectable(true);
                card->pack_start(*text, Gtk::PACK_SHRINK);
            }
        } else if (needsWork) {
            auto* none = feedbackLabel("No written reason was given. Ask your instructor what to fix.", "dim-label");
            none->set_name("case-feedback-no-reason");
            card->pack_start(*none, Gtk::PACK_SHRINK);
        }
        for (const CbdeFeedbackLine& r : f.ratings()) {
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            line->set_name("case-feedback-rating");
            auto* q = feedbackLabel(r.label, "dim-label");
            line->pack_start(*q, Gtk::PACK_EXPAND_WIDGET);
            auto* a = Gtk::make_managed<Gtk::Label>();
            a->set_markup("<b>" + Glib::Markup::escape_text(r.value) + "</b>");
            line->pack_start(*a, Gtk::PACK_SHRINK);
            card->pack_start(*line, Gtk::PACK_SHRINK);
        }
    }
    if (s.status == CaseSubmissionStatus::needsWork) {
        auto alive = lifetime_.token();
        auto* again = Gtk::make_managed<MButton>(MButton::Params{.label = "Resubmit for review",
                                                                .onPressed =
                                                                    [this, alive] {
                                                                        if (alive) resubmit().ignore();
                                                                    },
                                                                .variant = MButtonVariant::primary,
                                                                .icon = std::string("replay"),
                                                                .expand = true,
                                                                .key = "case-feedback-resubmit"});
        card->pack_start(*again, Gtk::PACK_SHRINK);
    }
    pack_start(*card, Gtk::PACK_SHRINK);
    card->show_all();
    show();
}

Future<void> CaseFeedbackSection::resubmit() {
    if (!view_.latest) co_return;
    const CaseSubmissionModel submission = *view_.latest;
    const std::optional<CaseAssessmentRecord> self = view_.self;
    const std::optional<std::string> category = self ? self->templateProcedureCategoryId : std::nullopt;
    if (category && !category->empty()) {
        std::optional<std::string> org;
        const auto courses = platform::read(container_, enrolledCoursesProvider);
        if (const auto* list = courses.valueOrNull())
            for (const SpaceModel& c : *list)
                if (submission.courseSpaceId && c.id == *submission.courseSpaceId) org = c.ownerOrganizationId;
        if (!org || org->empty()) org = currentUserPrimaryOrgId(container_);
        auto opening = CaseAssessmentSheet::show(*this, container_, caseId_, org, *category, submission, self->responseJson);
        co_await std::move(opening);
        co_return;
    }
    auto starting = StartSubmissionFlow::show(*this, container_, caseId_, viewerId_);
    co_await std::move(starting);
}

}  // namespace quorvane
