#pragma once
// The student's view of where his case stands in course review: the
// latest of his submissions of the case, a four-step timeline, the latest
// faculty review with its decision, comments and ratings, and "Resubmit
// for review" when faculty asked for changes. Nothing when he never
// submitted the case. Everything is derived from the case's providers on
// each change.
#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/cbde_records.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

struct SubmissionTimelineStep {
    std::string label;
    bool reached = false;
    bool current = false;
    bool errorStyle = false;
    std::optional<platform::DateTime> date;
    // The label, ", not yet" when pending, ", " and the date when dated.
    std::string accessibleText() const;
};

// What the section derives from the case's records for one viewer.
struct CaseFeedbackView {
    std::optional<CaseSubmissionModel> latest;
    std::optional<CaseAssessmentRecord> faculty;
    std::optional<CaseAssessmentRecord> self;
    bool superseded = false;
};
CaseFeedbackView caseFeedbackViewOf(const std::vector<CaseSubmissionModel>& submissions,
                                    const std::vector<CaseAssessmentRecord>& records, const std::string& viewerId);
std::vector<SubmissionTimelineStep> submissionTimeline(const CaseSubmissionModel& s,
                                                       const std::optional<CaseAssessmentRecord>& faculty);
// "MMM d, y" in local time.
std::string feedbackDate(const platform::DateTime& t);

class CaseFeedbackSection : public Gtk::Box {
public:
    CaseFeedbackSection(platform::ProviderContainer& container, std::string caseId, std::string viewerId,
                        bool refreshOnOpen);
    ~CaseFeedbackSection() override;

    // Reopens the self-assessment with the previous answers, or starts over.
    platform::Future<void> resubmit();
    const CaseFeedbackView& view() const { return view_; }

private:
    void render();

    platform::ProviderContainer& container_;
    std::string caseId_;
    std::string viewerId_;
    CaseFeedbackView view_;
    platform::ProviderSubscription submissions_;
    platform::ProviderSubscription records_;
    platform::ProviderSubscription reviewer_;
    std::string reviewerWatched_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
