#pragma once
// About thirty US addresses with their real coordinates, in the shapes the
// place service answers: predictions, details, a practice's place record
// and its opening hours. Nothing here reaches the outside network.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quorvane::devserver {

enum class PlaceHours { none, weekdays, lunchBreak, aroundTheClock };

struct GazetteerPlace {
    std::string placeId;  // "qv-place-empire-state"
    std::string name;
    std::string streetNumber;
    std::string route;
    std::string city;
    std::string state;      // short, "NY"
    std::string stateName;  // "New York"
    std::string zip;
    double lat = 0;
    double lng = 0;
    PlaceHours hours = PlaceHours::none;
    std::string phone;
    std::string website;

    std::string street() const { return streetNumber + " " + route; }
    // "350 Fifth Avenue, New York, NY 10118, USA".
    std::string formattedAddress() const;
};

const std::vector<GazetteerPlace>& gazetteer();
const GazetteerPlace* placeById(const std::string& placeId);
// The first place in that city and state ("NY"); none for an empty city.
const GazetteerPlace* placeInCity(const std::string& city, const std::string& state);
// Great-circle miles between two points.
double gazetteerMiles(double lat1, double lng1, double lat2, double lng2);
// Every word of `input` (ASCII case ignored, commas dropped) is in the
// place's address or name; at most `limit`, in gazetteer order.
std::vector<const GazetteerPlace*> placesMatching(const std::string& input, std::size_t limit = 5);
// The place whose street and ZIP code the one-line address holds.
const GazetteerPlace* placeAtAddress(const std::string& address);

nlohmann::ordered_json predictionOf(const GazetteerPlace& place);
nlohmann::ordered_json detailsOf(const GazetteerPlace& place);
// The periods of its hours, as the place service lists them.
nlohmann::ordered_json periodsOf(const GazetteerPlace& place);

}  // namespace quorvane::devserver
