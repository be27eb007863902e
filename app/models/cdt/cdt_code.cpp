#include "app/models/cdt/cdt_code.h"

#include <functional>
#include <ostream>

#include "app/utils/json_fields.h"
#include "platform/base/hash.h"
#include "vorn/v1/reference_service.pb.h"

namespace quorvane {

using json_fields::Json;
using json_fields::optionalText;
using json_fields::requiredText;

namespace {

void mix(std::size_t& seed, std::size_t value) { seed = platform::hashCombine(seed, value); }

bool flagOr(const Json& json, const char* key, bool fallback) {
    return json_fields::optFlag(json_fields::firstNonNull(json, {key})).value_or(fallback);
}

template <class T>
Json orNull(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

bool blank(const std::string& s) {
    for (unsigned char c : s) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
    }
    return true;
}

}  // namespace

const std::string& CdtCode::displayLabel() const {
    if (plainLabel && !blank(*plainLabel)) return *plainLabel;
    return shortLabel;
}

CdtCode CdtCode::fromJson(const Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("code", "an object");
    CdtCode c;
    c.code = requiredText(json, "code");
    c.category = requiredText(json, "category");
    c.shortLabel = requiredText(json, "shortLabel");
    c.displayOrder = json_fields::optionalTruncated(json, "displayOrder").value_or(0);
    c.plainLabel = optionalText(json, "plainLabel");
    c.subcategory = optionalText(json, "subcategory");
    c.isCommon = flagOr(json, "isCommon", false);
    c.isActive = flagOr(json, "isActive", true);
    c.adaYear = json_fields::optionalTruncated(json, "adaYear");
    return c;
}

Json CdtCode::toJson() const {
    Json out = Json::object();
    out["code"] = code;
    out["category"] = category;
    out["shortLabel"] = shortLabel;
    out["displayOrder"] = displayOrder;
    out["plainLabel"] = orNull(plainLabel);
    out["subcategory"] = orNull(subcategory);
    out["isCommon"] = isCommon;
    out["isActive"] = isActive;
    out["adaYear"] = orNull(adaYear);
    return out;
}

CdtCode CdtCode::fromWire(const vorn::v1::CdtCode& wire) {
    CdtCode c;
    c.code = wire.code();
    c.category = wire.category();
    c.shortLabel = wire.short_label();
    c.displayOrder = wire.display_order();
    c.adaYear = wire.ada_year();
    c.isActive = wire.is_active();
    if (wire.has_plain_label()) c.plainLabel = wire.plain_label();
    if (wire.has_subcategory()) c.subcategory = wire.subcategory();
    c.isCommon = wire.is_common();
    return c;
}

std::string CdtCode::toString() const { return "CdtCode(" + code + ", " + shortLabel + ", " + category + ")"; }

std::size_t CdtCode::hashCode() const {
    std::size_t seed = 0;
    std::hash<std::string> text;
    mix(seed, text(code));
    mix(seed, text(category));
    mix(seed, text(shortLabel));
    mix(seed, std::hash<std::int64_t>{}(displayOrder));
    mix(seed, plainLabel ? text(*plainLabel) : 1);
    mix(seed, subcategory ? text(*subcategory) : 2);
    mix(seed, isCommon ? 3 : 4);
    mix(seed, isActive ? 5 : 6);
    mix(seed, adaYear ? std::hash<std::int64_t>{}(*adaYear) : 7);
    return seed;
}

CdtProcedureStage CdtProcedureStage::fromJson(const Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("stage", "an object");
    CdtProcedureStage s;
    s.stageKey = requiredText(json, "stageKey");
    s.stageLabel = requiredText(json, "stageLabel");
    s.displayOrder = json_fields::optionalTruncated(json, "displayOrder").value_or(0);
    return s;
}

Json CdtProcedureStage::toJson() const {
    Json out = Json::object();
    out["stageKey"] = stageKey;
    out["stageLabel"] = stageLabel;
    out["displayOrder"] = displayOrder;
    return out;
}

CdtProcedureStage CdtProcedureStage::fromWire(const vorn::v1::CdtStage& wire) {
    return {wire.stage_key(), wire.stage_label(), wire.display_order()};
}

std::string CdtProcedureStage::toString() const {
    return "CdtProcedureStage(" + stageKey + ", " + stageLabel + ")";
}

std::size_t CdtProcedureStage::hashCode() const {
    std::size_t seed = 0;
    mix(seed, std::hash<std::string>{}(stageKey));
    mix(seed, std::hash<std::string>{}(stageLabel));
    mix(seed, std::hash<std::int64_t>{}(displayOrder));
    return seed;
}

std::ostream& operator<<(std::ostream& os, const CdtCode& code) { return os << code.toString(); }
std::ostream& operator<<(std::ostream& os, const CdtProcedureStage& stage) { return os << stage.toString(); }

}  // namespace quorvane
