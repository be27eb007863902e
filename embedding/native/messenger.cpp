#include "embedding/native/messenger.h"

#include <glib.h>

namespace embedding {

void postToMainLoop(std::function<void()> f) {
    auto* fn = new std::function<void()>(std::move(f));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        fn, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

Messenger::Responder::Responder(Reply reply) : state_(std::make_shared<State>()) { state_->reply = std::move(reply); }

Messenger::Responder::~Responder() {
    if (state_ && !state_->done) finish(std::nullopt);
}

void Messenger::Responder::send(std::string data) { finish(std::move(data)); }

void Messenger::Responder::notHandled() { finish(std::nullopt); }

void Messenger::Responder::finish(std::optional<std::string> data) {
    if (!state_ || state_->done) return;
    state_->done = true;
    auto reply = std::move(state_->reply);
    if (!reply) return;
    // Answers reach the sender on a later turn, even when given at once.
    postToMainLoop([reply = std::move(reply), data = std::move(data)]() { reply(data); });
}

Messenger::AppHandler::~AppHandler() {
    if (destroy) destroy(userData);
}

std::shared_ptr<Messenger> Messenger::create() { return std::shared_ptr<Messenger>(new Messenger()); }

Messenger::~Messenger() = default;

void Messenger::setMessageHandler(const std::string& channel, Handler handler) {
    if (!handler || shutDown_) {
        handlers_.erase(channel);
        return;
    }
    handlers_[channel] = std::move(handler);
}

bool Messenger::hasMessageHandler(const std::string& channel) const { return handlers_.count(channel) > 0; }

void Messenger::sendFromApp(const std::string& channel, std::string message, Reply reply) {
    std::weak_ptr<Messenger> weak = weak_from_this();
    postToMainLoop([weak, channel, message = std::move(message), reply = std::move(reply)]() mutable {
        auto self = weak.lock();
        Responder responder(std::move(reply));
        if (!self) return;  // answered "not handled" as the responder goes
        auto it = self->handlers_.find(channel);
        if (it == self->handlers_.end()) return;
        Handler handler = it->second;  // a handler may replace itself
        handler(message, std::move(responder));
    });
}

void Messenger::sendToApp(const std::string& channel, std::string message, Reply reply) {
    std::weak_ptr<Messenger> weak = weak_from_this();
    postToMainLoop([weak, channel, message = std::move(message), reply = std::move(reply)]() mutable {
        auto self = weak.lock();
        if (!self || self->shutDown_) {
            if (reply) reply(std::nullopt);
            return;
        }
        auto it = self->appHandlers_.find(channel);
        if (it == self->appHandlers_.end()) {
            if (reply) reply(std::nullopt);
            return;
        }
        auto handler = it->second;
        auto* response = reinterpret_cast<QvResponse*>(new Responder(std::move(reply)));
        handler->fn(message.data(), message.size(), response, handler->userData);
    });
}

void Messenger::setAppHandler(const std::string& channel, QvHandlerFn handler, void* userData, QvDestroyFn destroy) {
    if (!handler) {
        appHandlers_.erase(channel);
        if (destroy) destroy(userData);
        return;
    }
    auto h = std::make_shared<AppHandler>();
    h->fn = handler;
    h->userData = userData;
    h->destroy = destroy;
    appHandlers_[channel] = std::move(h);
}

bool Messenger::hasAppHandler(const std::string& channel) const { return appHandlers_.count(channel) > 0; }

void Messenger::retain(std::shared_ptr<void> object) {
    if (!shutDown_) retained_.push_back(std::move(object));
}

void Messenger::shutdown() {
    shutDown_ = true;
    handlers_.clear();
    // Plug-ins go after their handlers, newest first.
    while (!retained_.empty()) retained_.pop_back();
}

Messenger* Messenger::fromAbi(QvMessenger* m) { return reinterpret_cast<Messenger*>(m); }

namespace {

void abiSend(QvMessenger* m, const char* channel, const char* data, size_t size, QvReplyFn reply, void* userData) {
    Messenger* self = Messenger::fromAbi(m);
    std::string message = data ? std::string(data, size) : std::string();
    self->sendFromApp(channel, std::move(message), [reply, userData](std::optional<std::string> answer) {
        if (!reply) return;
        if (answer)
            reply(answer->data(), answer->size(), userData);
        else
            reply(nullptr, 0, userData);
    });
}

void abiSetHandler(QvMessenger* m, const char* channel, QvHandlerFn handler, void* userData, QvDestroyFn destroy) {
    Messenger::fromAbi(m)->setAppHandler(channel, handler, userData, destroy);
}

void abiRespond(QvMessenger*, QvResponse* response, const char* data, size_t size) {
    auto* responder = reinterpret_cast<Messenger::Responder*>(response);
    if (data)
        responder->send(std::string(data, size));
    else
        responder->notHandled();
    delete responder;
}

}  // namespace

void Messenger::fillAbi(QvEntryArgs& args) {
    args.messenger = reinterpret_cast<QvMessenger*>(this);
    args.send = &abiSend;
    args.set_handler = &abiSetHandler;
    args.respond = &abiRespond;
}

}  // namespace embedding
