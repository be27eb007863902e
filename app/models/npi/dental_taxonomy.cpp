#include "app/models/npi/dental_taxonomy.h"

#include <array>
#include <functional>
#include <string_view>

#include "app/models/npi/npi_json.h"
#include "app/utils/json_fields.h"
#include "platform/base/ascii.h"
#include "platform/base/hash.h"

namespace quorvane {
namespace {

using json_fields::Json;

std::optional<std::string> text(const Json& json, const char* key) {
    return json_fields::optText(json_fields::firstNonNull(json, {key}));
}

bool isTrue(const Json& json, const char* key) {
    const Json* v = json_fields::find(json, key);
    return v && v->is_boolean() && v->get<bool>();
}

}  // namespace

DentalTaxonomy DentalTaxonomy::fromJson(const Json& json) {
    DentalTaxonomy t;
    t.code = text(json, "code");
    t.desc = text(json, "desc");
    if (!t.desc) t.desc = text(json, "description");
    t.primary = isTrue(json, "primary") || isTrue(json, "isPrimary");
    t.state = text(json, "state");
    t.license = text(json, "license");
    if (const Json* s = json_fields::find(json, "specialty")) t.specialty = JobPosition::displaySpecialtyFromJson(*s);
    return t;
}

Json DentalTaxonomy::toJson() const {
    Json j = Json::object();
    auto put = [&j](const char* key, const std::optional<std::string>& v) { j[key] = v ? Json(*v) : Json(); };
    put("code", code);
    put("desc", desc);
    j["primary"] = primary;
    put("state", state);
    put("license", license);
    if (specialty) j["specialty"] = std::string(specialty->name());
    return j;
}

std::vector<DentalTaxonomy> DentalTaxonomy::listFromJson(const Json& value) {
    auto list = npi_json::decoded(value);
    if (!list || !list->is_array()) return {};
    std::vector<DentalTaxonomy> out;
    try {
        for (const Json& element : *list) {
            if (element.is_object()) out.push_back(fromJson(element));
        }
    } catch (const std::exception&) {
        return {};
    }
    return out;
}

std::optional<std::string> DentalTaxonomy::pillLabel() const {
    if (!desc) return std::nullopt;
    std::string d = platform::asciiTrim(*desc);
    if (d.empty()) return std::nullopt;
    for (std::string_view prefix : {std::string_view("Dentist, "), std::string_view("Dentist - "),
                                    std::string_view("Dentist \u2013 ")}) {
        if (d.size() > prefix.size() && d.compare(0, prefix.size(), prefix) == 0) return d.substr(prefix.size());
    }
    return d;
}

std::size_t DentalTaxonomy::hashCode() const {
    std::size_t h = 0;
    auto mix = [&h](std::size_t part) { h = platform::hashCombine(h, part); };
    std::hash<std::string> str;
    for (const auto* v : {&code, &desc, &state, &license}) mix(*v ? str(**v) : 0);
    mix(primary);
    mix(specialty ? static_cast<std::size_t>(specialty->index()) + 1 : 0);
    return h;
}

}  // namespace quorvane
