// CE offerings' rules as tables: managers and eligible spaces, the strict
// reading of hours ("nan", "inf" and hexadecimal refused), the form's
// messages and the create body.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/views/spaces/ce_offerings/ce_offering_rules.h"

namespace quorvane {
namespace {

SpaceModel spaceWith(std::optional<SpaceRole> role, std::optional<std::string> templ) {
    SpaceModel s;
    s.id = "s1";
    s.currentUserRole = role;
    s.templateId = std::move(templ);
    return s;
}

TEST(CeRulesTest, OwnersAndAdminsOfEligibleSpacesOnly) {
    EXPECT_TRUE(ceOfferingsCanManage(spaceWith(SpaceRole::owner, std::nullopt)));
    EXPECT_TRUE(ceOfferingsCanManage(spaceWith(SpaceRole::admin, std::nullopt)));
    EXPECT_FALSE(ceOfferingsCanManage(spaceWith(SpaceRole::member, std::nullopt)));
    EXPECT_FALSE(ceOfferingsCanManage(spaceWith(SpaceRole::viewer, std::nullopt)));
    EXPECT_FALSE(ceOfferingsCanManage(spaceWith(std::nullopt, std::nullopt)));
    struct Case {
        std::optional<std::string> templ;
        std::optional<std::string> orgType;
        bool eligible;
    };
    const Case cases[] = {
        {"study_club", std::nullopt, true},
        {"study_club", "dso", true},
        {"specialty_association", "professionalOrganization", true},
        {"specialty_association", "dso", false},
        {std::nullopt, std::nullopt, false},
        {"dental_school", std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ceOfferingsEligible(spaceWith(SpaceRole::admin, c.templ), c.orgType), c.eligible)
            << c.templ.value_or("-") << " " << c.orgType.value_or("-");
}

TEST(CeRulesTest, HoursAreDigitsWithAtMostOnePoint) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1.5", 1.5},      {" 3 ", 3.0},          {".5", 0.5},           {"2.", 2.0},         {"0", 0.0},
        {"nan", {}},       {"NaN", {}},           {"inf", {}},           {"infinity", {}},    {"0x10", {}},
        {"0x1p3", {}},     {"1e3", {}},           {"-2", {}},            {"+2", {}},          {"1.2.3", {}},
        {"1,5", {}},       {"", {}},              {"  ", {}},            {".", {}},           {"abc", {}},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parseCeHours(text), value) << '"' << text << '"';
    EXPECT_EQ(formatHours(3), "3");
    EXPECT_EQ(formatHours(1.5), "1.5");
    EXPECT_EQ(formatHours(1.25), "1.25");
    EXPECT_EQ(formatHours(2.10), "2.1");
}

CeOfferingDraft filled() {
    CeOfferingDraft d;
    d.title = " Implant planning ";
    d.sponsor = "Implant Study Club";
    d.instructors = "Dr. Reyes";
    d.heldOn = "2026-03-12";
    d.hours = " 3 ";
    d.signerName = "Dana Reyes, DDS";
    return d;
}

TEST(CeRulesTest, ValidateNamesEachFailingField) {
    EXPECT_TRUE(filled().validate().empty());
    CeOfferingDraft empty;
    empty.title = "   ";
    EXPECT_EQ(empty.validate(), (std::map<std::string, std::string>{{"title", "Title is required"},
                                                                       {"sponsor", "Sponsor is required"},
                                                                       {"instructors", "Instructors are required"},
                                                                       {"held_on", "Date is required"},
                                                                       {"signer_name", "Signer is required"},
                                                                       {"hours", "Enter hours greater than 0"}}));
    for (const char* hours : {"0", "-1", "letters", "nan", "inf", "0x10", "0.0"}) {
        CeOfferingDraft d = filled();
        d.hours = hours;
        EXPECT_EQ(d.validate(), (std::map<std::string, std::string>{{"hours", "Enter hours greater than 0"}})) << hours;
    }
    CeOfferingDraft blankDate = filled();
    blankDate.heldOn = "";
    EXPECT_EQ(blankDate.validate().count("held_on"), 1u);
}

TEST(CeRulesTest, TheBodyInItsOrderWithBlankOptionalsLeftOut) {
    CeOfferingDraft d = filled();
    d.hours = "1.5";
    const nlohmann::ordered_json body = d.toJson();
    EXPECT_EQ(body.dump(), R"({"title":"Implant planning","sponsor":"Implant Study Club","instructors":"Dr. Reyes",)"
                           R"("held_on":"2026-03-12","hours":1.5,"category":"clinical","format":"live",)"
                           R"("signer_name":"Dana Reyes, DDS"})");
    d.location = "  Portland ";
    d.approvalRef = " PACE 123 ";
    d.hours = " 3 ";
    const nlohmann::ordered_json full = d.toJson();
    EXPECT_EQ(full["location"], "Portland");
    EXPECT_EQ(full["approval_ref"], "PACE 123");
    EXPECT_EQ(full["hours"], 3.0);
    EXPECT_TRUE(full["hours"].is_number());
}

}  // namespace
}  // namespace quorvane
