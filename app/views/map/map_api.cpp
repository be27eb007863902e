#include "app/views/map/map_api.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <utility>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;
using Json = nlohmann::ordered_json;

namespace {

// The decoded body; a cancellation passes unchanged, other request failures
// become the map's own.
Future<Json> networkMapGet(std::shared_ptr<VexoInstance> api, std::string path, platform::QueryParameters query,
                           std::optional<platform::CancelToken> token) {
    std::exception_ptr failure;
    std::optional<platform::Response> response;
    try {
        auto pending = api->client()->get(std::move(path), std::move(query), {}, std::move(token));
        response = co_await std::move(pending);
    } catch (const platform::VexoException& e) {
        if (e.type == platform::VexoExceptionType::cancel) throw;
        std::optional<std::string> error;
        if (e.response) {
            const Json* body = e.response->data.json();
            if (body && body->is_object())
                if (auto it = body->find("error"); it != body->end() && it->is_string()) error = it->get<std::string>();
        }
        throw NetworkMapException(e.statusCode(), std::move(error));
    }
    const Json* body = response->data.json();
    co_return body ? *body : Json();
}

}  // namespace

platform::QueryParameters VexoNetworkMapApi::_mapQuery(const MapViewport& viewport, const std::vector<MapLayer>& layers,
                                                       const std::optional<MapPoint>& anchor) {
    std::string wire;
    for (MapLayer layer : layers) {
        if (!wire.empty()) wire += ",";
        wire += mapLayerWire(layer);
    }
    platform::QueryParameters query{{"bbox", {viewport.bboxParam()}},
                                    {"zoom", {std::to_string(std::clamp(viewport.zoom, 2, 18))}},
                                    {"layers", {wire}}};
    if (anchor) query.push_back({"anchor", {mapAnchorParam(*anchor)}});
    return query;
}

std::string VexoNetworkMapApi::_pinPath(MapLayer layer, const std::string& key) {
    return "/map/network/pins/" + std::string(mapLayerWire(layer)) + "/" + Endpoints::seg(key);
}

Future<NetworkMapResponse> VexoNetworkMapApi::fetch(MapViewport viewport, std::vector<MapLayer> layers,
                                                    std::optional<MapPoint> anchor,
                                                    std::optional<platform::CancelToken> cancelToken) {
    auto pending = networkMapGet(api_, "/map/network", _mapQuery(viewport, layers, anchor), std::move(cancelToken));
    Json body = co_await std::move(pending);
    if (!body.is_object()) throw NetworkMapException(200, std::string("shape"));
    co_return NetworkMapResponse::fromJson(body);
}

Future<MapPinDetail> VexoNetworkMapApi::pinDetail(MapLayer layer, std::string key, MapPoint anchor,
                                                  std::optional<platform::CancelToken> cancelToken) {
    platform::QueryParameters query{{"anchor", {mapAnchorParam(anchor)}}};
    auto pending = networkMapGet(api_, _pinPath(layer, key), std::move(query), std::move(cancelToken));
    Json body = co_await std::move(pending);
    std::optional<MapPinDetail> detail = MapPinDetail::tryParse(body);
    if (!detail) throw NetworkMapException(200, std::string("shape"));
    co_return std::move(*detail);
}

const platform::Provider<std::shared_ptr<NetworkMapApi>> networkMapApiProvider(
    "networkMapApiProvider",
    [](platform::Ref ref) -> std::shared_ptr<NetworkMapApi> {
        return std::make_shared<VexoNetworkMapApi>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
