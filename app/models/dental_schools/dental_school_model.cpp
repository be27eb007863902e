#include "app/models/dental_schools/dental_school_model.h"

#include "app/utils/json_fields.h"
#include "vorn/v1/dental_schools.pb.h"

namespace quorvane {
namespace {

using json_fields::Json;

std::optional<std::string> textOf(const Json& json, std::initializer_list<const char*> keys) {
    auto found = json_fields::firstNonNull(json, keys);
    if (!found || !found.value->is_string()) return std::nullopt;
    return found.value->get<std::string>();
}

}  // namespace

std::string DentalSchoolModel::locationText() const {
    if (location && !location->empty()) return *location;
    const std::string c = city.value_or(""), s = state.value_or("");
    if (!c.empty() && !s.empty()) return c + ", " + s;
    return c.empty() ? s : c;
}

DentalSchoolModel DentalSchoolModel::fromJson(const Json& json) {
    DentalSchoolModel m;
    m.id = textOf(json, {"id"}).value_or("");
    m.name = textOf(json, {"name"}).value_or("");
    m.shortName = textOf(json, {"shortName", "short_name"});
    m.city = textOf(json, {"city"});
    m.state = textOf(json, {"state"});
    m.location = textOf(json, {"location"});
    return m;
}

DentalSchoolModel DentalSchoolModel::fromProto(const vorn::v1::DentalSchool& school) {
    DentalSchoolModel m;
    m.id = school.id();
    m.name = school.name();
    if (school.has_short_name()) m.shortName = school.short_name();
    if (school.has_city()) m.city = school.city();
    if (school.has_state()) m.state = school.state();
    return m;
}

}  // namespace quorvane
