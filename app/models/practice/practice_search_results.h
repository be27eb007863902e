#pragma once
// What a practice search answers: the practices the backend knows and the
// places its place lookup proposes, with the checks that tell a healthcare
// place from a bakery and the parts of its one-line address.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/practice/practice_model.h"

namespace quorvane {

struct GooglePlaceSuggestion {
    std::string placeId;
    std::string name;
    std::string formattedAddress;
    std::vector<std::string> types;

    // snake_case first, camelCase second; throws json_fields::JsonTypeError
    // for a present value that is not text (or "types" not a list of texts).
    static GooglePlaceSuggestion fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool isHealthcarePractice() const;
    // A plain substring test of the lower-cased name: short keywords match
    // inside longer words too.
    bool hasHealthcareKeywords() const;
    bool isLikelyHealthcare() const { return isHealthcarePractice() || hasHealthcareKeywords(); }
    std::optional<std::string> stateFromAddress() const;
    std::optional<std::string> cityFromAddress() const;
    // The practice this suggestion stands for, with what its address gives.
    PracticeModel asPractice() const;

    friend bool operator==(const GooglePlaceSuggestion&, const GooglePlaceSuggestion&) = default;
};

// The state ("IL") and the city before it in "1 A St, Springfield, IL 62701,
// USA", with the five-digit code after the state when there is one; none
// with fewer than three parts or no part of two capitals.
struct AddressStateAndCity {
    std::string state;
    std::string city;
    std::optional<std::string> postalCode;
};
std::optional<AddressStateAndCity> stateAndCityFromAddress(std::string_view address);

struct PracticeSearchResults {
    std::vector<PracticeModel> practices;
    std::vector<GooglePlaceSuggestion> googleSuggestions;

    static const PracticeSearchResults& empty();
    // The object under "data"; without one the empty answer.
    static PracticeSearchResults fromApiResponse(const nlohmann::ordered_json& body);
    bool hasResults() const { return !practices.empty() || !googleSuggestions.empty(); }

    friend bool operator==(const PracticeSearchResults&, const PracticeSearchResults&) = default;
};

}  // namespace quorvane
