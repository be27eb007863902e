#pragma once
// A provider as the national registry describes it, and the answer of one
// validation of an NPI.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

struct NPIPracticeLocation {
    std::optional<std::string> address1;
    std::optional<std::string> address2;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> postalCode;
    std::optional<std::string> phone;
    bool isPrimary = false;
    std::optional<std::string> addressPurpose;

    // "1 Main St, Suite 2, Ann Arbor, MI, 48104, USA" (parts that are empty
    // are left out; the city only together with the state).
    std::string formattedAddress() const;
    friend bool operator==(const NPIPracticeLocation&, const NPIPracticeLocation&) = default;
};

struct ProfessionalLicense {
    std::string licenseNumber;
    std::string licenseState;
    std::optional<std::string> specialty;
    bool isPrimary = false;

    // "licenseNumber", "licenseState", "specialty", "isPrimary", in that order.
    nlohmann::ordered_json toJson() const;
    struct Changes {
        std::optional<std::string> licenseNumber;
        std::optional<std::string> licenseState;
        std::optional<std::string> specialty;
        std::optional<bool> isPrimary;
    };
    ProfessionalLicense copyWith(const Changes& changes) const;
    // Of the number and the state only, as equality.
    std::size_t hashCode() const;

    // Number and state alone make a licence.
    friend bool operator==(const ProfessionalLicense& a, const ProfessionalLicense& b) {
        return a.licenseNumber == b.licenseNumber && a.licenseState == b.licenseState;
    }
};

struct NPIProviderInfo {
    std::string npi;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> credential;
    std::vector<std::string> specialties;
    std::vector<NPIPracticeLocation> practiceLocations;
    std::optional<std::string> licenseNumber;
    std::optional<std::string> licenseState;
    std::vector<ProfessionalLicense> licenses;

    // "Jane Smith" in display case, or "Provider" when a name is missing.
    std::string displayName() const;
    const NPIPracticeLocation* primaryLocation() const;
    // The position name the first known specialty suggests ("endodontist").
    std::optional<std::string> suggestedPosition() const;
};

struct NPIValidationResult {
    bool isValid = false;
    std::optional<std::string> errorMessage;
    std::optional<NPIProviderInfo> providerInfo;
    bool isLoading = false;
    // The digits this answer is for; none for the loading placeholder and a
    // refused format.
    std::optional<std::string> npi;

    static NPIValidationResult loading() { return NPIValidationResult{.isLoading = true}; }
    static NPIValidationResult failure(std::string message, std::optional<std::string> digits = std::nullopt) {
        return NPIValidationResult{.errorMessage = std::move(message), .npi = std::move(digits)};
    }
    // Present, valid and with a provider.
    bool verified() const { return isValid && providerInfo.has_value(); }
};

}  // namespace quorvane
