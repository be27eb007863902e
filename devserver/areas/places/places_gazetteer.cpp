#include "devserver/areas/places/places_gazetteer.h"

#include "platform/base/ascii.h"

#include <algorithm>
#include <cmath>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : platform::asciiLower(text)) {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!word.empty()) out.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

Json component(const std::string& longName, const std::string& shortName, std::vector<std::string> types) {
    return Json{{"long_name", longName}, {"short_name", shortName}, {"types", std::move(types)}};
}

Json periodPoint(int day, const char* time) { return Json{{"day", day}, {"time", time}}; }

}  // namespace

std::string GazetteerPlace::formattedAddress() const {
    return street() + ", " + city + ", " + state + " " + zip + ", USA";
}

const std::vector<GazetteerPlace>& gazetteer() {
    using H = PlaceHours;
    static const std::vector<GazetteerPlace> places = {
        {"qv-place-reyes-family-dentistry", "Reyes Family Dentistry", "120", "Main St", "Ann Arbor", "MI", "Michigan",
         "48104", 42.28083, -83.74804, H::weekdays, "(734) 555-0100", "https://reyesfamilydental.example"},
        {"qv-place-washtenaw-1400", "1400 Washtenaw Ave", "1400", "Washtenaw Ave", "Ann Arbor", "MI", "Michigan",
         "48104", 42.27652, -83.73296, H::none, "", ""},
        {"qv-place-umich-state-st", "University of Michigan", "500", "S State St", "Ann Arbor", "MI", "Michigan",
         "48109", 42.27410, -83.74069, H::none, "", ""},
        {"qv-place-umich-dentistry", "University of Michigan School of Dentistry", "1011", "N University Ave",
         "Ann Arbor", "MI", "Michigan", "48109", 42.28470, -83.73600, H::weekdays, "(734) 555-0180",
         "https://dent.umich.example"},
        {"qv-place-chen-endodontics", "Chen Endodontics", "455", "Market St", "San Francisco", "CA", "California",
         "94105", 37.79074, -122.39898, H::lunchBreak, "(415) 555-0199", "https://chenendo.example"},
        {"qv-place-ferry-building", "Ferry Building", "1", "Ferry Building", "San Francisco", "CA", "California",
         "94111", 37.79554, -122.39371, H::none, "", ""},
        {"qv-place-sf-city-hall", "San Francisco City Hall", "1", "Dr Carlton B Goodlett Pl", "San Francisco", "CA",
         "California", "94102", 37.77930, -122.41930, H::none, "", ""},
        {"qv-place-beacon-orthodontics", "Beacon Hill Orthodontics", "9", "Beacon St", "Boston", "MA", "Massachusetts",
         "02108", 42.35788, -71.06206, H::weekdays, "(617) 555-0143", "https://beaconortho.example"},
        {"qv-place-kendall-main", "1 Main St", "1", "Main St", "Cambridge", "MA", "Massachusetts", "02142", 42.36250,
         -71.08170, H::none, "", ""},
        {"qv-place-empire-state", "Empire State Building", "350", "Fifth Avenue", "New York", "NY", "New York",
         "10118", 40.74844, -73.98566, H::none, "", ""},
        {"qv-place-wall-street-11", "11 Wall St", "11", "Wall St", "New York", "NY", "New York", "10005", 40.70687,
         -74.01126, H::none, "", ""},
        {"qv-place-met-museum", "The Metropolitan Museum of Art", "1000", "5th Ave", "New York", "NY", "New York",
         "10028", 40.77938, -73.96317, H::none, "", ""},
        {"qv-place-white-house", "The White House", "1600", "Pennsylvania Ave NW", "Washington", "DC",
         "District of Columbia", "20500", 38.89768, -77.03655, H::none, "", ""},
        {"qv-place-willis-tower", "Willis Tower", "233", "S Wacker Dr", "Chicago", "IL", "Illinois", "60606", 41.87887,
         -87.63591, H::none, "", ""},
        {"qv-place-texas-capitol-area", "600 Congress Ave", "600", "Congress Ave", "Austin", "TX", "Texas", "78701",
         30.26860, -97.74280, H::none, "", ""},
        {"qv-place-mcallen-main", "McAllen Smiles", "350", "Main St", "McAllen", "TX", "Texas", "78501", 26.20340,
         -98.23000, H::weekdays, "(956) 555-0122", ""},
        {"qv-place-liu-downtown", "Liu Dental Group Downtown", "1200", "5th Ave", "Seattle", "WA", "Washington",
         "98101", 47.60940, -122.33360, H::lunchBreak, "(206) 555-0110", "https://liudental.example"},
        {"qv-place-space-needle", "Space Needle", "400", "Broad St", "Seattle", "WA", "Washington", "98109", 47.62050,
         -122.34930, H::none, "", ""},
        {"qv-place-liu-fremont", "Liu Dental Group Fremont", "2101", "N Northlake Way", "Seattle", "WA", "Washington",
         "98103", 47.64800, -122.33400, H::weekdays, "(206) 555-0111", "https://liudental.example"},
        {"qv-place-liu-bellevue", "Liu Dental Group Bellevue", "10500", "NE 8th St", "Bellevue", "WA", "Washington",
         "98004", 47.61690, -122.20100, H::weekdays, "(425) 555-0112", "https://liudental.example"},
        {"qv-place-eastside-emergency", "Eastside Emergency Dental Care", "3000", "Landerholm Cir SE", "Bellevue", "WA",
         "Washington", "98007", 47.58500, -122.14800, H::aroundTheClock, "(425) 555-0113", ""},
        {"qv-place-orlando-orange", "400 S Orange Ave", "400", "S Orange Ave", "Orlando", "FL", "Florida", "32801",
         28.53800, -81.37900, H::none, "", ""},
        {"qv-place-la-figueroa", "1111 S Figueroa St", "1111", "S Figueroa St", "Los Angeles", "CA", "California",
         "90015", 34.04300, -118.26700, H::none, "", ""},
        {"qv-place-santa-monica-pier", "Santa Monica Pier", "200", "Santa Monica Pier", "Santa Monica", "CA",
         "California", "90401", 34.00920, -118.49760, H::none, "", ""},
        {"qv-place-las-vegas-blvd", "3600 S Las Vegas Blvd", "3600", "S Las Vegas Blvd", "Las Vegas", "NV", "Nevada",
         "89109", 36.11470, -115.17280, H::none, "", ""},
        {"qv-place-phoenix-jefferson", "2 E Jefferson St", "2", "E Jefferson St", "Phoenix", "AZ", "Arizona", "85004",
         33.44600, -112.07300, H::none, "", ""},
        {"qv-place-atlanta-peachtree", "100 Peachtree St NW", "100", "Peachtree St NW", "Atlanta", "GA", "Georgia",
         "30303", 33.75700, -84.38900, H::none, "", ""},
        {"qv-place-st-louis-clark", "700 Clark Ave", "700", "Clark Ave", "St. Louis", "MO", "Missouri", "63102",
         38.62260, -90.19280, H::none, "", ""},
        {"qv-place-denver-lincoln", "1700 Lincoln St", "1700", "Lincoln St", "Denver", "CO", "Colorado", "80203",
         39.74430, -104.98600, H::none, "", ""},
        {"qv-place-honolulu-beretania", "900 S Beretania St", "900", "S Beretania St", "Honolulu", "HI", "Hawaii",
         "96814", 21.30300, -157.84900, H::none, "", ""},
    };
    return places;
}

const GazetteerPlace* placeById(const std::string& placeId) {
    for (const auto& p : gazetteer())
        if (p.placeId == placeId) return &p;
    return nullptr;
}

std::vector<const GazetteerPlace*> placesMatching(const std::string& input, std::size_t limit) {
    std::vector<const GazetteerPlace*> out;
    const std::vector<std::string> words = wordsOf(input);
    if (words.empty()) return out;
    for (const auto& p : gazetteer()) {
        const std::string haystack = platform::asciiLower(p.formattedAddress() + " " + p.name + " " + p.stateName);
        bool all = true;
        for (const std::string& w : words) all = all && haystack.find(w) != std::string::npos;
        if (all) out.push_back(&p);
        if (out.size() == limit) break;
    }
    return out;
}

const GazetteerPlace* placeInCity(const std::string& city, const std::string& state) {
    if (city.empty()) return nullptr;
    for (const GazetteerPlace& place : gazetteer())
        if (place.city == city && place.state == state) return &place;
    return nullptr;
}

double gazetteerMiles(double lat1, double lng1, double lat2, double lng2) {
    constexpr double kEarthMiles = 3958.8;
    constexpr double kRad = M_PI / 180.0;
    const double dLat = (lat2 - lat1) * kRad;
    const double dLng = (lng2 - lng1) * kRad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLng / 2) * std::sin(dLng / 2);
    return 2 * kEarthMiles * std::asin(std::min(1.0, std::sqrt(a)));
}

const GazetteerPlace* placeAtAddress(const std::string& address) {
    const std::string lower = platform::asciiLower(address);
    for (const auto& p : gazetteer()) {
        if (lower.find(platform::asciiLower(p.street())) != std::string::npos &&
            lower.find(p.zip.substr(0, 5)) != std::string::npos)
            return &p;
    }
    return nullptr;
}

Json predictionOf(const GazetteerPlace& p) {
    return Json{{"description", p.formattedAddress()},
                {"place_id", p.placeId},
                {"structured_formatting",
                 {{"main_text", p.street()}, {"secondary_text", p.city + ", " + p.state + ", USA"}}},
                {"types", Json::array({"street_address"})}};
}

Json detailsOf(const GazetteerPlace& p) {
    Json components = Json::array({component(p.streetNumber, p.streetNumber, {"street_number"}),
                                   component(p.route, p.route, {"route"}),
                                   component(p.city, p.city, {"locality", "political"}),
                                   component(p.stateName, p.state, {"administrative_area_level_1", "political"}),
                                   component("United States", "US", {"country", "political"}),
                                   component(p.zip, p.zip, {"postal_code"})});
    return Json{{"place_id", p.placeId},
                {"name", p.name},
                {"formatted_address", p.formattedAddress()},
                {"geometry", {{"location", {{"lat", p.lat}, {"lng", p.lng}}}}},
                {"address_components", std::move(components)}};
}

Json periodsOf(const GazetteerPlace& p) {
    Json periods = Json::array();
    switch (p.hours) {
        case PlaceHours::none: break;
        case PlaceHours::weekdays:
            for (int d = 1; d <= 5; ++d) periods.push_back({{"open", periodPoint(d, "0800")}, {"close", periodPoint(d, "1700")}});
            break;
        case PlaceHours::lunchBreak:
            for (int d = 1; d <= 5; ++d) {
                periods.push_back({{"open", periodPoint(d, "0800")}, {"close", periodPoint(d, "1200")}});
                periods.push_back({{"open", {{"day", d}, {"hour", 13}, {"minute", 0}}},
                                   {"close", {{"day", d}, {"hour", 17}, {"minute", 0}}}});
            }
            break;
        case PlaceHours::aroundTheClock:
            // The place service's way of saying "always open".
            periods.push_back({{"open", periodPoint(0, "0000")}});
            break;
    }
    return periods;
}

}  // namespace quorvane::devserver
