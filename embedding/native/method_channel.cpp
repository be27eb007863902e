#include "embedding/native/method_channel.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "embedding/codec/method_codec.h"

namespace embedding {

MethodResult::MethodResult(Messenger::Responder responder) : responder_(std::move(responder)) {}

void MethodResult::success(const Json& result) { responder_.send(encodeSuccess(result)); }

void MethodResult::success() { success(Json()); }

void MethodResult::error(const std::string& code, const std::string& message, const Json& details) {
    responder_.send(encodeError(code, message, details));
}

void MethodResult::error(const std::string& code, const std::string& message) { error(code, message, Json()); }

void MethodResult::notImplemented() { responder_.notHandled(); }

MethodChannel::MethodChannel(std::shared_ptr<Messenger> messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

void MethodChannel::setMethodCallHandler(Handler handler) {
    auto messenger = messenger_.lock();
    if (!messenger) return;
    if (!handler) {
        messenger->setMessageHandler(name_, nullptr);
        return;
    }
    messenger->setMessageHandler(
        name_, [handler = std::move(handler)](const std::string& message, Messenger::Responder responder) {
            std::string method;
            Json args;
            if (!decodeMethodCall(message, method, args)) {
                MethodResult(std::move(responder)).error("bad-call", "the message is not a method call");
                return;
            }
            MethodResult result(std::move(responder));
            try {
                handler(method, args, std::move(result));
            } catch (const std::exception& e) {
                // The result moved into the handler answers "not handled" if
                // it was dropped; nothing else to do here.
                g_warning("[embedding] handler of %s failed: %s", method.c_str(), e.what());
            }
        });
}

void MethodChannel::invokeMethod(const std::string& method, const Json& args, std::function<void(Answer)> done) {
    auto messenger = messenger_.lock();
    if (!messenger) {
        if (done) postToMainLoop([done]() { done(Answer{}); });
        return;
    }
    Messenger::Reply reply;
    if (done) {
        reply = [done](std::optional<std::string> data) {
            Answer answer;
            if (data) {
                answer.handled = true;
                DecodedReply decoded = decodeReply(*data);
                answer.ok = decoded.ok;
                answer.code = decoded.code;
                answer.message = decoded.message;
                answer.value = decoded.payload;
            }
            done(std::move(answer));
        };
    }
    messenger->sendToApp(name_, encodeMethodCall(method, args), std::move(reply));
}

}  // namespace embedding
