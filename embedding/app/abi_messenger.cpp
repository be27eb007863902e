#include "embedding/app/abi_messenger.h"

#include <memory>

#include "platform/async/event_loop.h"

namespace embedding {
namespace {

// Answers a native message once; unanswered, it answers "not handled".
struct PendingResponse {
    PendingResponse(const QvEntryArgs* a, QvResponse* r) : abi(a), response(r) {}
    PendingResponse(const PendingResponse&) = delete;
    PendingResponse& operator=(const PendingResponse&) = delete;
    ~PendingResponse() { answer(std::nullopt); }

    void answer(const std::optional<std::string>& data) {
        if (done) return;
        done = true;
        if (data)
            abi->respond(abi->messenger, response, data->data(), data->size());
        else
            abi->respond(abi->messenger, response, nullptr, 0);
    }

    const QvEntryArgs* abi;
    QvResponse* response;
    bool done = false;
};

struct PendingReply {
    platform::EventLoop* loop;
    BinaryMessenger::Reply reply;
};

struct InstalledHandler {
    const QvEntryArgs* abi;
    platform::EventLoop* loop;
    BinaryMessenger::Handler handler;
};

}  // namespace

void AbiMessenger::send(const std::string& channel, const std::string& message, Reply reply) {
    auto* pending = new PendingReply{&loop_, std::move(reply)};
    abi_->send(
        abi_->messenger, channel.c_str(), message.data(), message.size(),
        [](const char* data, size_t size, void* user) {
            std::unique_ptr<PendingReply> p(static_cast<PendingReply*>(user));
            if (!p->reply) return;
            std::optional<std::string> answer;
            if (data) answer.emplace(data, size);
            p->loop->post([reply = std::move(p->reply), answer = std::move(answer)]() { reply(answer); });
        },
        pending);
}

void AbiMessenger::setMessageHandler(const std::string& channel, Handler handler) {
    if (!handler) {
        abi_->set_handler(abi_->messenger, channel.c_str(), nullptr, nullptr, nullptr);
        return;
    }
    auto* installed = new InstalledHandler{abi_, &loop_, std::move(handler)};
    abi_->set_handler(
        abi_->messenger, channel.c_str(),
        [](const char* data, size_t size, QvResponse* response, void* user) {
            auto* in = static_cast<InstalledHandler*>(user);
            auto pending = std::make_shared<PendingResponse>(in->abi, response);
            std::string message(data ? data : "", data ? size : 0);
            Handler handler = in->handler;
            in->loop->post([handler, message, pending]() {
                handler(message, [pending](std::optional<std::string> answer) { pending->answer(answer); });
            });
        },
        installed, [](void* user) { delete static_cast<InstalledHandler*>(user); });
}

}  // namespace embedding
