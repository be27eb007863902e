#pragma once
// The panel in which faculty grade one submission: the case (photos, the
// student's write-up), the student's self-assessment, a claim taken when it
// opens, the faculty rubric form with its device draft, and "Approve as
// submitted". Every grade goes through submitGrade, so a grade that cannot
// be sent now waits in the outbox, and closing the panel mid-send loses
// nothing.
#include <gtkmm/box.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/cbde/cbde_records.h"
#include "app/models/cbde/rubric_template.h"
#include "app/views/cbde/utils/pending_grade.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

class CaseModel;
class DynamicAssessmentForm;
class MButton;

// Answers the faculty form takes over from the student's: likert 1..5,
// selects within the faculty options, booleans; same key and type only.
nlohmann::ordered_json computeSmartDefaults(const CbdeFormSchema& faculty, const nlohmann::ordered_json& studentAnswers,
                                            const CbdeFormSchema& self);
// Why "Approve as submitted" is not offered; none when it is.
std::optional<std::string> approveBlockedByCriticalItems(const CbdeFormSchema& faculty,
                                                         const nlohmann::ordered_json& studentAnswers,
                                                         const std::optional<CbdeFormSchema>& self);

enum class GradingClaimState { success, noopReclaim, alreadyClaimed, readOnlyTerminal, networkError };

class FacultyGradingSheet : public Gtk::Box {
public:
    struct Args {
        std::shared_ptr<const CaseModel> caseModel;
        CaseSubmissionModel submission;
        std::optional<std::string> procedureCategoryId;
        std::optional<std::string> gradingOrganizationId;
        std::optional<std::string> spaceId;
    };

    FacultyGradingSheet(platform::ProviderContainer& container, Args args, std::function<void()> close,
                        Gtk::Widget* opener = nullptr);
    ~FacultyGradingSheet() override;

    // The side panel's backdrop, as assistive technology names it.
    static constexpr const char* kBarrierLabel = "Close grading panel";

    // A side panel from 600 wide (560 from 1024, else 480), a bottom sheet
    // below; completes when it closes.
    static platform::Future<void> show(Gtk::Widget& context, platform::ProviderContainer& container, Args args);
    static int panelWidthFor(int windowWidth);

    // "faculty_" + member + "_" + submission; none without a member.
    static std::optional<std::string> draftKeyFor(const std::optional<std::string>& memberId,
                                                  const std::string& submissionId);

    platform::Future<void> handleSubmit(CaseReviewTemplate rubric, nlohmann::ordered_json answers);
    // Asks "Sign off as competent?" first; `confirm` stands in for the question in tests.
    platform::Future<void> handleApprove(std::function<platform::Future<bool>()> confirm = {});

    const std::optional<GradingClaimState>& claimState() const { return claim_; }
    const std::optional<std::string>& claimant() const { return claimant_; }
    const std::optional<std::string>& errorText() const { return error_; }
    bool submitting() const { return submitting_; }
    bool finished() const { return finished_; }
    bool queued() const { return queued_; }
    bool formEnabled() const;
    DynamicAssessmentForm* form() const { return form_; }
    MButton* approveButton() const { return approve_; }
    const std::optional<std::string>& approveBlock() const { return approveBlock_; }

private:
    void attemptClaim();
    platform::Future<void> runClaim();
    void renderHeader();
    void renderBanners();
    void renderBody();
    void renderGate();
    std::optional<std::string> effectiveCategory() const;
    PendingGrade gradeOf(PendingGradeKind kind, const std::string& templateId, nlohmann::ordered_json answers) const;
    platform::Future<void> send(PendingGrade grade);
    void toastAndClose(const std::string& message, std::chrono::milliseconds hold);
    bool gradable() const;

    platform::ProviderContainer& container_;
    Args args_;
    std::function<void()> close_;
    std::optional<std::string> member_;
    std::optional<GradingClaimState> claim_;
    std::optional<std::string> claimant_;
    std::optional<std::string> pickedCategory_;
    bool submitting_ = false;
    bool finished_ = false;
    bool queued_ = false;
    std::optional<std::string> error_;
    bool hasSelfAssessment_ = false;
    std::optional<std::string> approveBlock_;
    std::optional<CaseReviewTemplate> faculty_;
    std::string shownBody_;
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box banners_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Box* approveBar_ = nullptr;
    Gtk::Widget* formGate_ = nullptr;
    DynamicAssessmentForm* form_ = nullptr;
    MButton* approve_ = nullptr;
    platform::WidgetWatch opener_;
    std::vector<platform::ProviderSubscription> watches_;
    // The rubric's EPA framework, whose labels the form shows once it arrives.
    platform::ProviderSubscription epaWatch_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
