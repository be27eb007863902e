#include "devserver/areas/network_map/network_map_api.h"

#include "devserver/areas/places/places_gazetteer.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/clock.h"
#include "devserver/server/demo_seed.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>

namespace quorvane::devserver {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::array<const char*, 6> kMapLayers = {"colleagues", "jobs",    "practices",
                                                   "study_clubs", "schools", "ce_events"};

bool mapKnownLayer(const std::string& layer) {
    return std::find(kMapLayers.begin(), kMapLayers.end(), layer) != kMapLayers.end();
}

std::vector<std::string> mapSplit(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = text.find(',', at);
        parts.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) return parts;
        at = comma + 1;
    }
}

// A finite decimal number and nothing else.
std::optional<double> mapNumber(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [next, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || next != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

struct MapBox {
    double west, south, east, north;
    bool holds(double lat, double lng) const { return lat >= south && lat <= north && lng >= west && lng <= east; }
};

std::optional<MapBox> mapBoxOf(const std::string& text) {
    const std::vector<std::string> parts = mapSplit(text);
    if (parts.size() != 4) return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const auto n = mapNumber(parts[static_cast<std::size_t>(i)]);
        if (!n) return std::nullopt;
        v[i] = *n;
    }
    const MapBox box{v[0], v[1], v[2], v[3]};
    if (box.west < -180 || box.east > 180 || box.south < -90 || box.north > 90) return std::nullopt;
    if (box.west > box.east || box.south > box.north) return std::nullopt;
    return box;
}

// "lat,lng" within the globe; none for anything else.
std::optional<std::pair<double, double>> mapAnchorOf(const std::string& text) {
    const std::vector<std::string> parts = mapSplit(text);
    if (parts.size() != 2) return std::nullopt;
    const auto lat = mapNumber(parts[0]);
    const auto lng = mapNumber(parts[1]);
    if (!lat || !lng || *lat < -90 || *lat > 90 || *lng < -180 || *lng > 180) return std::nullopt;
    return std::pair{*lat, *lng};
}

// "Seattle, WA" through the gazetteer.
const GazetteerPlace* mapPlaceOfText(const std::string& text) {
    const std::size_t comma = text.rfind(',');
    if (comma == std::string::npos) return nullptr;
    std::string city = text.substr(0, comma);
    std::string state = text.substr(comma + 1);
    while (!state.empty() && state.front() == ' ') state.erase(0, 1);
    return placeInCity(city, state);
}

std::string mapText(const Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Json mapAction(const char* type, const char* field = nullptr, const std::string& value = {}) {
    Json action{{"type", type}};
    if (field) action[field] = value;
    return action;
}

// Where the seeded spaces that carry no coordinates meet.
const std::map<std::string, std::pair<double, double>>& mapSeededPlaces() {
    static const std::map<std::string, std::pair<double, double>> places = {
        {demoSpaceId("endo-forum"), {47.6062, -122.3321}},
        {demoSpaceId("restorative-circle"), {43.6591, -70.2568}},
        {demoSpaceId("implant-study-club"), {45.5152, -122.6784}},
        {demoSpaceId("perio-study-club"), {30.2672, -97.7431}},
        {demoSpaceId("harbor-family-dental"), {43.6591, -70.2568}},
        {demoSpaceId("reyes-dental"), {45.5152, -122.6784}},
    };
    return places;
}

}  // namespace

std::vector<AreaSetting> NetworkMapApi::settings() {
    return {
        {"map-layer-errors", "QUORVANE_DEVSERVER_MAP_LAYER_ERRORS", "",
         "LAYERS  comma-separated map layers (jobs,schools,...) that GET /map/network answers in \"errors\"",
         [](const std::string& v) {
             if (v.empty()) return std::string();
             for (const std::string& layer : mapSplit(v))
                 if (!mapKnownLayer(layer)) return "\"" + layer + "\" is not a map layer";
             return std::string();
         }},
    };
}

NetworkMapApi::NetworkMapApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      follows_(context.store.part<FollowStore>()),
      jobs_(context.store.part<JobStore>()),
      spaces_(context.store.part<SpaceStore>()),
      schools_(context.store.part<DentalSchoolStore>()),
      offerings_(context.store.part<CeOfferingStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)) {
    const std::string failing = context.settings.value("map-layer-errors", "");
    if (!failing.empty())
        for (const std::string& layer : mapSplit(failing)) failing_.insert(layer);
}

// Dana Reyes follows four colleagues in San Francisco and, with the follows
// area's Priya Natarajan, two in Austin (and Marcus Chen in Seattle), so the
// map shows a metro with its number and metros below it.
void NetworkMapApi::seed(const SeedOptions&) {
    const std::string dana = seededMemberId(members_, "dana-reyes");
    for (const char* name : {"rafael-ortiz", "jonah-park", "lena-fischer", "hana-ito", "owen-blake"}) {
        follows_.add({{"id", demoId("follow", std::string("dana-reyes>") + name + ":user")},
                      {"followerId", dana},
                      {"followingId", seededMemberId(members_, name)},
                      {"followType", "user"}});
    }
}

void NetworkMapApi::addRoutes(Router& router) {
    // The network is the token's member's: nothing names another member.
    router.add("GET", "/map/network", Access::member(), [this](ApiRequest& r) { return map(r); });
    // The listener decodes the path before it is split, so a key's "/"
    // (sent as "%2F") arrives as segments of its own: a key of up to four
    // parts is joined back, decoded once.
    std::string pattern = "/map/network/pins/:layer/:key";
    for (const char* part : {"", "/:key2", "/:key3", "/:key4"}) {
        pattern += part;
        router.add("GET", pattern, Access::member(), [this](ApiRequest& r) { return pin(r); });
    }
}

std::optional<std::pair<double, double>> NetworkMapApi::spacePosition(const StoredSpace& space) const {
    if (space.latitude && space.longitude) return std::pair{*space.latitude, *space.longitude};
    if (space.address)
        if (const GazetteerPlace* place = placeAtAddress(*space.address)) return std::pair{place->lat, place->lng};
    auto it = mapSeededPlaces().find(space.id);
    if (it != mapSeededPlaces().end()) return it->second;
    return std::nullopt;
}

std::vector<NetworkMapApi::Metro> NetworkMapApi::metros(const std::string& memberId) const {
    std::vector<Metro> out;
    std::set<std::string> seen;
    for (const Json& f : follows_.select([&](const Json& f) {
             return f.value("followerId", "") == memberId && f.value("followType", "") == "user";
         })) {
        const std::string id = f.value("followingId", "");
        if (!seen.insert(id).second) continue;
        const auto record = members_.record(id);
        if (!record) continue;
        const std::string city = mapText(*record, "city");
        const std::string state = mapText(*record, "state");
        const GazetteerPlace* place = placeInCity(city, state);
        if (!place) continue;
        const std::string key = "metro/" + city + "/" + state;
        auto it = std::find_if(out.begin(), out.end(), [&](const Metro& m) { return m.key == key; });
        if (it == out.end()) {
            out.push_back({key, city + ", " + state, place->lat, place->lng, city, state, 0});
            it = out.end() - 1;
        }
        ++it->count;
    }
    return out;
}

std::vector<NetworkMapApi::Placed> NetworkMapApi::placed(const ApiRequest& request, const std::string& layer) const {
    std::vector<Placed> out;
    const std::string& me = request.memberId;
    if (layer == "jobs") {
        const std::int64_t now = clock_();
        for (const StoredJob& job : jobs_.jobs) {
            if (job.status != "open" || job.expiresAt <= now) continue;
            auto lat = job.fields.find("latitude");
            auto lng = job.fields.find("longitude");
            if (lat == job.fields.end() || lng == job.fields.end() || !lat->is_number() || !lng->is_number()) continue;
            Placed p{{job.id, lat->get<double>(), lng->get<double>(), mapText(job.fields, "title")},
                     mapText(job.fields, "city") + ", " + mapText(job.fields, "state")};
            for (const char* key : {"role", "workplace", "employmentType"})
                if (auto v = mapText(job.fields, key); !v.empty()) p.facts[key] = v;
            p.actions.push_back(mapAction("view_job", "jobId", job.id));
            if (!job.spaceId.empty() && request.mayRead("space", job.spaceId))
                p.actions.push_back(mapAction("open_space", "spaceId", job.spaceId));
            out.push_back(std::move(p));
        }
    } else if (layer == "practices" || layer == "study_clubs") {
        const char* templ = layer == "practices" ? "private_practice" : "study_club";
        for (const StoredSpace& space : spaces_.spaces) {
            if (space.templateId != templ || space.archivedAt || !request.mayRead("space", space.id)) continue;
            const auto where = spacePosition(space);
            if (!where) continue;
            Placed p{{space.id, where->first, where->second, space.name}, space.address.value_or("")};
            std::size_t active = 0;
            for (const StoredSpaceMember& m : space.members) active += m.isActive ? 1 : 0;
            p.facts["members"] = active;
            p.actions.push_back(mapAction("open_space", "spaceId", space.id));
            if (space.referralFormUrl && *space.referralFormUrl)
                p.actions.push_back(mapAction("refer_patient", "url", **space.referralFormUrl));
            out.push_back(std::move(p));
        }
    } else if (layer == "schools") {
        for (const Json& school : schools_.schools) {
            auto lat = school.find("latitude");
            auto lng = school.find("longitude");
            if (lat == school.end() || lng == school.end() || !lat->is_number() || !lng->is_number()) continue;
            Placed p{{mapText(school, "id"), lat->get<double>(), lng->get<double>(), mapText(school, "name")},
                     mapText(school, "city") + ", " + mapText(school, "state")};
            out.push_back(std::move(p));
        }
    } else if (layer == "ce_events") {
        for (const StoredCeOffering& offering : offerings_.offerings) {
            const StoredSpace* space = spaces_.find(offering.spaceId);
            if (!space || !space->hasMember(me)) continue;
            std::optional<std::pair<double, double>> where;
            if (offering.location)
                if (const GazetteerPlace* place = mapPlaceOfText(*offering.location)) where = std::pair{place->lat, place->lng};
            if (!where) where = spacePosition(*space);
            if (!where) continue;
            Placed p{{offering.id, where->first, where->second, offering.title}, offering.location.value_or(space->name)};
            p.facts["heldOn"] = offering.heldOn;
            p.facts["hours"] = offering.hours;
            p.facts["sponsor"] = offering.sponsor;
            p.actions.push_back(mapAction("open_space", "spaceId", space->id));
            if (spaces_.isManager(*space, me)) p.actions.push_back(mapAction("manage_meeting", "offeringId", offering.id));
            out.push_back(std::move(p));
        }
    }
    return out;
}

ApiReply NetworkMapApi::map(const ApiRequest& request) const {
    const auto bboxText = request.queryValue("bbox");
    const auto box = bboxText ? mapBoxOf(*bboxText) : std::nullopt;
    if (!box) return invalidField("bbox", "\"bbox\" is west,south,east,north in degrees.");
    const auto zoomText = request.queryValue("zoom");
    const auto zoomValue = zoomText ? mapNumber(*zoomText) : std::nullopt;
    if (!zoomValue || *zoomValue != std::floor(*zoomValue) || *zoomValue < 2 || *zoomValue > 18 ||
        zoomText->find_first_not_of("0123456789") != std::string::npos)
        return invalidField("zoom", "\"zoom\" is a whole number from 2 to 18.");
    const int zoom = static_cast<int>(*zoomValue);
    const auto layersText = request.queryValue("layers");
    if (!layersText || layersText->empty()) return invalidField("layers", "\"layers\" names at least one map layer.");
    std::vector<std::string> layers;
    for (const std::string& layer : mapSplit(*layersText)) {
        if (!mapKnownLayer(layer)) return invalidField("layers", "\"" + layer.substr(0, 40) + "\" is not a map layer.");
        if (std::find(layers.begin(), layers.end(), layer) == layers.end()) layers.push_back(layer);
    }
    if (const auto anchor = request.queryValue("anchor"); anchor && !mapAnchorOf(*anchor))
        return invalidField("anchor", "\"anchor\" is lat,lng in degrees.");

    Json counts = Json::object();
    Json fewerThan = Json::object();
    Json out = Json::object();
    Json errors = Json::array();
    bool truncated = false;
    for (const std::string& layer : layers) {
        if (failing_.count(layer)) {
            errors.push_back(layer);
            continue;
        }
        Json features = Json::array();
        if (layer == "colleagues") {
            std::size_t total = 0;
            for (const Metro& m : metros(request.memberId)) {
                if (!box->holds(m.lat, m.lng)) continue;
                total += m.count;
                Json metro{{"key", m.key}, {"kind", "metro"}, {"lat", m.lat}, {"lng", m.lng}, {"label", m.label}};
                if (m.count >= kMapColleagueFloor) metro["count"] = m.count;
                else metro["fewerThan"] = kMapColleagueFloor;
                features.push_back(std::move(metro));
            }
            if (total >= kMapColleagueFloor) counts[layer] = total;
            else fewerThan[layer] = kMapColleagueFloor;
        } else {
            std::vector<MapGridPoint> points;
            for (Placed& p : placed(request, layer))
                if (box->holds(p.point.lat, p.point.lng)) points.push_back(std::move(p.point));
            counts[layer] = points.size();
            bool cut = false;
            for (const MapGridFeature& f : clusterMapPoints(points, zoom, kMapLayerFeatureCap, &cut)) {
                if (f.point) {
                    features.push_back({{"key", f.key}, {"kind", "pin"}, {"lat", f.lat}, {"lng", f.lng},
                                        {"label", points[*f.point].label}});
                } else {
                    features.push_back(
                        {{"key", f.key}, {"kind", "cluster"}, {"lat", f.lat}, {"lng", f.lng}, {"count", f.count}});
                }
            }
            truncated = truncated || cut;
        }
        out[layer] = std::move(features);
    }
    Json body{{"generatedAt", utcTimestamp(clock_())}, {"counts", std::move(counts)}};
    if (!fewerThan.empty()) body["fewerThan"] = std::move(fewerThan);
    body["layers"] = std::move(out);
    body["errors"] = std::move(errors);
    body["truncated"] = truncated;
    return jsonReply(std::move(body));
}

ApiReply NetworkMapApi::pin(const ApiRequest& request) const {
    const std::string layer = request.param("layer");
    if (!mapKnownLayer(layer)) return invalidField("layer", "Not a map layer.");
    std::optional<std::pair<double, double>> anchor;
    if (const auto text = request.queryValue("anchor")) {
        anchor = mapAnchorOf(*text);
        if (!anchor) return invalidField("anchor", "\"anchor\" is lat,lng in degrees.");
    }
    // A "%252F" arrives as "%2F" and stays so.
    std::string key = request.param("key");
    for (const char* part : {"key2", "key3", "key4"})
        if (request.pathParams.count(part)) key += "/" + request.param(part);
    auto miles = [&](double lat, double lng) -> Json {
        return anchor ? Json(gazetteerMiles(anchor->first, anchor->second, lat, lng)) : Json(nullptr);
    };
    const ApiReply missing = errorReply(404, "map_pin_not_found", "Nothing on the map has that key.");
    if (failing_.count(layer)) return errorReply(503, "map_layer_unavailable", "That map layer is not available.");

    if (layer == "colleagues") {
        for (const Metro& m : metros(request.memberId)) {
            if (m.key != key) continue;
            std::size_t mayKnow = 0;
            for (const Json& record : members_.records()) {
                const std::string id = mapText(record, "id");
                if (id == request.memberId || mapText(record, "city") != m.city || mapText(record, "state") != m.state)
                    continue;
                const bool followed = !follows_.select([&](const Json& f) {
                    return f.value("followerId", "") == request.memberId && f.value("followingId", "") == id &&
                           f.value("followType", "") == "user";
                }).empty();
                if (!followed) ++mayKnow;
            }
            Json detail{{"layer", layer}, {"key", m.key}, {"kind", "metro"}, {"label", m.label}};
            if (m.count >= kMapColleagueFloor) detail["count"] = m.count;
            else detail["fewerThan"] = kMapColleagueFloor;
            detail["mayKnow"] = mayKnow;
            detail["actions"] = Json::array({mapAction("invite_colleague"), mapAction("find_people")});
            return jsonReply(std::move(detail));
        }
        return missing;
    }

    std::vector<Placed> all = placed(request, layer);
    if (const auto cell = mapGridCellOfKey(key)) {
        std::vector<const Placed*> inside;
        for (const Placed& p : all) {
            const MapGridCell c = mapGridCellOf(p.point.lat, p.point.lng, cell->zoom);
            if (c.x == cell->x && c.y == cell->y) inside.push_back(&p);
        }
        if (inside.size() < 2) return missing;
        auto distance = [&](const Placed* p) {
            return anchor ? gazetteerMiles(anchor->first, anchor->second, p->point.lat, p->point.lng) : 0.0;
        };
        std::stable_sort(inside.begin(), inside.end(),
                         [&](const Placed* a, const Placed* b) { return distance(a) < distance(b); });
        constexpr std::size_t kNearest = 20;
        Json items = Json::array();
        for (std::size_t i = 0; i < inside.size() && i < kNearest; ++i) {
            Json item{{"key", inside[i]->point.key}, {"title", inside[i]->point.label}};
            if (!inside[i]->subtitle.empty()) item["subtitle"] = inside[i]->subtitle;
            item["distanceMiles"] = miles(inside[i]->point.lat, inside[i]->point.lng);
            items.push_back(std::move(item));
        }
        return jsonReply({{"layer", layer},
                          {"key", key},
                          {"kind", "cluster"},
                          {"count", inside.size()},
                          {"hasMore", inside.size() > kNearest},
                          {"items", std::move(items)},
                          {"actions", Json::array()}});
    }
    for (Placed& p : all) {
        if (p.point.key != key) continue;
        Json detail{{"layer", layer}, {"key", key}, {"kind", "pin"}, {"title", p.point.label}};
        if (!p.subtitle.empty()) detail["subtitle"] = p.subtitle;
        detail["facts"] = std::move(p.facts);
        detail["distanceMiles"] = miles(p.point.lat, p.point.lng);
        detail["inMyReferralNetwork"] = false;
        detail["actions"] = std::move(p.actions);
        return jsonReply(std::move(detail));
    }
    return missing;
}

}  // namespace quorvane::devserver
