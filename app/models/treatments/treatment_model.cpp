#include "app/models/treatments/treatment_model.h"

#include <charconv>
#include <stdexcept>

#include "app/utils/json_fields.h"

namespace quorvane {

using json_fields::Json;
using json_fields::optionalText;
using json_fields::requiredText;

namespace {

Json textOrNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

std::int64_t TreatmentModel::codeInt() const {
    if (code.size() < 2) throw std::invalid_argument("treatment code has no number: " + code);
    std::int64_t value = 0;
    const char* first = code.data() + 1;
    const char* last = code.data() + code.size();
    if (*first == '+') ++first;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) throw std::invalid_argument("treatment code has no number: " + code);
    return value;
}

TreatmentModel TreatmentModel::fromJson(const Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("treatment", "an object");
    return {requiredText(json, "id"), requiredText(json, "treatmentName"), requiredText(json, "code"),
            requiredText(json, "tag")};
}

Json TreatmentModel::toJson() const {
    return Json{{"id", id}, {"treatmentName", treatmentName}, {"code", code}, {"tag", tag}};
}

CaseTreatmentModel CaseTreatmentModel::fromJson(const Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("case treatment", "an object");
    CaseTreatmentModel t;
    t.id = optionalText(json, "id");
    if (!t.id) t.id = optionalText(json, "postableTreatmentId");
    t.treatmentId = requiredText(json, "treatmentId");
    t.areas = requiredText(json, "areas");
    t.postableId = optionalText(json, "postableId");
    return t;
}

Json CaseTreatmentModel::toJson() const {
    Json out = Json::object();
    out["id"] = textOrNull(id);
    out["treatmentId"] = treatmentId;
    out["areas"] = areas;
    out["postableId"] = textOrNull(postableId);
    return out;
}

CaseTreatmentModel CaseTreatmentModel::copyWith(Changes changes) const {
    CaseTreatmentModel t = *this;
    if (changes.id) t.id = std::move(changes.id);
    if (changes.postableId) t.postableId = std::move(changes.postableId);
    if (changes.treatmentName) t.treatmentName = std::move(changes.treatmentName);
    if (changes.code) t.code = std::move(changes.code);
    if (changes.tag) t.tag = std::move(changes.tag);
    return t;
}

std::string caseToothLabel(const std::string& token) {
    if (token.empty()) return token;
    for (char c : token) {
        if (c < '0' || c > '9') return token;
    }
    return "#" + token;
}

}  // namespace quorvane
