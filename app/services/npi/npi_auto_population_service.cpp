#include "app/services/npi/npi_auto_population_service.h"

#include "app/services/npi/npi_location_service.h"
#include "app/services/npi/npi_validation_service.h"
#include "app/utils/text_formatter.h"
#include "app/utils/unicode_text.h"
#include "platform/time/date_time.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

std::string localNowText() {
    return platform::DateTime::fromWallTime(
               std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()))
        .toIso8601();
}

SuggestionValue textOrNone(const std::optional<std::string>& v) {
    if (!v) return std::monostate{};
    return *v;
}

bool presentValue(const SuggestionValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return false;
    if (const auto* t = std::get_if<std::string>(&v)) return !t->empty();
    return true;
}

Json suggestionJson(const SuggestionValue& v) {
    if (const auto* t = std::get_if<std::string>(&v)) return *t;
    if (const auto* l = std::get_if<UserLocationModel>(&v)) return l->toJson();
    if (const auto* list = std::get_if<std::vector<UserLocationModel>>(&v)) {
        Json out = Json::array();
        for (const auto& l : *list) out.push_back(l.toJson());
        return out;
    }
    return nullptr;
}

std::string formattedOr(const std::string& text, TextFieldType type) {
    std::string f = TextFormatter::formatNPIText(text, type);
    return f.empty() ? text : f;
}

std::optional<std::string> formattedPhone(const std::optional<std::string>& phone) {
    if (!phone) return std::nullopt;
    const std::string d = text::digitsOf(*phone);
    if (d.size() != 10) return phone;
    return "(" + d.substr(0, 3) + ") " + d.substr(3, 3) + "-" + d.substr(6, 4);
}

}  // namespace

const SuggestionValue* NPIFieldSuggestions::find(const std::string& key) const {
    for (const auto& [k, v] : suggestions)
        if (k == key) return &v;
    return nullptr;
}

void NPIFieldSuggestions::set(const std::string& key, SuggestionValue value) {
    for (auto& [k, v] : suggestions) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    suggestions.emplace_back(key, std::move(value));
}

bool NPIFieldSuggestions::hasSuggestions() const {
    for (const auto& [k, v] : suggestions)
        if (presentValue(v)) return true;
    return false;
}

std::vector<std::pair<std::string, std::string>> NPIFieldSuggestions::nonEmptySuggestions() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [k, v] : suggestions)
        if (const auto* t = std::get_if<std::string>(&v); t && !t->empty()) out.emplace_back(k, *t);
    return out;
}

Json NPIFieldSuggestions::toJson() const {
    Json s = Json::object();
    for (const auto& [k, v] : suggestions) s[k] = suggestionJson(v);
    return Json{{"suggestions", std::move(s)},
                {"metadata", metadata},
                {"isValid", isValid},
                {"errorMessage", errorMessage ? Json(*errorMessage) : Json(nullptr)},
                {"timestamp", localNowText()}};
}

const NPIPracticeLocation* getPrimaryLocation(const NPIProviderInfo& provider) {
    for (const auto& l : provider.practiceLocations)
        if (l.isPrimary) return &l;
    return provider.practiceLocations.empty() ? nullptr : &provider.practiceLocations.front();
}

NPIAutoPopulationService::NPIAutoPopulationService(std::shared_ptr<platform::Vexo> backendVexo)
    : validation_(std::make_shared<NPIValidationService>(backendVexo)),
      locations_(backendVexo ? std::make_shared<NPILocationService>(backendVexo) : nullptr) {}

NPIAutoPopulationService::~NPIAutoPopulationService() = default;

std::optional<std::string> NPIAutoPopulationService::generatePracticeName(const NPIProviderInfo& p) {
    std::vector<std::string> names;
    for (const auto* n : {&p.firstName, &p.lastName})
        if (*n && !(*n)->empty()) names.push_back(TextFormatter::formatNPIText(**n, TextFieldType::name));
    if (names.empty()) return std::nullopt;
    std::string out = text::join(names, " ");
    if (p.credential && !p.credential->empty()) out += ", " + *p.credential;
    return text::trim(out);
}

std::optional<UserLocationModel> NPIAutoPopulationService::createLocationModelFromNPI(
    const NPIPracticeLocation& a, const std::optional<std::string>& name, LocationType type, bool isPrimary) {
    try {
        if (!a.address1 || !a.city || !a.state || !a.postalCode) return std::nullopt;
        UserLocationModel l;
        l.locationType = type;
        l.addressLine1 = formattedOr(*a.address1, TextFieldType::address);
        if (a.address2) l.addressLine2 = formattedOr(*a.address2, TextFieldType::address);
        l.city = formattedOr(*a.city, TextFieldType::city);
        l.state = formattedOr(*a.state, TextFieldType::state);
        l.postalCode = TextFormatter::cleanZipCode(*a.postalCode).value_or("");
        l.country = "USA";
        // Not located yet: the coordinates stay unknown rather than 0, 0.
        l.isPrimary = isPrimary;
        l.isPublic = true;
        if (name) l.practiceName = formattedOr(*name, TextFieldType::businessName);
        l.practicePhone = formattedPhone(a.phone);
        return l;
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<UserLocationModel> NPIAutoPopulationService::getAllLocationModels(
    const NPIProviderInfo& provider, const std::optional<std::string>& practiceName) const {
    std::vector<UserLocationModel> out;
    const auto& all = provider.practiceLocations;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const NPIPracticeLocation& a = all[i];
        const bool mailing = a.addressPurpose && text::toLower(*a.addressPurpose) == "mailing";
        const LocationType type = mailing ? LocationType::home : LocationType::practice;
        std::optional<std::string> name = practiceName;
        if (name && all.size() > 3 && type == LocationType::practice)
            name = *name + " - Location " + std::to_string(i + 1);
        if (auto l = createLocationModelFromNPI(a, name, type, i == 0)) out.push_back(std::move(*l));
    }
    return out;
}

NPIFieldSuggestions NPIAutoPopulationService::suggestionsFor(const NPIProviderInfo& p) {
    NPIFieldSuggestions s;
    const NPIPracticeLocation* location = getPrimaryLocation(p);
    const std::optional<std::string> practiceName = generatePracticeName(p);
    auto field = [&](auto member) -> std::optional<std::string> {
        return location ? location->*member : std::optional<std::string>();
    };
    s.set("firstName", textOrNone(TextFormatter::formatNPIText(p.firstName, TextFieldType::name)));
    s.set("lastName", textOrNone(TextFormatter::formatNPIText(p.lastName, TextFieldType::name)));
    s.set("address", textOrNone(TextFormatter::formatNPIText(field(&NPIPracticeLocation::address1),
                                                             TextFieldType::address)));
    s.set("city", textOrNone(TextFormatter::formatNPIText(field(&NPIPracticeLocation::city), TextFieldType::city)));
    s.set("state", textOrNone(TextFormatter::formatNPIText(field(&NPIPracticeLocation::state), TextFieldType::state)));
    s.set("zipcode", textOrNone(TextFormatter::cleanZipCode(field(&NPIPracticeLocation::postalCode))));
    s.set("phone", textOrNone(field(&NPIPracticeLocation::phone)));
    s.set("practiceName", textOrNone(TextFormatter::formatNPIText(practiceName, TextFieldType::businessName)));
    s.set("position", textOrNone(p.suggestedPosition()));
    if (location) {
        s.set("formattedAddress",
              textOrNone(TextFormatter::formatNPIText(location->formattedAddress(), TextFieldType::address)));
        s.set("practicePhone", textOrNone(location->phone));
        if (auto l = createLocationModelFromNPI(*location, practiceName)) s.set("location", std::move(*l));
    }
    std::vector<UserLocationModel> all = getAllLocationModels(p, practiceName);
    if (!all.empty()) s.set("allLocations", std::move(all));
    if (locations_ && location) {
        // The lookup runs on after this service may be gone: its
        // continuation keeps the location service alive until it ends.
        auto geocoding = locations_->geocodeNPIAddress(location->address1.value_or(""), location->city.value_or(""),
                                                       location->postalCode.value_or(""), location->state.value_or(""));
        geocoding.then([keep = locations_](const std::optional<nlohmann::ordered_json>&) {}).ignore();
    }
    s.metadata["last_updated"] = localNowText();
    for (const auto& [k, v] : s.suggestions)
        if (presentValue(v)) s.metadata[k] = "npi_data";
    s.isValid = true;
    return s;
}

platform::Future<NPIFieldSuggestions> NPIAutoPopulationService::generateSuggestions(std::string npi) {
    std::optional<NPIFieldSuggestions> out;
    try {
        auto pending = validation_->validateNPI(std::move(npi));
        auto result = co_await std::move(pending);
        if (!result.isValid || !result.providerInfo) co_return NPIFieldSuggestions{};
        out = suggestionsFor(*result.providerInfo);
    } catch (const std::exception& e) {
        NPIFieldSuggestions failed;
        failed.isValid = false;
        failed.errorMessage = std::string("Failed to generate suggestions: ") + e.what();
        out = std::move(failed);
    }
    co_return std::move(*out);
}

}  // namespace quorvane
