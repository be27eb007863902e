#include "app/services/push/push_service_client.h"

#include <stdexcept>

namespace quorvane {

using platform::Future;

namespace {

struct NoPushServiceHere : std::runtime_error {
    NoPushServiceHere() : std::runtime_error("the push service has no implementation on the desktop") {}
};

template <class T>
Future<T> refusedCall(std::uint64_t& calls) {
    ++calls;
    return Future<T>::failed(std::make_exception_ptr(NoPushServiceHere()));
}

}  // namespace

void DesktopPushServiceClient::refuse() {
    ++calls_;
    throw NoPushServiceHere();
}

Future<void> DesktopPushServiceClient::login(const std::string&) { return refusedCall<void>(calls_); }
Future<void> DesktopPushServiceClient::logout() { return refusedCall<void>(calls_); }
Future<void> DesktopPushServiceClient::addEmail(const std::string&) { return refusedCall<void>(calls_); }
Future<void> DesktopPushServiceClient::addTag(const std::string&, const std::string&) { return refusedCall<void>(calls_); }
Future<void> DesktopPushServiceClient::optIn() { return refusedCall<void>(calls_); }
Future<std::string> DesktopPushServiceClient::onesignalId() { return refusedCall<std::string>(calls_); }
bool DesktopPushServiceClient::permission() { refuse(); }
std::optional<bool> DesktopPushServiceClient::optedIn() { refuse(); }
std::optional<std::string> DesktopPushServiceClient::subscriptionId() { refuse(); }
std::optional<std::string> DesktopPushServiceClient::subscriptionToken() { refuse(); }
void DesktopPushServiceClient::observeSubscription(std::function<void(std::optional<std::string>)>) { refuse(); }
PushObserverRemoval DesktopPushServiceClient::observeUserState(std::function<void()>) { refuse(); }
PushObserverRemoval DesktopPushServiceClient::observePushSubscription(std::function<void(bool, bool)>) { refuse(); }
PushObserverRemoval DesktopPushServiceClient::observePermission(std::function<void(bool)>) { refuse(); }

std::shared_ptr<PushServiceClient> pushServiceClient() {
    static const std::shared_ptr<PushServiceClient> client = std::make_shared<DesktopPushServiceClient>();
    return client;
}

}  // namespace quorvane
