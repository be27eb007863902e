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
#include "platform/base/ascii.h"
#include "devserver/areas/realtime/realtime_events.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kSpaceSeedMoment = 1767614400;  // 2026-01-05T12:00:00Z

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

// A roster of `count` distinct names, the same at every start.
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

}  // namespace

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
      invites_(context.store.part<SpaceInviteStore>()),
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
    spaces_.organizations.push_back({harbor, "Harbor Family Dental", "private_practice", "",
                                     "120 Harbor Way, Portland, ME 04101"});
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
        return invite.spaceId == space.id && invite.status == "pending" && invite.email &&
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
    out["templateId"] = optional(s.templateId);
    auto name = s.templateId ? templateNames().find(*s.templateId) : templateNames().end();
    out["templateName"] = name == templateNames().end() ? Json(nullptr) : Json(name->second);
    out["ownerOrganizationId"] = optional(s.ownerOrganizationId);
    out["currentUserRole"] = optional(s.roleOf(viewer));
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
                                  {"invitedBy", optional(m.invitedBy)}, {"invitedAt", nullptr}, {"isActive", true}});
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
    out["parentSpaceId"] = optional(s.parentSpaceId);
    out["subspaceKind"] = optional(s.subspaceKind);
    out["startsAt"] = optional(s.startsAt);
    out["endsAt"] = optional(s.endsAt);
    out["allowedSubspaceKinds"] = s.allowedSubspaceKinds;
    out["allowedEmailDomains"] = s.allowedEmailDomains;
    if (s.referralFormUrl) out["referralFormUrl"] = optional(*s.referralFormUrl);
    out["address"] = optional(s.address);
    out["latitude"] = s.latitude ? Json(*s.latitude) : Json(nullptr);
    out["longitude"] = s.longitude ? Json(*s.longitude) : Json(nullptr);
    out["contentLocked"] = !readable;
    out["contentReadable"] = readable;
    out["hasPendingJoinRequest"] = hasPendingRequest(s.id, viewer);
    out["isDemo"] = s.isDemo;
    out["handle"] = optional(s.handle);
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

// ---------------------------------------------------------------------------
// Lists

ApiReply SpacesApi::mySpaces(const ApiRequest& request) const {
    ApiReply error;
    auto limit = wholeQuery(request, "limit", 20, 1, 100, error);
    if (!limit) return error;
    auto offset = wholeQuery(request, "offset", 0, 0, 1000000, error);
    if (!offset) return error;
    const std::string sortOrder = request.queryValue("sortOrder").value_or("desc");
    const std::string sortBy = request.queryValue("sortBy").value_or("updated_at");
    if (!oneOf(sortOrder, {"asc", "desc"})) return invalidField("sortOrder", "\"sortOrder\" must be asc or desc");
    if (!oneOf(sortBy, {"updated_at", "created_at", "name"})) {
        return invalidField("sortBy", "\"sortBy\" must be updated_at, created_at or name");
    }
    const bool withMembers = request.queryValue("includeMembers").value_or("false") == "true";
    std::vector<const StoredSpace*> mine;
    for (const StoredSpace& s : spaces_.spaces) {
        if (s.hasMember(request.memberId)) mine.push_back(&s);
    }
    auto key = [&](const StoredSpace* s) {
        return sortBy == "name" ? s->name : sortBy == "created_at" ? s->createdAt : s->updatedAt;
    };
    std::stable_sort(mine.begin(), mine.end(), [&](const StoredSpace* a, const StoredSpace* b) {
        return sortOrder == "desc" ? key(a) > key(b) : key(a) < key(b);
    });
    Json data = Json::array();
    for (std::size_t i = static_cast<std::size_t>(*offset); i < mine.size() && data.size() < static_cast<std::size_t>(*limit); ++i) {
        data.push_back(recordFor(*mine[i], request.memberId, withMembers));
    }
    return jsonReply(Json{{"data", std::move(data)}, {"total", mine.size()}});
}

ApiReply SpacesApi::memberSpaces(const ApiRequest& request) const {
    const std::string id = request.param("id");
    if (!members_.contains(id)) return notFound("No such member.");
    Json data = Json::array();
    for (const StoredSpace& s : spaces_.spaces) {
        if (s.hasMember(id) && listedTo(s, request.memberId)) data.push_back(recordFor(s, request.memberId, false));
    }
    return jsonReply(Json{{"data", std::move(data)}});
}

ApiReply SpacesApi::discover(const ApiRequest& request) const {
    Json data = Json::array();
    for (const StoredSpace& s : spaces_.spaces) {
        if (!s.isPrivate) data.push_back(recordFor(s, request.memberId, false));
    }
    return jsonReply(Json{{"data", std::move(data)}});
}

ApiReply SpacesApi::one(const ApiRequest& request) const {
    const StoredSpace* s = spaces_.find(request.param("id"));
    // A hidden space is not there for a member neither in it nor invited to it.
    if (s == nullptr || (!listedTo(*s, request.memberId) && !invitedTo(*s, request.memberId)))
        return notFound("No such space.");
    return jsonReply(recordFor(*s, request.memberId, true));
}

ApiReply SpacesApi::subspaces(const ApiRequest& request) const {
    const std::string id = request.param("id");
    if (spaces_.find(id) == nullptr) return notFound("No such space.");
    ApiReply error;
    auto limit = wholeQuery(request, "limit", 20, 1, 100, error);
    if (!limit) return error;
    auto offset = wholeQuery(request, "offset", 0, 0, 1000000, error);
    if (!offset) return error;
    const bool ascending = request.queryValue("sortOrder").value_or("desc") == "asc";
    std::vector<const StoredSpace*> children;
    for (const StoredSpace& s : spaces_.spaces) {
        if (s.parentSpaceId == id && listedTo(s, request.memberId)) children.push_back(&s);
    }
    std::stable_sort(children.begin(), children.end(), [&](const StoredSpace* a, const StoredSpace* b) {
        return ascending ? a->createdAt < b->createdAt : a->createdAt > b->createdAt;
    });
    Json data = Json::array();
    for (std::size_t i = static_cast<std::size_t>(*offset); i < children.size() && data.size() < static_cast<std::size_t>(*limit); ++i) {
        data.push_back(recordFor(*children[i], request.memberId, false));
    }
    return jsonReply(Json{{"data", std::move(data)}});
}

// ---------------------------------------------------------------------------
// Making and editing

namespace {

// The editable fields of a body, checked; owners, members, counts and the
// viewer's flags in a body are never taken.
struct SpaceEdits {
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<bool> isPrivate;
    std::optional<std::string> visibility;
    std::optional<std::string> type;
    std::optional<std::string> templateId;
    bool templateGiven = false;
    std::optional<bool> peerViewingEnabled;
    bool referralGiven = false;
    std::optional<std::string> referralFormUrl;
};

std::optional<ApiReply> readEdits(const Json& body, SpaceEdits& edits) {
    BodyFields fields(body);
    edits.name = fields.text("name", FieldKind::name);
    edits.description = fields.text("description", 5000);
    edits.isPrivate = fields.flag("isPrivate");
    edits.visibility = fields.text("visibility", 40);
    edits.type = fields.text("type", 40);
    edits.templateId = fields.text("templateId", 40);
    edits.templateGiven = body.contains("templateId");
    edits.peerViewingEnabled = fields.flag("peerViewingEnabled");
    edits.referralFormUrl = fields.text("referralFormUrl", 2000);
    edits.referralGiven = body.contains("referralFormUrl");
    if (!fields.ok()) return fields.refusal();
    if (edits.name && edits.name->find_first_not_of(" \t\n") == std::string::npos) {
        return invalidField("name", "A space needs a name.");
    }
    if (edits.visibility && !oneOf(*edits.visibility, {"public", "organization", "private"})) {
        return invalidField("visibility", "\"visibility\" must be public, organization or private");
    }
    if (edits.type && !oneOf(*edits.type, {"public", "dentalSchool", "privatePractice"})) {
        return invalidField("type", "\"type\" must be public, dentalSchool or privatePractice");
    }
    if (edits.templateId && templateNames().count(*edits.templateId) == 0) {
        return invalidField("templateId", "\"templateId\" names no template");
    }
    if (edits.referralFormUrl && edits.referralFormUrl->rfind("https://", 0) != 0 &&
        edits.referralFormUrl->rfind("http://", 0) != 0) {
        // Refused with the sentence the form shows, as the real service does.
        return jsonReply(Json{{"error", "The referral form link must be a web address."},
                              {"code", "invalid_referral_form_url"}},
                         422);
    }
    return std::nullopt;
}

// The subspace kinds a template opens: courses under a school, practice
// locations under a DSO; nothing below a subspace, one level only.
std::vector<std::string> subspaceKindsOf(const StoredSpace& s) {
    if (s.parentSpaceId) return {};
    if (s.templateId == "dental_school") return {"course"};
    if (s.templateId == "dso") return {"practice_location"};
    return {};
}

void applyEdits(StoredSpace& s, const SpaceEdits& e) {
    if (e.name) s.name = *e.name;
    if (e.description) s.description = *e.description;
    if (e.isPrivate) s.isPrivate = *e.isPrivate;
    if (e.visibility) s.visibility = *e.visibility;
    if (e.type) s.type = *e.type;
    if (e.templateGiven && e.templateId != s.templateId) {
        s.templateId = e.templateId;
        s.allowedSubspaceKinds = subspaceKindsOf(s);
    }
    if (e.peerViewingEnabled) s.peerViewingEnabled = e.peerViewingEnabled;
    if (e.referralGiven) s.referralFormUrl = e.referralFormUrl;
}

}  // namespace

ApiReply SpacesApi::create(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    SpaceEdits edits;
    if (auto refusal = readEdits(*body, edits)) return *refusal;
    if (!edits.name) return invalidField("name", "A space needs a name.");
    StoredSpace s;
    s.id = nextId("space");
    s.templateId = "study_club";
    s.visibility = "private";
    s.isPrivate = true;
    applyEdits(s, edits);
    s.createdAt = utcTimestamp(clock_());
    s.updatedAt = s.createdAt;
    s.createdBy = request.memberId;
    s.ownerId = request.memberId;
    s.members.push_back({request.memberId, "owner", s.createdAt, std::nullopt, true, {}});
    Json record = recordFor(s, request.memberId, true);
    spaces_.spaces.push_back(std::move(s));
    return jsonReply(std::move(record));
}

ApiReply SpacesApi::update(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    SpaceEdits edits;
    if (auto refusal = readEdits(*body, edits)) return *refusal;
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    const StoredSpace& current = spaces_.spaces[*place];
    if (edits.templateGiven && edits.templateId != current.templateId && !members_.isAdmin(request.memberId)) {
        return forbidden("Only platform administrators change a space's template.");
    }
    StoredSpace& s = spaces_.spaces.edit(*place);
    applyEdits(s, edits);
    s.updatedAt = utcTimestamp(clock_());
    return jsonReply(recordFor(s, request.memberId, true));
}

ApiReply SpacesApi::setPhoto(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string photoId = fields.requiredText("photoId", 200);
    if (!fields.ok()) return fields.refusal();
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    StoredSpace& s = spaces_.spaces.edit(*place);
    s.photoId = photoId;
    s.updatedAt = utcTimestamp(clock_());
    return jsonReply(Json::object());
}

ApiReply SpacesApi::clearPhoto(const ApiRequest& request) {
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    StoredSpace& s = spaces_.spaces.edit(*place);
    s.photoId.reset();
    s.updatedAt = utcTimestamp(clock_());
    return jsonReply(Json::object());
}

ApiReply SpacesApi::setHandle(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto given = body->find("handle");
    if (given == body->end() || !(given->is_null() || given->is_string())) {
        return invalidField("handle", "\"handle\" must be a text or null");
    }
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    const std::string raw = given->is_string() ? given->get<std::string>() : std::string();
    std::optional<std::string> handle;
    if (raw.find_first_not_of(" \t\r\n") != std::string::npos) {
        const std::string h = normalisedSpaceHandle(raw);
        if (h.empty()) return invalidField("handle", "\"handle\" must be 3 to 30 letters, digits, \".\", \"_\" or \"-\"");
        if (reservedHandle(h)) {
            return jsonReply(Json{{"error", "That handle is reserved."}, {"code", "handle_reserved"}}, 422);
        }
        const auto holder = handleHolder(spaces_, members_, h);
        if (holder && *holder != "space:" + request.param("id")) {
            return jsonReply(Json{{"error", "That handle is taken."}, {"code", "handle_taken"}}, 409);
        }
        handle = h;
    }
    StoredSpace& s = spaces_.spaces.edit(*place);
    s.handle = handle;
    s.updatedAt = utcTimestamp(clock_());
    return jsonReply(Json{{"handle", handle ? Json(*handle) : Json(nullptr)}});
}

ApiReply SpacesApi::createSubspace(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string name = fields.requiredText("name", FieldKind::name);
    const std::string kind = fields.requiredText("subspaceKind", 40);
    const auto isPrivate = fields.flag("isPrivate");
    const auto description = fields.text("description", 5000);
    const auto startsAt = fields.text("startsAt", 40);
    const auto endsAt = fields.text("endsAt", 40);
    if (!fields.ok()) return fields.refusal();
    if (startsAt && !looksLikeTime(*startsAt)) return invalidField("startsAt", "\"startsAt\" must be a date and time");
    if (endsAt && !looksLikeTime(*endsAt)) return invalidField("endsAt", "\"endsAt\" must be a date and time");
    const std::string parentId = request.param("id");
    const StoredSpace* parent = spaces_.find(parentId);
    if (parent == nullptr) return notFound("No such space.");
    if (std::find(parent->allowedSubspaceKinds.begin(), parent->allowedSubspaceKinds.end(), kind) ==
        parent->allowedSubspaceKinds.end()) {
        return invalidField("subspaceKind", "This space takes no subspace of that kind.");
    }
    if (name.find_first_not_of(" \t\r\n") == std::string::npos) return invalidField("name", "\"name\" must not be blank");
    if (kind == "course") {
        if (!startsAt || !endsAt) return invalidField("startsAt", "A course needs \"startsAt\" and \"endsAt\"");
        if (!endsAfter(*startsAt, *endsAt)) return invalidField("endsAt", "\"endsAt\" must be after \"startsAt\"");
    }
    StoredSpace s;
    s.id = nextId("space");
    s.name = name;
    s.description = description.value_or("");
    s.isPrivate = isPrivate.value_or(false);
    s.visibility = "organization";
    s.parentSpaceId = parentId;
    s.subspaceKind = kind;
    s.ownerOrganizationId = parent->ownerOrganizationId;
    s.startsAt = startsAt;
    s.endsAt = endsAt;
    if (kind == "practice_location") {
        s.type = "privatePractice";
        s.templateId = "private_practice";
    }
    s.createdAt = utcTimestamp(clock_());
    s.updatedAt = s.createdAt;
    s.createdBy = request.memberId;
    s.ownerId = parent->ownerId;
    if (!parent->ownerId.empty()) s.members.push_back({parent->ownerId, "owner", s.createdAt, std::nullopt, true, {}});
    if (request.memberId != parent->ownerId) {
        s.members.push_back({request.memberId, "admin", s.createdAt, std::nullopt, true, {}});
    }
    Json record = recordFor(s, request.memberId, true);
    spaces_.spaces.push_back(std::move(s));
    return jsonReply(std::move(record), 201);
}

// ---------------------------------------------------------------------------
// Joining and leaving

void SpacesApi::admit(std::size_t place, const std::string& memberId, const std::string& role, const std::string& by) {
    StoredSpace& s = spaces_.spaces.edit(place);
    const std::string now = utcTimestamp(clock_());
    for (StoredSpaceMember& m : s.members) {
        if (m.userId == memberId) {
            m.isActive = true;
            m.role = role;
            m.joinedAt = now;
            publishFeedSnapshot(store_, memberId);
            return;
        }
    }
    std::optional<std::string> invitedBy;
    if (by != memberId) invitedBy = by;
    s.members.push_back({memberId, role, now, invitedBy, true, {}});
    s.updatedAt = now;
    publishFeedSnapshot(store_, memberId);
}

ApiReply SpacesApi::join(const ApiRequest& request) {
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    const StoredSpace& s = spaces_.spaces[*place];
    const std::string& me = request.memberId;
    if (s.hasMember(me)) return jsonReply(Json::object());
    const bool course = s.subspaceKind == "course";
    if (s.visibility == "public" && !course) {
        admit(*place, me, "member", me);
        return jsonReply(Json::object(), 201);
    }
    if (s.visibility == "organization" || course) {
        if (hasPendingRequest(s.id, me)) return jsonReply(Json{{"status", "pending"}, {"alreadyRequested", true}});
        spaces_.joinRequests.push_back({nextId("space-join-request"), s.id, me, "pending", std::nullopt, utcTimestamp(clock_())});
        return jsonReply(Json{{"status", "pending"}}, 201);
    }
    return errorReply(403, "invite_only", "This space is by invitation only.");
}

ApiReply SpacesApi::askToJoin(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    auto message = fields.text("message", 2000);
    if (!fields.ok()) return fields.refusal();
    const StoredSpace* s = spaces_.find(request.param("id"));
    if (s == nullptr) return notFound("No such space.");
    const std::string& me = request.memberId;
    if (s->hasMember(me)) return errorReply(409, "already_member", "You are a member of this space already.");
    if (s->visibility != "public" && s->visibility != "organization" && s->subspaceKind != "course") {
        return errorReply(403, "invite_only", "This space is by invitation only.");
    }
    for (const StoredJoinRequest& r : spaces_.joinRequests) {
        if (r.spaceId == s->id && r.userId == me && r.status == "pending") {
            return jsonReply(Json{{"id", r.id}, {"status", "pending"}, {"alreadyRequested", true}});
        }
    }
    StoredJoinRequest made{nextId("space-join-request"), s->id, me, "pending", message, utcTimestamp(clock_())};
    Json answer{{"id", made.id}, {"status", "pending"}};
    spaces_.joinRequests.push_back(std::move(made));
    return jsonReply(std::move(answer), 201);
}

ApiReply SpacesApi::leave(const ApiRequest& request) {
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    const StoredSpace& s = spaces_.spaces[*place];
    const std::string& me = request.memberId;
    if (!s.hasMember(me)) return errorReply(409, "not_member", "You are not a member of this space.");
    if (s.ownerId == me) return refusedWithSentence(403, "The owner cannot leave the space. Hand ownership on first.");
    if (spaces_.inDentalSchool(s)) {
        return refusedWithSentence(403, "Members of a dental school leave it through the school's office.");
    }
    StoredSpace& changed = spaces_.spaces.edit(*place);
    std::erase_if(changed.members, [&](const StoredSpaceMember& m) { return m.userId == me; });
    changed.updatedAt = utcTimestamp(clock_());
    publishFeedSnapshot(store_, me);
    return jsonReply(Json::object());
}

// ---------------------------------------------------------------------------
// Join requests

ApiReply SpacesApi::joinRequests(const ApiRequest& request) const {
    const std::string id = request.param("id");
    Json data = Json::array();
    for (const StoredJoinRequest& r : spaces_.joinRequests) {
        if (r.spaceId != id || r.status != "pending") continue;
        Json entry{{"id", r.id}, {"userId", r.userId}, {"status", r.status}, {"message", optional(r.message)},
                   {"createdAt", r.createdAt}};
        if (auto record = members_.record(r.userId)) {
            entry["firstName"] = record->value("firstName", "");
            entry["lastName"] = record->value("lastName", "");
            entry["displayName"] = record->value("firstName", "") + " " + record->value("lastName", "");
        }
        data.push_back(std::move(entry));
    }
    return jsonReply(Json{{"data", std::move(data)}});
}

ApiReply SpacesApi::resolveRequest(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string action = fields.requiredText("action", 20);
    if (!fields.ok()) return fields.refusal();
    if (action != "approve" && action != "deny") return invalidField("action", "\"action\" must be approve or deny");
    const std::string id = request.param("id");
    auto place = spaces_.placeOf(id);
    if (!place) return notFound("No such space.");
    for (std::size_t i = 0; i < spaces_.joinRequests.size(); ++i) {
        const StoredJoinRequest& r = spaces_.joinRequests[i];
        if (r.id != request.param("rid") || r.spaceId != id) continue;
        if (r.status != "pending") return errorReply(409, "already_resolved", "This request was answered already.");
        const std::string userId = r.userId;
        spaces_.joinRequests.edit(i).status = action == "approve" ? "approved" : "denied";
        if (action == "approve") admit(*place, userId, "member", request.memberId);
        return jsonReply(Json{{"id", request.param("rid")}, {"status", action == "approve" ? "approved" : "denied"}});
    }
    return notFound("No such join request.");
}

// ---------------------------------------------------------------------------
// Members and ownership

ApiReply SpacesApi::members(const ApiRequest& request) const {
    const StoredSpace* s = spaces_.find(request.param("id"));
    if (s == nullptr) return notFound("No such space.");
    const bool school = spaces_.inDentalSchool(*s);
    Json list = Json::array();
    for (const StoredSpaceMember& m : s->members) {
        if (!m.isActive) continue;
        Json row{{"userId", m.userId}, {"role", m.role}, {"joinedAt", m.joinedAt}};
        if (auto record = members_.record(m.userId)) {
            for (const char* key : {"firstName", "lastName", "preferredFirstName", "credential"}) {
                if (record->contains(key) && (*record)[key].is_string()) row[key] = (*record)[key];
            }
            row["displayName"] = record->value("firstName", "") + " " + record->value("lastName", "");
            if (record->contains("position") && (*record)["position"].is_string()) row["jobPosition"] = (*record)["position"];
            row["isLicensedDentist"] = record->value("isLicensedDentist", false);
            row["isQuorvaneTeam"] = record->value("isQuorvaneTeam", false);
        } else if (m.person) {
            row["firstName"] = m.person->firstName;
            row["lastName"] = m.person->lastName;
            row["displayName"] = m.person->firstName + " " + m.person->lastName;
            row["jobPosition"] = m.person->position;
            row["isLicensedDentist"] = false;
            row["isQuorvaneTeam"] = false;
        }
        if (m.role == "owner") {
            row["spaceRelationship"] = Json{{"kind", "owner"}, {"label", "Owner"}};
        } else if (m.title) {
            row["spaceRelationship"] = Json{{"kind", "faculty"}, {"title", *m.title}, {"label", "Faculty · " + *m.title}};
        } else if (m.role == "admin") {
            row["spaceRelationship"] = Json{{"kind", "admin"}, {"label", "Admin"}};
        } else if (school) {
            row["spaceRelationship"] = Json{{"kind", "student"}, {"label", "Student"}};
        }
        list.push_back(std::move(row));
    }
    return jsonReply(Json{{"members", std::move(list)}});
}

ApiReply SpacesApi::addMember(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string userId = fields.requiredText("userId", 200);
    const std::string role = fields.text("role", 20).value_or("member");
    if (!fields.ok()) return fields.refusal();
    if (role == "owner") {
        return refusedWithReason(403, "forbidden", "owner_role_immutable", "Ownership is handed on, not given.");
    }
    if (role != "member" && role != "admin" && role != "viewer") {
        return invalidField("role", "\"role\" must be member, admin or viewer");
    }
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    if (!members_.contains(userId)) return notFound("No such member.");
    if (spaces_.spaces[*place].hasMember(userId)) {
        return errorReply(409, "already_member", "That member is in the space already.");
    }
    admit(*place, userId, role, request.memberId);
    for (std::size_t i = 0; i < spaces_.joinRequests.size(); ++i) {
        const StoredJoinRequest& r = spaces_.joinRequests[i];
        if (r.spaceId == spaces_.spaces[*place].id && r.userId == userId && r.status == "pending") {
            spaces_.joinRequests.edit(i).status = "approved";
        }
    }
    return jsonReply(Json::object(), 201);
}

namespace {

// Another owner or admin stays when `leaving` loses the admin role.
bool anotherManagerStays(const StoredSpace& s, const std::string& leaving) {
    for (const StoredSpaceMember& m : s.members) {
        if (m.isActive && m.userId != leaving && (m.role == "owner" || m.role == "admin")) return true;
    }
    return false;
}

}  // namespace

ApiReply SpacesApi::changeRole(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string role = fields.requiredText("role", 20);
    if (!fields.ok()) return fields.refusal();
    if (!oneOf(role, {"owner", "admin", "member", "viewer"})) {
        return invalidField("role", "\"role\" must be admin, member or viewer");
    }
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    const StoredSpace& s = spaces_.spaces[*place];
    const std::string target = request.param("uid");
    const auto current = s.roleOf(target);
    if (!current) return notFound("That member is not in the space.");
    if (*current == "owner" || role == "owner") {
        return refusedWithReason(403, "forbidden", "owner_role_immutable", "The owner's role changes only with a transfer.");
    }
    if (*current == "admin" && role != "admin") {
        if (s.ownerId != request.memberId && !members_.isAdmin(request.memberId)) return forbidden();
        if (!anotherManagerStays(s, target)) {
            return refusedWithReason(409, "conflict", "last_admin", "A space keeps at least one admin.");
        }
    }
    StoredSpace& changed = spaces_.spaces.edit(*place);
    for (StoredSpaceMember& m : changed.members) {
        if (m.userId == target) m.role = role;
    }
    changed.updatedAt = utcTimestamp(clock_());
    return jsonReply(Json{{"userId", target}, {"role", role}});
}

ApiReply SpacesApi::removeMember(const ApiRequest& request) {
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    const StoredSpace& s = spaces_.spaces[*place];
    const std::string target = request.param("uid");
    const auto current = s.roleOf(target);
    if (!current) return notFound("That member is not in the space.");
    if (*current == "owner") {
        return refusedWithReason(403, "forbidden", "owner_role_immutable", "The owner cannot be removed.");
    }
    if (*current == "admin") {
        if (s.ownerId != request.memberId && !members_.isAdmin(request.memberId)) return forbidden();
        if (!anotherManagerStays(s, target)) {
            return refusedWithReason(409, "conflict", "last_admin", "A space keeps at least one admin.");
        }
    }
    StoredSpace& changed = spaces_.spaces.edit(*place);
    std::erase_if(changed.members, [&](const StoredSpaceMember& m) { return m.userId == target; });
    changed.updatedAt = utcTimestamp(clock_());
    publishFeedSnapshot(store_, target);
    return jsonReply(Json::object());
}

ApiReply SpacesApi::transferOwnership(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string userId = fields.requiredText("userId", 200);
    if (!fields.ok()) return fields.refusal();
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    if (!spaces_.spaces[*place].hasMember(userId)) return notFound("The new owner must be a member of the space.");
    StoredSpace& s = spaces_.spaces.edit(*place);
    for (StoredSpaceMember& m : s.members) {
        if (m.role == "owner") m.role = "admin";
        if (m.userId == userId) m.role = "owner";
    }
    s.ownerId = userId;
    s.updatedAt = utcTimestamp(clock_());
    return jsonReply(Json{{"owner", userId}});
}

ApiReply SpacesApi::membership(const ApiRequest& request) const {
    const StoredSpace* s = spaces_.find(request.param("id"));
    if (s == nullptr) return notFound("No such space.");
    auto role = s->roleOf(request.param("uid"));
    return jsonReply(Json{{"isMember", role.has_value()}, {"role", optional(role)}});
}

// ---------------------------------------------------------------------------
// Portfolios

ApiReply SpacesApi::portfolio(const ApiRequest& request) const {
    ApiReply error;
    auto limit = wholeQuery(request, "limit", 20, 1, 100, error);
    if (!limit) return error;
    auto offset = wholeQuery(request, "offset", 0, 0, 1000000, error);
    if (!offset) return error;
    const StoredSpace* s = spaces_.find(request.param("id"));
    if (s == nullptr) return notFound("No such space.");
    const std::string student = request.param("uid");
    const auto role = s->roleOf(student);
    if (!role) return notFound("That member is not in the space.");
    const std::string& me = request.memberId;
    const bool staff = spaces_.isManager(*s, me) || members_.isAdmin(me);
    if (me != student && !staff) {
        if (!s->hasMember(me)) return forbidden();
        if (!s->peerViewingEnabled.value_or(false)) {
            ApiReply refused = forbidden("Classmates' cases are not shared in this course.");
            refused.body["code"] = "peer_viewing_disabled";
            return refused;
        }
    }
    std::vector<const Json*> cases;
    for (const Json& p : posts_.posts) {
        if (p.value("postableType", "") != "case" || p.value("ownerId", "") != student) continue;
        const std::string id = p.value("id", "");
        if (posts_.deleted.count(id)) continue;
        bool inSpace = p.value("spaceId", "") == s->id;
        if (auto it = posts_.shares.find(id); !inSpace && it != posts_.shares.end()) {
            for (const Json& share : it->second) inSpace = inSpace || share.value("spaceId", "") == s->id;
        }
        if (inSpace) cases.push_back(&p);
    }
    Json page = Json::array();
    for (std::size_t i = static_cast<std::size_t>(*offset); i < cases.size() && page.size() < static_cast<std::size_t>(*limit); ++i) {
        page.push_back(*cases[i]);
    }
    return jsonReply(Json{{"spaceId", s->id}, {"userId", student}, {"memberRole", *role}, {"cases", std::move(page)},
                          {"total", cases.size()}, {"limit", *limit}, {"offset", *offset}});
}

}  // namespace quorvane::devserver
