#include "devserver/areas/organization_locations/organization_locations_api.h"

#include "devserver/areas/practices/practices_api.h"
#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;

struct SeedLocation {
    const char* slug;
    std::string organizationId;
    const char* name;
    const char* type;
    const char* street;
    const char* city;
    const char* state;
    const char* postalCode;
    bool active = true;
};

}  // namespace

std::string organizationLocationId(const char* slug) { return demoId("organization-location", slug); }

OrganizationLocationsApi::OrganizationLocationsApi(AreaContext& context)
    : store_(context.store.part<OrganizationLocationStore>()) {}

void OrganizationLocationsApi::seed(const SeedOptions&) {
    const std::string lakeside = practiceId("lakeside-dental");
    const std::string liu = practiceId("liu-dental-group-downtown");
    const std::string umich = demoId("organization", "umich-dentistry");
    const SeedLocation seeds[] = {
        {"lakeside-dental-ann-arbor", lakeside, "Lakeside Dental Ann Arbor", "main", "200 E Huron St", "Ann Arbor",
         "MI", "48104"},
        {"lakeside-dental-ypsilanti", lakeside, "Lakeside Dental Ypsilanti", "satellite", "15 N Washington St",
         "Ypsilanti", "MI", "48197"},
        // The Ypsilanti practice's own office, where the patterns of its members are kept.
        {"lakeside-dental-ypsilanti-office", practiceId("lakeside-dental-ypsilanti"), "Lakeside Dental Ypsilanti",
         "satellite", "15 N Washington St", "Ypsilanti", "MI", "48197"},
        {"lakeside-dental-saline", lakeside, "Lakeside Dental Saline", "satellite", "100 W Michigan Ave", "Saline", "MI",
         "48176", false},
        {"liu-dental-downtown", liu, "Liu Dental Group Downtown", "main", "1200 5th Ave", "Seattle", "WA", "98101"},
        {"liu-dental-bellevue", liu, "Liu Dental Group Bellevue", "satellite", "500 108th Ave NE", "Bellevue", "WA",
         "98004"},
        {"umich-dental-clinic", umich, "Michigan Dental Clinic", "main", "1011 N University Ave", "Ann Arbor", "MI",
         "48109"},
        {"umich-community-dental-center", umich, "Community Dental Center", "hub", "2500 Packard St", "Ann Arbor",
         "MI", "48104"},
        {"umich-ypsilanti-outreach", umich, "Ypsilanti Outreach Clinic", "hub", "101 S Huron St", "Ypsilanti", "MI",
         "48197", false},
    };
    // A weekday template of its own for the main Ann Arbor office; the
    // Ypsilanti office's hours come from a place the places area knows.
    Json weekdays = Json::object();
    for (const char* day : {"1", "2", "3", "4", "5"}) weekdays[day] = {{"is_open", true}, {"open_time", "08:00"}, {"close_time", "17:00"}};
    std::vector<Json> list;
    for (const auto& s : seeds) {
        const std::string slug = s.slug;
        list.push_back(Json{{"organizationId", s.organizationId},
                            {"location",
                             {{"id", organizationLocationId(s.slug)},
                              {"organization_id", s.organizationId},
                              {"name", s.name},
                              {"location_type", s.type},
                              {"google_place_id",
                               slug.starts_with("lakeside-dental-ypsilanti") ? Json("qv-place-chen-endodontics") : Json(nullptr)},
                              {"address_line1", s.street},
                              {"city", s.city},
                              {"state", s.state},
                              {"postal_code", s.postalCode},
                              {"default_schedule_template",
                               slug == "lakeside-dental-ann-arbor" ? Json{{"days", weekdays}} : Json(nullptr)},
                              {"is_active", s.active}}}});
    }
    store_.locations.assign(std::move(list));
}

void OrganizationLocationsApi::addRoutes(Router& router) {
    router.addReading("GET", "/api/organizations/:id/locations", Access::member(),
                      [this](ApiRequest& r) { return list(r); });
}

ApiReply OrganizationLocationsApi::list(const ApiRequest& request) const {
    const std::string id = request.param("id");
    Json data = Json::array();
    for (const Json& entry : store_.locations)
        if (entry.value("organizationId", "") == id) data.push_back(entry["location"]);
    // An organization without offices of its own has an empty list.
    return jsonReply(Json{{"success", true}, {"data", data}});
}

}  // namespace quorvane::devserver
