#pragma once
// The student's own competency record ("/me/progress"): per procedure
// category his signed-off cases against the school's minimum and how many
// need work, his total sign-offs, and the five latest faculty decisions.
// Also a starting point for submitting a case.
#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/cbde_records.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace platform {
class PullToRefresh;
}

namespace quorvane {

// Most signed off first; equal counts by display name (code-unit order).
std::vector<CompetencyCategoryProgress> progressCategoryOrder(std::vector<CompetencyCategoryProgress> categories);
// "1 needs work", or the count and " need work".
std::string progressNeedsWorkText(int count);
// "Name: 3 of 6 signed off, 2 need work" (without a minimum: "Name: 3 signed off").
std::string progressCategoryLabel(const CompetencyCategoryProgress& c);
// The filled part of a category's bar, 0..1.
double progressBarFraction(int signedOff, std::optional<int> minimum);
// A feedback row's title and subtitle.
std::string feedbackRowTitle(const CbdeFeedbackItem& item);
std::string feedbackRowSubtitle(const CbdeFeedbackItem& item, const std::optional<std::string>& reviewerName);

class MyProgressPage : public Gtk::Box {
public:
    explicit MyProgressPage(platform::ProviderContainer& container);
    ~MyProgressPage() override;

    // Pulls both lists again; completes when the new progress is in.
    platform::Future<void> refresh();
    const std::optional<std::string>& memberId() const { return memberId_; }

private:
    void render();
    void submitACase();
    Gtk::Widget* buildList(const CompetencyProgressModel& progress);
    Gtk::Widget* buildFeedback();

    platform::ProviderContainer& container_;
    std::optional<std::string> memberId_;
    Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
    platform::PullToRefresh* pull_ = nullptr;
    platform::ProviderSubscription progress_;
    platform::ProviderSubscription feedback_;
    std::vector<platform::ProviderSubscription> reviewers_;
    std::vector<std::string> reviewerIds_;
    bool renderQueued_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
