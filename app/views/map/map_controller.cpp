#include "app/views/map/map_controller.h"

#include <algorithm>
#include <exception>
#include <tuple>
#include <utility>

#include "app/providers/user/user_lookups.h"
#include "platform/async/errors.h"
#include "platform/base/hash.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;

namespace {

constexpr MapPoint kMapCountryCentre{39.5, -98.35};

bool containsLayer(const std::vector<MapLayer>& list, MapLayer layer) {
    return std::find(list.begin(), list.end(), layer) != list.end();
}

bool isMapCancellation(const std::exception_ptr& failure) {
    const auto* e = platform::errorAs<platform::VexoException>(failure);
    return e != nullptr && e->type == platform::VexoExceptionType::cancel;
}

}  // namespace

bool NetworkMapState::isEnabled(MapLayer layer) const { return containsLayer(enabled, layer); }

std::vector<MapFeature> NetworkMapState::visible() const {
    std::vector<MapFeature> out;
    for (MapLayer layer : mapLayers()) {
        if (!isEnabled(layer)) continue;
        auto it = features.find(layer);
        if (it != features.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    }
    return out;
}

bool NetworkMapState::viewportEmpty() const {
    if (!hasLoaded || offline || enabled.empty()) return false;
    for (MapLayer layer : enabled)
        if (failed.count(layer)) return false;
    for (MapLayer layer : enabled) {
        auto it = features.find(layer);
        if (it != features.end() && !it->second.empty()) return false;
    }
    return true;
}

NetworkMapState NetworkMapController::build() {
    std::weak_ptr<NetworkMapController> weak = weak_from_this();
    ref().onDispose([weak] {
        if (auto self = weak.lock()) {
            self->debounce_.cancel();
            if (self->inFlight_) self->inFlight_->cancel("map closed");
            self->inFlight_.reset();
            // A request still on the wire is not applied.
            ++self->generation_;
        }
    });
    const std::optional<UserModel> user = ref().read(currentUserProvider);
    region_ = mapRegionFor(user ? user->state : std::nullopt);
    NetworkMapState s;
    s.region = region_;
    s.viewport = region_ ? viewportFor(region_->center(), 6) : viewportFor(kMapCountryCentre, 4);
    s.enabled.assign(mapLayers().begin(), mapLayers().end());
    return s;
}

std::optional<MapPoint> NetworkMapController::anchor() const {
    if (!region_) return std::nullopt;
    return region_->center();
}

std::shared_ptr<NetworkMapApi> NetworkMapController::_api() { return ref().read(networkMapApiProvider); }

void NetworkMapController::onMapReady(MapViewport viewport) {
    NetworkMapState next = state();
    next.viewport = viewport;
    setState(std::move(next));
    debounce_.cancel();
    _fetch(state().enabled).ignore();
}

void NetworkMapController::onViewportChanged(MapViewport viewport) {
    if (viewport == state().viewport) return;
    NetworkMapState next = state();
    next.viewport = viewport;
    setState(std::move(next));
    debounce_.cancel();
    std::weak_ptr<NetworkMapController> weak = weak_from_this();
    debounce_ = platform::EventLoop::current().postDelayed(kDebounce, [weak] {
        if (auto self = weak.lock(); self && self->mounted()) self->_fetch(self->state().enabled).ignore();
    });
}

Future<void> NetworkMapController::load() { return _fetch(state().enabled); }

Future<void> NetworkMapController::retry(std::vector<MapLayer> layers) { return _fetch(std::move(layers)); }

void NetworkMapController::toggle(MapLayer layer) {
    NetworkMapState next = state();
    if (next.isEnabled(layer)) {
        next.enabled.erase(std::remove(next.enabled.begin(), next.enabled.end(), layer), next.enabled.end());
        next.failed.erase(layer);
        setState(std::move(next));
        return;
    }
    next.enabled.push_back(layer);
    setState(std::move(next));
    _fetch({layer}).ignore();
}

Future<void> NetworkMapController::_fetch(std::vector<MapLayer> layers) {
    auto self = shared_from_this();
    if (layers.empty() || !mounted()) co_return;
    std::vector<MapLayer> requested;
    for (MapLayer l : layers)
        if (!containsLayer(requested, l)) requested.push_back(l);
    NetworkMapState start = state();
    for (MapLayer l : start.enabled)
        if (start.loading.count(l) && !containsLayer(requested, l)) requested.push_back(l);
    // Layers of the superseded request that were switched off meanwhile are
    // carried by no request: they leave `loading` here.
    for (auto it = start.loading.begin(); it != start.loading.end();)
        it = start.isEnabled(*it) || containsLayer(requested, *it) ? std::next(it) : start.loading.erase(it);

    const std::uint64_t generation = ++generation_;
    if (inFlight_) inFlight_->cancel("superseded");
    platform::CancelToken token;
    inFlight_ = token;
    for (MapLayer l : requested) start.loading.insert(l);
    setState(start);

    std::shared_ptr<NetworkMapApi> api = _api();
    std::optional<NetworkMapResponse> answer;
    std::exception_ptr failure;
    try {
        auto pending = api->fetch(start.viewport, requested, anchor(), token);
        answer = co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation != generation_ || !mounted()) co_return;
    inFlight_.reset();
    NetworkMapState next = state();
    if (failure) {
        if (isMapCancellation(failure)) co_return;
        _failed(requested);
        co_return;
    }
    for (MapLayer l : requested) {
        next.loading.erase(l);
        next.failed.erase(l);
        if (answer->errors.count(l)) {
            next.failed.insert(l);
            continue;
        }
        auto features = answer->layers.find(l);
        next.features[l] = features != answer->layers.end() ? std::move(features->second) : std::vector<MapFeature>{};
        auto count = answer->counts.find(l);
        next.counts[l] = count != answer->counts.end() ? count->second : std::nullopt;
        auto fewer = answer->fewerThan.find(l);
        if (fewer != answer->fewerThan.end()) next.fewerThan[l] = fewer->second;
        else next.fewerThan.erase(l);
    }
    next.hasLoaded = true;
    next.offline = false;
    next.truncated = answer->truncated;
    next.fetchedAt = answer->generatedAt ? *answer->generatedAt
                                         : platform::LoopClock(platform::EventLoop::current()).now();
    setState(std::move(next));
}

void NetworkMapController::_failed(const std::vector<MapLayer>& layers) {
    NetworkMapState next = state();
    for (MapLayer l : layers) next.loading.erase(l);
    next.offline = true;
    setState(std::move(next));
}

const platform::NotifierProvider<NetworkMapController> networkMapControllerProvider("networkMapControllerProvider",
                                                                                    platform::Lifetime::kept);

bool operator<(const MapPinRef& a, const MapPinRef& b) {
    return std::tie(a.layer, a.key, a.anchor.latitude, a.anchor.longitude) <
           std::tie(b.layer, b.key, b.anchor.latitude, b.anchor.longitude);
}

std::size_t hashOf(const MapPinRef& r) {
    std::size_t seed = std::hash<int>{}(static_cast<int>(r.layer));
    seed = platform::hashCombine(seed, std::hash<std::string>{}(r.key));
    // 0.0 and -0.0 are equal, so they must hash alike.
    seed = platform::hashCombine(seed, std::hash<double>{}(r.anchor.latitude + 0.0));
    return platform::hashCombine(seed, std::hash<double>{}(r.anchor.longitude + 0.0));
}

std::string toProviderArgText(const MapPinRef& r) {
    return std::string(mapLayerWire(r.layer)) + "/" + r.key + "@" + mapAnchorParam(r.anchor);
}

const platform::FutureProviderFamily<MapPinDetail, MapPinRef> mapPinDetailProvider(
    "mapPinDetailProvider", [](platform::Ref ref, MapPinRef pin) -> Future<MapPinDetail> {
        platform::CancelToken token;
        ref.onDispose([token]() mutable { token.cancel("card closed"); });
        std::shared_ptr<NetworkMapApi> api = ref.read(networkMapApiProvider);
        return api->pinDetail(pin.layer, pin.key, pin.anchor, token);
    });

}  // namespace quorvane
