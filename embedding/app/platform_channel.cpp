#include "embedding/app/platform_channel.h"

#include <nlohmann/json.hpp>

#include "embedding/app/binary_messenger.h"
#include "embedding/app/errors.h"
#include "embedding/codec/method_codec.h"

namespace embedding {

PlatformChannel::PlatformChannel(std::string name, BinaryMessenger* messenger)
    : name_(std::move(name)), messenger_(messenger) {}

BinaryMessenger& PlatformChannel::messenger() const { return messenger_ ? *messenger_ : BinaryMessenger::instance(); }

platform::Future<Json> PlatformChannel::invokeMethod(const std::string& method) const {
    return invokeMethod(method, Json());
}

template <class T, class Missing>
platform::Future<T> PlatformChannel::call(const std::string& method, const Json& args, Missing missing) const {
    platform::Promise<T> promise;
    BinaryMessenger* m = messenger_ ? messenger_ : BinaryMessenger::instanceOrNull();
    if (!m) {
        missing(promise, name_, method);
        return promise.future();
    }
    std::string channel = name_;
    m->send(channel, encodeMethodCall(method, args),
            [promise, channel, method, missing](std::optional<std::string> data) mutable {
                if (!data) {
                    missing(promise, channel, method);
                    return;
                }
                DecodedReply reply = decodeReply(*data);
                if (reply.ok) {
                    promise.setValue(T(std::move(*reply.payload)));
                } else {
                    promise.setException(PlatformError(reply.code, reply.message, reply.payload));
                }
            });
    return promise.future();
}

platform::Future<Json> PlatformChannel::invokeMethod(const std::string& method, const Json& args) const {
    return call<Json>(method, args, [](platform::Promise<Json>& promise, const std::string& channel,
                                       const std::string& name) {
        promise.setException(MissingPluginError(channel, name));
    });
}

platform::Future<std::optional<Json>> PlatformChannel::invokeMethodIfHandled(const std::string& method) const {
    return invokeMethodIfHandled(method, Json());
}

platform::Future<std::optional<Json>> PlatformChannel::invokeMethodIfHandled(const std::string& method,
                                                                             const Json& args) const {
    return call<std::optional<Json>>(
        method, args, [](platform::Promise<std::optional<Json>>& promise, const std::string&, const std::string&) {
            promise.setValue(std::nullopt);
        });
}

void PlatformChannel::setMethodCallHandler(MethodHandler handler) const {
    if (!handler) {
        messenger().setMessageHandler(name_, nullptr);
        return;
    }
    messenger().setMessageHandler(
        name_, [handler = std::move(handler)](const std::string& message, BinaryMessenger::Reply respond) {
            std::string method;
            Json args;
            if (!decodeMethodCall(message, method, args)) {
                respond(encodeError("bad-call", "the message is not a method call", Json()));
                return;
            }
            platform::Future<Json> answer;
            try {
                answer = handler(method, args);
            } catch (const MissingPluginError&) {
                respond(std::nullopt);
                return;
            } catch (const PlatformError& e) {
                respond(encodeError(e.code(), e.message(), e.details() ? *e.details() : Json()));
                return;
            } catch (const std::exception& e) {
                respond(encodeError("error", e.what(), Json()));
                return;
            }
            if (!answer.valid()) {
                respond(encodeSuccess(Json()));
                return;
            }
            answer.onResult([respond](const Json* value, std::exception_ptr error) {
                if (!error) {
                    respond(encodeSuccess(*value));
                    return;
                }
                try {
                    std::rethrow_exception(error);
                } catch (const MissingPluginError&) {
                    respond(std::nullopt);
                } catch (const PlatformError& e) {
                    respond(encodeError(e.code(), e.message(), e.details() ? *e.details() : Json()));
                } catch (const std::exception& e) {
                    respond(encodeError("error", e.what(), Json()));
                } catch (...) {
                    respond(encodeError("error", "unknown error", Json()));
                }
            });
        });
}

}  // namespace embedding
