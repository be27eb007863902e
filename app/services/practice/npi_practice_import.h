#pragma once
// What the import of NPI practice locations sends and answers: the chosen
// locations with a role each, and the backend's account of what it made.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/location/user_location_model.h"
#include "app/models/practice/practice_relation_type.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct NPILocationRoleAssignment {
    UserLocationModel location;
    PracticeRelationType relationType = PracticeRelationType::associate;
    bool isCurrent = true;
    std::optional<platform::DateTime> startDate;
    std::optional<platform::DateTime> endDate;

    // One entry of the request's "locations": every key present, null where
    // a value is absent.
    nlohmann::ordered_json toLocationJson() const;
};

struct NPIPracticeImportItem {
    std::optional<std::string> locationId;
    std::string practiceId;
    std::string relationshipId;
    std::string practiceName = "Unknown Practice";
    std::string action = "created_new";
    bool isPrimaryPractice = false;
    bool locationSkipped = false;

    static NPIPracticeImportItem fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const NPIPracticeImportItem&, const NPIPracticeImportItem&) = default;
};

struct NPIPracticeImportSummary {
    std::int64_t total = 0;
    std::int64_t practicesCreated = 0;
    std::int64_t practicesLinked = 0;
    std::int64_t locationsCreated = 0;
    std::int64_t locationsSkipped = 0;
    std::int64_t relationshipsCreated = 0;
    std::int64_t errors = 0;

    static NPIPracticeImportSummary fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const NPIPracticeImportSummary&, const NPIPracticeImportSummary&) = default;
};

struct NPIPracticeImportError {
    std::string practiceName = "Unknown";
    std::string error = "Unknown error";

    static NPIPracticeImportError fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const NPIPracticeImportError&, const NPIPracticeImportError&) = default;
};

struct NPIPracticeImportResult {
    std::vector<NPIPracticeImportItem> imported;
    std::vector<NPIPracticeImportItem> skippedLocations;
    std::vector<NPIPracticeImportError> errors;
    NPIPracticeImportSummary summary;

    bool hasErrors() const { return !errors.empty(); }
    // The object under the answer's "data". Throws for a value of the wrong type.
    static NPIPracticeImportResult fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const NPIPracticeImportResult&, const NPIPracticeImportResult&) = default;
};

}  // namespace quorvane
