#include "app/core/buses/app_buses.h"

#include <nlohmann/json.hpp>

#include "app/models/cases/phi_refusal.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

RootMessengerKey rootScaffoldMessengerKey;

namespace {

constexpr int kMaxDeferrals = 60;
constexpr platform::Duration kRepeatWindow = 10s;
constexpr platform::Duration kSessionSnackBar = 4s;
constexpr platform::Duration kUploadSnackBar = 6s;

bool messengerReady(ScaffoldMessengerState* s) { return s && s->mounted() && s->hasScaffold(); }

std::optional<std::string> textField(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The body as a JSON object: a decoded object, or text that holds one.
std::optional<Json> bodyObject(const platform::Response& r) {
    if (const Json* j = r.data.json(); j && j->is_object()) return *j;
    if (const std::string* t = r.data.text()) {
        Json parsed = Json::parse(*t, nullptr, false);
        if (parsed.is_object()) return parsed;
    }
    return std::nullopt;
}

}  // namespace

std::string UploadRejectedEvent::message() const {
    if (fileName.empty()) return reason;
    return "\"" + fileName + "\" not uploaded. " + reason;
}

// Shows the bus's message on the root messenger once a page is up, looking
// again at each frame (at most kMaxDeferrals). With the repeat window, a
// message within 10 s of the last one shown is consumed without showing.
template <class Event>
void AppBuses::presentOn(MessageBus<Event>& bus, SessionPresenter AppBuses::*which, bool repeatWindow,
                         void (AppBuses::*again)()) {
    if (!bus.value()) return;
    SessionPresenter& p = this->*which;
    ScaffoldMessengerState* messenger = rootScaffoldMessengerKey.currentState();
    if (messengerReady(messenger)) {
        p.deferrals = 0;
        Event event = *bus.value();
        bus.set(std::nullopt);
        platform::MonoTime now = platform::EventLoop::current().now();
        if (repeatWindow) {
            if (p.lastShown && now - *p.lastShown < kRepeatWindow) return;  // consumed, not shown
            p.lastShown = now;
        }
        messenger->removeAllSnackBars();
        messenger->showSnackBar(event.message, kSessionSnackBar);
        return;
    }
    if (p.deferralPending) return;  // the next frame looks again
    if (p.deferrals >= kMaxDeferrals) {
        p.deferrals = 0;
        bus.set(std::nullopt);  // dropped
        return;
    }
    ++p.deferrals;
    p.deferralPending = true;
    platform::EventLoop& loop = platform::EventLoop::current();
    std::weak_ptr<AppBuses> weak = weak_from_this();
    loop.addPostFrameCallback([weak, which, again] {
        auto self = weak.lock();
        if (!self) return;
        SessionPresenter& presenter = (*self).*which;
        presenter.deferralPending = false;
        if (presenter.attached) ((*self).*again)();
    });
    loop.requestFrame();
}

void AppBuses::presentSessionExpiry() {
    presentOn(sessionExpiry, &AppBuses::expiryPresenter_, true, &AppBuses::presentSessionExpiry);
}
void AppBuses::presentSessionNotice() {
    presentOn(sessionNotice, &AppBuses::noticePresenter_, false, &AppBuses::presentSessionNotice);
}

void AppBuses::presentUploadRejection() {
    if (!uploadRejection.value()) return;
    UploadRejectedEvent event = *uploadRejection.value();
    uploadRejection.set(std::nullopt);
    ScaffoldMessengerState* messenger = rootScaffoldMessengerKey.currentState();
    if (!messenger) return;  // dropped
    messenger->showSnackBar(event.message(), kUploadSnackBar);
}

void AppBuses::publishSessionExpired(std::string message) { sessionExpiry.set(SessionExpiredEvent{std::move(message)}); }
void AppBuses::publishSessionNotice(std::string message) { sessionNotice.set(SessionNoticeEvent{std::move(message)}); }

void AppBuses::publishUploadRejected(std::string fileName, std::string reason) {
    uploadRejection.set(UploadRejectedEvent{std::move(fileName), std::move(reason)});
}

void AppBuses::attachSessionExpiryListener() {
    if (expiryPresenter_.attached) return;
    expiryPresenter_.attached = true;
    // The buses hold the listeners and go with this.
    sessionExpiry.addListener([this] { presentSessionExpiry(); });
    noticePresenter_.attached = true;
    sessionNotice.addListener([this] { presentSessionNotice(); });
    presentSessionExpiry();
    presentSessionNotice();
}

void AppBuses::attachUploadLimitListener() {
    if (uploadAttached_) return;
    uploadAttached_ = true;
    uploadRejection.addListener([this] { presentUploadRejection(); });
}

const platform::Provider<std::shared_ptr<AppBuses>> appBusesProvider(
    "appBusesProvider", [](platform::Ref) { return std::make_shared<AppBuses>(); }, platform::Lifetime::kept);

std::shared_ptr<AppBuses> appBusesOf(platform::ProviderContainer& container) {
    return platform::read(container, appBusesProvider);
}

std::optional<std::string> uploadRejectionReason(std::exception_ptr error, const std::string& failedStep) {
    try {
        std::rethrow_exception(error);
    } catch (const platform::VexoException& e) {
        if (auto refusal = PhiRefusal::fromVexoException(error)) return refusal->message;
        int status = e.statusCode();
        std::optional<std::string> code;
        std::optional<std::string> message;
        if (e.response) {
            if (auto body = bodyObject(*e.response)) {
                code = textField(*body, "error");
                message = textField(*body, "message");
            }
        }
        if (status == 422 || code == "unsupported_image")
            return message && !message->empty() ? *message : "This file type can't be de-identified; export as JPEG.";
        if (status == 428 || code == "attestation_required") return std::string("Confirm the privacy statement first.");
        if (failedStep == "gcs_put" && (status == 403 || status == 412))
            return std::string(
                "The upload was blocked by storage settings, so nothing was published. Try again later or contact "
                "support.");
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace quorvane
