#include "app/models/practice/practice_search_results.h"

#include <algorithm>
#include <array>

#include "app/utils/json_fields.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<std::string_view, 10> kHealthcarePlaceTypes{
    "dentist", "dental_clinic", "doctor", "hospital", "medical_center",
    "health", "clinic", "physiotherapist", "pharmacy", "drugstore"};

constexpr std::array<std::string_view, 46> kHealthcareKeywords{
    "dental", "dentist", "dentistry", "dds", "dmd", "orthodont", "endodont", "periodont", "prosthodont",
    "pedodont", "pediatric dent", "oral surgery", "oral surgeon", "maxillofacial", "omfs", "oral radiol",
    "dental radiol", "oral and maxillofacial radiol", "dental anesth", "oral anesth", "orofacial pain",
    "orofacial", "oral medicine", "oral pathol", "dental public health", "medical", "clinic", "health",
    "healthcare", "doctor", "physician", "md", "do", "family practice", "specialist", "cosmetic dent",
    "implant", "surgery", "family dent", "general dent", "sedation dent", "sleep dent", "holistic dent",
    "biological dent", "emergency dent", "urgent dent"};

std::string_view trimmedPart(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Two capitals, optionally blanks and five digits.
bool stateLike(std::string_view part) {
    if (part.size() < 2 || !isUpper(part[0]) || !isUpper(part[1])) return false;
    if (part.size() == 2) return true;
    std::size_t i = 2;
    while (i < part.size() && isBlank(part[i])) ++i;
    if (i == 2) return false;
    const std::string_view rest = part.substr(i);
    return rest.size() == 5 && std::all_of(rest.begin(), rest.end(), isDigit);
}

std::string suggestionText(const Json& json, std::initializer_list<const char*> keys) {
    const json_fields::Found f = json_fields::firstNonNull(json, keys);
    return f ? json_fields::asText(*f.value, f.key) : std::string();
}

}  // namespace

std::optional<AddressStateAndCity> stateAndCityFromAddress(std::string_view address) {
    if (address.empty()) return std::nullopt;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = address.find(',', start);
        parts.push_back(trimmedPart(address.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (parts.size() < 3) return std::nullopt;
    for (std::size_t i = parts.size() - 2; i >= 1; --i) {
        if (!stateLike(parts[i])) continue;
        AddressStateAndCity found{std::string(parts[i].substr(0, 2)), std::string(parts[i - 1]), std::nullopt};
        if (parts[i].size() > 2) found.postalCode = std::string(parts[i].substr(parts[i].size() - 5));
        return found;
    }
    return std::nullopt;
}

GooglePlaceSuggestion GooglePlaceSuggestion::fromJson(const Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("suggestion", "an object");
    GooglePlaceSuggestion s;
    s.placeId = suggestionText(json, {"place_id", "placeId"});
    s.name = suggestionText(json, {"name"});
    s.formattedAddress = suggestionText(json, {"formatted_address", "formattedAddress"});
    if (const Json* types = json_fields::nonNull(json, "types")) {
        if (!types->is_array()) throw json_fields::JsonTypeError("types", "a list");
        for (const Json& t : *types) s.types.push_back(json_fields::asText(t, "types"));
    }
    return s;
}

Json GooglePlaceSuggestion::toJson() const {
    return Json{{"place_id", placeId}, {"name", name}, {"formatted_address", formattedAddress}, {"types", types}};
}

bool GooglePlaceSuggestion::isHealthcarePractice() const {
    return std::any_of(types.begin(), types.end(), [](const std::string& t) {
        return std::find(kHealthcarePlaceTypes.begin(), kHealthcarePlaceTypes.end(), t) != kHealthcarePlaceTypes.end();
    });
}

bool GooglePlaceSuggestion::hasHealthcareKeywords() const {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); });
    return std::any_of(kHealthcareKeywords.begin(), kHealthcareKeywords.end(),
                       [&](std::string_view k) { return lower.find(k) != std::string::npos; });
}

std::optional<std::string> GooglePlaceSuggestion::stateFromAddress() const {
    auto found = stateAndCityFromAddress(formattedAddress);
    return found ? std::optional<std::string>(found->state) : std::nullopt;
}

std::optional<std::string> GooglePlaceSuggestion::cityFromAddress() const {
    auto found = stateAndCityFromAddress(formattedAddress);
    return found ? std::optional<std::string>(found->city) : std::nullopt;
}

PracticeModel GooglePlaceSuggestion::asPractice() const {
    PracticeModel p;
    p.googlePlaceId = placeId;
    p.practiceName = name;
    p.formattedAddress = formattedAddress;
    if (auto found = stateAndCityFromAddress(formattedAddress)) {
        p.city = found->city;
        p.state = found->state;
        p.postalCode = found->postalCode;
    }
    return p;
}

const PracticeSearchResults& PracticeSearchResults::empty() {
    static const PracticeSearchResults none;
    return none;
}

PracticeSearchResults PracticeSearchResults::fromApiResponse(const Json& body) {
    const Json* data = json_fields::nonNull(body, "data");
    if (!data) return {};
    PracticeSearchResults results;
    if (const Json* practices = json_fields::nonNull(*data, "practices")) {
        if (!practices->is_array()) throw json_fields::JsonTypeError("practices", "a list");
        results.practices.reserve(practices->size());
        for (const Json& p : *practices) results.practices.push_back(PracticeModel::fromDatabase(p));
    }
    if (const Json* places = json_fields::nonNull(*data, "google_suggestions")) {
        if (!places->is_array()) throw json_fields::JsonTypeError("google_suggestions", "a list");
        results.googleSuggestions.reserve(places->size());
        for (const Json& s : *places) results.googleSuggestions.push_back(GooglePlaceSuggestion::fromJson(s));
    }
    return results;
}

}  // namespace quorvane
