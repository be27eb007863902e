#include "app/views/cbde/views/case_assessment_sheet.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/user/user_lookups.h"
#include "app/api/cbde_api.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/utils/cbde_draft_store.h"
#include "app/views/cbde/views/cbde_form_frame.h"
#include "app/widgets/cbde/dynamic_assessment_form.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using Json = nlohmann::ordered_json;
using platform::Future;

namespace {

constexpr auto kSheetCloseDelay = std::chrono::milliseconds(1500);

void sheetClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

CaseReviewTemplateKey sheetRubricKey(const CaseAssessmentSheet::Args& a) {
    return CaseReviewTemplateKey{CbdeTemplateKind::self, a.organizationId, a.categoryId};
}

}  // namespace

std::optional<std::string> currentUserPrimaryOrgId(platform::ProviderContainer& container) {
    try {
        const auto user = platform::read(container, currentUserProvider);
        if (!user) return std::nullopt;
        const auto primary = user->primaryOrganization();
        if (!primary || primary->organizationId.empty()) return std::nullopt;
        return primary->organizationId;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> CaseAssessmentSheet::draftKeyFor(const std::optional<std::string>& memberId,
                                                            const std::string& submissionId) {
    if (!memberId || memberId->empty()) return std::nullopt;
    return CbdeDraftStore::userScopedKey("self", submissionId, *memberId);
}

CaseAssessmentSheet::CaseAssessmentSheet(platform::ProviderContainer& container, Args args, std::function<void()> close,
                                         Gtk::Widget* opener)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), args_(std::move(args)), close_(std::move(close)) {
    if (opener) opener_ = platform::WidgetWatch(*opener);
    set_name("case-assessment-sheet");
    member_ = platform::read(container_, currentUserIdProvider);
    draftKey_ = draftKeyFor(member_, args_.submission.id);
    // Another member (or none) now: the sheet and its draft are not theirs.
    memberWatch_ = platform::listen(container_, currentUserIdProvider, [this](const auto*, const auto& now) {
        if (now == member_) return;
        if (form_) form_->abandonDraft();
        auto alive = lifetime_.token();
        Glib::signal_idle().connect_once([this, alive] {
            if (alive && close_) close_();
        });
    });
    pack_start(header_, Gtk::PACK_SHRINK);
    auto* line = Gtk::make_managed<Gtk::Separator>();
    line->set_opacity(0.3);
    pack_start(*line, Gtk::PACK_SHRINK);
    banner_.set_name("case-assessment-error");
    banner_.get_style_context()->add_class("error-container");
    banner_.set_no_show_all(true);
    pack_start(banner_, Gtk::PACK_SHRINK);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    renderHeader();
    rubric_ = platform::listen(
        container_, caseReviewTemplatesProvider(sheetRubricKey(args_)), [this](const auto*, const auto&) { renderBody(); },
        false);
    renderBody();
    show_all();
}

CaseAssessmentSheet::~CaseAssessmentSheet() {
    rubric_.close();
    memberWatch_.close();
    lifetime_.end();
}

void CaseAssessmentSheet::closeByHand() {
    if (form_) form_->flushDraft();
    if (close_) close_();
}

void CaseAssessmentSheet::renderHeader() {
    sheetClear(header_);
    auto* title = Gtk::make_managed<Gtk::Label>("Self-assess this case");
    title->set_xalign(0);
    title->get_style_context()->add_class("title");
    header_.pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    if (!submitting_ && !done_) {
        auto* close = Gtk::make_managed<Gtk::Button>();
        close->set_name("case-assessment-close");
        close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
        close->set_relief(Gtk::RELIEF_NONE);
        close->set_tooltip_text("Close");
        a11y::setName(*close, "Close");
        auto alive = lifetime_.token();
        close->signal_clicked().connect([this, alive] {
            if (alive) closeByHand();
        });
        header_.pack_start(*close, Gtk::PACK_SHRINK);
    }
    header_.show_all();
    sheetClear(banner_);
    if (error_) {
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_BUTTON);
        banner_.pack_start(*icon, Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>(*error_);
        text->set_name("case-assessment-error-text");
        text->set_xalign(0);
        text->set_line_wrap(true);
        banner_.pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        a11y::setLiveRegion(banner_);
        // The banner does not show with show_all; its parts are shown here.
        icon->show();
        text->show();
        banner_.show();
    } else {
        banner_.hide();
    }
}

void CaseAssessmentSheet::renderBody() {
    const auto v = platform::read(container_, caseReviewTemplatesProvider(sheetRubricKey(args_)));
    // 0 loading, 1 failed, 2 none, 3 the form.
    int state = 0;
    const CaseReviewTemplate* rubric = nullptr;
    v.when(
        [&](const std::optional<CaseReviewTemplate>& t) {
            state = t ? 3 : 2;
            if (t) rubric = &*t;
            return 0;
        },
        [&](std::exception_ptr) {
            state = 1;
            return 0;
        },
        [&] { return 0; });
    // The form is never made again for the same rubric: the member's input stays.
    if (state == shownState_ && (state != 3 || (rubric && shownTemplateId_ == rubric->id))) return;
    shownState_ = state;
    shownTemplateId_ = rubric ? std::optional(rubric->id) : std::nullopt;
    form_ = nullptr;
    sheetClear(body_);
    auto retry = [this] { container_.invalidate(caseReviewTemplatesProvider(sheetRubricKey(args_)).def()); };
    if (state == 0) {
        auto* skeleton = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        skeleton->set_name("case-assessment-loading");
        a11y::setName(*skeleton, "Loading the assessment form");
        for (int i = 0; i < 5; ++i) {
            auto* a = Gtk::make_managed<Gtk::Box>();
            a->set_size_request(160, 14);
            a->set_halign(Gtk::ALIGN_START);
            a->get_style_context()->add_class("skeleton-bar");
            auto* b = Gtk::make_managed<Gtk::Box>();
            b->set_size_request(-1, 48);
            b->get_style_context()->add_class("skeleton-bar");
            skeleton->pack_start(*a, Gtk::PACK_SHRINK);
            skeleton->pack_start(*b, Gtk::PACK_SHRINK);
        }
        body_.pack_start(*skeleton, Gtk::PACK_SHRINK);
    } else if (state == 1 || state == 2) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        box->set_name("case-assessment-load-error");
        box->set_valign(Gtk::ALIGN_CENTER);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DND);
        icon->set_pixel_size(32);
        box->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>(state == 1 ? "Couldn't load the assessment form."
                                                              : "We couldn't find an assessment form for this category.");
        text->set_justify(Gtk::JUSTIFY_CENTER);
        text->set_line_wrap(true);
        box->pack_start(*text, Gtk::PACK_SHRINK);
        auto* button = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Retry", .onPressed = retry, .variant = MButtonVariant::primary, .key = "case-assessment-retry"});
        button->set_halign(Gtk::ALIGN_CENTER);
        box->pack_start(*button, Gtk::PACK_SHRINK);
        body_.pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
    } else {
        CaseReviewTemplate chosen = *rubric;
        const std::string org = chosen.organizationId.value_or(args_.organizationId.value_or(""));
        platform::ProviderContainer* c = &container_;
        DynamicAssessmentForm::Params p;
        p.schema = chosen.schemaJson.toJson();
        p.submitLabel = "Submit";
        p.key = "self-assessment-form";
        p.initialResponse = args_.initialResponse;
        p.draftKey = draftKey_;
        p.drafts = cbdeDraftStoreOf(container_);
        p.epaLabelFor = [c, org](const std::string& code) {
            const auto fw = platform::read(*c, epaFrameworkProvider(org));
            if (const auto* f = fw.valueOrNull()) return f->labelFor(code);
            return EpaFramework::defaults().labelFor(code);
        };
        auto alive = lifetime_.token();
        p.onSubmit = [this, alive, chosen](Json answers) -> Future<void> {
            if (!alive) return Future<void>::ready({});
            return handleSubmit(chosen, std::move(answers));
        };
        form_ = Gtk::make_managed<DynamicAssessmentForm>(std::move(p));
        epaWatch_ = platform::listen(container_, epaFrameworkProvider(org), [this, alive](const auto*, const auto&) {
            if (alive && form_) form_->refreshEpaLabels();
        });
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_vexpand(true);
        scroller->add(*form_);
        body_.pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    }
    body_.show_all();
}

Future<void> CaseAssessmentSheet::handleSubmit(CaseReviewTemplate rubric, Json answers) {
    if (submitting_) co_return;
    auto alive = lifetime_.token();
    platform::ProviderContainer& container = container_;
    const Args args = args_;
    submitting_ = true;
    error_.reset();
    renderHeader();
    const bool resubmission = args.submission.status == CaseSubmissionStatus::needsWork;
    std::shared_ptr<CbdeApi> api = platform::read(container, cbdeApiProvider);
    std::optional<std::string> failure;
    std::exception_ptr thrown;
    try {
        auto storing = api->createAssessment(args.caseId, args.submission.id, rubric.id, answers);
        co_await std::move(storing);
        if (args.submission.status == CaseSubmissionStatus::draft ||
            args.submission.status == CaseSubmissionStatus::needsWork) {
            auto moving = api->patchSubmission(args.caseId, args.submission.id, CaseSubmissionStatus::selfSubmitted);
            co_await std::move(moving);
        }
        container.invalidate(caseSubmissionsProvider(args.caseId).def());
        container.invalidate(caseAssessmentsProvider(CaseAssessmentsKey{args.caseId}).def());
        container.invalidate(caseAssessmentRecordsProvider(args.caseId).def());
        container.invalidate(competencyProgressProvider(args.submission.studentId).def());
        container.invalidate(studentFeedbackProvider(args.submission.studentId).def());
    } catch (const CbdeApiException& e) {
        failure = e.error.empty() ? std::string("Something went wrong. Please try again.") : e.error;
        thrown = std::current_exception();
    } catch (...) {
        failure = "Something went wrong. Please try again.";
        thrown = std::current_exception();
    }
    if (thrown) {
        if (alive) {
            submitting_ = false;
            error_ = failure;
            renderHeader();
        }
        std::rethrow_exception(thrown);
    }
    if (!alive) co_return;
    done_ = true;
    submitting_ = false;
    renderHeader();
    {
        Gtk::Widget* page = opener_.get();
        WidgetSnackBarContext context(page ? *page : static_cast<Gtk::Widget&>(*this));
        SnackBarMessenger::showSuccess(context, resubmission ? "Resubmitted. Faculty will review."
                                                             : "Submitted. Faculty will review.");
    }
    platform::EventLoop::current().postDelayed(kSheetCloseDelay, [this, alive] {
        if (alive && close_) close_();
    });
}

Future<void> CaseAssessmentSheet::show(Gtk::Widget& context, platform::ProviderContainer& container, std::string caseId,
                                       std::optional<std::string> organizationId, std::string categoryId,
                                       CaseSubmissionModel submission, std::optional<Json> initialResponse) {
    int w = 0, h = 0;
    cbdeWindowSize(context, w, h);
    const CbdeFormFrame frame = caseAssessmentSheetFrame(w, h);
    Args args{std::move(caseId), std::move(organizationId), std::move(categoryId), std::move(submission),
              std::move(initialResponse)};
    platform::ProviderContainer* c = &container;
    platform::WidgetWatch opener(context);
    platform::DialogBuilder<bool> build = [c, args, frame, opener](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
        std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
        auto* sheet = Gtk::make_managed<CaseAssessmentSheet>(
            *c, args,
            [weak] {
                if (auto h = weak.lock()) h->dismiss();
            },
            opener.get());
        sheet->set_size_request(frame.sheet ? -1 : frame.width, frame.height);
        return sheet;
    };
    auto opened = platform::showDialogOrSheet<bool>(context, build, {}, frame.sheet);
    co_await std::move(opened);
}

}  // namespace quorvane
