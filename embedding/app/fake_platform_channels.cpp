#include "embedding/app/fake_platform_channels.h"

#include <nlohmann/json.hpp>

#include "embedding/app/errors.h"
#include "embedding/codec/method_codec.h"

namespace embedding {

FakePlatformChannels::FakePlatformChannels() { previous_ = BinaryMessenger::setInstance(this); }

FakePlatformChannels::~FakePlatformChannels() {
    if (BinaryMessenger::instanceOrNull() == this) BinaryMessenger::setInstance(previous_);
}

void FakePlatformChannels::setMethodHandler(const std::string& channel, SyncHandler handler) {
    setAsyncMethodHandler(channel, [handler = std::move(handler)](const std::string& method, const Json& args) {
        try {
            return platform::makeReadyFuture(handler(method, args));
        } catch (...) {
            return platform::Future<Json>::failed(std::current_exception());
        }
    });
}

void FakePlatformChannels::setAsyncMethodHandler(const std::string& channel, AsyncHandler handler) {
    handlers_[channel] = std::move(handler);
}

void FakePlatformChannels::removeHandler(const std::string& channel) { handlers_.erase(channel); }

const std::vector<FakePlatformChannels::Call>& FakePlatformChannels::calls(const std::string& channel) const {
    static const std::vector<Call> none;
    auto it = calls_.find(channel);
    return it == calls_.end() ? none : it->second;
}

void FakePlatformChannels::clearCalls() { calls_.clear(); }

void FakePlatformChannels::send(const std::string& channel, const std::string& message, Reply reply) {
    platform::EventLoop& loop = platform::EventLoop::current();
    std::string method;
    Json args;
    if (!decodeMethodCall(message, method, args)) {
        loop.post([reply]() { reply(encodeError("bad-call", "the message is not a method call", Json())); });
        return;
    }
    calls_[channel].push_back(Call{method, std::make_shared<const Json>(args)});
    auto it = handlers_.find(channel);
    if (it == handlers_.end()) {
        loop.post([reply]() { reply(std::nullopt); });
        return;
    }
    platform::Future<Json> answer = it->second(method, args);
    answer.onResult([reply](const Json* value, std::exception_ptr error) {
        if (!error) {
            reply(encodeSuccess(*value));
            return;
        }
        try {
            std::rethrow_exception(error);
        } catch (const MissingPluginError&) {
            reply(std::nullopt);
        } catch (const PlatformError& e) {
            reply(encodeError(e.code(), e.message(), e.details() ? *e.details() : Json()));
        } catch (const std::exception& e) {
            reply(encodeError("error", e.what(), Json()));
        }
    });
}

void FakePlatformChannels::setMessageHandler(const std::string& channel, Handler handler) {
    if (!handler)
        appHandlers_.erase(channel);
    else
        appHandlers_[channel] = std::move(handler);
}

platform::Future<Json> FakePlatformChannels::sendToApp(const std::string& channel, const std::string& method,
                                                       const Json& args) {
    platform::Promise<Json> promise;
    std::string message = encodeMethodCall(method, args);
    platform::EventLoop::current().post([this, promise, channel, method, message]() mutable {
        auto it = appHandlers_.find(channel);
        if (it == appHandlers_.end()) {
            promise.setException(MissingPluginError(channel, method));
            return;
        }
        Handler handler = it->second;
        handler(message, [promise, channel, method](std::optional<std::string> data) mutable {
            if (!data) {
                promise.setException(MissingPluginError(channel, method));
                return;
            }
            DecodedReply reply = decodeReply(*data);
            if (reply.ok)
                promise.setValue(*reply.payload);
            else
                promise.setException(PlatformError(reply.code, reply.message, reply.payload));
        });
    });
    return promise.future();
}

}  // namespace embedding
