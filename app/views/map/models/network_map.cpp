#include "app/views/map/models/network_map.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/base/ascii.h"
#include "platform/base/hash.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

struct LayerRow {
    MapLayer layer;
    std::string_view wire;
    std::string_view label;
    std::string_view noun;
    MapLayerShape shape;
    std::string_view icon;
    // 0 for the two theme colours.
    std::uint32_t color;
};

constexpr std::array<LayerRow, 6> kLayerRows{{
    {MapLayer::colleagues, "colleagues", "Colleagues", "colleague", MapLayerShape::circle, "groups", 0},
    {MapLayer::jobs, "jobs", "Jobs", "job", MapLayerShape::roundedSquare, "work", 0xF59E0B},
    {MapLayer::practices, "practices", "Practices", "practice", MapLayerShape::hexagon, "local_hospital", 0x3B82F6},
    {MapLayer::studyClubs, "study_clubs", "Study clubs", "study club", MapLayerShape::stadium, "people", 0x10B981},
    {MapLayer::schools, "schools", "Schools", "school", MapLayerShape::pentagon, "school", 0},
    {MapLayer::ceEvents, "ce_events", "CE events", "CE event", MapLayerShape::star, "workspace_premium", 0x8B5CF6},
}};

const LayerRow& layerRow(MapLayer layer) { return kLayerRows[static_cast<std::size_t>(layer)]; }

constexpr std::array<std::string_view, 6> kActionWire{"open_space",       "view_job",         "refer_patient",
                                                      "manage_meeting",   "invite_colleague", "find_people"};

std::string trimmed(std::string_view s) { return platform::asciiTrim(s); }

std::size_t codePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

const Json* field(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::int64_t> countAt(const Json& object, const char* key) {
    const Json* v = field(object, key);
    return v ? _count(*v) : std::nullopt;
}

std::optional<double> numAt(const Json& object, const char* key) {
    const Json* v = field(object, key);
    return v ? _num(*v) : std::nullopt;
}

bool trueAt(const Json& object, const char* key) {
    const Json* v = field(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

// The trimmed text, none when missing, not text or blank.
std::optional<std::string> trimmedTextAt(const Json& object, const char* key) {
    const Json* v = field(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    std::string t = trimmed(v->get_ref<const std::string&>());
    if (t.empty()) return std::nullopt;
    return t;
}

std::optional<std::string> nonEmptyTextAt(const Json& object, const char* key) {
    const Json* v = field(object, key);
    if (!v || !v->is_string() || v->get_ref<const std::string&>().empty()) return std::nullopt;
    return v->get<std::string>();
}

double linearised(unsigned component) {
    const double c = component / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::string fourDecimals(double v) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.4f", v);
    return buffer;
}

std::optional<std::string> factValue(const Json& v) {
    if (v.is_string()) {
        std::string t = trimmed(v.get_ref<const std::string&>());
        if (t.empty()) return std::nullopt;
        return t;
    }
    if (v.is_boolean()) return std::string(v.get<bool>() ? "Yes" : "No");
    if (v.is_number_integer() || v.is_number_unsigned()) return v.dump();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        // nlohmann keeps ".0" on whole floats, as the wire wrote them.
        return v.dump();
    }
    return std::nullopt;
}

}  // namespace

const std::array<MapLayer, 6>& mapLayers() {
    static const std::array<MapLayer, 6> all{MapLayer::colleagues, MapLayer::jobs,    MapLayer::practices,
                                             MapLayer::studyClubs, MapLayer::schools, MapLayer::ceEvents};
    return all;
}

std::string_view mapLayerWire(MapLayer layer) { return layerRow(layer).wire; }
std::string_view mapLayerLabel(MapLayer layer) { return layerRow(layer).label; }
std::string_view mapLayerNoun(MapLayer layer) { return layerRow(layer).noun; }
MapLayerShape mapLayerShape(MapLayer layer) { return layerRow(layer).shape; }
std::string_view mapLayerIcon(MapLayer layer) { return layerRow(layer).icon; }

std::uint32_t mapLayerColor(MapLayer layer, std::uint32_t primary, std::uint32_t onSurface) {
    if (layer == MapLayer::colleagues) return primary & 0xFFFFFF;
    if (layer == MapLayer::schools) return onSurface & 0xFFFFFF;
    return layerRow(layer).color;
}

bool mapColorIsDark(std::uint32_t rgb) {
    const double l = 0.2126 * linearised((rgb >> 16) & 0xFF) + 0.7152 * linearised((rgb >> 8) & 0xFF) +
                     0.0722 * linearised(rgb & 0xFF);
    return (l + 0.05) * (l + 0.05) <= 0.15;
}

std::uint32_t mapLayerOnColor(MapLayer layer, std::uint32_t primary, std::uint32_t onSurface) {
    return mapColorIsDark(mapLayerColor(layer, primary, onSurface)) ? 0xFFFFFF : 0x000000;
}

std::string mapLayerCountNoun(MapLayer layer, std::int64_t n) {
    const std::string noun(mapLayerNoun(layer));
    if (n == 1) return "1 " + noun;
    return std::to_string(n) + " " + noun + "s";
}

std::optional<MapLayer> mapLayerFromWire(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    for (const LayerRow& row : kLayerRows)
        if (row.wire == text) return row.layer;
    return std::nullopt;
}

std::string_view mapActionWire(MapActionType type) { return kActionWire[static_cast<std::size_t>(type)]; }

std::optional<MapActionType> mapActionFromWire(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    for (std::size_t i = 0; i < kActionWire.size(); ++i)
        if (kActionWire[i] == text) return static_cast<MapActionType>(i);
    return std::nullopt;
}

std::string_view mapCardKindName(MapCardKind kind) {
    switch (kind) {
        case MapCardKind::pin: return "pin";
        case MapCardKind::cluster: return "cluster";
        case MapCardKind::metro: return "metro";
    }
    return "pin";
}

std::string MapViewport::bboxParam() const {
    return fourDecimals(std::clamp(west, -180.0, 180.0)) + "," + fourDecimals(std::clamp(south, -85.0, 85.0)) + "," +
           fourDecimals(std::clamp(east, -180.0, 180.0)) + "," + fourDecimals(std::clamp(north, -85.0, 85.0));
}

std::size_t hashOf(const MapViewport& v) {
    std::hash<double> h;
    std::size_t seed = h(v.west);
    seed = platform::hashCombine(seed, h(v.south));
    seed = platform::hashCombine(seed, h(v.east));
    seed = platform::hashCombine(seed, h(v.north));
    return platform::hashCombine(seed, std::hash<int>{}(v.zoom));
}

std::string mapAnchorParam(const MapPoint& anchor) {
    return fourDecimals(anchor.latitude) + "," + fourDecimals(anchor.longitude);
}

std::optional<std::int64_t> _count(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) {
        const auto i = value.get<std::int64_t>();
        if (i < 0) return std::nullopt;
        return i;
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || d < 0 || d != std::round(d) || d >= 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<double> _num(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    const double d = value.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::string _humanize(const std::string& name) {
    std::string spaced;
    spaced.reserve(name.size() + 8);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (i > 0 && std::isupper(c)) {
            const unsigned char before = static_cast<unsigned char>(name[i - 1]);
            if (std::islower(before) || std::isdigit(before)) spaced.push_back(' ');
        }
        spaced.push_back(c == '_' ? ' ' : static_cast<char>(c));
    }
    std::string out = trimmed(spaced);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (out.empty()) return name;
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

std::vector<std::string> _facts(const Json& value) {
    std::vector<std::string> out;
    if (!value.is_object()) return out;
    for (auto it = value.begin(); it != value.end() && out.size() < 4; ++it) {
        std::optional<std::string> text = factValue(it.value());
        if (!text) continue;
        out.push_back(_humanize(it.key()) + ": " + *text);
    }
    return out;
}

std::optional<MapFeature> MapFeature::tryParse(MapLayer layer, const Json& item) {
    if (!item.is_object()) return std::nullopt;
    const Json* key = field(item, "key");
    if (!key || !key->is_string()) return std::nullopt;
    const std::string& keyText = key->get_ref<const std::string&>();
    const std::size_t length = codePoints(keyText);
    if (length < 1 || length > 200) return std::nullopt;
    const std::optional<double> lat = numAt(item, "lat");
    const std::optional<double> lng = numAt(item, "lng");
    if (!lat || !lng || *lat < -90 || *lat > 90 || *lng < -180 || *lng > 180) return std::nullopt;
    const Json* kindValue = field(item, "kind");
    const std::string kind = kindValue && kindValue->is_string() ? kindValue->get<std::string>() : std::string();

    MapFeature f;
    f.key = keyText;
    f.layer = layer;
    f.position = {*lat, *lng};
    if (layer == MapLayer::colleagues) {
        // Colleagues are never drawn one by one.
        if (kind != "metro") return std::nullopt;
        f.kind = MapFeatureKind::metro;
        f.count = countAt(item, "count");
        f.fewerThan = countAt(item, "fewerThan");
        return f;
    }
    if (kind == "pin") {
        f.kind = MapFeatureKind::pin;
        f.label = trimmedTextAt(item, "label").value_or(std::string(mapLayerLabel(layer)));
        return f;
    }
    if (kind == "cluster") {
        f.kind = MapFeatureKind::cluster;
        f.count = countAt(item, "count");
        if (!f.count || *f.count < 1) return std::nullopt;
        return f;
    }
    return std::nullopt;
}

NetworkMapResponse NetworkMapResponse::fromJson(const Json& json) {
    NetworkMapResponse r;
    if (!json.is_object()) return r;
    if (const Json* counts = field(json, "counts"); counts && counts->is_object())
        for (auto it = counts->begin(); it != counts->end(); ++it)
            if (auto layer = mapLayerFromWire(Json(it.key()))) r.counts[*layer] = _count(it.value());
    if (const Json* fewer = field(json, "fewerThan"); fewer && fewer->is_object())
        for (auto it = fewer->begin(); it != fewer->end(); ++it) {
            auto layer = mapLayerFromWire(Json(it.key()));
            auto n = _count(it.value());
            if (layer && n) r.fewerThan[*layer] = *n;
        }
    if (const Json* layers = field(json, "layers"); layers && layers->is_object())
        for (auto it = layers->begin(); it != layers->end(); ++it) {
            auto layer = mapLayerFromWire(Json(it.key()));
            if (!layer || !it.value().is_array()) continue;
            std::vector<MapFeature>& list = r.layers[*layer];
            list.reserve(it.value().size());
            for (const Json& item : it.value())
                if (auto f = MapFeature::tryParse(*layer, item)) list.push_back(std::move(*f));
        }
    if (const Json* errors = field(json, "errors"); errors && errors->is_array())
        for (const Json& e : *errors)
            if (auto layer = mapLayerFromWire(e)) r.errors.insert(*layer);
    if (const Json* at = field(json, "generatedAt"); at && at->is_string())
        r.generatedAt = platform::DateTime::parse(at->get_ref<const std::string&>());
    r.truncated = trueAt(json, "truncated");
    return r;
}

std::optional<MapAction> MapAction::_tryParse(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const Json* typeValue = field(value, "type");
    if (!typeValue) return std::nullopt;
    std::optional<MapActionType> type = mapActionFromWire(*typeValue);
    if (!type) return std::nullopt;
    MapAction a;
    a.type = *type;
    switch (*type) {
        case MapActionType::openSpace: a.spaceId = nonEmptyTextAt(value, "spaceId"); if (!a.spaceId) return std::nullopt; break;
        case MapActionType::viewJob: a.jobId = nonEmptyTextAt(value, "jobId"); if (!a.jobId) return std::nullopt; break;
        case MapActionType::referPatient: a.url = nonEmptyTextAt(value, "url"); if (!a.url) return std::nullopt; break;
        case MapActionType::manageMeeting:
            a.offeringId = nonEmptyTextAt(value, "offeringId");
            if (!a.offeringId) return std::nullopt;
            break;
        case MapActionType::inviteColleague:
        case MapActionType::findPeople: break;
    }
    return a;
}

std::optional<MapCardItem> MapPinDetail::_item(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    std::optional<std::string> key = nonEmptyTextAt(value, "key");
    if (!key) return std::nullopt;
    MapCardItem item;
    item.title = trimmedTextAt(value, "title").value_or(*key);
    item.key = std::move(*key);
    item.subtitle = trimmedTextAt(value, "subtitle");
    item.distanceMiles = numAt(value, "distanceMiles");
    return item;
}

std::optional<MapPinDetail> MapPinDetail::tryParse(const Json& body) {
    if (!body.is_object()) return std::nullopt;
    const Json* layerValue = field(body, "layer");
    std::optional<MapLayer> layer = layerValue ? mapLayerFromWire(*layerValue) : std::nullopt;
    if (!layer || !nonEmptyTextAt(body, "key")) return std::nullopt;
    const Json* kindValue = field(body, "kind");
    if (!kindValue || !kindValue->is_string()) return std::nullopt;
    const std::string& kindText = kindValue->get_ref<const std::string&>();
    MapCardKind kind;
    if (kindText == "pin") kind = MapCardKind::pin;
    else if (kindText == "cluster") kind = MapCardKind::cluster;
    else if (kindText == "metro") kind = MapCardKind::metro;
    else return std::nullopt;
    if ((kind == MapCardKind::metro) != (*layer == MapLayer::colleagues)) return std::nullopt;

    std::vector<MapAction> read;
    if (const Json* actions = field(body, "actions"); actions && actions->is_array())
        for (const Json& a : *actions)
            if (auto action = MapAction::_tryParse(a)) read.push_back(std::move(*action));
    std::optional<std::string> spaceId;
    for (const MapAction& a : read)
        if (a.type == MapActionType::openSpace) {
            spaceId = a.spaceId;
            break;
        }
    // A meeting is managed inside its space: without the space it is dropped.
    std::vector<MapAction> rewritten;
    for (MapAction& a : read) {
        if (a.type != MapActionType::manageMeeting) {
            rewritten.push_back(std::move(a));
        } else if (spaceId) {
            MapAction meeting;
            meeting.type = MapActionType::manageMeeting;
            meeting.spaceId = spaceId;
            meeting.offeringId = a.offeringId;
            rewritten.push_back(std::move(meeting));
        }
    }

    MapPinDetail d;
    d.layer = *layer;
    d.kind = kind;
    switch (kind) {
        case MapCardKind::metro:
            d.title = trimmedTextAt(body, "label").value_or("Colleagues nearby");
            d.count = countAt(body, "count");
            d.fewerThan = countAt(body, "fewerThan");
            d.mayKnow = countAt(body, "mayKnow");
            for (MapAction& a : rewritten)
                if (a.type == MapActionType::inviteColleague || a.type == MapActionType::findPeople)
                    d.actions.push_back(std::move(a));
            break;
        case MapCardKind::cluster:
            d.title = std::string(mapLayerLabel(*layer));
            d.count = countAt(body, "count");
            d.hasMore = trueAt(body, "hasMore");
            if (const Json* items = field(body, "items"); items && items->is_array())
                for (const Json& i : *items)
                    if (auto item = _item(i)) d.items.push_back(std::move(*item));
            d.actions = std::move(rewritten);
            break;
        case MapCardKind::pin:
            d.title = trimmedTextAt(body, "title").value_or(std::string(mapLayerLabel(*layer)));
            d.subtitle = trimmedTextAt(body, "subtitle");
            if (const Json* facts = field(body, "facts")) d.facts = _facts(*facts);
            d.distanceMiles = numAt(body, "distanceMiles");
            d.inMyReferralNetwork = trueAt(body, "inMyReferralNetwork");
            d.actions = std::move(rewritten);
            break;
    }
    return d;
}

NetworkMapException::NetworkMapException(int status_, std::optional<std::string> error_)
    : std::runtime_error("NetworkMapException(" + std::to_string(status_) + ", " + error_.value_or("null") + ")"),
      status(status_),
      error(std::move(error_)) {}

std::string NetworkMapException::toString() const { return what(); }

}  // namespace quorvane
