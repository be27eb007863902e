#pragma once
// What the network map reads from the backend: the six layers, the actions a
// detail card offers, the viewport, the features of one map answer and the
// detail of one feature. Every reader is tolerant: an item of the wrong
// shape is skipped; only an answer that cannot be read at all fails.
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/date_time.h"

namespace quorvane {

// A geographic position in degrees.
struct MapPoint {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const MapPoint& a, const MapPoint& b) {
        return a.latitude == b.latitude && a.longitude == b.longitude;
    }
};

enum class MapLayer { colleagues, jobs, practices, studyClubs, schools, ceEvents };

enum class MapLayerShape { circle, roundedSquare, hexagon, stadium, pentagon, star };

// In declared order, which is drawing and chip order.
const std::array<MapLayer, 6>& mapLayers();
std::string_view mapLayerWire(MapLayer layer);
std::string_view mapLayerLabel(MapLayer layer);
std::string_view mapLayerNoun(MapLayer layer);
MapLayerShape mapLayerShape(MapLayer layer);
// The icon's name for MIcon.
std::string_view mapLayerIcon(MapLayer layer);
// 0xRRGGBB; colleagues take the theme's primary colour, schools its
// on-surface colour.
std::uint32_t mapLayerColor(MapLayer layer, std::uint32_t primary, std::uint32_t onSurface);
// White on a dark layer colour, black on a light one.
std::uint32_t mapLayerOnColor(MapLayer layer, std::uint32_t primary, std::uint32_t onSurface);
bool mapColorIsDark(std::uint32_t rgb);
// "1 study club", "0 jobs", "12 CE events".
std::string mapLayerCountNoun(MapLayer layer, std::int64_t n);
// Exact, case-sensitive; anything but a matching text gives none.
std::optional<MapLayer> mapLayerFromWire(const nlohmann::ordered_json& value);

enum class MapActionType { openSpace, viewJob, referPatient, manageMeeting, inviteColleague, findPeople };
std::string_view mapActionWire(MapActionType type);
std::optional<MapActionType> mapActionFromWire(const nlohmann::ordered_json& value);

enum class MapCardKind { pin, cluster, metro };
std::string_view mapCardKindName(MapCardKind kind);

struct MapViewport {
    double west = 0;
    double south = 0;
    double east = 0;
    double north = 0;
    int zoom = 0;

    MapPoint center() const { return {(south + north) / 2, (west + east) / 2}; }
    // "w,s,e,n" clamped to the Mercator range, four decimals each.
    std::string bboxParam() const;

    friend bool operator==(const MapViewport& a, const MapViewport& b) {
        return a.west == b.west && a.south == b.south && a.east == b.east && a.north == b.north && a.zoom == b.zoom;
    }
    friend bool operator!=(const MapViewport& a, const MapViewport& b) { return !(a == b); }
};

std::size_t hashOf(const MapViewport& viewport);

// "lat,lng" with four decimals each.
std::string mapAnchorParam(const MapPoint& anchor);

enum class MapFeatureKind { pin, cluster, metro };

// One thing the map draws: a pin, a cluster, or (colleagues only) a metro.
struct MapFeature {
    MapFeatureKind kind = MapFeatureKind::pin;
    std::string key;
    MapLayer layer = MapLayer::jobs;
    MapPoint position;
    // Pins: never empty.
    std::string label;
    // Clusters: at least 1; metros: optional.
    std::optional<std::int64_t> count;
    // Metros only.
    std::optional<std::int64_t> fewerThan;

    // None for an item that does not read on `layer`.
    static std::optional<MapFeature> tryParse(MapLayer layer, const nlohmann::ordered_json& item);

    friend bool operator==(const MapFeature& a, const MapFeature& b) {
        return a.kind == b.kind && a.key == b.key && a.layer == b.layer && a.position == b.position &&
               a.label == b.label && a.count == b.count && a.fewerThan == b.fewerThan;
    }
};

using MapPin = MapFeature;
using MapCluster = MapFeature;
using MapMetro = MapFeature;

struct NetworkMapResponse {
    std::optional<platform::DateTime> generatedAt;
    std::map<MapLayer, std::optional<std::int64_t>> counts;
    std::map<MapLayer, std::int64_t> fewerThan;
    bool truncated = false;
    std::map<MapLayer, std::vector<MapFeature>> layers;
    std::set<MapLayer> errors;

    // Anything but an object reads as the empty response.
    static NetworkMapResponse fromJson(const nlohmann::ordered_json& json);
};

struct MapCardItem {
    std::string key;
    std::string title;
    std::optional<std::string> subtitle;
    std::optional<double> distanceMiles;
};

struct MapAction {
    MapActionType type = MapActionType::openSpace;
    std::optional<std::string> spaceId;
    std::optional<std::string> jobId;
    std::optional<std::string> url;
    std::optional<std::string> offeringId;

    static std::optional<MapAction> _tryParse(const nlohmann::ordered_json& value);

    friend bool operator==(const MapAction& a, const MapAction& b) {
        return a.type == b.type && a.spaceId == b.spaceId && a.jobId == b.jobId && a.url == b.url &&
               a.offeringId == b.offeringId;
    }
};

struct MapPinDetail {
    MapLayer layer = MapLayer::jobs;
    MapCardKind kind = MapCardKind::pin;
    std::string title;
    std::optional<std::string> subtitle;
    std::vector<std::string> facts;
    std::optional<double> distanceMiles;
    bool inMyReferralNetwork = false;
    std::optional<std::int64_t> count;
    std::optional<std::int64_t> fewerThan;
    std::optional<std::int64_t> mayKnow;
    bool hasMore = false;
    std::vector<MapCardItem> items;
    std::vector<MapAction> actions;

    // None when the detail cannot be read.
    static std::optional<MapPinDetail> tryParse(const nlohmann::ordered_json& body);
    static std::optional<MapCardItem> _item(const nlohmann::ordered_json& value);
};

class NetworkMapException : public std::runtime_error {
public:
    NetworkMapException(int status, std::optional<std::string> error);
    // 0 when no answer arrived, 200 for an answer of the wrong shape.
    int status;
    std::optional<std::string> error;
    // "NetworkMapException(503, null)"
    std::string toString() const;
};

// A whole, non-negative JSON number; none for anything else.
std::optional<std::int64_t> _count(const nlohmann::ordered_json& value);
// Any finite JSON number.
std::optional<double> _num(const nlohmann::ordered_json& value);
// At most four "Name: value" lines from an object's entries.
std::vector<std::string> _facts(const nlohmann::ordered_json& value);
// "acceptsNewPatients" gives "Accepts new patients".
std::string _humanize(const std::string& name);

}  // namespace quorvane

template <>
struct std::hash<quorvane::MapViewport> {
    std::size_t operator()(const quorvane::MapViewport& v) const noexcept { return quorvane::hashOf(v); }
};
