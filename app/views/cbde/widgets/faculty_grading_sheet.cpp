#include "app/views/cbde/widgets/faculty_grading_sheet.h"

#include <glibmm/main.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include <map>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/models/cases/case_model.h"
#include "app/providers/user/user_lookups.h"
#include "app/api/cbde_api.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/providers/pending_grade_queue.h"
#include "app/views/cbde/rubrics/grading_rubric.h"
#include "app/views/cbde/widgets/course_cases_tab.h"
#include "app/views/cbde/utils/cbde_draft_store.h"
#include "app/views/cbde/views/cbde_form_frame.h"
#include "app/views/shared/images/signed_network_image.h"
#include "app/views/cbde/widgets/procedure_category_picker.h"
#include "app/widgets/cbde/dynamic_assessment_form.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "app/utils/semantic_labels.h"
#include "platform/async/event_loop.h"
#include "platform/time/clock.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using Json = nlohmann::ordered_json;
using platform::Future;

namespace {

void gradingClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

Gtk::Label* gradingLabel(const std::string& text, const char* style = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (style) l->get_style_context()->add_class(style);
    return l;
}


std::string gradingTrimmed(const std::optional<std::string>& v) {
    if (!v) return "";
    const auto b = v->find_first_not_of(" \t\n\r");
    if (b == std::string::npos) return "";
    const auto e = v->find_last_not_of(" \t\n\r");
    return v->substr(b, e - b + 1);
}

bool gradingContains(const std::vector<std::string>& list, const std::string& v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

std::string gradingRender(const CbdeFieldSchema& f, const Json& a) {
    if (f.type == CbdeFieldType::likert5 && a.is_number_integer()) {
        const int n = a.get<int>();
        std::string out = std::to_string(n) + " / 5";
        if (n > 0 && static_cast<int>(f.scaleLabels.size()) >= n) out += " (" + f.scaleLabels[n - 1] + ")";
        return out;
    }
    if (f.type == CbdeFieldType::boolean && a.is_boolean()) return a.get<bool>() ? "Yes" : "No";
    if (f.type == CbdeFieldType::multiselect && a.is_array()) {
        std::string out;
        for (const auto& x : a) out += (out.empty() ? "" : ", ") + (x.is_string() ? x.get<std::string>() : x.dump());
        return out;
    }
    return a.is_string() ? a.get<std::string>() : a.dump();
}

}  // namespace

Json computeSmartDefaults(const CbdeFormSchema& faculty, const Json& answers, const CbdeFormSchema& self) {
    Json out = Json::object();
    if (!answers.is_object()) return out;
    std::map<std::string, const CbdeFieldSchema*> selfByKey;
    for (const auto& s : self.fields) selfByKey[s.key] = &s;
    for (const auto& f : faculty.fields) {
        auto s = selfByKey.find(f.key);
        auto a = answers.find(f.key);
        if (s == selfByKey.end() || a == answers.end() || s->second->type != f.type) continue;
        if (f.type == CbdeFieldType::likert5 && a->is_number_integer() && a->get<int>() >= 1 && a->get<int>() <= 5)
            out[f.key] = *a;
        else if (f.type == CbdeFieldType::select && a->is_string() && gradingContains(f.options, a->get<std::string>()))
            out[f.key] = *a;
        else if (f.type == CbdeFieldType::boolean && a->is_boolean())
            out[f.key] = *a;
    }
    return out;
}

std::optional<std::string> approveBlockedByCriticalItems(const CbdeFormSchema& faculty, const Json& answers,
                                                         const std::optional<CbdeFormSchema>& self) {
    std::map<std::string, std::optional<CbdeFieldType>> selfTypes;
    if (self)
        for (const auto& s : self->fields) selfTypes[s.key] = s.type;
    bool failed = false, unmatched = false, any = false;
    for (const auto& f : faculty.fields) {
        if (!f.critical) continue;
        any = true;
        std::optional<Json> a;
        auto t = selfTypes.find(f.key);
        if (t != selfTypes.end() && t->second == f.type && answers.is_object() && answers.contains(f.key))
            a = answers.at(f.key);
        if (a && a->is_string() && gradingContains(f.options, a->get<std::string>())) {
            if (gradingContains(f.criticalFailValues, a->get<std::string>())) failed = true;
        } else {
            unmatched = true;
        }
    }
    if (!any) return std::nullopt;
    if (failed) return "A critical item failed in the self-assessment. Grade with the full rubric (needs work).";
    if (unmatched) return "This rubric has critical items only faculty can score. Grade with the full rubric.";
    return std::nullopt;
}

std::optional<std::string> FacultyGradingSheet::draftKeyFor(const std::optional<std::string>& memberId,
                                                            const std::string& submissionId) {
    if (!memberId || memberId->empty()) return std::nullopt;
    return CbdeDraftStore::userScopedKey("faculty", submissionId, *memberId);
}

int FacultyGradingSheet::panelWidthFor(int windowWidth) { return windowWidth >= 1024 ? 560 : 480; }

FacultyGradingSheet::FacultyGradingSheet(platform::ProviderContainer& container, Args args,
                                         std::function<void()> close, Gtk::Widget* opener)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), args_(std::move(args)), close_(std::move(close)) {
    if (opener) opener_ = platform::WidgetWatch(*opener);
    set_name("faculty-grading-sheet");
    a11y::setName(*this, "Grading panel");
    member_ = platform::read(container_, currentUserIdProvider);
    pack_start(header_, Gtk::PACK_SHRINK);
    pack_start(banners_, Gtk::PACK_SHRINK);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    renderHeader();
    renderBanners();
    renderBody();
    show_all();
    // Another member now: the panel is not theirs.
    watches_.push_back(platform::listen(container_, currentUserIdProvider, [this](const auto*, const auto& now) {
        if (now == member_) return;
        if (form_) form_->abandonDraft();
        auto alive = lifetime_.token();
        Glib::signal_idle().connect_once([this, alive] {
            if (alive && close_) close_();
        });
    }));
    auto alive = lifetime_.token();
    platform::EventLoop::current().post([this, alive] {
        if (alive) attemptClaim();
    });
}

FacultyGradingSheet::~FacultyGradingSheet() {
    for (auto& w : watches_) w.close();
    lifetime_.end();
}

bool FacultyGradingSheet::gradable() const {
    return args_.submission.status == CaseSubmissionStatus::selfSubmitted ||
           args_.submission.status == CaseSubmissionStatus::facultyReviewing;
}

bool FacultyGradingSheet::formEnabled() const {
    const bool claimOk = claim_ == GradingClaimState::success || claim_ == GradingClaimState::noopReclaim ||
                         claim_ == GradingClaimState::networkError;
    return claimOk && !finished_ && !queued_;
}

void FacultyGradingSheet::attemptClaim() { runClaim().ignore(); }

Future<void> FacultyGradingSheet::runClaim() {
    const CaseSubmissionModel s = args_.submission;
    if (s.status == CaseSubmissionStatus::signedOff || s.status == CaseSubmissionStatus::needsWork) {
        claim_ = GradingClaimState::readOnlyTerminal;
    } else if (s.status == CaseSubmissionStatus::facultyReviewing && s.claimedBy && s.claimedBy != member_) {
        claim_ = GradingClaimState::alreadyClaimed;
        claimant_ = s.claimedBy;
    } else if (s.status == CaseSubmissionStatus::facultyReviewing && s.claimedBy && s.claimedBy == member_) {
        claim_ = GradingClaimState::noopReclaim;
    }
    if (claim_) {
        renderBanners();
        renderGate();
        co_return;
    }
    auto alive = lifetime_.token();
    platform::ProviderContainer& container = container_;
    std::optional<GradingClaimState> result;
    std::optional<std::string> who;
    try {
        std::shared_ptr<CbdeApi> api = platform::read(container, cbdeApiProvider);
        Future<CaseSubmissionModel> claiming =
            api->patchSubmission(s.caseId, s.id, CaseSubmissionStatus::facultyReviewing);
        co_await std::move(claiming);
        result = GradingClaimState::success;
    } catch (const CbdeApiException& e) {
        if (e.status == 409) {
            result = GradingClaimState::alreadyClaimed;
            if (e.details && e.details->is_object() && e.details->contains("claimed_by") &&
                (*e.details)["claimed_by"].is_string())
                who = (*e.details)["claimed_by"].get<std::string>();
        } else {
            result = GradingClaimState::networkError;
        }
    } catch (...) {
        result = GradingClaimState::networkError;
    }
    if (!alive) co_return;
    if (result == GradingClaimState::success) {
        container.invalidate(caseSubmissionsProvider(s.caseId).def());
        courseSubmissionsProvider.invalidateAll(container);
        crossCourseSubmissionsProvider.invalidateAll(container);
        gradingQueueProvider.invalidateAll(container);
    }
    claim_ = result;
    claimant_ = who;
    renderBanners();
    renderGate();
}

void FacultyGradingSheet::renderHeader() {
    gradingClear(header_);
    auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    const std::string title =
        args_.caseModel && !args_.caseModel->title().empty() ? args_.caseModel->title() : "Grade this case";
    auto* t = gradingLabel(title, "title");
    t->set_name("faculty-grading-title");
    titles->pack_start(*t, Gtk::PACK_SHRINK);
    titles->pack_start(*gradingLabel(caseSubmissionStatusLabel(args_.submission.status), "muted"), Gtk::PACK_SHRINK);
    header_.pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
    if (!submitting_ && !finished_ && !queued_) {
        auto* close = Gtk::make_managed<Gtk::Button>();
        close->set_name("faculty-grading-close");
        close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
        close->set_relief(Gtk::RELIEF_NONE);
        close->set_tooltip_text("Close");
        a11y::setName(*close, "Close");
        auto alive = lifetime_.token();
        close->signal_clicked().connect([this, alive] {
            if (!alive) return;
            if (form_) form_->flushDraft();
            if (close_) close_();
        });
        header_.pack_start(*close, Gtk::PACK_SHRINK);
    }
    header_.show_all();
}

void FacultyGradingSheet::renderBanners() {
    gradingClear(banners_);
    auto banner = [&](const std::string& name, const char* icon, const std::string& text, bool error) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_name(name);
        row->get_style_context()->add_class(error ? "error-container" : "info-container");
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
        row->pack_start(*image, Gtk::PACK_SHRINK);
        auto* label = gradingLabel(text);
        label->set_name(name + "-text");
        row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
        a11y::setLiveRegion(*row);
        banners_.pack_start(*row, Gtk::PACK_SHRINK);
        return row;
    };
    if (claim_ == GradingClaimState::alreadyClaimed) {
        std::string name = "another faculty member";
        if (claimant_) {
            name = "a colleague";
            try {
                const auto user = platform::read(container_, userByIdProvider(*claimant_));
                if (user && !user->displayName().empty()) name = user->displayName();
            } catch (...) {
            }
        }
        banner("grading-claimed-banner", "changes-prevent-symbolic",
               "Claimed by " + name + ". Only they can submit until the claim is released or expires after 24 hours.",
               false);
    } else if (claim_ == GradingClaimState::readOnlyTerminal) {
        banner("grading-read-only-banner", "dialog-information-symbolic",
               args_.submission.status == CaseSubmissionStatus::signedOff
                   ? "This submission is signed off and read-only."
                   : "This submission is marked needs work. The student has not resubmitted yet.",
               false);
    } else if (claim_ == GradingClaimState::networkError) {
        auto* row = banner("grading-claim-error", "dialog-error-symbolic",
                           "You're offline, so this case isn't claimed yet. You can still read and grade it; it's "
                           "claimed and sent when you reconnect.",
                           true);
        auto alive = lifetime_.token();
        row->pack_start(*Gtk::make_managed<MButton>(MButton::Params{.label = "Retry",
                                                                    .onPressed =
                                                                        [this, alive] {
                                                                            if (!alive) return;
                                                                            claim_.reset();
                                                                            renderBanners();
                                                                            renderGate();
                                                                            attemptClaim();
                                                                        },
                                                                    .variant = MButtonVariant::tertiary,
                                                                    .key = "grading-claim-retry"}),
                        Gtk::PACK_SHRINK);
    }
    if (error_) banner("grading-error-banner", "dialog-error-symbolic", *error_, true);
    banners_.show_all();
}

std::optional<std::string> FacultyGradingSheet::effectiveCategory() const {
    std::string given = gradingTrimmed(args_.procedureCategoryId);
    if (!given.empty()) return given;
    std::string picked = gradingTrimmed(pickedCategory_);
    if (!picked.empty()) return picked;
    return std::nullopt;
}

namespace {

Gtk::Widget* gradingCarousel(const std::shared_ptr<const CaseModel>& c) {
    if (!c || c->photos().empty()) {
        auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        empty->set_size_request(-1, 200);
        auto* l = Gtk::make_managed<Gtk::Label>("No photos on this case");
        l->set_vexpand(true);
        empty->pack_start(*l, Gtk::PACK_EXPAND_WIDGET);
        empty->set_name("grading-no-photos");
        return empty;
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroller->set_size_request(-1, 260);
    scroller->set_name("grading-photos");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    const int count = static_cast<int>(c->photos().size());
    for (int i = 0; i < count; ++i) {
        const PhotoModel& photo = c->photos()[i];
        SignedNetworkImage::Params p;
        p.photo = photo;
        p.tier = ImageTier::medium;
        p.width = 340;
        p.height = 250;
        p.cornerRadius = 8;
        p.semanticLabel = casePhotoSemanticLabel(photo.caption, i, count);
        p.errorBuilder = [](const std::string&, std::exception_ptr) -> Gtk::Widget* {
            auto* l = Gtk::make_managed<Gtk::Label>("Photo unavailable");
            l->set_size_request(340, 250);
            return l;
        };
        auto* overlay = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        overlay->pack_start(*Gtk::make_managed<SignedNetworkImage>(std::move(p)), Gtk::PACK_SHRINK);
        auto* counter = Gtk::make_managed<Gtk::Label>(std::to_string(i + 1) + " / " + std::to_string(count));
        counter->get_style_context()->add_class("muted");
        overlay->pack_start(*counter, Gtk::PACK_SHRINK);
        row->pack_start(*overlay, Gtk::PACK_SHRINK);
    }
    scroller->add(*row);
    return scroller;
}

}  // namespace

void FacultyGradingSheet::renderBody() {
    const std::optional<std::string> category = effectiveCategory();
    platform::ProviderContainer* c = &container_;
    std::string key;
    std::optional<CaseReviewTemplate> faculty, self;
    Json assessments = Json::array();
    int state = 0;  // 0 loading, 1 failed, 2 no faculty form, 3 ready
    GradingRubricScope scope{args_.spaceId.value_or(args_.submission.courseSpaceId.value_or("")),
                             args_.gradingOrganizationId};
    const GradingRubricKey facultyKey{scope, CbdeTemplateKind::faculty, category.value_or("")};
    const GradingRubricKey selfKey{scope, CbdeTemplateKind::self, category.value_or("")};
    const CaseAssessmentsKey assessmentsKey{args_.submission.caseId};
    if (!category) {
        key = "prompt";
    } else {
        if (watches_.size() < 4) {
            auto again = [this](const auto*, const auto&) {
                auto alive = lifetime_.token();
                Glib::signal_idle().connect_once([this, alive] {
                    if (alive) renderBody();
                });
            };
            watches_.push_back(platform::listen(container_, gradingRubricProvider(facultyKey), again));
            watches_.push_back(platform::listen(container_, gradingRubricProvider(selfKey), again));
            watches_.push_back(platform::listen(container_, caseAssessmentsProvider(assessmentsKey), again));
        }
        const auto fv = platform::read(container_, gradingRubricProvider(facultyKey));
        const auto sv = platform::read(container_, gradingRubricProvider(selfKey));
        const auto av = platform::read(container_, caseAssessmentsProvider(assessmentsKey));
        if (fv.hasError() || sv.hasError() || av.hasError())
            state = 1;
        else if (!fv.valueOrNull() || !sv.valueOrNull() || !av.valueOrNull())
            state = 0;
        else {
            faculty = *fv.valueOrNull();
            self = *sv.valueOrNull();
            for (const auto& a : *av.valueOrNull()) assessments.push_back(a);
            state = faculty ? 3 : 2;
        }
        key = std::to_string(state) + (faculty ? faculty->id : "") + (self ? self->id : "");
    }
    // The form is never made again for the same rubric: the grader's input stays.
    if (key == shownBody_) return;
    shownBody_ = key;
    form_ = nullptr;
    approve_ = nullptr;
    approveBar_ = nullptr;
    formGate_ = nullptr;
    gradingClear(body_);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_margin_start(4);
    column->set_margin_end(4);
    scroller->add(*column);
    body_.pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    column->pack_start(*gradingCarousel(args_.caseModel), Gtk::PACK_SHRINK);
    if (args_.caseModel) {
        const std::string writeup = gradingTrimmed(args_.caseModel->description());
        if (!writeup.empty()) {
            column->pack_start(*gradingLabel("Student writeup", "caption"), Gtk::PACK_SHRINK);
            column->pack_start(*gradingLabel(writeup), Gtk::PACK_SHRINK);
        }
    }
    column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    if (key == "prompt") {
        column->pack_start(*gradingLabel("Pick the procedure category", "title"), Gtk::PACK_SHRINK);
        column->pack_start(*gradingLabel("This submission does not say which procedure it covers, and the category "
                                         "decides which grading form you get. Pick one to load the right form."),
                           Gtk::PACK_SHRINK);
        std::vector<std::string> chosen;
        if (pickedCategory_) chosen.push_back(*pickedCategory_);
        column->pack_start(*Gtk::make_managed<ProcedureCategoryPicker>(
                               container_, chosen,
                               [this, alive](std::vector<std::string> ids) {
                                   if (!alive) return;
                                   pickedCategory_ = ids.empty() ? std::nullopt : std::optional(ids.back());
                                   Glib::signal_idle().connect_once([this, alive] {
                                       if (alive) renderBody();
                                   });
                               },
                               "One category loads one grading form."),
                           Gtk::PACK_SHRINK);
    } else if (state == 0) {
        auto* skeleton = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
        skeleton->set_name("grading-form-loading");
        a11y::setName(*skeleton, "Loading the grading form");
        for (int i = 0; i < 6; ++i) {
            auto* bar = Gtk::make_managed<Gtk::Box>();
            bar->set_size_request(-1, 36);
            bar->get_style_context()->add_class("skeleton-bar");
            skeleton->pack_start(*bar, Gtk::PACK_SHRINK);
        }
        column->pack_start(*skeleton, Gtk::PACK_SHRINK);
    } else if (state == 1 || state == 2) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        box->set_name("grading-form-error");
        box->set_size_request(-1, 240);
        box->pack_start(*gradingLabel(state == 1 ? "Couldn't load case for grading."
                                                 : "We couldn't find a faculty assessment form for this category."),
                        Gtk::PACK_SHRINK);
        box->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                            .label = "Retry",
                            .onPressed =
                                [c, state, facultyKey, selfKey, assessmentsKey] {
                                    c->invalidate(gradingRubricProvider(facultyKey).def());
                                    if (state == 1) {
                                        c->invalidate(gradingRubricProvider(selfKey).def());
                                        c->invalidate(caseAssessmentsProvider(assessmentsKey).def());
                                    }
                                },
                            .variant = MButtonVariant::primary,
                            .key = "grading-form-retry"}),
                        Gtk::PACK_SHRINK);
        column->pack_start(*box, Gtk::PACK_SHRINK);
    } else {
        faculty_ = faculty;
        // The student's self-assessment of this submission.
        Json studentAnswers = Json::object();
        hasSelfAssessment_ = false;
        for (const auto& a : assessments) {
            if (!a.is_object()) continue;
            const auto sid = a.value("submission_id", Json(nullptr));
            const std::string sidText = sid.is_string() ? sid.get<std::string>() : sid.dump();
            std::string kind;
            if (a.contains("kind") && a["kind"].is_string())
                kind = a["kind"].get<std::string>();
            else if (a.contains("template_kind") && a["template_kind"].is_string())
                kind = gradingTrimmed(a["template_kind"].get<std::string>());
            if (sidText != args_.submission.id || kind != "self") continue;
            hasSelfAssessment_ = true;
            if (a.contains("response_json") && a["response_json"].is_object()) studentAnswers = a["response_json"];
            break;
        }
        column->pack_start(*gradingLabel("Student self-assessment", "title"), Gtk::PACK_SHRINK);
        column->pack_start(*gradingLabel(hasSelfAssessment_ ? "Submitted by the student before grading"
                                                            : "Student has not submitted a self-assessment yet",
                                         "muted"),
                           Gtk::PACK_SHRINK);
        int shownRows = 0;
        if (self && !studentAnswers.empty()) {
            for (const auto& f : self->schemaJson.fields) {
                if (!studentAnswers.contains(f.key)) continue;
                auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
                row->pack_start(*gradingLabel(f.label), Gtk::PACK_EXPAND_WIDGET);
                auto* v = gradingLabel(gradingRender(f, studentAnswers[f.key]));
                v->set_xalign(1);
                row->pack_start(*v, Gtk::PACK_SHRINK);
                column->pack_start(*row, Gtk::PACK_SHRINK);
                ++shownRows;
            }
        }
        if (shownRows == 0) {
            column->pack_start(*gradingLabel("No self-assessment on file", "caption"), Gtk::PACK_SHRINK);
            column->pack_start(*gradingLabel("Grade directly using the faculty form below.", "muted"), Gtk::PACK_SHRINK);
        }
        column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        auto* ai = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Pre-fill with AI", .variant = MButtonVariant::secondary, .icon = "auto_awesome",
            .key = "grading-ai-prefill"});
        ai->set_tooltip_text("Coming soon: AI suggests ratings for you to review.");
        ai->set_halign(Gtk::ALIGN_START);
        column->pack_start(*ai, Gtk::PACK_SHRINK);
        const Json defaults = self && !studentAnswers.empty()
                                  ? computeSmartDefaults(faculty->schemaJson, studentAnswers, self->schemaJson)
                                  : Json::object();
        column->pack_start(*gradingLabel("Faculty grading", "title"), Gtk::PACK_SHRINK);
        if (!defaults.empty())
            column->pack_start(*gradingLabel("Pre-filled from the student's ratings. Tap to confirm or adjust.", "muted"),
                               Gtk::PACK_SHRINK);
        approveBlock_ = approveBlockedByCriticalItems(
            faculty->schemaJson, studentAnswers, self ? std::optional(self->schemaJson) : std::nullopt);
        approveBar_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        approveBar_->set_name("grading-approve-bar");
        column->pack_start(*approveBar_, Gtk::PACK_SHRINK);
        const std::string org = faculty->organizationId.value_or("");
        CaseReviewTemplate chosen = *faculty;
        DynamicAssessmentForm::Params p;
        p.schema = chosen.schemaJson.toJson();
        p.submitLabel = "Submit assessment";
        p.key = "faculty_grading_form_" + chosen.id;
        p.initialResponse = defaults;
        if (!studentAnswers.empty()) p.referenceResponse = studentAnswers;
        p.draftKey = draftKeyFor(member_, args_.submission.id);
        p.drafts = cbdeDraftStoreOf(container_);
        p.epaLabelFor = [c, org](const std::string& code) {
            const auto fw = platform::read(*c, epaFrameworkProvider(org));
            if (const auto* f = fw.valueOrNull()) return f->labelFor(code);
            return EpaFramework::defaults().labelFor(code);
        };
        p.onSubmit = [this, alive, chosen](Json answers) -> Future<void> {
            if (!alive) return platform::makeReadyFuture();
            return handleSubmit(chosen, std::move(answers));
        };
        form_ = Gtk::make_managed<DynamicAssessmentForm>(std::move(p));
        epaWatch_ = platform::listen(container_, epaFrameworkProvider(org), [this, alive](const auto*, const auto&) {
            if (alive && form_) form_->refreshEpaLabels();
        });
        form_->set_name("faculty-grading-form");
        formGate_ = form_;
        column->pack_start(*form_, Gtk::PACK_SHRINK);
    }
    body_.show_all();
    renderGate();
}

void FacultyGradingSheet::renderGate() {
    if (formGate_) {
        const bool on = formEnabled();
        formGate_->set_sensitive(on);
        formGate_->set_opacity(on ? 1.0 : 0.55);
    }
    if (!approveBar_) return;
    gradingClear(*approveBar_);
    approve_ = nullptr;
    if (!(hasSelfAssessment_ && formEnabled() && gradable())) {
        approveBar_->hide();
        return;
    }
    auto* text = gradingLabel(approveBlock_ ? *approveBlock_ : "Student's self-assessment looks right?");
    if (approveBlock_) {
        text->set_name("approve-blocked-reason");
        text->get_style_context()->add_class("error");
    }
    approveBar_->pack_start(*text, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    std::function<void()> press;
    if (!approveBlock_ && !submitting_)
        press = [this, alive] {
            if (alive) handleApprove().ignore();
        };
    approve_ = Gtk::make_managed<MButton>(MButton::Params{.label = "Approve as submitted",
                                                          .onPressed = press,
                                                          .variant = MButtonVariant::secondary,
                                                          .icon = "task",
                                                          .key = "approve-as-submitted"});
    approve_->set_halign(Gtk::ALIGN_START);
    approveBar_->pack_start(*approve_, Gtk::PACK_SHRINK);
    approveBar_->show_all();
}

PendingGrade FacultyGradingSheet::gradeOf(PendingGradeKind kind, const std::string& templateId, Json answers) const {
    PendingGrade g;
    g.caseId = args_.submission.caseId;
    g.submissionId = args_.submission.id;
    g.studentId = args_.submission.studentId;
    g.kind = kind;
    g.templateId = templateId;
    g.responseJson = kind == PendingGradeKind::approve ? Json::object() : std::move(answers);
    g.needsClaim = kind == PendingGradeKind::assessment && claim_ == GradingClaimState::networkError;
    if (args_.caseModel) g.caseTitle = args_.caseModel->title();
    g.queuedAt = platform::LoopClock(platform::EventLoop::current()).now().toUtc();
    return g;
}

Future<void> FacultyGradingSheet::handleSubmit(CaseReviewTemplate rubric, Json answers) {
    Future<void> sending = send(gradeOf(PendingGradeKind::assessment, rubric.id, std::move(answers)));
    co_await std::move(sending);
}

Future<void> FacultyGradingSheet::handleApprove(std::function<Future<bool>()> confirm) {
    if (submitting_ || finished_ || queued_ || !faculty_) co_return;
    auto alive = lifetime_.token();
    bool yes = false;
    if (confirm) {
        Future<bool> asking = confirm();
        yes = co_await std::move(asking);
    } else {
        platform::DialogBuilder<bool> build = [](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            box->set_name("approve-confirm-sheet");
            box->pack_start(*gradingLabel("Sign off as competent?", "title"), Gtk::PACK_SHRINK);
            box->pack_start(*gradingLabel("This is final and counts toward the student's record."), Gtk::PACK_SHRINK);
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            row->set_halign(Gtk::ALIGN_END);
            row->pack_start(*Gtk::make_managed<MButton>(MButton::Params{.label = "Cancel",
                                                                        .onPressed =
                                                                            [weak] {
                                                                                if (auto h = weak.lock()) h->close(false);
                                                                            },
                                                                        .variant = MButtonVariant::tertiary,
                                                                        .key = "approve-confirm-cancel"}),
                            Gtk::PACK_SHRINK);
            row->pack_start(*Gtk::make_managed<MButton>(MButton::Params{.label = "Sign off",
                                                                        .onPressed =
                                                                            [weak] {
                                                                                if (auto h = weak.lock()) h->close(true);
                                                                            },
                                                                        .variant = MButtonVariant::primary,
                                                                        .key = "approve-confirm-sign-off"}),
                            Gtk::PACK_SHRINK);
            box->pack_start(*row, Gtk::PACK_SHRINK);
            box->set_margin_start(16);
            box->set_margin_end(16);
            box->set_margin_bottom(16);
            return box;
        };
        Future<std::optional<bool>> asking = platform::showDialogOrSheet<bool>(*this, build, {}, true);
        std::optional<bool> answer = co_await std::move(asking);
        yes = answer.value_or(false);
    }
    if (!alive || !yes || !faculty_) co_return;
    try {
        Future<void> sending = send(gradeOf(PendingGradeKind::approve, faculty_->id, Json::object()));
        co_await std::move(sending);
    } catch (...) {
        // The banner says why.
    }
}

Future<void> FacultyGradingSheet::send(PendingGrade grade) {
    if (submitting_ || finished_ || queued_) co_return;
    auto alive = lifetime_.token();
    submitting_ = true;
    error_.reset();
    renderHeader();
    renderBanners();
    renderGate();
    const bool signOff = grade.isSignOff();
    const bool approval = grade.kind == PendingGradeKind::approve;
    Future<GradeSubmitOutcome> submitting = submitGrade(container_, grade, [alive] { return static_cast<bool>(alive); });
    GradeSubmitOutcome outcome = co_await std::move(submitting);
    if (!alive) co_return;
    submitting_ = false;
    switch (outcome.kind) {
        case GradeSubmitOutcome::Kind::delivered:
            finished_ = true;
            renderHeader();
            renderGate();
            toastAndClose(approval ? "Approved as submitted." : signOff ? "Signed off." : "Marked needs work.",
                          std::chrono::milliseconds(1500));
            co_return;
        case GradeSubmitOutcome::Kind::queued:
            queued_ = true;
            renderHeader();
            renderGate();
            toastAndClose("No connection. Grade saved on this device and will be sent automatically.",
                          std::chrono::milliseconds(2500));
            co_return;
        case GradeSubmitOutcome::Kind::notStored:
            error_ = "No connection, and this device could not save the grade. It was not recorded; try again.";
            break;
        case GradeSubmitOutcome::Kind::refused:
            error_ = outcome.error;
            if (outcome.claimant) {
                claim_ = GradingClaimState::alreadyClaimed;
                claimant_ = outcome.claimant;
            }
            break;
    }
    renderHeader();
    renderBanners();
    renderGate();
    // The form keeps its answers and its draft.
    throw std::runtime_error(*error_);
}

void FacultyGradingSheet::toastAndClose(const std::string& message, std::chrono::milliseconds hold) {
    {
        Gtk::Widget* page = opener_.get();
        WidgetSnackBarContext context(page ? *page : static_cast<Gtk::Widget&>(*this));
        SnackBarMessenger::showSuccess(context, message, hold);
    }
    auto alive = lifetime_.token();
    platform::EventLoop::current().postDelayed(hold, [this, alive] {
        if (alive && close_) close_();
    });
}

Future<void> FacultyGradingSheet::show(Gtk::Widget& context, platform::ProviderContainer& container, Args args) {
    int w = 0, h = 0;
    cbdeWindowSize(context, w, h);
    const bool sheet = w > 0 && w < 600;
    const int width = sheet ? -1 : panelWidthFor(w);
    const int height = h > 0 ? (sheet ? h * 95 / 100 : h - 48) : 640;
    platform::ProviderContainer* c = &container;
    platform::WidgetWatch opener(context);
    platform::DialogBuilder<bool> build = [c, args, width, height,
                                           opener](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
        std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
        auto* panel = Gtk::make_managed<FacultyGradingSheet>(
            *c, args,
            [weak] {
                if (auto h = weak.lock()) h->dismiss();
            },
            opener.get());
        panel->set_size_request(width, height);
        return panel;
    };
    platform::DialogOptions options;
    if (!sheet) options.scrimLabel = kBarrierLabel;
    auto opened = platform::showDialogOrSheet<bool>(context, build, std::move(options), sheet);
    co_await std::move(opened);
}

}  // namespace quorvane
