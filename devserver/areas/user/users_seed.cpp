// The seeded members: a few of each kind, with ids derived from their names.
#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "devserver/areas/dental_schools/dental_schools_api.h"
#include "devserver/server/store.h"
#include "devserver/areas/user/users_api.h"
#include "platform/base/ascii.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

// One seeded member: a stable name (which gives the id and the handle), the
// e-mail address (empty for the demo address) and the profile as the client
// reads it.
struct DemoMember {
    std::string name;
    std::string email;
    Json profile;
};

// A few members of each kind: dentists, students, faculty, practices and
// administrators. Add new members at the end; the names must stay stable.
std::vector<DemoMember> demoMembers() {
    return {
        // Dentists.
        {"dana-reyes", "",
         {{"firstName", "Dana"}, {"lastName", "Reyes"}, {"phone", "+1 503 555 0142"}, {"role", "dentist"},
          {"position", "generalDentist"}, {"displaySpecialty", "generalDentist"}, {"credential", "DDS"},
          {"bio", "General dentist in Portland. Restorative work, implants and the occasional tricky endo case."},
          {"city", "Portland"}, {"state", "OR"}, {"country", "US"}, {"isLicensedDentist", true},
          {"yearsInPractice", 9}, {"professionalRoles", {"general_dentist"}},
          {"goals", {"second_opinions", "ce_license", "referrals"}},
          {"interests", {"generalDentistry", "implantDentistry", "restorative"}},
          {"publicProfileEnabled", true}, {"networkDiscoverable", true}, {"createdAt", "2024-03-04T15:20:00Z"}}},
        {"marcus-chen", "marcus.chen@quorvane.test",
         {{"firstName", "Marcus"}, {"lastName", "Chen"}, {"phone", "+1 206 555 0177"}, {"role", "dentist"}, {"position", "endodontist"},
          {"displaySpecialty", "endodontist"}, {"credential", "DMD"},
          {"bio", "Endodontist. Happy to give a second opinion on retreatments."}, {"city", "Seattle"},
          {"state", "WA"}, {"country", "US"}, {"isLicensedDentist", true}, {"residencyProgram", "endodonticsUW"},
          {"residencyGraduationYear", 2015}, {"yearsInPractice", 10}, {"professionalRoles", {"specialist"}},
          {"goals", {"referrals", "mentorship"}}, {"interests", {"endodontics"}}, {"publicProfileEnabled", true},
          {"networkDiscoverable", true}, {"createdAt", "2024-04-11T09:05:00Z"}}},
        {"priya-natarajan", "priya.natarajan@quorvane.test",
         {{"firstName", "Priya"}, {"lastName", "Natarajan"}, {"phone", "+1 512 555 0119"},
          {"sharePhoneWithConnections", false}, {"role", "dentist"}, {"position", "periodontist"},
          {"displaySpecialty", "periodontist"}, {"credential", "DDS, MS"}, {"city", "Austin"}, {"state", "TX"},
          {"country", "US"}, {"isLicensedDentist", true}, {"residencyProgram", "periodonticsUTHouston"},
          {"residencyGraduationYear", 2018}, {"professionalRoles", {"specialist"}},
          {"goals", {"second_opinions"}}, {"interests", {"periodontics", "implantDentistry"}},
          {"networkDiscoverable", true}, {"createdAt", "2024-05-20T17:45:00Z"}}},
        // Students and residents.
        {"sam-okafor", "sam.okafor@quorvane.test",
         {{"firstName", "Sam"}, {"lastName", "Okafor"}, {"role", "student"}, {"position", "dentalStudent"},
          {"dentalSchool", "University of Michigan School of Dentistry"}, {"dentalSchoolId", dentalSchoolId("umich")},
          {"graduationYear", 2027},
          {"city", "Ann Arbor"}, {"state", "MI"}, {"country", "US"}, {"professionalRoles", {"dental_student"}},
          {"goals", {"board_prep", "mentorship"}}, {"interests", {"orthodontics", "research"}},
          {"createdAt", "2024-09-02T12:00:00Z"}}},
        {"lena-fischer", "lena.fischer@quorvane.test",
         {{"firstName", "Lena"}, {"lastName", "Fischer"}, {"preferredFirstName", "Leni"}, {"role", "student"},
          {"position", "dentalStudent"}, {"dentalSchool", "UCSF School of Dentistry"},
          {"dentalSchoolId", dentalSchoolId("ucsf")}, {"graduationYear", 2026},
          {"city", "San Francisco"}, {"state", "CA"}, {"country", "US"}, {"professionalRoles", {"dental_student"}},
          {"goals", {"board_prep", "jobs"}}, {"createdAt", "2024-09-15T08:30:00Z"}}},
        {"jonah-park", "jonah.park@quorvane.test",
         {{"firstName", "Jonah"}, {"lastName", "Park"}, {"role", "student"}, {"position", "dentalResident"},
          {"residencyProgram", "gprUCSF"}, {"residencyGraduationYear", 2026}, {"graduationYear", 2025},
          {"city", "San Francisco"}, {"state", "CA"}, {"country", "US"}, {"professionalRoles", {"resident"}},
          {"goals", {"jobs", "mentorship"}}, {"createdAt", "2025-07-01T10:00:00Z"}}},
        // Faculty.
        {"helen-brooks", "helen.brooks@quorvane.test",
         {{"firstName", "Helen"}, {"lastName", "Brooks"}, {"role", "dentist"}, {"position", "prosthodontist"},
          {"displaySpecialty", "prosthodontist"}, {"credential", "DDS, PhD"}, {"isFacultyMember", true},
          {"dentalSchool", "University of Michigan School of Dentistry"}, {"dentalSchoolId", dentalSchoolId("umich")},
          {"bio", "Professor of prosthodontics. I run the third-year fixed pros course."}, {"city", "Ann Arbor"},
          {"state", "MI"}, {"country", "US"}, {"isLicensedDentist", true},
          {"professionalRoles", {"faculty", "specialist"}}, {"goals", {"study_club", "mentorship"}},
          {"interests", {"prosthodontics", "education"}}, {"createdAt", "2024-02-10T14:00:00Z"}}},
        {"rafael-ortiz", "rafael.ortiz@quorvane.test",
         {{"firstName", "Rafael"}, {"lastName", "Ortiz"}, {"role", "dentist"}, {"position", "orthodontist"},
          {"displaySpecialty", "orthodontist"}, {"credential", "DMD, MS"}, {"isFacultyMember", true},
          {"isProgramDirector", true}, {"dentalSchool", "UCSF School of Dentistry"},
          {"dentalSchoolId", dentalSchoolId("ucsf")}, {"city", "San Francisco"},
          {"state", "CA"}, {"country", "US"}, {"isLicensedDentist", true}, {"professionalRoles", {"faculty"}},
          {"goals", {"mentorship"}}, {"interests", {"orthodontics", "education"}},
          {"createdAt", "2024-02-18T16:10:00Z"}}},
        // Practices.
        {"grace-liu", "grace.liu@quorvane.test",
         {{"firstName", "Grace"}, {"lastName", "Liu"}, {"role", "dentist"}, {"position", "generalDentist"},
          {"displaySpecialty", "generalDentist"}, {"credential", "DDS"}, {"isPracticeOwner", true},
          {"practiceName", "Harbor Family Dental"}, {"address", "120 Harbor Way"}, {"city", "Portland"},
          {"state", "ME"}, {"zipcode", "04101"}, {"country", "US"}, {"isLicensedDentist", true},
          {"yearsInPractice", 15}, {"professionalRoles", {"practice_owner", "general_dentist"}},
          {"goals", {"practice_compliance", "staff_hr", "insurance"}}, {"publicProfileEnabled", true},
          {"createdAt", "2024-06-03T11:25:00Z"}}},
        {"omar-haddad", "omar.haddad@quorvane.test",
         {{"firstName", "Omar"}, {"lastName", "Haddad"}, {"role", "dentist"}, {"position", "orthodontist"},
          {"displaySpecialty", "orthodontist"}, {"credential", "DDS, MS"}, {"isPracticeOwner", true},
          {"practiceName", "Summit Orthodontics"}, {"city", "Denver"}, {"state", "CO"}, {"country", "US"},
          {"isLicensedDentist", true}, {"professionalRoles", {"practice_owner", "specialist"}},
          {"goals", {"referrals", "supply_costs"}}, {"createdAt", "2024-06-21T13:40:00Z"}}},
        // Administrators.
        {"alex-morgan", "alex.morgan@quorvane.test",
         {{"firstName", "Alex"}, {"lastName", "Morgan"}, {"role", "admin"}, {"position", "other"},
          {"isQuorvaneTeam", true}, {"createdAt", "2023-11-01T09:00:00Z"}}},
        {"ops-team", "ops@quorvane.test",
         {{"firstName", "Quorvane"}, {"lastName", "Operations"}, {"role", "admin"}, {"position", "other"},
          {"isQuorvaneTeam", true}, {"isInternal", true}, {"createdAt", "2023-11-01T09:00:00Z"}}},
        // A dentist who has not made the patient-data pledge yet.
        {std::string(kNoPledgeMemberName), "noor.khalil@quorvane.test",
         {{"firstName", "Noor"}, {"lastName", "Khalil"}, {"role", "dentist"}, {"position", "generalDentist"},
          {"displaySpecialty", "generalDentist"}, {"credential", "DMD"}, {"city", "Tucson"}, {"state", "AZ"},
          {"country", "US"}, {"isLicensedDentist", true}, {"createdAt", "2026-10-20T10:00:00Z"}}},
        // The about-you questions: a member who has just joined (her
        // `createdAt` is set at start; no position on file, so the questions
        // begin with what she does) and an older one never asked.
        {std::string(kAboutYouNewMemberName), "ivy.novak@quorvane.test",
         {{"firstName", "Ivy"}, {"lastName", "Novak"}, {"role", "dentist"}, {"city", "Raleigh"}, {"state", "NC"},
          {"country", "US"}}},
        {std::string(kAboutYouOlderMemberName), "owen.blake@quorvane.test",
         {{"firstName", "Owen"}, {"lastName", "Blake"}, {"role", "dentist"}, {"position", "generalDentist"},
          {"displaySpecialty", "generalDentist"}, {"credential", "DDS"}, {"city", "Austin"}, {"state", "TX"},
          {"country", "US"}, {"isLicensedDentist", true}, {"createdAt", "2025-03-12T10:00:00Z"}}},
    };
}

// A class of dental students, enough that the people search has more than
// one page of them.
std::vector<DemoMember> studentClass() {
    struct Student {
        const char* first;
        const char* last;
        const char* school;
    };
    const Student students[] = {
        {"Aisha", "Bello", "umich"},   {"Ben", "Carter", "umich"},     {"Chloe", "Dumont", "umich"},
        {"Diego", "Estrada", "umich"}, {"Emma", "Fong", "umich"},      {"Farah", "Ghani", "umich"},
        {"Gabe", "Holm", "umich"},     {"Hana", "Ito", "ucsf"},        {"Ivan", "Jovic", "ucsf"},
        {"Jade", "Kim", "ucsf"},       {"Kofi", "Lamptey", "ucsf"},    {"Lucia", "Marin", "ucsf"},
        {"Mateo", "Novak", "ucsf"},    {"Nora", "Olsen", "harvard"},   {"Owen", "Price", "harvard"},
        {"Paula", "Quinn", "harvard"}, {"Quentin", "Ross", "columbia"}, {"Rina", "Sato", "columbia"},
        {"Sofia", "Tran", "uw"},       {"Tariq", "Usman", "highpoint"},
        {"Uma", "Vance", "umich"},     {"Victor", "Wade", "umich"},    {"Wendy", "Xu", "umich"},
        {"Yusuf", "Yilmaz", "umich"},  {"Zoe", "Adler", "umich"},      {"Adam", "Baker", "umich"},
        {"Bella", "Cruz", "umich"},    {"Caleb", "Diaz", "umich"},     {"Daria", "Evans", "umich"},
        {"Eli", "Foster", "umich"},    {"Fiona", "Grant", "umich"},    {"Gavin", "Hughes", "umich"},
    };
    const std::map<std::string, std::tuple<const char*, const char*, const char*>> schools = {
        {"umich", {"University of Michigan School of Dentistry", "Ann Arbor", "MI"}},
        {"ucsf", {"UCSF School of Dentistry", "San Francisco", "CA"}},
        {"harvard", {"Harvard School of Dental Medicine", "Boston", "MA"}},
        {"columbia", {"Columbia University College of Dental Medicine", "New York", "NY"}},
        {"uw", {"University of Washington School of Dentistry", "Seattle", "WA"}},
        {"highpoint", {"High Point University Workman School of Dental Medicine", "High Point", "NC"}},
    };
    std::vector<DemoMember> out;
    for (const Student& s : students) {
        std::string first = s.first;
        std::string last = s.last;
        const std::string slug = platform::asciiLower(first + "-" + last);
        const auto& [school, city, state] = schools.at(s.school);
        std::string email = slug;
        std::replace(email.begin(), email.end(), '-', '.');
        out.push_back({slug, email + "@quorvane.test",
                       {{"firstName", first}, {"lastName", last}, {"role", "student"}, {"position", "dentalStudent"},
                        {"dentalSchool", school}, {"dentalSchoolId", dentalSchoolId(s.school)},
                        {"graduationYear", 2027}, {"city", city}, {"state", state}, {"country", "US"},
                        {"professionalRoles", {"dental_student"}}, {"createdAt", "2025-09-01T12:00:00Z"}}});
    }
    return out;
}

}  // namespace

void UsersApi::seed(const SeedOptions& options) {
    // One hash for the shared demo password keeps the start fast.
    const std::string passwordHash = hashPassword(options.demoPassword, options.passwordHashIterations);
    std::vector<DemoMember> seededMembers = demoMembers();
    for (auto& student : studentClass()) seededMembers.push_back(std::move(student));
    for (auto& seeded : seededMembers) {
        Member member;
        member.id = demoMemberId(seeded.name);
        member.passwordHash = passwordHash;
        Json record = {{"id", member.id},
                       {"email", seeded.email.empty() ? options.demoEmail : seeded.email},
                       {"resetPass", false}};
        for (auto& [key, value] : seeded.profile.items()) record[key] = std::move(value);
        // Handles follow the app's rule (letters, digits, "_"); the member
        // seeded without a pledge has none yet, so the handle field offers one.
        if (seeded.name != kNoPledgeMemberName) {
            std::string handle = seeded.name;
            std::replace(handle.begin(), handle.end(), '-', '_');
            record["handle"] = handle;
        }
        // The demo account is ten days old, so the first-week cards show for it.
        if (seeded.email.empty()) record["createdAt"] = utcTimestamp(clock_() - 10 * 24 * 3600);
        if (seeded.name == kAboutYouNewMemberName) record["createdAt"] = utcTimestamp(clock_() - 24 * 3600);
        if (!record.contains("isInternal")) record["isInternal"] = false;
        // Every member's privacy choices and profile switches are stated,
        // not left to each reader's default. Those not seeded otherwise can
        // be found, share their contact details and schedule with
        // colleagues, and have no public preview; whether to be suggested
        // they were never asked (null): the search lists them, the rosters
        // and the app's switch take them as not opted in.
        for (const auto& [key, value] : {std::pair<const char*, Json>{"searchable", true},
                                         {"whoCanMessage", "everyone"},
                                         {"defaultCaseAudience", "spaces"},
                                         {"publicProfileEnabled", false},
                                         {"networkDiscoverable", nullptr},
                                         {"shareContactWithConnections", true},
                                         {"sharePhoneWithConnections", true},
                                         {"showScheduleOnProfile", true}})
            if (!record.contains(key)) record[key] = value;
        // Everyone has made the pledge but the member seeded without one.
        if (seeded.name != kNoPledgeMemberName) {
            record["piiPledgeVersion"] = "2026-10-01";
            record["piiPledgeAcceptedAt"] = "2026-10-02T09:00:00Z";
        } else {
            record["piiPledgeVersion"] = nullptr;
        }
        member.record = std::move(record);
        members_.add(std::move(member));
    }
}

}  // namespace quorvane::devserver
