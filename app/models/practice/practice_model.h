#pragma once
// A dental or medical practice (one office; a chain's office is one of its
// locations) as the practice routes send it. Read from snake_case keys
// only; written back under the field names.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/search_result_type.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct PracticeModel {
    using Texts = std::vector<std::string>;

    std::string id;
    std::optional<std::string> googlePlaceId;
    std::string practiceName;
    std::optional<std::string> practiceType;
    std::optional<std::string> specialtyFocus;
    std::optional<std::string> addressLine1;
    std::optional<std::string> addressLine2;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> country = std::string("USA");
    std::optional<std::string> postalCode;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<std::string> formattedAddress;
    std::optional<std::string> phone;
    std::optional<std::string> internationalPhone;
    std::optional<std::string> website;
    std::optional<std::string> email;
    std::optional<std::string> fax;
    // The backend's object, kept as sent.
    std::optional<nlohmann::ordered_json> businessHours;
    std::optional<std::string> sizeCategory;
    std::optional<std::string> ownershipType;
    std::optional<std::int64_t> yearEstablished;
    std::optional<std::int64_t> numberOfProviders;
    std::int64_t numberOfLocations = 1;
    std::optional<std::string> parentOrganizationId;
    std::optional<std::string> chainName;
    std::optional<std::string> locationIdentifier;
    std::optional<std::string> franchiseId;
    std::optional<std::string> practiceNpi;
    std::optional<std::string> taxId;
    std::optional<std::string> deaNumber;
    std::optional<std::string> medicaidProviderNumber;
    std::optional<std::string> medicareProviderNumber;
    std::optional<std::string> stateLicenseNumber;
    std::optional<Texts> insuranceAccepted;
    std::optional<Texts> paymentMethods;
    bool acceptsMedicaid = false;
    bool acceptsMedicare = false;
    std::optional<Texts> amenities;
    std::optional<Texts> technologies;
    std::optional<Texts> servicesOffered;
    bool isVerified = false;
    std::optional<std::string> verificationSource;
    std::optional<platform::DateTime> verificationDate;
    std::optional<std::string> verifiedBy;
    std::optional<std::string> verificationNotes;
    std::optional<double> googleRating;
    std::optional<std::int64_t> googleReviewsCount;
    std::optional<std::int64_t> googlePriceLevel;
    std::optional<Texts> googleTypes;
    std::optional<Texts> googlePhotos;
    std::optional<std::string> spaceId;
    bool isPublic = true;
    bool isActive = true;
    bool isHiring = false;
    bool temporarilyClosed = false;
    bool permanentlyClosed = false;
    std::optional<Texts> searchTags;
    std::optional<std::string> description;
    std::optional<std::string> tagline;
    std::optional<platform::DateTime> createdAt;
    std::optional<platform::DateTime> updatedAt;
    std::optional<std::string> createdBy;
    std::optional<std::string> updatedBy;
    std::optional<std::string> dataSource;
    std::optional<platform::DateTime> lastSyncDate;
    std::optional<std::string> syncStatus;

    // Throws json_fields::JsonTypeError without a text "id" and
    // "practice_name" or for a value of another JSON type than its field;
    // dates and list or map texts that do not parse read as null.
    static PracticeModel fromDatabase(const nlohmann::ordered_json& json);
    // Every field under its own name, in field order, nulls included.
    nlohmann::ordered_json toJson() const;

    bool supportsMultiLocationMembership() const;
    // "Austin, TX", "Austin", "TX" or "Location not specified".
    std::string locationSummary() const;
    // "Smile Co - Downtown", "Smile Co - Austin" for a chain's office.
    std::string displayNameWithLocation() const;
    SearchResultType resultType() const { return SearchResultType::practice; }

    friend bool operator==(const PracticeModel&, const PracticeModel&) = default;
};

}  // namespace quorvane
