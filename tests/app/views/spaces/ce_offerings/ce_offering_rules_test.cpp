// CE offerings' rules as tables: managers and eligible spaces, the strict
// reading of hours ("nan", "inf" and hexadecimal refused), the form's
// messages and the create body.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/credential_vault/vault_dates.h"
#include "app/views/spaces/ce_offerings/ce_offering_providers.h"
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
        std::optional<OrganizationType> orgType;
        bool eligible;
    };
    const Case cases[] = {
        {"study_club", std::nullopt, true},
        {"study_club", OrganizationType::dso, true},
        {"specialty_association", OrganizationType::professionalOrganization, true},
        {"specialty_association", OrganizationType::dso, false},
        {"org_root", OrganizationType::professionalOrganization, true},
        {std::nullopt, std::nullopt, false},
        {"dental_school", std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ceOfferingsEligible(spaceWith(SpaceRole::admin, c.templ), c.orgType), c.eligible)
            << c.templ.value_or("-") << " " << (c.orgType ? c.orgType->value() : "-");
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

TEST(CeRulesTest, CategoriesStartClinicalTakeTheCatalogAndAlwaysHoldTheChoice) {
    using Choices = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ceCategoryChoices(nullptr, "clinical"), (Choices{{"clinical", "Clinical"}}));
    VaultCatalog catalog;
    catalog.ceCategories = {{"ethics", "Ethics"}, {"clinical", "Clinical dentistry"}, {"practice", "Practice management"}};
    EXPECT_EQ(ceCategoryChoices(&catalog, "clinical"),
              (Choices{{"clinical", "Clinical dentistry"}, {"ethics", "Ethics"}, {"practice", "Practice management"}}));
    // A chosen id the catalog no longer lists stays a choice.
    EXPECT_EQ(ceCategoryChoices(nullptr, "ethics"), (Choices{{"clinical", "Clinical"}, {"ethics", "Clinical"}}));
    EXPECT_EQ(VaultCatalog::fromJson(nlohmann::ordered_json::parse(
                                         R"({"data":{"ce_categories":{"ethics":"Ethics","infection":null}}})"))
                  .ceCategories,
              (Choices{{"ethics", "Ethics"}, {"infection", "infection"}}));
    EXPECT_EQ(VaultCatalog::fromJson(nlohmann::ordered_json::parse(
                                         R"({"ce_categories":[{"id":"ethics","label":"Ethics"},{"id":"x"},{"label":"no id"},3]})"))
                  .ceCategories,
              (Choices{{"ethics", "Ethics"}, {"x", "x"}}));
}

TEST(CeRulesTest, MemberNamesFallBackPartByPart) {
    struct Case {
        std::optional<std::string> display, preferred, first, last;
        const char* shown;
    };
    const Case cases[] = {
        {" Dana Reyes, DDS ", "Dee", "Dana", "Reyes", "Dana Reyes, DDS"},
        {"  ", std::nullopt, "Dana", "Reyes", "Dana Reyes"},
        {std::nullopt, "Dee", "Dana", "Reyes", "Dee Reyes"},
        // A blank preferred name still wins over the first name.
        {std::nullopt, " ", "Dana", "Reyes", "Reyes"},
        {"", std::nullopt, std::nullopt, "Reyes", "Reyes"},
        {std::nullopt, std::nullopt, "Dana", " ", "Dana"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Member"},
    };
    for (const Case& c : cases) {
        EnrichedSpaceMember m;
        m.userId = "u";
        m.displayName = c.display;
        m.preferredFirstName = c.preferred;
        m.firstName = c.first;
        m.lastName = c.last;
        EXPECT_EQ(ceMemberName(m), c.shown);
    }
}

TEST(CeRulesTest, AttendeesWhoLeftGetRowsAfterTheMembers) {
    EnrichedSpaceMember dana;
    dana.userId = "dana";
    dana.displayName = "Dana Reyes";
    EnrichedSpaceMember marcus;
    marcus.userId = "marcus";
    marcus.firstName = "Marcus";
    const std::vector<CeOfferingAttendee> attendees{{"marcus", "Marcus C."}, {"helen", "Helen Brooks"}, {"gone", "  "},
                                                   {"helen", "Helen again"}};
    EXPECT_EQ(ceAttendeeRows({dana, marcus}, attendees),
              (std::vector<CeAttendeeRow>{{"dana", "Dana Reyes", true},
                                          {"marcus", "Marcus", true},
                                          {"helen", "Helen Brooks", false},
                                          {"gone", "Member", false}}));
    EXPECT_TRUE(ceAttendeeRows({}, {}).empty());
}

TEST(CeRulesTest, TheLinesAndTheQuestion) {
    CeOffering o;
    o.heldOn = "2026-02-12";
    o.hours = 1.5;
    o.sponsor = "Implant Study Club";
    EXPECT_EQ(ceOfferingListLine(o, "en_US"), "Feb 12, 2026 \u00b7 1.5 h");
    o.issuedAt = "2026-02-13T10:00:00Z";
    EXPECT_EQ(ceOfferingListLine(o, "en_US"), "Feb 12, 2026 \u00b7 1.5 h \u00b7 Issued");
    o.heldOn = "";
    o.hours = 2;
    EXPECT_EQ(ceOfferingDetailLine(o, "en_US"), "- \u00b7 2 h \u00b7 Implant Study Club");
    EXPECT_EQ(displayDate(std::string("soon"), "en_US"), "-");
    EXPECT_EQ(displayDate(std::nullopt, "en_US"), "-");
    EXPECT_EQ(ceIssueQuestion(3, 1.25),
              "This creates a certificate for each of the 3 selected attendees and adds 1.25 CE hours to their CE tab. "
              "The offering can no longer be edited.");
}

TEST(CeRulesTest, OfferingsReadLeniently) {
    const CeOffering o = CeOffering::fromJson(nlohmann::ordered_json::parse(
        R"({"id":"o1","title":"T","hours":"2.5","location":null,"issued_at":"2026-01-16T10:00:00Z",)"
        R"("attendees":["a",{"user_id":"b","name":"Bea"},{"name":"no id"},7],"category":"ethics"})"));
    EXPECT_EQ(o.id, "o1");
    EXPECT_EQ(o.sponsor, "");
    EXPECT_EQ(o.hours, 2.5);
    EXPECT_FALSE(o.location.has_value());
    EXPECT_TRUE(o.issued());
    EXPECT_EQ(o.attendees, (std::vector<CeOfferingAttendee>{{"a", std::nullopt}, {"b", "Bea"}}));
    for (const char* hours : {R"("lots")", R"(null)", R"("nan")", R"([])"})
        EXPECT_EQ(CeOffering::fromJson(nlohmann::ordered_json::parse(std::string(R"({"hours":)") + hours + "}")).hours, 0)
            << hours;
    EXPECT_TRUE(CeOffering::fromJson(nlohmann::ordered_json::parse(R"({"attendees":"a"})")).attendees.empty());
}

TEST(CeRulesTest, EmptyTextIsMissingAndTheTextFormNamesStatusAndCode) {
    const CeOffering o = CeOffering::fromJson(
        nlohmann::ordered_json::parse(R"({"id":12,"title":"","location":"","issued_at":"","held_on":"2026-02-12"})"));
    EXPECT_EQ(o.id, "12");
    EXPECT_EQ(o.title, "");
    EXPECT_FALSE(o.location) << "empty text counts as missing";
    EXPECT_FALSE(o.issued()) << "empty text counts as missing";
    EXPECT_EQ(o.heldOn, "2026-02-12");
    EXPECT_STREQ(CeOfferingsException(403, std::string("forbidden"), std::string("Only managers.")).what(),
                 "CeOfferingsException(403, forbidden)");
    EXPECT_STREQ(CeOfferingsException(503, std::nullopt, std::nullopt).what(), "CeOfferingsException(503, null)");
}

TEST(CeRulesTest, FailuresReadAsTheirMessages) {
    struct Case {
        int status;
        std::optional<std::string> code, message;
        const char* shown;
        bool unavailable;
    };
    const Case cases[] = {
        {503, "credential_vault_unavailable", "Vault down", "CE isn't available yet", true},
        {500, "credential_vault_unavailable", std::nullopt, "CE isn't available yet", true},
        {503, std::nullopt, std::nullopt, "CE isn't available yet", true},
        {503, "overloaded", std::nullopt, "overloaded", false},
        {403, "forbidden", "Only managers can do that.", "Only managers can do that.", false},
        {404, std::nullopt, std::nullopt, "Request failed (404).", false},
        {0, std::nullopt, std::nullopt, "Could not reach Quorvane. Check your connection.", false},
    };
    for (const Case& c : cases) {
        const CeOfferingsException e(c.status, c.code, c.message);
        EXPECT_EQ(e.userMessage(), c.shown);
        EXPECT_EQ(e.isUnavailable(), c.unavailable);
        const auto error = std::make_exception_ptr(e);
        EXPECT_EQ(ceOfferingsErrorMessage(error), c.shown);
        EXPECT_EQ(isCeOfferingsUnavailable(error), c.unavailable);
    }
    const auto other = std::make_exception_ptr(std::runtime_error("parse"));
    EXPECT_EQ(ceOfferingsErrorMessage(other), "Something went wrong. Please try again.");
    EXPECT_FALSE(isCeOfferingsUnavailable(other));
}

}  // namespace
}  // namespace quorvane
