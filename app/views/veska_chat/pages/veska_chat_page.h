#pragma once
// The assistant page, the main page's Veska tab: the conversation history
// (a side pane from 1100 pixels wide, a drawer below that), the body (a
// loading view, the history error, the transcript or the welcome view with
// its starters), the error strip and the composer with its disclaimer.
// Everything it shows comes from the conversation controller, and every
// action calls it. A pending intent from the launcher (a prompt, a session,
// the history) is taken after the next frame while the tab is shown.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/views/veska_chat/controller/veska_chat_controller.h"
#include "app/views/veska_chat/controller/veska_transcript_shape.h"
#include "platform/async/lifetime.h"
#include "platform/ui/tween.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class MessagesListView;
class MessageBubble;
class VeskaSessionList;
class VeskaSessionDrawer;
class VeskaTranscriptItem;

inline constexpr int kVeskaWideThreshold = 1100;
inline constexpr int kVeskaContentWidth = 760;
inline constexpr int kVeskaHistoryWidth = 260;
inline constexpr const char* kVeskaDisclaimer =
    "Veska can make mistakes. Verify against current guidelines and your clinical judgment.";

// The sentence the page shows for the controller's error line.
std::string veskaErrorCopy(const std::string& error);
// A history error: retried by reloading the history; shown full-page when
// there are no messages.
bool veskaIsHistoryError(const std::string& error);
// Whether the error's strip offers "Try again".
bool veskaErrorHasRetry(const std::string& error);
// The widest a member's own bubble may be in a window this wide.
int veskaUserBubbleMaxWidth(int windowWidth);

const std::vector<std::string>& veskaConversationStarters();

// The strip above the composer: the error, "Try again" when there is a
// retry, and "Dismiss".
class VeskaErrorStrip : public Gtk::Box {
public:
    VeskaErrorStrip(const std::string& message, std::function<void()> onDismiss, std::function<void()> onRetry);
    Gtk::Label& message() { return message_; }
    Gtk::Button* retryButton() const { return retry_; }
    Gtk::Button& dismissButton() { return dismiss_; }

private:
    Gtk::Label message_;
    Gtk::Button* retry_ = nullptr;
    Gtk::Button dismiss_;
};

// Card states kept by identity, so a card drawn again goes on where it was.
class VeskaCardStates {
public:
    template <class S>
    std::shared_ptr<S> of(const std::string& identity) {
        auto& slot = states_[identity];
        if (!slot) slot = std::make_shared<S>();
        return std::static_pointer_cast<S>(slot);
    }
    void clear() { states_.clear(); }

private:
    std::map<std::string, std::shared_ptr<void>> states_;
};

// The transcript: the conversation on the chat list, rebuilt only when its
// shape changes; the pending answer's row follows the live text itself.
class VeskaMessagesListView : public Gtk::Box {
public:
    VeskaMessagesListView(platform::ProviderContainer& container, std::function<int()> ownBubbleWidth);
    ~VeskaMessagesListView() override;

    MessagesListView& list() { return *list_; }
    // How many times the whole list was drawn again.
    std::size_t rebuilds() const { return rebuilds_; }
    // How many live updates the pending answer's row took.
    std::size_t liveUpdates() const { return liveUpdates_; }
    void scrollToNewest();
    void ownWidthChanged();

    // Used by the rows.
    void itemGone(VeskaTranscriptItem* item);

private:
    void onState(const VeskaChatState& state);
    Gtk::Widget* buildItem(const Message& message);

    platform::ProviderContainer& container_;
    std::function<int()> ownBubbleWidth_;
    MessagesListView* list_ = nullptr;
    std::optional<VeskaTranscriptShape> shape_;
    VeskaChatState state_;
    std::optional<std::string> uid_;
    VeskaCardStates cardStates_;
    std::map<std::string, VeskaTranscriptItem*> liveItems_;
    // The messages whose rows were built once.
    std::set<std::string> shownIds_;
    std::size_t rebuilds_ = 0;
    std::size_t liveUpdates_ = 0;
    platform::Tween scroll_;
    platform::WidgetLifetime lifetime_;
};

class VeskaChatPage : public Gtk::Box {
public:
    enum class Body { loading, historyError, transcript, welcome };

    explicit VeskaChatPage(platform::ProviderContainer& container);
    ~VeskaChatPage() override;

    Body body() const { return body_; }
    bool wide() const { return wide_; }
    VeskaErrorStrip* errorStrip() const { return strip_; }
    VeskaMessagesListView* transcript() const { return transcript_; }
    VeskaSessionList* historyPane() const { return historyPane_; }
    bool drawerOpen() const;
    void openDrawer();
    void closeDrawer();
    Gtk::Button& conversationsButton() { return conversations_; }
    Gtk::Button& newChatButton() { return newChat_; }
    Gtk::Widget* composer() const { return composer_; }
    Gtk::Box& starters() { return starters_; }
    // Decides wide or narrow for a window of this width.
    void setWindowWidth(int width);
    // Holds the page at this window width whatever the window says (tests).
    void pinWindowWidth(int width);
    void scrollToNewest();

private:
    struct View {
        bool hasMessages = false;
        bool isLoading = false;
        std::optional<std::string> error;
        bool operator==(const View&) const = default;
    };
    void onView(const View& view);
    void retry(const std::string& error);
    void scheduleIntentDrain();
    void drainIntent();
    void firstLoad();
    bool tabShown();
    void applyWidth();
    Gtk::Widget* buildWelcome();
    std::shared_ptr<VeskaChatController> controller();

    platform::ProviderContainer& container_;
    Body body_ = Body::welcome;
    View view_;
    bool wide_ = true;
    int windowWidth_ = 0;
    std::optional<int> pinnedWidth_;
    bool firstLoadDone_ = false;
    bool drainScheduled_ = false;

    Gtk::Box appBar_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button conversations_;
    Gtk::Button newChat_;
    Gtk::Box main_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Box historyBox_{Gtk::ORIENTATION_HORIZONTAL, 0};
    VeskaSessionList* historyPane_ = nullptr;
    Gtk::Separator historyDivider_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Overlay overlay_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Stack bodyStack_;
    Gtk::Box errorHolder_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box stripHolder_{Gtk::ORIENTATION_VERTICAL, 0};
    VeskaErrorStrip* strip_ = nullptr;
    VeskaMessagesListView* transcript_ = nullptr;
    Gtk::Box starters_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Widget* composer_ = nullptr;
    Gtk::Revealer drawer_;
    Gtk::Button scrim_;
    VeskaSessionDrawer* drawerList_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
