#include "devserver/areas/spaces/spaces_api.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <map>

#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"
#include "devserver/areas/handles/handles_api.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/spaces/spaces_api_parts.h"
#include "platform/base/ascii.h"
#include "devserver/areas/realtime/realtime_events.h"

namespace quorvane::devserver {

namespace spaces_parts {

using Json = nlohmann::ordered_json;

const std::map<std::string, std::string>& templateNames() {
    static const std::map<std::string, std::string> names = {
        {"dental_school", "Dental School"},
        {"dso", "Dental Service Organization"},
        {"private_practice", "Private Practice"},
        {"specialty_association", "Specialty Association"},
        {"study_club", "Study Club"},
        {"dental_staffing", "Dental Staffing"},
        {"org_root", "Organization"},
    };
    return names;
}

bool oneOf(const std::string& value, std::initializer_list<const char*> allowed) {
    for (const char* a : allowed) {
        if (value == a) return true;
    }
    return false;
}

Json optional(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// An ISO-8601 date and time as the client sends it ("2026-01-12T09:00:00Z").
bool looksLikeTime(const std::string& t) {
    if (t.size() < 10 || t.size() > 40) return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (t[i] < '0' || t[i] > '9') return false;
    }
    return t[4] == '-' && t[7] == '-';
}

// Both are times and the end comes strictly later, offsets taken into account.
bool endsAfter(const std::string& start, const std::string& end) {
    GDateTime* a = g_date_time_new_from_iso8601(start.c_str(), nullptr);
    GDateTime* b = g_date_time_new_from_iso8601(end.c_str(), nullptr);
    const bool after = a != nullptr && b != nullptr && g_date_time_compare(a, b) < 0;
    if (a) g_date_time_unref(a);
    if (b) g_date_time_unref(b);
    return after;
}

std::optional<int> wholeQuery(const ApiRequest& r, const char* name, int fallback, int low, int high, ApiReply& error) {
    auto v = r.queryValue(name);
    if (!v) return fallback;
    try {
        std::size_t used = 0;
        const int n = std::stoi(*v, &used);
        if (used == v->size() && n >= low && n <= high) return n;
    } catch (...) {
    }
    error = invalidField(name, std::string("\"") + name + "\" must be a whole number from " + std::to_string(low) +
                                   " to " + std::to_string(high));
    return std::nullopt;
}

// {"error", "message", "reason"}: a refusal of a role change with its cause.
ApiReply refusedWithReason(int status, const std::string& code, const std::string& reason, const std::string& message) {
    ApiReply reply = errorReply(status, code, message);
    reply.body["reason"] = reason;
    return reply;
}

// A refusal whose "error" is the sentence a member reads (as the real
// service answers a leave it refuses).
ApiReply refusedWithSentence(int status, const std::string& sentence) {
    return jsonReply(Json{{"error", sentence}}, status);
}

}  // namespace spaces_parts

namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kSpaceSeedMoment = 1767614400;  // 2026-01-05T12:00:00Z

}  // namespace

std::string demoSpaceId(std::string_view name) { return demoId("space", name); }

std::string rosterPersonId(std::string_view space, int n) {
    return demoId("roster-person", std::string(space) + "-" + std::to_string(n));
}

namespace {

std::optional<int> generatedCount(const std::string& value) {
    int n = -1;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    if (n < 0 || n > SpacesApi::kMaxGeneratedMembers) return std::nullopt;
    return n;
}

}  // namespace

std::vector<RosterPerson> rosterNames(int count, int seed) {
    static const char* firsts[] = {"Amara", "Bruno",  "Celia", "Dev",    "Elif",  "Felix",  "Greta", "Hugo",
                                   "Ines",  "Jonas",  "Keiko", "Liam",   "Maya",  "Nils",   "Olga",  "Pablo",
                                   "Rosa",  "Soren",  "Talia", "Umar",   "Vera",  "Wes",    "Xenia", "Yusuf",
                                   "Zara",  "Arjun",  "Bea",   "Cyrus",  "Dora",  "Emil",   "Fatma", "Gil",
                                   "Hiro",  "Isla",   "Jude",  "Kira",   "Leon",  "Mina",   "Noel",  "Oona"};
    static const char* lasts[] = {"Abara",  "Berg",    "Castro", "Dahl",    "Ekwue",  "Ferris", "Gomez",
                                  "Haas",   "Iqbal",   "Jensen", "Kowal",   "Lindqvist", "Mensah", "Nakata",
                                  "Ortega", "Petrov",  "Quist",  "Rahman",  "Silva",  "Takeda", "Ueda",
                                  "Varga",  "Wolfe",   "Xu",     "Yilmaz",  "Zeller", "Achebe", "Brandt",
                                  "Chopra", "Duarte",  "Engel",  "Fonseca", "Grant",  "Hale",   "Ivanova",
                                  "Joshi",  "Keller",  "Lund",   "Moreau",  "Novak",  "Okoro",  "Pereira",
                                  "Reyes-Lang", "Sandoval", "Thorne", "Underwood", "Voss"};
    constexpr int kFirsts = sizeof(firsts) / sizeof(*firsts);
    constexpr int kLasts = sizeof(lasts) / sizeof(*lasts);
    std::vector<RosterPerson> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Coprime steps walk every pair once before any name repeats.
        const int k = i + seed;
        RosterPerson p;
        p.firstName = firsts[k % kFirsts];
        p.lastName = lasts[(k / kFirsts + k * 7) % kLasts];
        if (k >= kFirsts * kLasts) p.lastName += " " + std::to_string(k / (kFirsts * kLasts) + 1);
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<AreaSetting> SpacesApi::settings() {
    return {
        {"generated-space-members", "QUORVANE_DEVSERVER_GENERATED_SPACE_MEMBERS", "0",
         "N     a generated space of N roster members, the demo member its owner (0 to 20000; default 0: none)",
         [](const std::string& v) {
             return generatedCount(v) ? std::string()
                                      : std::string("the generated space's size is a number from 0 to 20000");
         }},
    };
}

SpacesApi::SpacesApi(AreaContext& context)
    : store_(context.store),
      spaces_(context.store.part<SpaceStore>()),
      members_(context.store.part<MemberStore>()),
      posts_(context.store.part<PostStore>()),
      invites_(context.store.part<InviteStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)),
      generatedMembers_(generatedCount(context.settings.value("generated-space-members", "0")).value_or(0)) {}

std::string SpacesApi::nextId(const std::string& kind) {
    const int n = ++spaces_.nextNumber.edit();
    return demoId(kind, "made-" + std::to_string(n));
}

// ---------------------------------------------------------------------------
// Seed

void SpacesApi::seed(const SeedOptions&) {
    int age = 0;
    // Newest first by the order below, an hour apart.
    auto stamp = [&age] { return utcTimestamp(kSpaceSeedMoment - 3600 * ++age); };
    auto person = [this](const char* name) { return seededMemberId(members_, name); };
    auto entry = [&](const char* name, const char* role) {
        return StoredSpaceMember{person(name), role, utcTimestamp(kSpaceSeedMoment - 86400 * 30), std::nullopt, true, {}};
    };
    auto add = [&](StoredSpace s, std::vector<StoredSpaceMember> people) {
        s.createdAt = stamp();
        s.updatedAt = s.createdAt;
        s.members = std::move(people);
        for (const auto& m : s.members) {
            if (m.role == "owner") s.ownerId = m.userId;
        }
        if (s.createdBy.empty()) s.createdBy = s.ownerId.empty() ? person("alex-morgan") : s.ownerId;
        spaces_.spaces.push_back(std::move(s));
    };
    auto space = [](const char* name, const char* title) {
        StoredSpace s;
        s.id = demoSpaceId(name);
        s.name = title;
        return s;
    };

    const std::string umich = demoId("organization", "umich-dentistry");
    const std::string brightSmiles = demoId("organization", "bright-smiles");
    const std::string harbor = demoId("organization", "harbor-family-dental");
    spaces_.organizations.push_back({umich, "University of Michigan School of Dentistry", "dental_school", "umich-sod",
                                     "1011 N University Ave, Ann Arbor, MI 48109"});
    spaces_.organizations.push_back({brightSmiles, "Bright Smiles Dental Group", "dso"});
    // Grace Liu's practice, under the Bright Smiles DSO.
    spaces_.organizations.push_back({harbor, "Harbor Family Dental", "private_practice", "",
                                     "120 Harbor Way, Portland, ME 04101", brightSmiles});
    spaces_.organizations.push_back({demoId("organization", "sample-practice"), "Sample Practice Group", "private_practice"});

    // The three spaces the demo posts name: two public ones and the hidden,
    // invitation-only club (Sam Okafor belongs to neither private one).
    StoredSpace endo = space("endo-forum", "Endodontics Forum");
    endo.description = "Retreatments, irrigation and the tricky canals.";
    endo.templateId = "study_club";
    endo.handle = "endo-forum";
    add(std::move(endo), {entry("marcus-chen", "owner"), entry("dana-reyes", "member"), entry("priya-natarajan", "member"),
                          entry("sam-okafor", "member")});
    StoredSpace restorative = space("restorative-circle", "Restorative Circle");
    restorative.templateId = "study_club";
    add(std::move(restorative), {entry("grace-liu", "owner"), entry("dana-reyes", "admin"), entry("helen-brooks", "member")});
    StoredSpace implant = space("implant-study-club", "Implant Study Club");
    implant.isPrivate = true;
    implant.visibility = "private";
    implant.templateId = "study_club";
    add(std::move(implant), {entry("dana-reyes", "owner"), entry("marcus-chen", "member")});

    // The study club that takes requests, with a long feed (the posts
    // area's plan) and the demo member's request waiting.
    StoredSpace perio = space("perio-study-club", "Periodontal Study Club");
    perio.visibility = "organization";
    perio.templateId = "study_club";
    perio.description = "Monthly case reviews in periodontics and implant maintenance.";
    add(std::move(perio), {entry("priya-natarajan", "owner"), entry("grace-liu", "admin"), entry("helen-brooks", "member"),
                           entry("omar-haddad", "member")});
    spaces_.joinRequests.push_back({demoId("space-join-request", "dana-perio"), demoSpaceId("perio-study-club"),
                                    person("dana-reyes"), "pending", "I would like to join the case reviews.",
                                    utcTimestamp(kSpaceSeedMoment - 7200)});

    // A dental school owned by its organization, with two courses.
    StoredSpace school = space("umich-dentistry", "University of Michigan School of Dentistry");
    school.type = "dentalSchool";
    school.templateId = "dental_school";
    school.visibility = "organization";
    school.ownerOrganizationId = umich;
    school.allowedSubspaceKinds = {"course"};
    school.allowedEmailDomains = {"umich.edu"};
    school.address = "1011 N University Ave, Ann Arbor, MI 48109";
    school.latitude = 42.2846;
    school.longitude = -83.7397;
    school.handle = "umich-dentistry";
    StoredSpaceMember professor = entry("helen-brooks", "admin");
    professor.title = "Professor";
    StoredSpaceMember instructor = entry("dana-reyes", "admin");
    instructor.title = "Clinical Instructor";
    add(std::move(school), {professor, instructor, entry("sam-okafor", "member"), entry("aisha-bello", "member"),
                            entry("ben-carter", "member"), entry("chloe-dumont", "member")});
    struct Course {
        const char* name;
        const char* title;
        const char* starts;
        const char* ends;
        bool peerViewing;
        std::vector<const char*> students;
    };
    for (const Course& c : {Course{"umich-fixed-pros-3", "Fixed Prosthodontics III", "2026-01-12T09:00:00Z",
                                   "2026-05-01T17:00:00Z", false, {"sam-okafor", "aisha-bello", "ben-carter"}},
                            Course{"umich-operative-2", "Operative Dentistry II", "2026-01-13T09:00:00Z",
                                   "2026-04-24T17:00:00Z", true, {"sam-okafor", "chloe-dumont"}}}) {
        StoredSpace course = space(c.name, c.title);
        course.visibility = "organization";
        course.parentSpaceId = demoSpaceId("umich-dentistry");
        course.subspaceKind = "course";
        course.ownerOrganizationId = umich;
        course.startsAt = c.starts;
        course.endsAt = c.ends;
        course.peerViewingEnabled = c.peerViewing;
        std::vector<StoredSpaceMember> people = {professor, instructor};
        // Operative also has a course instructor who is no school administrator.
        if (std::string(c.name) == "umich-operative-2") {
            StoredSpaceMember adjunct = entry("priya-natarajan", "admin");
            adjunct.title = "Adjunct Clinical Instructor";
            people.push_back(adjunct);
        }
        for (const char* s : c.students) people.push_back(entry(s, "member"));
        add(std::move(course), std::move(people));
    }

    // A dental service organization with three practice locations.
    StoredSpace dso = space("bright-smiles", "Bright Smiles Dental Group");
    dso.templateId = "dso";
    dso.ownerOrganizationId = brightSmiles;
    dso.visibility = "organization";
    dso.allowedSubspaceKinds = {"practice_location"};
    add(std::move(dso), {entry("omar-haddad", "owner"), entry("dana-reyes", "admin")});
    struct Location {
        const char* name;
        const char* title;
        const char* address;
        double latitude, longitude;
    };
    for (const Location& l :
         {Location{"bright-smiles-denver", "Bright Smiles Denver", "1600 Champa St, Denver, CO 80202", 39.7475, -104.9946},
          Location{"bright-smiles-boulder", "Bright Smiles Boulder", "1942 Broadway, Boulder, CO 80302", 40.0176, -105.2797},
          Location{"bright-smiles-aurora", "Bright Smiles Aurora", "14200 E Alameda Ave, Aurora, CO 80012", 39.7107,
                   -104.8197}}) {
        StoredSpace location = space(l.name, l.title);
        location.type = "privatePractice";
        location.templateId = "private_practice";
        location.visibility = "organization";
        location.parentSpaceId = demoSpaceId("bright-smiles");
        location.subspaceKind = "practice_location";
        location.ownerOrganizationId = brightSmiles;
        location.address = l.address;
        location.latitude = l.latitude;
        location.longitude = l.longitude;
        std::vector<StoredSpaceMember> people = {entry("omar-haddad", "owner")};
        if (std::string(l.name) != "bright-smiles-aurora") people.push_back(entry("dana-reyes", "member"));
        add(std::move(location), std::move(people));
    }

    // A practice its organization owns (no owner member), with the link of
    // its own referral form; and the demo member's personal practice.
    StoredSpace harborPractice = space("harbor-family-dental", "Harbor Family Dental");
    harborPractice.type = "privatePractice";
    harborPractice.templateId = "private_practice";
    harborPractice.visibility = "organization";
    harborPractice.ownerOrganizationId = harbor;
    harborPractice.referralFormUrl = std::optional<std::string>("https://harborfamilydental.example/refer");
    harborPractice.address = "120 Harbor Way, Portland, ME 04101";
    add(std::move(harborPractice), {entry("grace-liu", "admin"), entry("dana-reyes", "member")});
    StoredSpace personal = space("reyes-dental", "Reyes Dental");
    personal.type = "privatePractice";
    personal.templateId = "private_practice";
    personal.isPrivate = true;
    personal.visibility = "private";
    add(std::move(personal), {entry("dana-reyes", "owner")});
    // Sample spaces of three templates.
    for (const auto& [name, title, templ] : {std::tuple{"sample-dental-school", "Sample Dental School", "dental_school"},
                                             std::tuple{"sample-study-club", "Sample Study Club", "study_club"},
                                             std::tuple{"sample-private-practice", "Sample Private Practice",
                                                        "private_practice"}}) {
        StoredSpace sample = space(name, title);
        sample.templateId = templ;
        sample.isDemo = true;
        if (std::string(templ) == "dental_school") sample.type = "dentalSchool";
        if (std::string(templ) == "private_practice") {
            sample.type = "privatePractice";
            sample.ownerOrganizationId = demoId("organization", "sample-practice");
        }
        sample.description = "A sample space to look around in.";
        std::vector<StoredSpaceMember> people = {entry("ops-team", "owner")};
        if (std::string(name) == "sample-study-club") people.push_back(entry("dana-reyes", "member"));
        add(std::move(sample), std::move(people));
    }

    // Enough study groups that the demo member's spaces run past one page.
    const char* groups[] = {"Portland Restorative Roundtable", "Cascadia Implant Forum", "Northwest Endo Review",
                            "Digital Dentistry Lab", "Sleep Dentistry Circle", "Pediatric Case Swap",
                            "Aligner Users Group", "Practice Owners Table", "Oral Surgery Grand Rounds",
                            "Hygiene Leaders Network"};
    const char* roles[] = {"owner", "admin", "member"};
    for (int i = 0; i < 10; ++i) {
        const std::string slug = "study-group-" + std::to_string(i + 1);
        StoredSpace group;
        group.id = demoSpaceId(slug);
        group.name = groups[i];
        group.templateId = i % 4 == 3 ? "specialty_association" : "study_club";
        group.visibility = i % 3 == 2 ? "organization" : "public";
        const std::string role = roles[i % 3];
        std::vector<StoredSpaceMember> people;
        if (role != "owner") people.push_back(entry(i % 2 == 0 ? "grace-liu" : "marcus-chen", "owner"));
        people.push_back(entry("dana-reyes", role.c_str()));
        people.push_back(entry("priya-natarajan", "member"));
        add(std::move(group), std::move(people));
    }

    // Another member's personal practice, listed: Discover's answer holds
    // it and the client leaves it out. And a staffing agency, so every
    // category has a listed space.
    StoredSpace listedPersonal = space("haddad-dental", "Haddad Dental");
    listedPersonal.type = "privatePractice";
    listedPersonal.templateId = "private_practice";
    add(std::move(listedPersonal), {entry("omar-haddad", "owner")});
    StoredSpace staffing = space("front-range-staffing", "Front Range Dental Staffing");
    staffing.templateId = "dental_staffing";
    staffing.description = "Hygienists and assistants for practices along the Front Range.";
    add(std::move(staffing), {entry("omar-haddad", "owner"), entry("priya-natarajan", "member")});

    seedLargeCourse();
    if (generatedMembers_ > 0) seedGeneratedSpace();
}

void SpacesApi::seedLargeCourse() {
    auto person = [this](const char* name) { return seededMemberId(members_, name); };
    const std::string joined = utcTimestamp(kSpaceSeedMoment - 86400 * 120);
    auto entry = [&](const char* name, const char* role) {
        StoredSpaceMember m;
        m.userId = person(name);
        m.role = role;
        m.joinedAt = joined;
        return m;
    };
    const std::string ucsf = demoId("organization", "ucsf-dentistry");
    spaces_.organizations.push_back({ucsf, "UCSF School of Dentistry", "dental_school", "ucsf-sod",
                                     "707 Parnassus Ave, San Francisco, CA 94143"});
    const char* students[] = {"lena-fischer", "hana-ito",     "ivan-jovic", "jade-kim",
                              "kofi-lamptey", "lucia-marin", "mateo-novak"};
    StoredSpaceMember director = entry("rafael-ortiz", "admin");
    director.title = "Program Director";

    // Hidden from Discover, so the other schools' lists stay as they were.
    StoredSpace school;
    school.id = demoSpaceId("ucsf-dentistry");
    school.name = "UCSF School of Dentistry";
    school.isPrivate = true;
    school.visibility = "organization";
    school.type = "dentalSchool";
    school.templateId = "dental_school";
    school.ownerOrganizationId = ucsf;
    school.allowedSubspaceKinds = {"course"};
    school.allowedEmailDomains = {"ucsf.edu"};
    school.address = "707 Parnassus Ave, San Francisco, CA 94143";
    school.members.push_back(director);
    for (const char* s : students) school.members.push_back(entry(s, "member"));
    school.createdAt = utcTimestamp(kSpaceSeedMoment - 86400 * 200);
    school.updatedAt = school.createdAt;
    school.createdBy = person("ops-team");
    const std::string schoolId = school.id;
    spaces_.spaces.push_back(std::move(school));

    // The course: its director, the school's seven students and 52 more on
    // its roster, 60 in all; peer viewing off.
    StoredSpace course;
    course.id = demoSpaceId("ucsf-ortho-diagnosis");
    course.name = "Orthodontic Diagnosis";
    course.isPrivate = true;
    course.visibility = "organization";
    course.parentSpaceId = schoolId;
    course.subspaceKind = "course";
    course.ownerOrganizationId = ucsf;
    course.startsAt = "2026-01-06T09:00:00Z";
    course.endsAt = "2026-05-08T17:00:00Z";
    course.peerViewingEnabled = false;
    course.members.push_back(director);
    for (const char* s : students) course.members.push_back(entry(s, "member"));
    int n = 0;
    for (RosterPerson& p : rosterNames(kLargeCourseSize - static_cast<int>(course.members.size()), 0)) {
        StoredSpaceMember m;
        m.userId = rosterPersonId("ucsf-ortho-diagnosis", ++n);
        m.joinedAt = joined;
        m.person = std::move(p);
        course.members.push_back(std::move(m));
    }
    course.createdAt = utcTimestamp(kSpaceSeedMoment - 86400 * 60);
    course.updatedAt = course.createdAt;
    course.createdBy = person("rafael-ortiz");
    const std::string courseId = course.id;
    spaces_.spaces.push_back(std::move(course));

    // Jade Kim's course cases, newest first, shared to the school: a
    // portfolio of 45 in both. Unpublished, as students' course work is:
    // never in a feed.
    const std::string jade = person("jade-kim");
    for (int i = 1; i <= kLargePortfolioSize; ++i) {
        const std::string id = demoCaseId("ucsf-jade-" + std::to_string(i));
        const std::string created = utcTimestamp(kSpaceSeedMoment - 86400 * (i * 2 + 20));
        posts_.posts.push_back(Json{{"id", id},
                                    {"ownerId", jade},
                                    {"spaceId", courseId},
                                    {"createdAt", created},
                                    {"published", false},
                                    {"postableType", "case"},
                                    {"title", "Diagnosis record " + std::to_string(kLargePortfolioSize + 1 - i) +
                                                  ": cephalometric review"},
                                    {"description", "De-identified records and the treatment plan."}});
        posts_.shares.edit(id).push_back(Json{{"spaceId", schoolId}, {"sharedAt", created}, {"sharedBy", jade}});
    }
}

void SpacesApi::seedGeneratedSpace() {
    StoredSpace s;
    s.id = generatedSpaceId();
    s.name = "Generated Members Space";
    s.description = "A space of generated members, for measuring long member lists.";
    s.isPrivate = true;
    s.visibility = "private";
    s.templateId = "study_club";
    const std::string owner = seededMemberId(members_, kDemoMemberName);
    const std::string joined = utcTimestamp(kSpaceSeedMoment - 86400 * 10);
    s.members.push_back({owner, "owner", joined, std::nullopt, true, {}});
    int n = 0;
    for (RosterPerson& p : rosterNames(generatedMembers_, 7)) {
        StoredSpaceMember m;
        m.userId = rosterPersonId("generated-members", ++n);
        m.joinedAt = joined;
        m.person = std::move(p);
        m.person->position = n % 3 == 0 ? "periodontist" : "generalDentist";
        s.members.push_back(std::move(m));
    }
    s.ownerId = owner;
    s.createdBy = owner;
    s.createdAt = joined;
    s.updatedAt = joined;
    spaces_.spaces.push_back(std::move(s));
}

// ---------------------------------------------------------------------------
// Roles and reading

void SpacesApi::addRoleResolvers(AccessGate& gate) {
    gate.addRoleResolver("space", [this](std::string_view id, std::string_view memberId)
                                      -> std::optional<std::vector<std::string>> {
        const StoredSpace* s = spaces_.find(std::string(id));
        if (s == nullptr) return std::nullopt;
        std::vector<std::string> roles;
        if (auto role = s->roleOf(std::string(memberId))) roles.push_back(*role);
        if (spaces_.isManager(*s, std::string(memberId))) roles.emplace_back("manager");
        return roles;
    });
    gate.addReadRule("space", [this](std::string_view id, std::string_view memberId) {
        const StoredSpace* s = spaces_.find(std::string(id));
        if (s == nullptr) return ReadVerdict::missing();
        return spaces_.contentReadable(*s, std::string(memberId)) ? ReadVerdict::allow() : ReadVerdict::forbid();
    });
}

bool SpacesApi::hasPendingRequest(const std::string& spaceId, const std::string& memberId) const {
    return std::any_of(spaces_.joinRequests.begin(), spaces_.joinRequests.end(), [&](const StoredJoinRequest& r) {
        return r.spaceId == spaceId && r.userId == memberId && r.status == "pending";
    });
}

bool SpacesApi::invitedTo(const StoredSpace& space, const std::string& memberId) const {
    if (const StoredSpaceMember* entry = space.entry(memberId); entry && entry->invitedBy) return true;
    const auto member = members_.findById(memberId);
    const std::string email = member ? platform::asciiLower(member->record.value("email", "")) : std::string();
    if (email.empty()) return false;
    return std::any_of(invites_.invites.begin(), invites_.invites.end(), [&](const StoredInvite& invite) {
        return invite.inSpace(space.id) && invite.status == "pending" && invite.email &&
               platform::asciiLower(*invite.email) == email;
    });
}

bool SpacesApi::listedTo(const StoredSpace& space, const std::string& viewer) const {
    return !space.isPrivate || space.hasMember(viewer) || spaces_.isManager(space, viewer) || members_.isAdmin(viewer);
}

Json SpacesApi::recordFor(const StoredSpace& s, const std::string& viewer, bool withMembers) const {
    const bool readable = spaces_.contentReadable(s, viewer);
    Json out{{"id", s.id}, {"name", s.name}, {"description", s.description}, {"owner", s.ownerId},
             {"isPrivate", s.isPrivate}, {"visibility", s.visibility}, {"type", s.type}, {"createdAt", s.createdAt}};
    out["templateId"] = spaces_parts::optional(s.templateId);
    auto name = s.templateId ? spaces_parts::templateNames().find(*s.templateId) : spaces_parts::templateNames().end();
    out["templateName"] = name == spaces_parts::templateNames().end() ? Json(nullptr) : Json(name->second);
    out["ownerOrganizationId"] = spaces_parts::optional(s.ownerOrganizationId);
    out["currentUserRole"] = spaces_parts::optional(s.roleOf(viewer));
    out["isQuorvaneAdmin"] = members_.isAdmin(viewer);
    Json people = Json::array();
    Json admins = Json::array();
    int active = 0;
    for (const StoredSpaceMember& m : s.members) {
        if (!m.isActive) continue;
        ++active;
        if (m.role == "admin") admins.push_back(m.userId);
        if (withMembers && readable) {
            people.push_back(Json{{"userId", m.userId}, {"role", m.role}, {"joinedAt", m.joinedAt},
                                  {"invitedBy", spaces_parts::optional(m.invitedBy)}, {"invitedAt", nullptr},
                                  {"isActive", true}});
        }
    }
    out["members"] = std::move(people);
    out["currentUserPermissions"] = Json::array();
    out["spaceAdmins"] = std::move(admins);
    out["updatedAt"] = s.updatedAt;
    out["createdBy"] = s.createdBy;
    out["memberCount"] = active;
    out["primaryPhotoUrl"] = s.photoId ? Json("/photos/" + *s.photoId) : Json(nullptr);
    out["primaryPhotoThumbnailUrl"] = out["primaryPhotoUrl"];
    out["parentSpaceId"] = spaces_parts::optional(s.parentSpaceId);
    out["subspaceKind"] = spaces_parts::optional(s.subspaceKind);
    out["startsAt"] = spaces_parts::optional(s.startsAt);
    out["endsAt"] = spaces_parts::optional(s.endsAt);
    out["allowedSubspaceKinds"] = s.allowedSubspaceKinds;
    out["allowedEmailDomains"] = s.allowedEmailDomains;
    if (s.referralFormUrl) out["referralFormUrl"] = spaces_parts::optional(*s.referralFormUrl);
    out["address"] = spaces_parts::optional(s.address);
    out["latitude"] = s.latitude ? Json(*s.latitude) : Json(nullptr);
    out["longitude"] = s.longitude ? Json(*s.longitude) : Json(nullptr);
    out["contentLocked"] = !readable;
    out["contentReadable"] = readable;
    out["hasPendingJoinRequest"] = hasPendingRequest(s.id, viewer);
    out["isDemo"] = s.isDemo;
    out["handle"] = spaces_parts::optional(s.handle);
    if (s.peerViewingEnabled) out["peerViewingEnabled"] = *s.peerViewingEnabled;
    return out;
}

// ---------------------------------------------------------------------------
// Routes

void SpacesApi::addRoutes(Router& router) {
    const Access member = Access::member();
    const Access manager = Access::roleIn("space", "id", {"manager"}).orAdmin();
    const Access owner = Access::roleIn("space", "id", {"owner"}).orAdmin();
    router.add("GET", "/spaces", member, [this](ApiRequest& r) { return mySpaces(r); });
    router.add("POST", "/spaces", Access::admin(), [this](ApiRequest& r) { return create(r); });
    router.add("GET", "/spaces_discover", member, [this](ApiRequest& r) { return discover(r); });
    router.add("GET", "/users/:id/spaces", member, [this](ApiRequest& r) { return memberSpaces(r); });
    router.add("GET", "/spaces/:id", member, [this](ApiRequest& r) { return one(r); });
    router.add("PATCH", "/spaces/:id", manager, [this](ApiRequest& r) { return update(r); });
    router.add("POST", "/spaces/:id/join", member, [this](ApiRequest& r) { return join(r); });
    router.add("POST", "/spaces/:id/leave", member, [this](ApiRequest& r) { return leave(r); });
    router.add("GET", "/spaces/:id/join_requests", manager, [this](ApiRequest& r) { return joinRequests(r); });
    router.add("POST", "/spaces/:id/join_requests", member, [this](ApiRequest& r) { return askToJoin(r); });
    router.add("PATCH", "/spaces/:id/join_requests/:rid", manager, [this](ApiRequest& r) { return resolveRequest(r); });
    router.add("GET", "/spaces/:id/subspaces", member, [this](ApiRequest& r) { return subspaces(r); });
    router.add("POST", "/spaces/:id/subspaces", manager, [this](ApiRequest& r) { return createSubspace(r); });
    router.add("PUT", "/spaces/:id/photo", manager, [this](ApiRequest& r) { return setPhoto(r); });
    router.add("DELETE", "/spaces/:id/photo", manager, [this](ApiRequest& r) { return clearPhoto(r); });
    router.add("PUT", "/spaces/:id/handle", manager, [this](ApiRequest& r) { return setHandle(r); });
    router.add("GET", "/api/spaces/:id/members", Access::readerOf("space", "id"), [this](ApiRequest& r) { return members(r); });
    router.add("POST", "/api/spaces/:id/members", manager, [this](ApiRequest& r) { return addMember(r); });
    router.add("PUT", "/api/spaces/:id/members/:uid", manager, [this](ApiRequest& r) { return changeRole(r); });
    router.add("DELETE", "/api/spaces/:id/members/:uid", manager, [this](ApiRequest& r) { return removeMember(r); });
    router.add("POST", "/api/spaces/:id/owner", owner, [this](ApiRequest& r) { return transferOwnership(r); });
    router.add("GET", "/api/spaces/:id/membership/:uid", Access::memberInPath("uid").orAdmin(),
               [this](ApiRequest& r) { return membership(r); });
    router.add("GET", "/api/spaces/:id/members/:uid/portfolio", member, [this](ApiRequest& r) { return portfolio(r); });
}

}  // namespace quorvane::devserver
