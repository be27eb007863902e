#include "app/core/buses/app_buses.h"

#include <nlohmann/json.hpp>

#include "app/models/case/phi_refusal.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

RootMessengerKey rootScaffoldMessengerKey;

namespace {

constexpr int kMaxDeferrals = 60;
constexpr platform::Duration kRepeatWindow = 10s;
constexpr platform::Duration kSessionSnackBar = 4s;
constexpr platform::Duration kUploadSnackBar = 6s;

struct SessionPresenter {
    bool attached = false;
    std::uint64_t listener = 0;
    std::optional<platform::MonoTime> lastShown;
    int deferrals = 0;
    bool deferralPending = false;
};
SessionPresenter& sessionPresenter() {
    static SessionPresenter p;
    return p;
}

struct UploadPresenter {
    bool attached = false;
    std::uint64_t listener = 0;
};
UploadPresenter& uploadPresenter() {
    static UploadPresenter p;
    return p;
}

bool messengerReady(ScaffoldMessengerState* s) { return s && s->mounted() && s->hasScaffold(); }

SessionPresenter& noticePresenter() {
    static SessionPresenter p;
    return p;
}

// Shows the bus's message on the root messenger once a page is up, looking
// again at each frame (at most kMaxDeferrals). With the repeat window, a
// message within 10 s of the last one shown is consumed without showing.
template <class Event>
void presentOn(MessageBus<Event>& bus, SessionPresenter& p, bool repeatWindow, void (*again)()) {
    if (!bus.value()) return;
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
    loop.addPostFrameCallback([&p, again] {
        p.deferralPending = false;
        if (p.attached) again();
    });
    loop.requestFrame();
}

void presentSessionExpiry() { presentOn(sessionExpiryBus(), sessionPresenter(), true, &presentSessionExpiry); }
void presentSessionNotice() { presentOn(sessionNoticeBus(), noticePresenter(), false, &presentSessionNotice); }

void presentUploadRejection() {
    auto& bus = uploadRejectionBus();
    if (!bus.value()) return;
    UploadRejectedEvent event = *bus.value();
    bus.set(std::nullopt);
    ScaffoldMessengerState* messenger = rootScaffoldMessengerKey.currentState();
    if (!messenger) return;  // dropped
    messenger->showSnackBar(event.message(), kUploadSnackBar);
}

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

MessageBus<SessionExpiredEvent>& sessionExpiryBus() {
    static MessageBus<SessionExpiredEvent> bus;
    return bus;
}

MessageBus<SessionNoticeEvent>& sessionNoticeBus() {
    static MessageBus<SessionNoticeEvent> bus;
    return bus;
}

MessageBus<UploadRejectedEvent>& uploadRejectionBus() {
    static MessageBus<UploadRejectedEvent> bus;
    return bus;
}

void publishSessionExpired(std::string message) { sessionExpiryBus().set(SessionExpiredEvent{std::move(message)}); }
void publishSessionNotice(std::string message) { sessionNoticeBus().set(SessionNoticeEvent{std::move(message)}); }

void publishUploadRejected(std::string fileName, std::string reason) {
    uploadRejectionBus().set(UploadRejectedEvent{std::move(fileName), std::move(reason)});
}

void attachSessionExpiryListener() {
    SessionPresenter& p = sessionPresenter();
    if (p.attached) return;
    p.attached = true;
    p.listener = sessionExpiryBus().addListener([] { presentSessionExpiry(); });
    SessionPresenter& n = noticePresenter();
    n.attached = true;
    n.listener = sessionNoticeBus().addListener([] { presentSessionNotice(); });
    presentSessionExpiry();
    presentSessionNotice();
}

void attachUploadLimitListener() {
    UploadPresenter& p = uploadPresenter();
    if (p.attached) return;
    p.attached = true;
    p.listener = uploadRejectionBus().addListener([] { presentUploadRejection(); });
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

void resetAppBusesForTest() {
    SessionPresenter& s = sessionPresenter();
    if (s.attached) sessionExpiryBus().removeListener(s.listener);
    s = SessionPresenter();
    SessionPresenter& n = noticePresenter();
    if (n.attached) sessionNoticeBus().removeListener(n.listener);
    n = SessionPresenter();
    sessionNoticeBus().set(std::nullopt);
    UploadPresenter& u = uploadPresenter();
    if (u.attached) uploadRejectionBus().removeListener(u.listener);
    u = UploadPresenter();
    sessionExpiryBus().set(std::nullopt);
    uploadRejectionBus().set(std::nullopt);
    rootScaffoldMessengerKey.attach(nullptr);
}

}  // namespace quorvane
