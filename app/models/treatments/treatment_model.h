#pragma once
// The treatment catalogue's entries and the treatments attached to a case.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quorvane {

struct TreatmentModel {
    std::string id;
    std::string treatmentName;
    // One letter and digits (D2740).
    std::string code;
    std::string tag;

    // The code's number without its letter; throws std::invalid_argument
    // when the rest is not a whole number.
    std::int64_t codeInt() const;

    // Needs text under all four keys; throws json_fields::JsonTypeError.
    static TreatmentModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const TreatmentModel&) const = default;
};

struct CaseTreatmentModel {
    // Empty until the backend stored the attachment.
    std::optional<std::string> id;
    std::string treatmentId;
    // The backend's text form of a list of tooth areas ("[3, 14]", "{UR,LL}").
    std::string areas;
    std::optional<std::string> postableId;
    // Copied from the catalogue for display; never on the wire.
    std::optional<std::string> treatmentName;
    std::optional<std::string> code;
    std::optional<std::string> tag;

    // "id", or "postableTreatmentId" when "id" is absent or null; "treatmentId"
    // and "areas" are required text. Throws json_fields::JsonTypeError.
    static CaseTreatmentModel fromJson(const nlohmann::ordered_json& json);
    // "id", "treatmentId", "areas", "postableId", nulls written.
    nlohmann::ordered_json toJson() const;

    struct Changes {
        std::optional<std::string> id;
        std::optional<std::string> postableId;
        std::optional<std::string> treatmentName;
        std::optional<std::string> code;
        std::optional<std::string> tag;
    };
    // A value not given keeps the old one.
    CaseTreatmentModel copyWith(Changes changes) const;

    bool operator==(const CaseTreatmentModel&) const = default;
};

// "#3" for a token of digits only, any other token unchanged.
std::string caseToothLabel(const std::string& token);

}  // namespace quorvane
