#include "app/services/push/direct_push_registrar.h"

#include "app/api/api_config.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/notification_routing/notification_deep_link_bus.h"
#include "app/services/push/push_native_bridge.h"
#include "app/services/push/push_service_client.h"
#include "app/services/push/push_token_source.h"
#include "app/services/push/vexo_push_api.h"
#include "app/utils/mobile_platform.h"
#include "app/utils/storage.h"
#include "embedding/channel_names.h"
#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/time/clock.h"

namespace quorvane {

using namespace std::chrono_literals;
using platform::Future;
using Json = nlohmann::ordered_json;

namespace {

constexpr auto kLiveRenderLimit = 8s;
constexpr auto kPendingRenderLimit = 3s;
constexpr auto kPendingTapMaxAge = std::chrono::seconds(600);
constexpr auto kTokenLimit = 500ms;
constexpr auto kUnregisterLimit = 3s;
constexpr auto kCredentialLimit = 2s;

bool nonEmptyMap(const std::optional<Json>& data) { return data && data->is_object() && !data->empty(); }

// The "data" entry of a render answer, as a payload.
std::optional<Json> renderData(const std::optional<Json>& answer) {
    if (!answer || !answer->is_object() || !answer->contains("data")) return std::nullopt;
    return PushTap::coerceData((*answer)["data"]);
}

}  // namespace

std::shared_ptr<DirectPushRegistrar> DirectPushRegistrar::create(Options options) {
    return std::shared_ptr<DirectPushRegistrar>(new DirectPushRegistrar(std::move(options)));
}

DirectPushRegistrar::DirectPushRegistrar(Options options) : options_(std::move(options)) {
    if (!options_.mobile) options_.mobile = isMobilePlatform;
    if (!options_.now) options_.now = [] { return platform::LoopClock(platform::EventLoop::current()).now(); };
    if (!options_.tapHandler) options_.tapHandler = [](const Json& payload) { publishNotificationClick(payload); };
    if (!options_.bearer) options_.bearer = [] { return std::optional<std::string>(); };
    if (!options_.storedSessionPresent) options_.storedSessionPresent = [] { return false; };
}

DirectPushRegistrar& DirectPushRegistrar::instance() {
    static const std::shared_ptr<DirectPushRegistrar> registrar = [] {
        Options options;
        options.bridge = std::make_shared<MethodChannelPushNativeBridge>(embedding::channels::kPush);
        auto bridge = options.bridge;
        options.makeTokenSource = [bridge] { return pushTokenSourceFor(kPushTokenSourceKind(), bridge, pushServiceClient()); };
        options.makeApi = [] { return std::make_shared<VexoPushApi>(apiConfig().apiBaseUrl); };
        // The session store: the bearer while signed in.
        options.bearer = []() -> std::optional<std::string> {
            std::optional<std::string> bearer;
            platform::bestEffort("push bearer", [&] {
                auto prefs = Storage::handle();
                if (prefs && authStatusFromPrefs(*prefs) == AuthStatus::authenticated) bearer = currentBearer(*prefs);
            });
            if (bearer && bearer->empty()) bearer.reset();
            return bearer;
        };
        options.storedSessionPresent = [] {
            auto prefs = Storage::handle();
            if (!prefs) return false;
            const auto bearer = currentBearer(*prefs);
            const auto uid = currentUid(*prefs);
            return bearer && !bearer->empty() && uid && !uid->empty();
        };
        return create(std::move(options));
    }();
    return *registrar;
}

bool DirectPushRegistrar::_active() const { return options_.mobile() && options_.registrationBuilt; }

PushTokenSource& DirectPushRegistrar::tokenSource() {
    if (!tokenSource_) tokenSource_ = options_.makeTokenSource();
    return *tokenSource_;
}

PushApi& DirectPushRegistrar::api() {
    if (!api_) api_ = options_.makeApi();
    return *api_;
}

void DirectPushRegistrar::deliver(const Json& payload) {
    platform::bestEffort("push tap handler", [&] { options_.tapHandler(payload); });
}

void DirectPushRegistrar::start() {
    if (started_ || !options_.mobile()) return;
    started_ = true;
    platform::bestEffort("push registrar start", [&] {
        std::weak_ptr<DirectPushRegistrar> weak = weak_from_this();
        options_.bridge->setTapHandler([weak](const PushTap& tap) {
            if (auto self = weak.lock()) self->handleTap(tap).ignore();
        });
        _drainInitialTap().ignore();
        clearCredentialIfSignedOut().ignore();
        if (!_active()) return;
        tokenSource().addListener([weak](const std::optional<std::string>& token) {
            if (auto self = weak.lock()) self->onToken(token);
        });
        platform::EventLoop::current().postDelayed(3s, [weak] {
            if (auto self = weak.lock()) self->_debounced(false);
        });
    });
}

Future<void> DirectPushRegistrar::_drainInitialTap() {
    auto self = shared_from_this();
    try {
        auto initial = self->options_.bridge->getInitialTap();
        std::optional<PushTap> tap = co_await std::move(initial);
        if (tap) {
            auto handled = self->handleTap(*tap);
            co_await std::move(handled);
        }
    } catch (...) {
        platform::noteIgnoredFailure("initial push tap", std::current_exception());
    }
}

void DirectPushRegistrar::onToken(const std::optional<std::string>& token) {
    const bool fresh = token && !token->empty();
    const bool force = fresh && token != lastToken_ && token != registeredToken_;
    if (fresh) lastToken_ = token;
    _debounced(force);
}

void DirectPushRegistrar::_debounced(bool force) {
    pendingForce_ = pendingForce_ || force;
    debounceTimer_.cancel();
    std::weak_ptr<DirectPushRegistrar> weak = weak_from_this();
    debounceTimer_ = platform::EventLoop::current().postDelayed(options_.debounce, [weak] {
        auto self = weak.lock();
        if (!self) return;
        const bool taken = self->pendingForce_;
        self->pendingForce_ = false;
        self->_schedule(taken).ignore();
    });
}

Future<void> DirectPushRegistrar::_schedule(bool force) {
    if (inFlight_) {
        rerunRequested_ = true;
        rerunForce_ = rerunForce_ || force;
        return *inFlight_;
    }
    std::weak_ptr<DirectPushRegistrar> weak = weak_from_this();
    Future<void> run = _run(force).whenComplete([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->inFlight_.reset();
        if (!self->rerunRequested_) return;
        const bool taken = self->rerunForce_;
        self->rerunRequested_ = false;
        self->rerunForce_ = false;
        self->_schedule(taken).ignore();
    });
    inFlight_ = run;
    return run;
}

Future<void> DirectPushRegistrar::_run(bool force) {
    if (!_active()) return platform::makeReadyFuture();
    // What a run would send is for the phone builds; this one counts it.
    ++runs_;
    if (force) ++forcedRuns_;
    return platform::makeReadyFuture();
}

Future<void> DirectPushRegistrar::onLogin() {
    if (!_active()) return platform::makeReadyFuture();
    return _schedule(true);
}

Future<void> DirectPushRegistrar::handleTap(PushTap tap) {
    auto self = shared_from_this();
    if (nonEmptyMap(tap.data)) {
        self->deliver(*tap.data);
        co_return;
    }
    if (tap.nid && !tap.nid->empty()) {
        try {
            const std::optional<std::string> bearer = self->options_.bearer();
            if (!bearer) {
                self->pendingTapNid_ = tap.nid;
                self->pendingTapAt_ = self->options_.now();
            } else {
                auto render = platform::timeout(self->api().fetchRender(*tap.nid, *bearer), kLiveRenderLimit);
                std::optional<Json> answer = co_await std::move(render);
                if (auto data = renderData(answer); nonEmptyMap(data)) {
                    self->deliver(*data);
                    co_return;
                }
            }
        } catch (...) {
            platform::noteIgnoredFailure("push tap render", std::current_exception());
        }
    }
    self->deliver(Json::object());
}

Future<std::optional<Json>> DirectPushRegistrar::takePendingTapData(std::string bearer) {
    auto self = shared_from_this();
    const std::optional<std::string> nid = std::exchange(self->pendingTapNid_, std::nullopt);
    const std::optional<platform::DateTime> at = std::exchange(self->pendingTapAt_, std::nullopt);
    if (!nid || !at || bearer.empty()) co_return std::nullopt;
    if (self->options_.now().difference(*at) > kPendingTapMaxAge) co_return std::nullopt;
    try {
        auto render = platform::timeout(self->api().fetchRender(*nid, bearer), kPendingRenderLimit);
        std::optional<Json> answer = co_await std::move(render);
        if (auto data = renderData(answer); nonEmptyMap(data)) co_return data;
    } catch (...) {
        platform::noteIgnoredFailure("pending push tap render", std::current_exception());
    }
    co_return std::nullopt;
}

Future<void> DirectPushRegistrar::_clearNativeCredential() {
    auto bridge = options_.bridge;
    return platform::settled("push render credential",
                             [bridge] { return platform::timeout(bridge->clearRenderCredential(), kCredentialLimit); });
}

Future<void> DirectPushRegistrar::unregister(std::optional<std::string> bearer) {
    if (!options_.mobile()) co_return;
    auto self = shared_from_this();
    ++self->generation_;
    self->debounceTimer_.cancel();
    self->lastFailureAt_.reset();
    std::optional<std::string> token = std::exchange(self->registeredToken_, std::nullopt);
    Future<void> clearing = self->_clearNativeCredential();
    if (bearer && !bearer->empty()) {
        try {
            if (!token) {
                auto current = platform::timeout(self->tokenSource().currentToken(), kTokenLimit);
                token = co_await std::move(current);
            }
            if (token && !token->empty()) {
                auto removed = platform::timeout(self->api().unregisterDevice(*token, *bearer), kUnregisterLimit);
                co_await std::move(removed);
            }
        } catch (...) {
            platform::noteIgnoredFailure("push unregistration", std::current_exception());
        }
    }
    co_await std::move(clearing);
}

Future<void> DirectPushRegistrar::clearCredentialIfSignedOut() {
    if (!options_.mobile()) return platform::makeReadyFuture();
    if (options_.storedSessionPresent()) return platform::makeReadyFuture();
    if (inFlight_ || registeredToken_) return platform::makeReadyFuture();
    return _clearNativeCredential();
}

}  // namespace quorvane
