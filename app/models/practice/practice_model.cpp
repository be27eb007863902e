#include "app/models/practice/practice_model.h"

#include "app/utils/json_fields.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;
using json_fields::JsonTypeError;

// Reads one practice object; a key index keeps the 68 lookups cheap.
class PracticeReader {
public:
    explicit PracticeReader(const Json& json) : index_(json) {}

    const Json* value(const char* key) const {
        const Json* v = index_.find(key);
        return v && !v->is_null() ? v : nullptr;
    }
    std::optional<std::string> text(const char* key) const {
        const Json* v = value(key);
        return v ? std::optional<std::string>(json_fields::asText(*v, key)) : std::nullopt;
    }
    std::optional<double> real(const char* key) const {
        const Json* v = value(key);
        if (!v) return std::nullopt;
        if (!v->is_number()) throw JsonTypeError(key, "a number");
        return v->get<double>();
    }
    std::optional<std::int64_t> integer(const char* key) const {
        const Json* v = value(key);
        return v ? std::optional<std::int64_t>(json_fields::asInteger(*v, key)) : std::nullopt;
    }
    bool flag(const char* key, bool fallback) const {
        const Json* v = value(key);
        return v ? json_fields::asFlag(*v, key) : fallback;
    }
    std::optional<platform::DateTime> dateTime(const char* key) const {
        const Json* v = value(key);
        if (!v) return std::nullopt;
        return platform::DateTime::parse(v->is_string() ? v->get_ref<const std::string&>() : v->dump());
    }
    // An array of texts, or a text holding one; anything else is null.
    std::optional<PracticeModel::Texts> list(const char* key) const {
        const Json* v = value(key);
        if (!v) return std::nullopt;
        Json decoded;
        if (v->is_string()) {
            decoded = Json::parse(v->get_ref<const std::string&>(), nullptr, false);
            if (decoded.is_discarded()) return std::nullopt;
            v = &decoded;
        }
        if (!v->is_array()) return std::nullopt;
        PracticeModel::Texts out;
        out.reserve(v->size());
        for (const Json& e : *v) out.push_back(e.is_string() ? e.get<std::string>() : e.dump());
        return out;
    }
    // An object, or a text holding one; anything else is null.
    std::optional<Json> object(const char* key) const {
        const Json* v = value(key);
        if (!v) return std::nullopt;
        if (v->is_object()) return *v;
        if (!v->is_string()) return std::nullopt;
        Json decoded = Json::parse(v->get_ref<const std::string&>(), nullptr, false);
        if (decoded.is_discarded() || !decoded.is_object()) return std::nullopt;
        return decoded;
    }

private:
    json_fields::KeyIndex index_;
};

Json orNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json orNull(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }
Json orNull(const std::optional<std::int64_t>& v) { return v ? Json(*v) : Json(nullptr); }
Json orNull(const std::optional<PracticeModel::Texts>& v) { return v ? Json(*v) : Json(nullptr); }
Json orNull(const std::optional<Json>& v) { return v ? *v : Json(nullptr); }
Json orNull(const std::optional<platform::DateTime>& v) { return v ? Json(v->toIso8601()) : Json(nullptr); }

bool filled(const std::optional<std::string>& v) { return v && !v->empty(); }

}  // namespace

PracticeModel PracticeModel::fromDatabase(const Json& json) {
    if (!json.is_object()) throw JsonTypeError("practice", "an object");
    const PracticeReader r(json);
    PracticeModel p;
    p.id = json_fields::requiredText(json, "id");
    p.googlePlaceId = r.text("google_place_id");
    p.practiceName = json_fields::requiredText(json, "practice_name");
    p.practiceType = r.text("practice_type");
    p.specialtyFocus = r.text("specialty_focus");
    p.addressLine1 = r.text("address_line1");
    p.addressLine2 = r.text("address_line2");
    p.city = r.text("city");
    p.state = r.text("state");
    p.country = r.text("country").value_or("USA");
    p.postalCode = r.text("postal_code");
    p.latitude = r.real("latitude");
    p.longitude = r.real("longitude");
    p.formattedAddress = r.text("formatted_address");
    p.phone = r.text("phone");
    p.internationalPhone = r.text("international_phone");
    p.website = r.text("website");
    p.email = r.text("email");
    p.fax = r.text("fax");
    p.businessHours = r.object("business_hours");
    p.sizeCategory = r.text("size_category");
    p.ownershipType = r.text("ownership_type");
    p.yearEstablished = r.integer("year_established");
    p.numberOfProviders = r.integer("number_of_providers");
    p.numberOfLocations = r.integer("number_of_locations").value_or(1);
    p.parentOrganizationId = r.text("parent_organization_id");
    p.chainName = r.text("chain_name");
    p.locationIdentifier = r.text("location_identifier");
    p.franchiseId = r.text("franchise_id");
    p.practiceNpi = r.text("practice_npi");
    p.taxId = r.text("tax_id");
    p.deaNumber = r.text("dea_number");
    p.medicaidProviderNumber = r.text("medicaid_provider_number");
    p.medicareProviderNumber = r.text("medicare_provider_number");
    p.stateLicenseNumber = r.text("state_license_number");
    p.insuranceAccepted = r.list("insurance_accepted");
    p.paymentMethods = r.list("payment_methods");
    p.acceptsMedicaid = r.flag("accepts_medicaid", false);
    p.acceptsMedicare = r.flag("accepts_medicare", false);
    p.amenities = r.list("amenities");
    p.technologies = r.list("technologies");
    p.servicesOffered = r.list("services_offered");
    p.isVerified = r.flag("is_verified", false);
    p.verificationSource = r.text("verification_source");
    p.verificationDate = r.dateTime("verification_date");
    p.verifiedBy = r.text("verified_by");
    p.verificationNotes = r.text("verification_notes");
    p.googleRating = r.real("google_rating");
    p.googleReviewsCount = r.integer("google_reviews_count");
    p.googlePriceLevel = r.integer("google_price_level");
    p.googleTypes = r.list("google_types");
    p.googlePhotos = r.list("google_photos");
    p.spaceId = r.text("space_id");
    p.isPublic = r.flag("is_public", true);
    p.isActive = r.flag("is_active", true);
    p.isHiring = r.flag("is_hiring", false);
    p.temporarilyClosed = r.flag("temporarily_closed", false);
    p.permanentlyClosed = r.flag("permanently_closed", false);
    p.searchTags = r.list("search_tags");
    p.description = r.text("description");
    p.tagline = r.text("tagline");
    p.createdAt = r.dateTime("created_at");
    p.updatedAt = r.dateTime("updated_at");
    p.createdBy = r.text("created_by");
    p.updatedBy = r.text("updated_by");
    p.dataSource = r.text("data_source");
    p.lastSyncDate = r.dateTime("last_sync_date");
    p.syncStatus = r.text("sync_status");
    return p;
}

Json PracticeModel::toJson() const {
    return Json{{"id", id},
                {"googlePlaceId", orNull(googlePlaceId)},
                {"practiceName", practiceName},
                {"practiceType", orNull(practiceType)},
                {"specialtyFocus", orNull(specialtyFocus)},
                {"addressLine1", orNull(addressLine1)},
                {"addressLine2", orNull(addressLine2)},
                {"city", orNull(city)},
                {"state", orNull(state)},
                {"country", orNull(country)},
                {"postalCode", orNull(postalCode)},
                {"latitude", orNull(latitude)},
                {"longitude", orNull(longitude)},
                {"formattedAddress", orNull(formattedAddress)},
                {"phone", orNull(phone)},
                {"internationalPhone", orNull(internationalPhone)},
                {"website", orNull(website)},
                {"email", orNull(email)},
                {"fax", orNull(fax)},
                {"businessHours", orNull(businessHours)},
                {"sizeCategory", orNull(sizeCategory)},
                {"ownershipType", orNull(ownershipType)},
                {"yearEstablished", orNull(yearEstablished)},
                {"numberOfProviders", orNull(numberOfProviders)},
                {"numberOfLocations", numberOfLocations},
                {"parentOrganizationId", orNull(parentOrganizationId)},
                {"chainName", orNull(chainName)},
                {"locationIdentifier", orNull(locationIdentifier)},
                {"franchiseId", orNull(franchiseId)},
                {"practiceNpi", orNull(practiceNpi)},
                {"taxId", orNull(taxId)},
                {"deaNumber", orNull(deaNumber)},
                {"medicaidProviderNumber", orNull(medicaidProviderNumber)},
                {"medicareProviderNumber", orNull(medicareProviderNumber)},
                {"stateLicenseNumber", orNull(stateLicenseNumber)},
                {"insuranceAccepted", orNull(insuranceAccepted)},
                {"paymentMethods", orNull(paymentMethods)},
                {"acceptsMedicaid", acceptsMedicaid},
                {"acceptsMedicare", acceptsMedicare},
                {"amenities", orNull(amenities)},
                {"technologies", orNull(technologies)},
                {"servicesOffered", orNull(servicesOffered)},
                {"isVerified", isVerified},
                {"verificationSource", orNull(verificationSource)},
                {"verificationDate", orNull(verificationDate)},
                {"verifiedBy", orNull(verifiedBy)},
                {"verificationNotes", orNull(verificationNotes)},
                {"googleRating", orNull(googleRating)},
                {"googleReviewsCount", orNull(googleReviewsCount)},
                {"googlePriceLevel", orNull(googlePriceLevel)},
                {"googleTypes", orNull(googleTypes)},
                {"googlePhotos", orNull(googlePhotos)},
                {"spaceId", orNull(spaceId)},
                {"isPublic", isPublic},
                {"isActive", isActive},
                {"isHiring", isHiring},
                {"temporarilyClosed", temporarilyClosed},
                {"permanentlyClosed", permanentlyClosed},
                {"searchTags", orNull(searchTags)},
                {"description", orNull(description)},
                {"tagline", orNull(tagline)},
                {"createdAt", orNull(createdAt)},
                {"updatedAt", orNull(updatedAt)},
                {"createdBy", orNull(createdBy)},
                {"updatedBy", orNull(updatedBy)},
                {"dataSource", orNull(dataSource)},
                {"lastSyncDate", orNull(lastSyncDate)},
                {"syncStatus", orNull(syncStatus)}};
}

bool PracticeModel::supportsMultiLocationMembership() const {
    return parentOrganizationId.has_value() || numberOfLocations > 1;
}

std::string PracticeModel::locationSummary() const {
    if (filled(city) && filled(state)) return *city + ", " + *state;
    if (filled(city)) return *city;
    if (filled(state)) return *state;
    return "Location not specified";
}

std::string PracticeModel::displayNameWithLocation() const {
    if (filled(locationIdentifier)) return practiceName + " - " + *locationIdentifier;
    if (city && parentOrganizationId) return practiceName + " - " + *city;
    return practiceName;
}

}  // namespace quorvane
