// The profile's plain rules: the headline parts and the member row's
// headline, where the header places a member, the degree text after the
// own name, the primary relationship control and the options sheet, and
// the credential record.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/credential/credential_model.h"
#include "app/models/location/user_location_model.h"
#include "app/models/organization/organization_membership_group.h"
#include "app/models/user/user_model.h"
#include "app/views/profile/components/profile_actions_view.h"
#include "app/views/profile/providers/credentials_provider.h"
#include "app/views/profile/utils/profile_headline.h"
#include "app/views/profile/widgets/education_badges.h"
#include "app/views/profile/widgets/education_text.h"
#include "app/views/profile/widgets/specialty_pills.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;

namespace {

using Opt = std::optional<std::string>;

UserModel headlineMember(const std::string& id) {
    UserModel m;
    m.id = id;
    m.firstName = "Ana";
    return m;
}

CredentialModel degree(const std::string& value, const std::string& type = "degree") {
    CredentialModel c;
    c.id = value;
    c.credentialType = type;
    c.credentialValue = value;
    return c;
}

TEST(ProfileHeadline, PartsDropEmptiesAndCaseInsensitiveRepeatsInPositionOrganizationPlaceOrder) {
    struct Case {
        Opt organization, place, position;
        std::vector<std::string> parts;
    };
    const std::vector<Case> cases{
        {"Smile Co", "Austin, TX", "General Dentist", {"General Dentist", "Smile Co", "Austin, TX"}},
        {" general dentist ", "Austin, TX", "General Dentist", {"General Dentist", "Austin, TX"}},
        {"  ", std::nullopt, " Orthodontist ", {"Orthodontist"}},
        {"Smile Co", "SMILE CO", std::nullopt, {"Smile Co"}},
        {std::nullopt, std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(profileHeadlineParts(c.organization, c.place, c.position), c.parts);
        const auto joined = profileHeadline(c.organization, c.place, c.position);
        if (c.parts.empty()) EXPECT_EQ(joined, std::nullopt);
        else EXPECT_EQ(joined.value_or("").find(c.parts.front()), 0u);
    }
    EXPECT_EQ(profileHeadline("Smile Co", "Austin, TX", "General Dentist"), "General Dentist · Smile Co · Austin, TX");
}

TEST(ProfileHeadline, MemberRowHeadlineTrimsAndFallsBackToTheSchool) {
    auto m = headlineMember("u");
    EXPECT_EQ(userRowHeadline(m), std::nullopt);
    m.city = " Austin ";
    EXPECT_EQ(userRowHeadline(m, std::string("UT Dental")), "UT Dental · Austin");
    m.state = "TX";
    m.practiceName = "  ";
    EXPECT_EQ(userRowHeadline(m, std::string("UT Dental")), "UT Dental · Austin, TX");
    m.practiceName = "Smile Co";
    EXPECT_EQ(userRowHeadline(m, std::string("UT Dental")), "Smile Co · Austin, TX");
    // A repeat in another letter case is shown once.
    m.city.reset();
    m.practiceName = "tx";
    EXPECT_EQ(userRowHeadline(m), "tx");
}

TEST(ProfileHeadline, TheOrganizationComesFromACurrentPracticeRoleElseFaculty) {
    auto group = [](const char* org, const char* role, bool primary = false, bool current = true) {
        OrganizationMembershipGroup g;
        g.organizationId = org;
        const auto m = OrganizationMembershipModel::fromJson(nlohmann::ordered_json{
            {"id", std::string("m-") + org}, {"userId", "u"}, {"organizationId", org}, {"roleType", role},
            {"isPrimary", primary}, {"isCurrent", current}});
        if (m.isCurrentAndActive()) g.currentMembership = m;
        else g.otherMemberships.push_back(m);
        return g;
    };
    struct Case {
        const char* what;
        std::vector<OrganizationMembershipGroup> groups;
        std::optional<std::string> organization;
    };
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"the first practice role", {group("a", "associate"), group("b", "owner")}, "a"},
        {"a primary one wins", {group("a", "associate"), group("b", "partner", true)}, "b"},
        {"a member of a society counts", {group("s", "member")}, "s"},
        {"practice before faculty", {group("f", "faculty", true), group("p", "owner")}, "p"},
        {"faculty when no practice role", {group("f", "faculty"), group("g", "faculty", true)}, "g"},
        {"locum, admin and guest never", {group("l", "locum_tenens"), group("a", "admin"), group("g", "guest")},
         std::nullopt},
        {"a past membership never", {group("p", "owner", true, false)}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto chosen = profileHeadlineMembership(c.groups);
        EXPECT_EQ(chosen ? std::optional<std::string>(chosen->organizationId) : std::nullopt, c.organization) << c.what;
    }
}

TEST(ProfileHeadline, TheHeaderPlaceOpensTheRosterOnlyForAPlaceThatIsNotAHome) {
    auto m = headlineMember("me");
    m.city = "ANN ARBOR";
    m.state = "MI";
    UserLocationModel home;
    home.locationType = LocationType::home;
    home.city = "YPSILANTI";
    home.state = "MI";
    home.isPublic = true;
    UserLocationModel practice = home;
    practice.locationType = LocationType::practice;
    practice.city = "Saline";

    auto own = profileHeaderPlace(m, true, {home}, std::nullopt, nullptr);
    EXPECT_EQ(own.label, "Ypsilanti, MI");
    EXPECT_EQ(own.city, std::nullopt) << "a home is shown but opens nothing";
    own = profileHeaderPlace(m, true, {home, practice}, practice, nullptr);
    EXPECT_EQ(own.city, "Saline");
    EXPECT_EQ(own.state, "MI");

    // Another member without shared locations: the record's own place, never clickable.
    const std::vector<UserLocationModel> none;
    auto other = profileHeaderPlace(m, false, {}, std::nullopt, &none);
    EXPECT_EQ(other.label, "Ann Arbor, MI");
    EXPECT_EQ(other.city, std::nullopt);
    EXPECT_EQ(profileHeaderPlace(UserModel{}, false, {}, std::nullopt, &none), ProfileHeaderPlace{});
}

TEST(ProfileCredentialsDisplay, DegreesByRankAsStoredAndNothingElse) {
    struct Case {
        std::vector<CredentialModel> list;
        std::string text;
    };
    const std::vector<Case> cases{
        {{}, ""},
        {{degree("NC", "license"), degree("CPR", "certification")}, ""},
        {{degree("M.S."), degree("dmd")}, "dmd, M.S."},
        {{degree("FAGD"), degree("Ph.D."), degree("D.D.S.")}, "D.D.S., Ph.D., FAGD"},
        {{degree("DDS"), degree("D.D.S.")}, "DDS, D.D.S."},
        {{degree("MD"), degree("M.Sc"), degree("msd"), degree("MA")}, "msd, M.Sc, MA, MD"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatCredentialsForDisplay(c.list), c.text);
}

TEST(ProfileCredentialsBodies, KeysInOrderWithExplicitNulls) {
    CredentialCreate create;
    create.credentialType = "license";
    create.credentialValue = "General Dentistry";
    create.isPrimary = true;
    EXPECT_EQ(credentialCreateBody(create).dump(),
              R"({"credentialType":"license","credentialValue":"General Dentistry","issuingState":null,)"
              R"("licenseNumber":null,"expirationDate":null,"isPrimary":true,"source":"manual"})");
    create.graduationYear = 2012;
    create.educationSourceType = "dental_school";
    EXPECT_EQ(credentialCreateBody(create).dump().substr(credentialCreateBody(create).dump().find("\"source\"")),
              R"("source":"manual","educationSourceType":"dental_school","graduationYear":2012})");
    EXPECT_EQ(credentialUpdateBody({}).dump(), "{}");
    CredentialUpdate update;
    update.isPrimary = false;
    update.credentialValue = "DMD";
    EXPECT_EQ(credentialUpdateBody(update).dump(), R"({"credentialValue":"DMD","isPrimary":false})");
    EXPECT_EQ(credentialUnlinkBody().dump(),
              R"({"educationSourceType":null,"educationSourceId":null,"institutionName":null,"graduationYear":null})");
}

TEST(ProfileCredentialModel, ReadsCamelCaseLenientlyAndNamesTheLinkedEducation) {
    auto c = CredentialModel::fromJson(Json{{"id", "c1"}, {"expirationDate", "not a date"}, {"graduationYear", 2012},
                                            {"educationSourceType", "dental_school"}, {"institutionName", "UMich"},
                                            {"source", "npi"}});
    EXPECT_EQ(c.credentialType, "license");
    EXPECT_EQ(c.expirationDate, std::nullopt);
    EXPECT_TRUE(c.isFromNPI());
    EXPECT_EQ(c.educationDisplayString(), "UMich, Class of 2012");
    c.educationSourceType.reset();
    EXPECT_EQ(c.educationDisplayString(), std::nullopt);
    EXPECT_THROW(CredentialModel::fromJson(Json{{"credentialType", "degree"}}), std::invalid_argument);
}

TEST(ProfileCredentialModel, AMistypedKeyFailsTheReadAndToJsonWritesEveryKey) {
    const Json wrong[] = {Json{{"id", 7}},
                          Json{{"id", "c1"}, {"isPrimary", "true"}},
                          Json{{"id", "c1"}, {"graduationYear", "2012"}},
                          Json{{"id", "c1"}, {"graduationYear", 2012.5}},
                          Json{{"id", "c1"}, {"licenseNumber", 12345}},
                          Json{{"id", "c1"}, {"expirationDate", false}}};
    for (const Json& j : wrong) EXPECT_THROW(CredentialModel::fromJson(j), std::invalid_argument) << j;
    const auto bare = CredentialModel::fromJson(Json{{"id", "c1"}, {"isPrimary", nullptr}, {"issuingState", nullptr}});
    EXPECT_FALSE(bare.isPrimary);
    EXPECT_EQ(bare.toJson().dump(),
              R"({"id":"c1","credentialType":"license","credentialValue":"","issuingState":null,"licenseNumber":null,)"
              R"("expirationDate":null,"isPrimary":false,"source":"manual","educationSourceType":null,)"
              R"("educationSourceId":null,"institutionName":null,"graduationYear":null})");
    const Json full{{"id", "c2"}, {"credentialType", "degree"}, {"credentialValue", "DDS"}, {"issuingState", "NC"},
                    {"licenseNumber", "L-1"}, {"expirationDate", "2027-01-31"}, {"isPrimary", true},
                    {"source", "npi"}, {"createdAt", "2020-01-01T00:00:00Z"}, {"educationSourceType", "dental_school"},
                    {"educationSourceId", "s1"}, {"institutionName", "UNC"}, {"graduationYear", 2012}};
    const Json written = CredentialModel::fromJson(full).toJson();
    EXPECT_FALSE(written.contains("createdAt"));
    EXPECT_EQ(written["expirationDate"], "2027-01-31T00:00:00.000");
    Json expected = full;
    expected.erase("createdAt");
    expected["expirationDate"] = "2027-01-31T00:00:00.000";
    EXPECT_EQ(written, expected);
}

TEST(ProfileRelationship, ThePrimaryControlByStatusAndFollows) {
    using S = ConnectionStatus;
    struct Case {
        ConnectionStatus status;
        bool follows, followedBy;
        std::optional<std::string> key;
        std::string accessibleName;
    };
    const std::vector<Case> cases{
        {S::incomingPending, false, true, std::nullopt, ""},
        {S::mutualPending, true, true, std::nullopt, ""},
        {S::connected, true, true, "profile_action_connected", "Omar is your colleague. Opens options."},
        {S::outgoingPending, false, false, "profile_action_requested", "Request to connect sent to Omar. Opens options."},
        {S::none, true, false, "profile_action_following", "Following Omar. Opens options to connect or unfollow."},
        {S::none, true, true, "profile_action_connect", "Send Omar a request to connect"},
        {S::none, false, true, "profile_action_follow_back", "Connect back with Omar"},
        {S::none, false, false, "profile_action_connect", "Send Omar a request to connect"},
    };
    for (const auto& c : cases) {
        const auto control = profilePrimaryControl(c.status, c.follows, c.followedBy, "Omar");
        ASSERT_EQ(control.has_value(), c.key.has_value()) << c.status.toString();
        if (!control) continue;
        EXPECT_EQ(control->key, *c.key) << c.status.toString();
        EXPECT_EQ(control->accessibleName, c.accessibleName);
        EXPECT_EQ(control->stateControl, control->action == ProfilePrimaryControl::Action::openOptions);
    }
}

TEST(ProfileRelationship, TheOptionsSheetOffersWhatTheRelationAllows) {
    using S = ConnectionStatus;
    using O = ProfileRelationshipOption;
    struct Case {
        ConnectionStatus status;
        bool follows, followedBy, referral, refers;
        std::vector<O> options;
    };
    const std::vector<Case> cases{
        {S::connected, true, true, true, false, {O::removeColleague, O::addToReferralNetwork}},
        {S::none, false, true, true, true, {O::removeFromReferralNetwork}},
        {S::none, true, true, false, false, {O::unfollow}},
        {S::mutualPending, false, false, false, false, {O::withdrawRequest}},
        {S::none, true, false, false, false, {O::requestToConnect, O::unfollow}},
        {S::none, false, false, false, false, {O::followWithoutConnecting}},
        {S::outgoingPending, true, false, false, false, {O::withdrawRequest, O::unfollow}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profileRelationshipOptions(c.status, c.follows, c.followedBy, c.referral, c.refers), c.options)
            << c.status.toString();
    EXPECT_EQ(profileRelationshipOptionLabel(O::followWithoutConnecting), "Follow without connecting");
}

}  // namespace

namespace {

TEST(ProfileEducationText, InstitutionAndSpecialtyShortNames) {
    const std::vector<std::pair<std::string, std::string>> institutions{
        {"University of Michigan School of Dentistry", "U of M"},
        {"University of North Carolina at Chapel Hill", "UNC"},
        {"Western University of Health Sciences College of Dental Medicine",
         "Western U of Health Sciences College of Dental Medicine"},
        {"Midwestern University", "Midwestern U"},
        {"Howard University", "Howard University"},
        {"university of texas", "university of texas"},
        {"Creighton University School of Dentistry", "Creighton U"},
    };
    for (const auto& [name, shortName] : institutions) EXPECT_EQ(abbreviateInstitution(name), shortName) << name;
    const std::vector<std::pair<std::string, std::string>> specialties{
        {"Orthodontics", "Ortho"},
        {"Advanced Education in General Dentistry (AEGD)", "AEGD"},
        {"Oral Medicine", "Oral M"},
        {"Implants", "Implants"},
        {"oral & maxillofacial surgery", "OMS"},
    };
    for (const auto& [name, shortName] : specialties) EXPECT_EQ(abbreviateSpecialty(name), shortName) << name;
}

TEST(ProfileEducationText, ResidencyBadgesDegreesAndTheYearOfTheFigure) {
    EXPECT_EQ(residencyBadgeTextOfLabel("University of Michigan - Orthodontics"), "U of M Ortho");
    EXPECT_EQ(residencyBadgeTextOfLabel("Harvard University, Periodontics"), "Harvard Perio");
    EXPECT_EQ(residencyInstitution("AEGD Program \u2013 Some Hospital"), "AEGD Program \u2013 Some Hospital");
    EXPECT_EQ(dentalDegreeDisplay("Tufts University School of Dental Medicine", std::nullopt), "Tufts DMD");
    EXPECT_EQ(dentalDegreeDisplay("University of Iowa College of Dentistry", std::nullopt), "Iowa DDS");
    EXPECT_EQ(dentalDegreeDisplay("Tufts University School of Dental Medicine", std::string("DDS")), "Tufts DDS");
    EXPECT_EQ(primaryDentalDegree({degree("d.m.d.")}), "DMD");
    EXPECT_EQ(primaryDentalDegree({degree("DDS/MS")}), std::nullopt);
    EXPECT_EQ(primaryDentalDegree({degree("DDS", "license"), degree("MS"), degree("D.D.S.")}), "DDS");

    struct Case {
        std::optional<std::string> basis;
        std::optional<std::int64_t> primary, additional, year;
    };
    const std::vector<Case> cases{
        {"primary", std::nullopt, 2019, 2019}, {"primary", 2015, 2019, 2015}, {"additional", 2015, 2019, 2019},
        {"additional", 2015, std::nullopt, 2015}, {std::nullopt, 2015, 2019, 2019}, {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        UserModel m;
        m.residencyYearsBasis = c.basis;
        m.residencyGraduationYear = c.primary;
        m.additionalResidencyGraduationYear = c.additional;
        EXPECT_EQ(residencyYearForStat(m), c.year) << c.basis.value_or("(none)");
    }
}

TEST(ProfileEducationText, ADentalStudentShowsOnlyTheSchoolWithTheYearInBrackets) {
    UserModel m;
    m.id = "s";
    m.dentalSchool = "University of Michigan School of Dentistry";
    m.graduationYear = 2027;
    m.jobPos = "dentalStudent";
    m.residencyProgram = "other";
    auto badges = EducationBadges::badgesFor(m, {});
    ASSERT_EQ(badges.size(), 1u);
    EXPECT_EQ(badges[0].text, "U of M DDS");
    EXPECT_EQ(badges[0].yearText, "(2027)");
    EXPECT_FALSE(badges[0].tappable) << "no school id";
    m.jobPos = "orthodontist";
    m.dentalSchoolId = "umich";
    badges = EducationBadges::badgesFor(m, {degree("DMD")});
    ASSERT_EQ(badges.size(), 2u);
    EXPECT_EQ(badges[0].text, "U of M DMD");
    EXPECT_EQ(badges[0].yearText, "2027");
    EXPECT_TRUE(badges[0].tappable);
    EXPECT_FALSE(badges[1].tappable) << "a programme of kind other";
    EXPECT_TRUE(EducationBadges::badgesFor(UserModel{}, {}).empty());
}

}  // namespace

namespace {

DentalTaxonomy pillTaxonomy(std::optional<std::string> code, std::string desc, std::optional<JobPosition> specialty,
                            bool primary = false) {
    DentalTaxonomy t;
    t.code = std::move(code);
    t.desc = std::move(desc);
    t.specialty = specialty;
    t.primary = primary;
    return t;
}

TEST(ProfileSpecialtyPills, ClaimsBeforeTheRegistryAndNeverThePrimaryAgain) {
    UserModel m;
    m.jobPos = "orthodontist";
    m.npiTaxonomies = {pillTaxonomy("A", "Dentist, Orthodontics", JobPosition::orthodontist, true),
                       pillTaxonomy("B", "Dentist, Endodontics", JobPosition::endodontist),
                       pillTaxonomy("B", "Dentist - Endodontics", JobPosition::endodontist),
                       pillTaxonomy(std::nullopt, "Dentist, Periodontics", JobPosition::periodontist)};
    const auto registry = SpecialtyPills::registryPillsFor(m);
    ASSERT_EQ(registry.size(), 2u) << "the primary, and the second B, are left out";
    const auto entries = SpecialtyPills::entriesOf(registry, {});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key, "specialtyPills.B");
    EXPECT_EQ(entries[1].key, "specialtyPills.other");
    EXPECT_FALSE(entries[0].verified || entries[0].selfReported);

    // The only claim equals the primary: no pills at all, registry or not.
    m.secondarySpecialties = {SpecialtyClaim{JobPosition::orthodontist, true}};
    EXPECT_TRUE(SpecialtyPills::entriesFor(m).empty());
    m.secondarySpecialties.push_back(SpecialtyClaim{JobPosition::endodontist, false});
    const auto claimed = SpecialtyPills::entriesFor(m);
    ASSERT_EQ(claimed.size(), 1u);
    EXPECT_TRUE(claimed[0].selfReported);
}

}  // namespace
