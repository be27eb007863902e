#pragma once
// One job listing. Everyone reads it; a member who is not its poster can
// say "I'm interested" (sharing their profile with the poster), withdraw,
// or follow the poster's own link; the poster gets edit, close and renew
// and the interested members. The listing shown is always the provider's:
// every action reloads it rather than patching the page.
#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/jobs/job_applicant.h"
#include "app/models/jobs/job_listing.h"
#include "platform/async/future.h"
#include "app/views/jobs/widgets/jobs_message.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
class SnackbarHost;
}  // namespace platform

namespace quorvane {

class JobsApi;
class PageBar;

// Hands a link to the desktop, outside the app; its result is not examined.
using JobLinkOpener = std::function<void(const std::string& url)>;

// The desktop's URL opener for `widget`'s scope.
JobLinkOpener _openExternally(Gtk::Widget& widget);

class JobDetailPage : public Gtk::Box {
public:
    static constexpr const char* kTryAgain = "Something went wrong. Please try again.";

    // `opener` none: the desktop's URL opener.
    JobDetailPage(platform::ProviderContainer& container, std::string jobId, JobLinkOpener opener = {});
    ~JobDetailPage() override;

    // "Posted …. Open until …." or "Posted …. Expired …." in the locale's
    // abbreviated dates.
    static std::string _datesLine(const JobListing& listing);
    // The link "Apply on their website" opens: an http or https address
    // with a host and no user information; none for anything else.
    static std::optional<std::string> _applyLink(const std::optional<std::string>& link);
    // Whether an applicant's photo link may be loaded: a signed storage
    // address only.
    static bool _applicantPhotoAllowed(const std::string& url);
    // "1 person interested", "2 people interested".
    static std::string _interestedHeading(std::size_t count);
    // The applicant row's second line.
    static std::string _applicantSubtitle(const JobApplicant& applicant);

    const std::string& jobId() const { return jobId_; }
    // "loading", "message" or "listing".
    const std::string& shownState() const { return state_; }
    JobsMessage* message() const { return message_; }
    PageBar* bar() const { return bar_; }
    // The app bar's "Listing options" button; null when it offers nothing.
    Gtk::Button* overflowButton() const { return overflow_; }

    class _Header;
    class _ApplyPanel;
    class _OwnerPanel;
    class _Interested;
    class _OverflowMenu;

private:
    void scheduleRender();
    void render();
    void showMessage(JobsMessage* message);
    void setOverflow(const JobListing* listing);

    platform::ProviderContainer& container_;
    std::string jobId_;
    JobLinkOpener opener_;
    std::string state_;
    std::optional<JobListing> shown_;
    JobsRenderQueue renders_{[this] { render(); }};
    PageBar* bar_ = nullptr;
    Gtk::Button* overflow_ = nullptr;
    Gtk::Box overflowSlot_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Stack stack_;
    Gtk::Box messageSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box listingSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    JobsMessage* message_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

class JobDetailPage::_Header : public Gtk::Box {
public:
    explicit _Header(const JobListing& listing);
};

// The panel of everyone but the poster.
class JobDetailPage::_ApplyPanel : public Gtk::Box {
public:
    _ApplyPanel(platform::ProviderContainer& container, const JobListing& listing, JobLinkOpener opener);
    ~_ApplyPanel() override;

    bool busy() const { return busy_; }
    // The panel's one button ("I'm interested", "Apply on their website")
    // or "Withdraw"; null when it has none.
    Gtk::Button* primary() const { return primary_; }
    Gtk::Button* withdraw() const { return withdraw_; }

    platform::Future<void> _interested();
    platform::Future<void> _withdraw();

private:
    platform::Future<void> _run(std::function<platform::Future<void>()> request, std::string success);
    void build();

    platform::ProviderContainer& container_;
    JobListing listing_;
    JobLinkOpener opener_;
    bool busy_ = false;
    Gtk::Button* primary_ = nullptr;
    Gtk::Button* withdraw_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// The poster's panel: the listing's state, its actions, who is interested.
class JobDetailPage::_OwnerPanel : public Gtk::Box {
public:
    _OwnerPanel(platform::ProviderContainer& container, const JobListing& listing);
    ~_OwnerPanel() override;

    bool busy() const { return busy_; }
    std::string statusText() const;
    Gtk::Button* edit() const { return edit_; }
    Gtk::Button* close() const { return close_; }
    Gtk::Button* renew() const { return renew_; }
    _Interested* interested() const { return interested_; }

    platform::Future<void> _act(std::function<platform::Future<void>(std::shared_ptr<JobsApi>)> request,
                                std::string success);

private:
    void build();

    platform::ProviderContainer& container_;
    JobListing listing_;
    bool busy_ = false;
    Gtk::Label* status_ = nullptr;
    Gtk::Button* edit_ = nullptr;
    Gtk::Button* close_ = nullptr;
    Gtk::Button* renew_ = nullptr;
    _Interested* interested_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

class JobDetailPage::_Interested : public Gtk::Box {
public:
    _Interested(platform::ProviderContainer& container, const JobListing& listing);
    ~_Interested() override;

    // "external", "loading", "failed", "empty" or "list".
    const std::string& shownState() const { return state_; }
    // The rows' buttons in order, named "job-applicant-" and the member's id.
    std::vector<Gtk::Button*> rows() const;

private:
    void render();

    platform::ProviderContainer& container_;
    std::string jobId_;
    std::string state_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 4};
    platform::WidgetLifetime lifetime_;
};

// What the app bar's menu offers for a listing.
class JobDetailPage::_OverflowMenu {
public:
    static constexpr const char* kReport = "Report listing";
    static constexpr const char* kRemove = "Remove listing (staff)";
    // The entries' ids ("report", "remove") in order.
    static std::vector<std::string> entries(const JobListing& listing);
    // The menu button; null when no entry is offered.
    // `page` gives the page while it is shown, else null.
    static Gtk::Button* create(platform::ProviderContainer& container, const JobListing& listing,
                               std::function<Gtk::Widget*()> page);
    static platform::Future<void> _remove(Gtk::Widget& from, platform::ProviderContainer& container,
                                          std::string jobId);
};

}  // namespace quorvane
