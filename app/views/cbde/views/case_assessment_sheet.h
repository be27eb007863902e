#pragma once
// The student's self-assessment of a submitted case: the course
// organization's self rubric for the case's procedure category, answered
// in the rubric form (with its device draft per member and submission), and
// on Submit stored as a self-assessment that moves the submission on to
// faculty review.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

#include "app/models/cbde/cbde_records.h"
#include "app/models/cbde/rubric_template.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

class DynamicAssessmentForm;

// The signed-in member's primary organization; none without one.
std::optional<std::string> currentUserPrimaryOrgId(platform::ProviderContainer& container);

class CaseAssessmentSheet : public Gtk::Box {
public:
    struct Args {
        std::string caseId;
        std::optional<std::string> organizationId;
        std::string categoryId;
        CaseSubmissionModel submission;
        std::optional<nlohmann::ordered_json> initialResponse;
    };

    // `close` closes whatever holds the sheet; `opener` is the page it
    // opened over, whose snack bar host tells how it went.
    CaseAssessmentSheet(platform::ProviderContainer& container, Args args, std::function<void()> close,
                        Gtk::Widget* opener = nullptr);
    ~CaseAssessmentSheet() override;

    // Opens the sheet over `context`; completes when it closes.
    static platform::Future<void> show(Gtk::Widget& context, platform::ProviderContainer& container, std::string caseId,
                                       std::optional<std::string> organizationId, std::string categoryId,
                                       CaseSubmissionModel submission,
                                       std::optional<nlohmann::ordered_json> initialResponse = std::nullopt);

    // "self_" + member id + "_" + submission id; none without a member.
    static std::optional<std::string> draftKeyFor(const std::optional<std::string>& memberId,
                                                  const std::string& submissionId);

    // Stores the answers and moves the submission on; fails (after showing
    // why) so the form keeps its answers and draft.
    platform::Future<void> handleSubmit(CaseReviewTemplate rubric, nlohmann::ordered_json answers);

    DynamicAssessmentForm* form() const { return form_; }
    bool submitting() const { return submitting_; }
    bool done() const { return done_; }
    const std::optional<std::string>& errorText() const { return error_; }

private:
    void renderHeader();
    void renderBody();
    void closeByHand();

    platform::ProviderContainer& container_;
    Args args_;
    std::function<void()> close_;
    std::optional<std::string> draftKey_;
    std::optional<std::string> member_;
    bool submitting_ = false;
    bool done_ = false;
    std::optional<std::string> error_;
    std::optional<std::string> shownTemplateId_;
    int shownState_ = -1;
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box banner_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 12};
    DynamicAssessmentForm* form_ = nullptr;
    platform::WidgetWatch opener_;
    platform::ProviderSubscription rubric_;
    platform::ProviderSubscription memberWatch_;
    // The rubric's EPA framework, whose labels the form shows once it arrives.
    platform::ProviderSubscription epaWatch_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
