#pragma once
// The page of one clinical case. It holds no copy of the case: every build
// reads it from the post controller's loaded posts (loading it when it is
// absent), so a like, an edit, an upload or a deletion made anywhere shows
// at once. One scrolling column: the owner's upload cards, the photos, the
// procedure timeline, the spaces it is shared to, owner, status and date,
// the treatments, the description and the comments; pulling refreshes it.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/scrolledwindow.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/cases/case_model.h"
#include "app/repositories/postable/postable_repository.h"
#include "app/widgets/shared/shared_screens.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"
#include "platform/ui/tween.h"

namespace platform {
class PullToRefresh;
}

namespace quorvane {

class CommentsView;
class InlineCommentComposer;

inline constexpr const char* kCaseRefreshFailedText = "Couldn't refresh this case. Try again.";
inline constexpr const char* kCaseDeletedText = "Case deleted";
inline constexpr const char* kCaseDeleteFailedText = "Couldn't delete this case. Try again.";

// The photo card's first photo: the first cover, else 0.
int caseDetailCoverIndex(const std::vector<PhotoModel>& photos);
// The status pill: the status's label, "Planned" without one.
std::string caseDetailStatusText(const CaseModel& theCase);
// The public link: by short id when the case has one, else by case id.
std::string casePublicLink(const CaseModel& theCase);
// The first case among `posts` with that id.
PostablePtr findLoadedCase(const std::vector<PostablePtr>& posts, const std::string& caseId);

class CaseDetailAppBarTitle : public Gtk::Label {
public:
    explicit CaseDetailAppBarTitle(const std::string& title);
};

class CaseDetailBackButton : public Gtk::Button {
public:
    CaseDetailBackButton();
};

class CaseUnavailableScreen : public DeadEndScreen {
public:
    CaseUnavailableScreen();
};

class CaseDetailPage : public Gtk::Box {
public:
    enum class Shown { initializing, loading, loadingCase, notFound, forbidden, unavailable, theCase };
    static constexpr int kColumnWidth = 1200;
    static constexpr int kMaxScrollRetries = 8;
    static constexpr double kOlderCommentsDistance = 600;

    CaseDetailPage(platform::ProviderContainer& container, std::string caseId, bool scrollToComments = false,
                   bool showFeedback = false);
    ~CaseDetailPage() override;

    Shown shown() const { return shown_; }
    const std::string& caseId() const { return caseId_; }
    bool owner() const { return owner_; }
    // The case as the last build read it.
    std::shared_ptr<const CaseModel> shownCase() const { return case_; }

    // The pull's action: reloads the case and what is shown around it.
    platform::Future<void> refresh();
    void scrollToComments();
    // "Try again" of the unreachable screen.
    void retry();

    // The app bar's actions as they run.
    void share();
    platform::Future<void> shareLink();
    void editCase();
    platform::Future<void> confirmAndDelete();
    void openGallery();
    void manageSharing();
    void exportCard();
    void report();
    void like();

    // The parts shown, for tests and the accessibility tree.
    Gtk::ScrolledWindow* scroller() const { return scroller_; }
    platform::PullToRefresh* pull() const { return pull_; }
    Gtk::Button* shareButton() const { return shareButton_; }
    Gtk::MenuButton* menuButton() const { return menuButton_; }
    CommentsView* comments() const { return comments_; }
    InlineCommentComposer* composer() const { return composer_; }
    Gtk::Widget* commentsHeader() const;
    // The rows of the open menu (owner or viewer), by view key.
    Gtk::Widget* menuItem(const std::string& key) const;
    std::vector<std::string> menuLabels() const;
    int builds() const { return builds_; }

private:
    void watch();
    void rebuild();
    void showScreen(Shown shown, Gtk::Widget* screen);
    void showCase(const std::shared_ptr<const CaseModel>& theCase);
    Gtk::Widget* buildBar(const CaseModel& theCase);
    Gtk::Widget* buildMenu(const CaseModel& theCase);
    Gtk::Widget* buildHeaderCard(const CaseModel& theCase);
    void startLoad();
    void scheduleCommentsScroll(platform::Duration delay);
    void commentsScrollStep();
    void animateScrollTo(double target);
    void fallbackScroll();
    void checkOlderComments();
    void leave();
    bool open() const { return open_; }

    platform::ProviderContainer& container_;
    std::string caseId_;
    bool scrollToCommentsOnOpen_ = false;
    bool showFeedback_ = false;
    Shown shown_ = Shown::loading;
    bool loadRequested_ = false;
    std::optional<PostableFetchFailure> loadFailure_;
    bool commentsScrollScheduled_ = false;
    int commentsScrollRetries_ = 0;
    platform::TimerHandle scrollTimer_;
    platform::Tween scrollTween_;
    bool deleting_ = false;
    bool open_ = true;
    bool rebuildQueued_ = false;
    int builds_ = 0;

    std::string memberId_;
    bool owner_ = false;
    bool uploadsInFlight_ = false;
    bool hasCourses_ = false;
    std::shared_ptr<const CaseModel> case_;

    Gtk::Widget* content_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    platform::PullToRefresh* pull_ = nullptr;
    Gtk::Button* shareButton_ = nullptr;
    Gtk::MenuButton* menuButton_ = nullptr;
    Gtk::Box* menuBox_ = nullptr;
    CommentsView* comments_ = nullptr;
    InlineCommentComposer* composer_ = nullptr;
    sigc::connection scrolled_;
    std::vector<platform::ProviderSubscription> subscriptions_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
