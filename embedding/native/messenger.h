#pragma once
// The native end of the platform channels. Lives on the UI thread; every
// handler runs and every answer arrives from the GLib main loop, never inline.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "embedding/abi.h"

namespace embedding {

class Messenger : public std::enable_shared_from_this<Messenger> {
public:
    // nullopt: nobody handles the channel.
    using Reply = std::function<void(std::optional<std::string>)>;

    // Answers one message exactly once. Dropped unanswered, it answers "not
    // handled" so the sender never waits forever.
    class Responder {
    public:
        Responder() = default;
        explicit Responder(Reply reply);
        Responder(Responder&&) noexcept = default;
        Responder& operator=(Responder&&) noexcept = default;
        ~Responder();
        void send(std::string data);
        void notHandled();
        bool answered() const { return !state_ || state_->done; }

    private:
        struct State {
            Reply reply;
            bool done = false;
        };
        void finish(std::optional<std::string> data);
        std::shared_ptr<State> state_;
    };

    using Handler = std::function<void(const std::string& message, Responder responder)>;

    static std::shared_ptr<Messenger> create();
    ~Messenger();

    // Handles what the application sends on `channel`; an empty handler removes it.
    void setMessageHandler(const std::string& channel, Handler handler);
    bool hasMessageHandler(const std::string& channel) const;
    // Sends to the application's handler of `channel`.
    void sendToApp(const std::string& channel, std::string message, Reply reply = nullptr);

    // Called through the boundary (and by in-process tests).
    void sendFromApp(const std::string& channel, std::string message, Reply reply);
    void setAppHandler(const std::string& channel, QvHandlerFn handler, void* userData, QvDestroyFn destroy);
    bool hasAppHandler(const std::string& channel) const;

    // Keeps a plug-in alive until the view goes.
    void retain(std::shared_ptr<void> object);

    // The view is gone: handlers are dropped and later messages are answered
    // "not handled".
    void shutdown();

    // Fills the messenger part of the entry-point arguments.
    void fillAbi(QvEntryArgs& args);
    static Messenger* fromAbi(QvMessenger* m);

private:
    Messenger() = default;
    struct AppHandler {
        QvHandlerFn fn = nullptr;
        void* userData = nullptr;
        QvDestroyFn destroy = nullptr;
        ~AppHandler();
    };
    std::map<std::string, Handler> handlers_;
    std::map<std::string, std::shared_ptr<AppHandler>> appHandlers_;
    std::vector<std::shared_ptr<void>> retained_;
    bool shutDown_ = false;
};

// Runs `f` on the GLib main loop at the next turn.
void postToMainLoop(std::function<void()> f);

}  // namespace embedding
