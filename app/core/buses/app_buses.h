#pragma once
// Application-wide one-shot messages from code without a screen of its own
// (the transport and session code, the photo upload) to the member. Each bus
// holds at most one pending message; its presenter, attached once at
// start-up, shows it as a snackbar on the root messenger and empties it. The
// buses are the container's (appBusesProvider): publishers reach them through
// the container they run under, or are handed them.
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/event_loop.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// A banner across the top of the window: its text and its buttons.
struct MessengerBannerAction {
    std::string label;
    bool filled = false;
    std::string key;  // the button's widget name
    std::function<void()> onPressed;
};
struct MessengerBanner {
    std::string text;
    std::vector<MessengerBannerAction> actions;
};

// A snackbar with an action button; a persistent one stays until it is
// closed or its action is taken.
struct MessengerSnackBar {
    std::string text;
    platform::Duration duration = std::chrono::seconds(4);
    bool persistent = false;
    std::string actionLabel;
    std::function<void()> onAction;
};

// What the presenters need of the root snackbar host.
class ScaffoldMessengerState {
public:
    virtual ~ScaffoldMessengerState() = default;
    virtual bool mounted() const = 0;
    // A page with room for snackbars is on screen below the messenger.
    virtual bool hasScaffold() const = 0;
    // Removes the snackbar shown and every queued one.
    virtual void removeAllSnackBars() = 0;
    // Shows `text`, queued behind a snackbar already showing.
    virtual void showSnackBar(const std::string& text, platform::Duration duration) = 0;
    virtual void showActionSnackBar(MessengerSnackBar snackBar) = 0;
    // Closes the snackbar shown; the next queued one follows.
    virtual void hideCurrentSnackBar() = 0;
    // Shows a banner, queued behind one already showing.
    virtual void showMaterialBanner(MessengerBanner banner) = 0;
    virtual void hideCurrentMaterialBanner() = 0;
};

// The root messenger: snackbars shown through it outlive the current page.
class RootMessengerKey {
public:
    ScaffoldMessengerState* currentState() const { return state_; }
    void attach(ScaffoldMessengerState* state) { state_ = state; }
    void detach(ScaffoldMessengerState* state) {
        if (state_ == state) state_ = nullptr;
    }

private:
    ScaffoldMessengerState* state_ = nullptr;
};
extern RootMessengerKey rootScaffoldMessengerKey;

// An observable holder of the last unpresented message.
template <class E>
class MessageBus {
public:
    const std::optional<E>& value() const { return value_; }
    void set(std::optional<E> next) {
        value_ = std::move(next);
        auto listeners = listeners_;
        for (auto& [id, f] : listeners) f();
    }
    std::uint64_t addListener(std::function<void()> f) {
        listeners_.emplace_back(nextId_, std::move(f));
        return nextId_++;
    }
    void removeListener(std::uint64_t id) {
        std::erase_if(listeners_, [id](const auto& p) { return p.first == id; });
    }

private:
    std::optional<E> value_;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> listeners_;
    std::uint64_t nextId_ = 1;
};

struct SessionExpiredEvent {
    std::string message;
};

struct UploadRejectedEvent {
    std::string fileName;  // as the member picked it; empty when absent
    std::string reason;
    // The reason alone without a name, else "\"<name>\" not uploaded. <reason>".
    std::string message() const;
};

// A notice about the session that is no expiry (such as a sign-in kept
// only in memory): shown like the expiry messages, but never swallowed by
// their repeat window.
struct SessionNoticeEvent {
    std::string message;
};

// The buses of one container and their presenters. Held by shared_ptr (the
// presenters' frame callbacks hold it weakly).
class AppBuses : public std::enable_shared_from_this<AppBuses> {
public:
    AppBuses() = default;
    AppBuses(const AppBuses&) = delete;
    AppBuses& operator=(const AppBuses&) = delete;

    MessageBus<SessionExpiredEvent> sessionExpiry;
    MessageBus<SessionNoticeEvent> sessionNotice;
    MessageBus<UploadRejectedEvent> uploadRejection;

    // Replaces any pending message.
    void publishSessionExpired(std::string message);
    void publishSessionNotice(std::string message);
    void publishUploadRejected(std::string fileName, std::string reason);

    // Attached once; attaching again does nothing. The session presenter
    // (expiry messages and notices) shows a message published before at once.
    void attachSessionExpiryListener();
    void attachUploadLimitListener();

private:
    struct SessionPresenter {
        bool attached = false;
        std::optional<platform::MonoTime> lastShown;
        int deferrals = 0;
        bool deferralPending = false;
    };
    template <class Event>
    void presentOn(MessageBus<Event>& bus, SessionPresenter AppBuses::*which, bool repeatWindow,
                   void (AppBuses::*again)());
    void presentSessionExpiry();
    void presentSessionNotice();
    void presentUploadRejection();

    SessionPresenter expiryPresenter_;
    SessionPresenter noticePresenter_;
    bool uploadAttached_ = false;
};

// The container's buses (kept): a fresh container has fresh ones.
extern const platform::Provider<std::shared_ptr<AppBuses>> appBusesProvider;
std::shared_ptr<AppBuses> appBusesOf(platform::ProviderContainer& container);

// The member-facing reason for a failed photo upload, given the error and
// the name of the upload step that failed; nothing when it is no rejection.
std::optional<std::string> uploadRejectionReason(std::exception_ptr error, const std::string& failedStep);

}  // namespace quorvane
