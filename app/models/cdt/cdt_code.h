#pragma once
// A procedure code and a documentation stage of a code, as the backend
// serves them, with their JSON both ways and their reading from the wire.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn::v1 {
class CdtCode;
class CdtStage;
}  // namespace vorn::v1

namespace quorvane {

struct CdtCode {
    std::string code;
    std::string category;
    std::string shortLabel;
    std::int64_t displayOrder = 0;
    std::optional<std::string> plainLabel;
    std::optional<std::string> subcategory;
    bool isCommon = false;
    bool isActive = true;
    std::optional<std::int64_t> adaYear;

    // The plain label when it holds more than blanks (as it is), else the
    // short label.
    const std::string& displayLabel() const;

    // Throws json_fields::JsonTypeError for a missing required key or a value
    // of the wrong type; numbers are truncated.
    static CdtCode fromJson(const nlohmann::ordered_json& json);
    // All nine keys, absent values as null.
    nlohmann::ordered_json toJson() const;
    // Field by field; never fails. The year is always set (0 when missing).
    static CdtCode fromWire(const vorn::v1::CdtCode& wire);

    // "CdtCode(D2740, Crown, restorative)"
    std::string toString() const;
    bool operator==(const CdtCode&) const = default;
    std::size_t hashCode() const;
};

struct CdtProcedureStage {
    std::string stageKey;
    std::string stageLabel;
    std::int64_t displayOrder = 0;

    static CdtProcedureStage fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    static CdtProcedureStage fromWire(const vorn::v1::CdtStage& wire);

    // "CdtProcedureStage(pre_op, Pre-op)"
    std::string toString() const;
    bool operator==(const CdtProcedureStage&) const = default;
    std::size_t hashCode() const;
};

// One fetched list, shared and never changed, so that the indexes built
// over it are built once.
using CdtCodeList = std::shared_ptr<const std::vector<CdtCode>>;
using CdtStageList = std::shared_ptr<const std::vector<CdtProcedureStage>>;

std::ostream& operator<<(std::ostream& os, const CdtCode& code);
std::ostream& operator<<(std::ostream& os, const CdtProcedureStage& stage);

}  // namespace quorvane

template <>
struct std::hash<quorvane::CdtCode> {
    std::size_t operator()(const quorvane::CdtCode& c) const { return c.hashCode(); }
};
template <>
struct std::hash<quorvane::CdtProcedureStage> {
    std::size_t operator()(const quorvane::CdtProcedureStage& s) const { return s.hashCode(); }
};
