#include "devserver/areas/organizations/organizations_api.h"

#include <algorithm>
#include <cctype>

#include "devserver/areas/dental_schools/dental_schools_api.h"
#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;

const char* const kOrganizationTypes[] = {"private_practice",   "dental_school",       "dso",
                                          "residency_program",  "specialty_practice",  "group_practice",
                                          "academic_institution", "professional_organization"};

Json textOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }
Json orgOrNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json orgOrNull(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

std::string knownOrganizationType(const std::string& type) {
    for (const char* t : kOrganizationTypes)
        if (type == t) return type;
    return "private_practice";
}

std::string orgId(const char* slug) { return demoId("organization", slug); }

// The snake_case organization record every source answers with.
Json organizationFields(const std::string& id, const std::string& name, const std::string& type,
            const std::optional<std::string>& parent, const std::string& address1, const std::optional<std::string>& city,
            const std::optional<std::string>& state, const std::string& postalCode, const std::optional<double>& latitude,
            const std::optional<double>& longitude, const std::optional<std::string>& externalId,
            const std::optional<std::string>& externalType, const std::string& formatted) {
    return Json{{"id", id},
                {"name", name},
                {"organization_type", knownOrganizationType(type)},
                {"parent_organization_id", orgOrNull(parent)},
                {"address_line1", textOrNull(address1)},
                {"city", orgOrNull(city)},
                {"state", orgOrNull(state)},
                {"postal_code", textOrNull(postalCode)},
                {"country", "US"},
                {"latitude", orgOrNull(latitude)},
                {"longitude", orgOrNull(longitude)},
                {"formatted_address", textOrNull(formatted)},
                {"child_count", 0},
                {"external_id", orgOrNull(externalId)},
                {"external_type", orgOrNull(externalType)},
                {"website", nullptr},
                {"address_public", true}};
}

// Practices keep their street address to themselves until they choose;
// schools, groups and societies show it.
bool publicByDefault(const std::string& type) {
    return type != "private_practice" && type != "group_practice" && type != "specialty_practice";
}

// The fields of a membership anyone may read: who, where, the role, the title and the dates.
Json publicMembershipFields(const Json& record) {
    Json out = Json::object();
    for (const char* key : {"id", "userId", "organizationId", "roleType", "title", "startDate", "endDate", "isCurrent"})
        out[key] = record.contains(key) ? record[key] : Json(nullptr);
    return out;
}

std::string organizationAddress(const std::string& address1, const std::optional<std::string>& city,
                             const std::optional<std::string>& state, const std::string& postalCode) {
    std::string out = address1;
    for (const auto* part : {&city, &state})
        if (*part) out += (out.empty() ? "" : ", ") + **part;
    if (!postalCode.empty()) out += " " + postalCode;
    return out;
}

}  // namespace

bool isOrganizationRoleText(std::string_view text) {
    static constexpr const char* kRoles[] = {"owner",     "partner",      "admin",      "program_director", "faculty",
                                             "associate", "locum_tenens", "researcher", "resident",         "student",
                                             "member",    "alumni",       "guest"};
    return std::any_of(std::begin(kRoles), std::end(kRoles), [&](const char* r) { return text == r; });
}

bool isKnownOrganization(Store& store, const std::string& id) {
    for (const auto& o : store.part<OrganizationStore>().organizations)
        if (o.id == id) return true;
    for (const auto& o : store.part<SpaceStore>().organizations)
        if (o.id == id) return true;
    return store.part<PracticeStore>().practice(id) != nullptr;
}

Json membershipRecord(Store& store, const StoredOrganizationMembership& m) {
    std::string name, type = "private_practice";
    bool named = false;
    for (const auto& o : store.part<OrganizationStore>().organizations)
        if (!named && o.id == m.organizationId) {
            name = o.name;
            type = knownOrganizationType(o.type);
            named = true;
        }
    for (const auto& o : store.part<SpaceStore>().organizations)
        if (!named && o.id == m.organizationId) {
            name = o.name;
            type = knownOrganizationType(o.externalType);
            named = true;
        }
    const StoredPractice* practice = store.part<PracticeStore>().practice(m.organizationId);
    if (!named && practice) {
        name = practice->name;
        type = practice->numberOfLocations > 1 ? "group_practice" : "private_practice";
        named = true;
    }
    // A practice relationship reads as the practice search and imports know it.
    const bool relationship = m.relationshipType.has_value();
    Json fields = m.customFields;
    if (relationship) {
        fields["membership_scope"] = m.membershipScope;
        if (!fields.contains("timeline_show_separately")) fields["timeline_show_separately"] = false;
    }
    Json r{{"id", m.id},
           {"userId", m.memberId},
           {"organizationId", m.organizationId},
           {"roleType", m.roleType},
           {"membershipStatus", m.status},
           {"isCurrent", m.isCurrent && m.relationshipType != std::optional<std::string>("past_employee")},
           {"isPrimary", m.isPrimary},
           {"title", orgOrNull(m.title)},
           {"department", orgOrNull(m.department)},
           {"startDate", orgOrNull(m.startDate)},
           {"endDate", orgOrNull(m.endDate)},
           {"displayOnProfile", m.displayOnProfile},
           {"customFields", std::move(fields)}};
    if (relationship) {
        r["relationshipType"] = *m.relationshipType;
        r["membershipScope"] = m.membershipScope;
        r["selectedLocationIds"] = m.selectedLocationIds;
    }
    const std::string shownType = relationship ? std::string("practice") : type;
    r["organizationType"] = shownType;
    r["organization"] = Json{{"id", m.organizationId}, {"name", named ? Json(name) : Json(nullptr)}, {"type", shownType}};
    return r;
}

Json organizationRecord(const StoredOrganization& o) {
    Json r = organizationFields(o.id, o.name, o.externalType, o.parentId, "", std::nullopt, std::nullopt, "", std::nullopt,
                    std::nullopt, o.externalId.empty() ? std::nullopt : std::optional<std::string>(o.externalId),
                    o.externalType.empty() ? std::nullopt : std::optional<std::string>(o.externalType), o.address);
    r["type"] = textOrNull(o.externalType);
    r["externalId"] = textOrNull(o.externalId);
    r["externalType"] = textOrNull(o.externalType);
    r["address"] = textOrNull(o.address);
    return r;
}

OrganizationsApi::OrganizationsApi(AreaContext& context)
    : stores_(context.store),
      store_(context.store.part<OrganizationStore>()),
      spaces_(context.store.part<SpaceStore>()),
      practices_(context.store.part<PracticeStore>()),
      members_(context.store.part<MemberStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)) {}

void OrganizationsApi::seed(const SeedOptions&) {
    const std::string gulfCoast = orgId("gulf-coast-dental");
    const std::string sanAntonio = orgId("gulf-coast-dental-san-antonio");
    std::vector<StoredOrganizationRecord> orgs = {
        // Three levels: the DSO, its regional group, the group's locations.
        {gulfCoast, "Gulf Coast Dental Partners", "dso", std::nullopt, "1200 Smith St", "Houston", "TX", "77002",
         29.7573, -95.3695},
        {sanAntonio, "Gulf Coast Dental San Antonio", "group_practice", gulfCoast, "300 Convent St", "San Antonio", "TX",
         "78205", 29.4260, -98.4951},
        {orgId("gulf-coast-dental-stone-oak"), "Gulf Coast Dental Stone Oak", "private_practice", sanAntonio,
         "20323 Huebner Rd", "San Antonio", "TX", "78258"},
        {orgId("gulf-coast-dental-alamo-heights"), "Gulf Coast Dental Alamo Heights", "private_practice", sanAntonio,
         "5100 Broadway", "San Antonio", "TX", "78209"},
        {orgId("lone-star-dental-society"), "Lone Star Dental Society", "professional_organization", std::nullopt,
         "1946 S IH 35", "Austin", "TX", "78704", 30.2449, -97.7555, std::nullopt, std::nullopt,
         std::string("https://lonestardental.example")},
        {orgId("summit-orthodontics"), "Summit Orthodontics", "specialty_practice", std::nullopt, "1600 Broadway",
         "Denver", "CO", "80202", 39.7420, -104.9870},
    };
    // The seeded schools; Michigan's is the space owner's.
    const std::pair<const char*, const char*> schools[] = {
        {"ucsf", "UCSF School of Dentistry"},
        {"harvard", "Harvard School of Dental Medicine"},
        {"columbia", "Columbia University College of Dental Medicine"},
        {"uw", "University of Washington School of Dentistry"},
        {"highpoint", "High Point University Workman School of Dental Medicine"},
    };
    for (const auto& [shortName, name] : schools) {
        StoredOrganizationRecord s{orgId((std::string("school-") + shortName).c_str()), name, "dental_school"};
        s.externalId = dentalSchoolId(shortName);
        s.externalType = "dental_school";
        orgs.push_back(std::move(s));
    }
    // A residency program the demo member trained at.
    orgs.push_back({orgId("umich-general-practice-residency"), "University of Michigan General Practice Residency",
                    "residency_program", std::nullopt, "1500 E Medical Center Dr", "Ann Arbor", "MI", "48109", 42.2841,
                    -83.7300});
    // Enough organizations that the list runs past one request of 50.
    const std::pair<const char*, const char*> towns[] = {
        {"Albany", "NY"},     {"Boise", "ID"},       {"Burlington", "VT"}, {"Charleston", "SC"}, {"Cheyenne", "WY"},
        {"Columbus", "OH"},   {"Des Moines", "IA"},  {"Duluth", "MN"},     {"Eugene", "OR"},     {"Fargo", "ND"},
        {"Flagstaff", "AZ"},  {"Fresno", "CA"},      {"Greenville", "SC"}, {"Helena", "MT"},     {"Knoxville", "TN"},
        {"Lansing", "MI"},    {"Lexington", "KY"},   {"Lincoln", "NE"},    {"Madison", "WI"},    {"Mobile", "AL"},
        {"Omaha", "NE"},      {"Provo", "UT"},       {"Reno", "NV"},       {"Richmond", "VA"},   {"Salem", "OR"},
        {"Santa Fe", "NM"},   {"Savannah", "GA"},    {"Spokane", "WA"},    {"Tulsa", "OK"},      {"Wichita", "KS"}};
    for (const auto& [town, state] : towns) {
        std::string slug = std::string(town) + "-family-dental";
        std::replace(slug.begin(), slug.end(), ' ', '-');
        std::transform(slug.begin(), slug.end(), slug.begin(), [](unsigned char c) { return std::tolower(c); });
        StoredOrganizationRecord o{orgId(slug.c_str()), std::string(town) + " Family Dental", "private_practice",
                                   std::nullopt, "", std::string(town), std::string(state)};
        o.listedLast = true;
        orgs.push_back(std::move(o));
    }
    store_.organizations.assign(std::move(orgs));
    // Grace Liu's practice shows its address; the DSO above it does not, so
    // the practice's switch is its own.
    store_.addressSettings.assign({{demoId("organization", "harbor-family-dental"), true},
                                   {demoId("organization", "bright-smiles"), false}});

    struct Seat {
        const char* slug;
        const char* member;
        std::string organization;
        const char* role;
        std::optional<std::string> title;
        std::optional<std::string> start;
        std::optional<std::string> end = std::nullopt;
    };
    auto seated = [](const Seat& s) {
        StoredOrganizationMembership m{demoId("organization-membership", s.slug), demoMemberId(s.member), s.organization,
                                       s.role};
        m.title = s.title;
        m.startDate = s.start;
        m.endDate = s.end;
        m.isCurrent = !s.end;
        return m;
    };
    const std::string locum = "Locum Periodontist";
    std::vector<StoredOrganizationMembership> list;
    // The practice relationships: Dana Reyes owns Reyes Family Dentistry, is
    // an associate at Lakeside Dental Ypsilanti and was a partner at
    // Kerrytown Dental Associates; Grace Liu owns her chain's head.
    auto related = [&](const char* slug, const char* member, const char* practice, const char* relation,
                       const char* role, std::optional<std::string> title, std::optional<std::string> start,
                       std::optional<std::string> end) {
        StoredOrganizationMembership m{demoId("practice-relationship", slug), demoMemberId(member), practiceId(practice),
                                       role};
        m.relationshipType = relation;
        m.title = std::move(title);
        m.startDate = std::move(start);
        m.endDate = std::move(end);
        m.isCurrent = std::string(relation) != "past_employee";
        list.push_back(std::move(m));
    };
    related("dana-reyes-reyes-family-dentistry", "dana-reyes", "reyes-family-dentistry", "owner", "owner",
            std::string("Practice Owner"), std::string("2021-03-01"), std::nullopt);
    related("grace-liu-liu-dental-group-downtown", "grace-liu", "liu-dental-group-downtown", "owner", "owner", std::nullopt,
            std::nullopt, std::nullopt);
    related("dana-reyes-lakeside-dental-ypsilanti", "dana-reyes", "lakeside-dental-ypsilanti", "associate", "associate",
            std::string("Associate Dentist"), std::string("2022-06-01"), std::nullopt);
    related("dana-reyes-kerrytown-dental-associates", "dana-reyes", "kerrytown-dental-associates", "past_employee",
            "partner", std::string("Partner Dentist"), std::string("2014-08-01"), std::string("2020-12-31"));
    // Priya Natarajan's locum tenens positions at three TX practices: two
    // current, the Houston one past; each starts within a month of the
    // last one's end, so her timeline groups them.
    list.push_back(seated({"priya-natarajan-locum-austin", "priya-natarajan", practiceId("lone-star-smiles-austin"),
                           "locum_tenens", locum, "2024-01-08"}));
    list.back().customFields = {
        {"work_schedule",
         {{"source", "manual"}, {"days", {{"2", {{"is_open", true}, {"open_time", "08:00"}, {"close_time", "17:00"}}}}}}}};
    list.push_back(seated({"priya-natarajan-locum-stone-oak", "priya-natarajan", orgId("gulf-coast-dental-stone-oak"),
                           "locum_tenens", locum, "2024-09-02"}));
    list.back().customFields = {
        {"membership_scope", "selected_locations"},
        {"clinical_locations", {orgId("gulf-coast-dental-stone-oak"), orgId("gulf-coast-dental-alamo-heights")}},
        {"inherited_locations", {sanAntonio}}};
    list.push_back(seated({"priya-natarajan-locum-houston", "priya-natarajan", practiceId("lone-star-smiles-houston"),
                           "locum_tenens", locum, "2022-03-01", "2023-12-15"}));
    // One position at all three locations of the Lakeside Dental chain.
    const std::pair<const char*, const char*> lakeside[] = {
        {"priya-natarajan-lakeside", "lakeside-dental"},
        {"priya-natarajan-lakeside-ypsilanti", "lakeside-dental-ypsilanti"},
        {"priya-natarajan-lakeside-saline", "lakeside-dental-saline"}};
    for (const auto& [slug, location] : lakeside)
        list.push_back(seated({slug, "priya-natarajan", practiceId(location), "associate",
                               std::string("Associate Periodontist"), "2019-07-01", "2021-12-31"}));
    list.push_back(seated({"priya-natarajan-lone-star-dental-society", "priya-natarajan",
                           orgId("lone-star-dental-society"), "member", std::nullopt, "2019-06-01"}));
    // Not shown on her profile: only she sees it.
    list.push_back(seated({"priya-natarajan-gulf-coast-guest", "priya-natarajan", gulfCoast, "guest", std::nullopt,
                           std::nullopt}));
    list.back().displayOnProfile = false;
    list.push_back(seated({"omar-haddad-summit-orthodontics", "omar-haddad", orgId("summit-orthodontics"), "owner",
                           "Practice Owner", "2016-04-01"}));
    list.back().isPrimary = true;
    list.back().customFields = {
        {"work_schedule",
         {{"source", "manual"},
          {"days",
           {{"1", {{"is_open", true}, {"open_time", "08:00"}, {"close_time", "17:00"}}},
            {"2", {{"is_open", true}, {"open_time", "08:00"}, {"close_time", "17:00"}}},
            {"3", {{"is_open", true}, {"open_time", "08:00"}, {"close_time", "17:00"}}},
            {"4", {{"is_open", true}, {"open_time", "08:00"}, {"close_time", "17:00"}}}}}}}};
    // He was an associate at the same practice before he bought it.
    list.push_back(seated({"omar-haddad-summit-orthodontics-associate", "omar-haddad", orgId("summit-orthodontics"),
                           "associate", "Associate Orthodontist", "2012-08-01", "2016-03-31"}));
    list.push_back(seated({"omar-haddad-lone-star-dental-society", "omar-haddad", orgId("lone-star-dental-society"),
                           "admin", std::nullopt, std::nullopt}));
    list.push_back(seated({"helen-brooks-umich-faculty", "helen-brooks", orgId("umich-dentistry"), "faculty",
                           "Professor of Prosthodontics", "2012-09-01"}));
    // She supervises at two of the school's clinics (the organization locations area) on Tuesdays and Thursdays.
    list.back().customFields = {
        {"clinical_locations",
         {demoId("organization-location", "umich-dental-clinic"),
          demoId("organization-location", "umich-community-dental-center")}},
        {"work_schedule",
         {{"source", "manual"},
          {"days",
           {{"2", {{"is_open", true}, {"open_time", "08:00"}, {"close_time", "12:00"}}},
            {"4", {{"is_open", true}, {"open_time", "13:00"}, {"close_time", "17:00"}}}}}}}};
    // Grace Liu was an associate at her practice before she took it over.
    list.push_back(seated({"grace-liu-liu-downtown-associate", "grace-liu", practiceId("liu-dental-group-downtown"),
                           "associate", std::string("Associate Dentist"), "2015-06-01", "2019-12-31"}));
    // Grace Liu owns Harbor Family Dental.
    // No start date: her own chain's card stays first on her Career tab.
    list.push_back(seated({"grace-liu-harbor-family-dental-owner", "grace-liu", demoId("organization", "harbor-family-dental"),
                           "owner", std::string("Practice Owner"), std::nullopt}));
    // The demo member: an alumna of her school, a past resident, and a
    // pending membership at Harbor Family Dental.
    list.push_back(seated({"dana-reyes-harvard-alumni", "dana-reyes", orgId("school-harvard"), "alumni", std::nullopt,
                           "2006-09-01"}));
    list.push_back(seated({"dana-reyes-umich-residency", "dana-reyes", orgId("umich-general-practice-residency"),
                           "resident", std::string("General Practice Resident"), "2010-07-01", "2011-06-30"}));
    list.push_back(seated({"dana-reyes-harbor-family-dental-pending", "dana-reyes",
                           demoId("organization", "harbor-family-dental"), "member", std::nullopt, std::nullopt}));
    list.back().status = "pending";
    list.push_back(seated({"rafael-ortiz-ucsf-program-director", "rafael-ortiz", orgId("school-ucsf"),
                           "program_director", "Orthodontics Program Director", "2019-07-01"}));
    store_.memberships.assign(std::move(list));
}

void OrganizationsApi::addRoleResolvers(AccessGate& gate) {
    // Who runs an organization: its owners and admins, by their memberships.
    gate.addRoleResolver("organization",
                         [this](std::string_view id, std::string_view member) -> std::optional<std::vector<std::string>> {
                             if (!find(std::string(id))) return std::nullopt;
                             return rolesOf(std::string(id), std::string(member));
                         });
    // The member a membership belongs to holds it.
    gate.addRoleResolver("organization membership",
                         [this](std::string_view id, std::string_view member) -> std::optional<std::vector<std::string>> {
                             auto place = membershipPlace(store_, std::string(id));
                             if (!place) return std::nullopt;
                             if (store_.memberships[*place].memberId != member) return std::vector<std::string>{};
                             return std::vector<std::string>{"holder"};
                         });
}

void OrganizationsApi::addRoutes(Router& router) {
    router.addReading("GET", "/organizations", Access::member(), [this](ApiRequest& r) { return list(r); });
    router.addReading("GET", "/organizations/members/by_org/:id", Access::member(),
                      [this](ApiRequest& r) { return membersOf(r); });
    router.add("GET", "/organizations/:id", Access::member(), [this](ApiRequest& r) { return one(r); });
    router.add("PATCH", "/organizations/:id", Access::roleIn("organization", "id", {"owner", "admin"}),
               [this](ApiRequest& r) { return setAddressPublic(r); });
    router.addReading("GET", "/api/users/:id/memberships", Access::member(),
                      [this](ApiRequest& r) { return memberships(r); });
    router.add("POST", "/api/users/:id/memberships", Access::memberInPath("id"),
               [this](ApiRequest& r) { return addOwnMembership(r); });
    router.add("PATCH", "/api/users/:id/memberships/by-id/:mid", Access::memberInPath("id"),
               [this](ApiRequest& r) { return changeOwnMembership(r); });
    router.add("POST", "/api/users/:id/memberships/transition", Access::memberInPath("id"),
               [this](ApiRequest& r) { return transitionRole(r); });
    router.add("DELETE", "/organizations/memberships/:mid",
               Access::roleIn("organization membership", "mid", {"holder"}),
               [this](ApiRequest& r) { return removeMembership(r); });
}

std::vector<Json> OrganizationsApi::all() const {
    std::vector<Json> out;
    for (const StoredOrganization& o : spaces_.organizations) out.push_back(organizationRecord(o));
    auto own = [&](bool last) {
        for (const StoredOrganizationRecord& o : store_.organizations) {
            if (o.listedLast != last) continue;
            Json r = organizationFields(o.id, o.name, o.type, o.parentId, o.address1, o.city, o.state, o.postalCode, o.latitude,
                                        o.longitude, o.externalId, o.externalType,
                                        organizationAddress(o.address1, o.city, o.state, o.postalCode));
            r["website"] = orgOrNull(o.website);
            out.push_back(std::move(r));
        }
    };
    own(false);
    for (const StoredPractice& p : practices_.practices) {
        Json r = organizationFields(p.id, p.name, p.numberOfLocations > 1 ? "group_practice" : "private_practice",
                        p.parentOrganizationId, p.address1, p.city, p.state, p.postalCode, p.latitude, p.longitude,
                        std::nullopt, std::nullopt, organizationAddress(p.address1, p.city, p.state, p.postalCode));
        r["google_place_id"] = orgOrNull(p.googlePlaceId);
        r["phone"] = orgOrNull(p.phone);
        out.push_back(std::move(r));
    }
    own(true);
    for (Json& o : out) {
        const std::string id = o["id"];
        o["child_count"] = std::count_if(out.begin(), out.end(), [&](const Json& c) {
            return c["parent_organization_id"].is_string() && c["parent_organization_id"] == id;
        });
        bool shown = publicByDefault(o.value("organization_type", "private_practice"));
        for (const StoredAddressSetting& a : store_.addressSettings)
            if (a.organizationId == id) shown = a.addressPublic;
        o["address_public"] = shown;
    }
    // A public ancestor covers everything under it (a DSO over its practices).
    auto byId = [&out](const Json& id) -> const Json* {
        for (const Json& o : out)
            if (id.is_string() && o["id"] == id) return &o;
        return nullptr;
    };
    for (Json& o : out) {
        Json from = nullptr, fromName = nullptr;
        const Json* above = byId(o["parent_organization_id"]);
        for (int depth = 0; above && depth < 8; ++depth, above = byId((*above)["parent_organization_id"]))
            if ((*above)["address_public"] == true) {
                from = (*above)["id"];
                fromName = (*above)["name"];
                break;
            }
        o["address_public_inherited_from"] = from;
        o["address_public_inherited_from_name"] = fromName;
        o["address_public_effective"] = o["address_public"] == true || !from.is_null();
    }
    return out;
}

std::vector<std::string> OrganizationsApi::rolesOf(const std::string& organizationId, const std::string& member) const {
    std::vector<std::string> roles;
    for (const StoredOrganizationMembership& m : store_.memberships)
        if (m.organizationId == organizationId && m.memberId == member && m.isCurrent && m.status == "active" &&
            m.relationshipType != std::optional<std::string>("past_employee"))
            roles.push_back(m.roleType);
    return roles;
}

Json OrganizationsApi::forViewer(Json organization, const std::string& member) const {
    const std::vector<std::string> roles = rolesOf(organization["id"], member);
    organization["can_edit_address_public"] =
        std::any_of(roles.begin(), roles.end(), [](const std::string& r) { return r == "owner" || r == "admin"; });
    return organization;
}

std::optional<Json> OrganizationsApi::find(const std::string& id) const {
    for (Json& o : all())
        if (o["id"] == id) return std::move(o);
    return std::nullopt;
}

ApiReply OrganizationsApi::list(const ApiRequest& request) const {
    auto number = [&](const char* name, long fallback, long low, long high) -> std::optional<long> {
        const auto text = request.queryValue(name);
        if (!text) return fallback;
        try {
            std::size_t used = 0;
            const long v = std::stol(*text, &used);
            if (used != text->size() || v < low || v > high) return std::nullopt;
            return v;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    const auto limit = number("limit", 50, 1, 100);
    if (!limit) return invalidField("limit", "limit must be a whole number from 1 to 100.");
    const auto offset = number("offset", 0, 0, 100000);
    if (!offset) return invalidField("offset", "offset must be a whole number, 0 or more.");
    const std::vector<Json> everything = all();
    Json out = Json::array();
    for (std::size_t i = static_cast<std::size_t>(*offset);
         i < everything.size() && out.size() < static_cast<std::size_t>(*limit); ++i)
        out.push_back(everything[i]);
    return jsonReply(std::move(out));
}

ApiReply OrganizationsApi::one(const ApiRequest& request) const {
    auto o = find(request.param("id"));
    if (!o) return notFound("No such organization.");
    return jsonReply(Json{{"data", forViewer(std::move(*o), request.memberId)}});
}

ApiReply OrganizationsApi::setAddressPublic(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::optional<bool> shown = fields.flag("addressPublic");
    if (!fields.ok()) return fields.refusal();
    if (!shown) return invalidField("addressPublic", "addressPublic must be true or false.");
    const std::string id = request.param("id");
    bool stored = false;
    for (std::size_t i = 0; i < store_.addressSettings.size() && !stored; ++i)
        if (store_.addressSettings[i].organizationId == id) {
            store_.addressSettings.edit(i).addressPublic = *shown;
            stored = true;
        }
    if (!stored) store_.addressSettings.push_back({id, *shown});
    auto o = find(id);
    if (!o) return notFound("No such organization.");
    return jsonReply(Json{{"success", true}, {"data", forViewer(std::move(*o), request.memberId)}});
}

ApiReply OrganizationsApi::membersOf(const ApiRequest& request) const {
    const std::string id = request.param("id");
    if (!find(id)) return notFound("No such organization.");
    const std::vector<std::string> roles = rolesOf(id, request.memberId);
    const bool runsIt =
        std::any_of(roles.begin(), roles.end(), [](const std::string& r) { return r == "owner" || r == "admin"; });
    Json out = Json::array();
    auto add = [&](Json record, const std::string& member, bool shown) {
        const bool whole = runsIt || member == request.memberId;
        if (!whole && !shown) return;
        out.push_back(whole ? std::move(record) : publicMembershipFields(record));
    };
    for (const StoredOrganizationMembership& m : store_.memberships)
        if (m.organizationId == id) add(membershipRecord(stores_, m), m.memberId, m.displayOnProfile);
    return jsonReply(Json{{"data", std::move(out)}});
}

ApiReply OrganizationsApi::memberships(const ApiRequest& request) const {
    const std::string member = request.param("id");
    if (!members_.contains(member)) return notFound("No such member.");
    const bool own = member == request.memberId;
    Json out = Json::array();
    for (const StoredOrganizationMembership& m : store_.memberships)
        if (m.memberId == member && (own || m.displayOnProfile)) out.push_back(membershipRecord(stores_, m));
    return jsonReply(Json{{"success", true}, {"data", std::move(out)}});
}

}  // namespace quorvane::devserver
