// The affiliation sheet: the roles each type of organization offers, the
// role after a pick, what Add and Save hand back, and under Xvfb against a
// loopback server the sheet in its add and edit forms, including one opened
// again with what the member had typed.
#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "app/models/organization/organization_membership_model.h"
#include "app/models/organization/organization_model.h"
#include "app/views/organization/membership_form_sheet.h"
#include "app/widgets/organization/organization_picker.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/profile/loopback_member_fixture.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace membership_form_sheet_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
namespace vt = quorvane::viewtest;
using R = OrganizationRoleType;
using T = OrganizationType;

TEST(MembershipFormRoles, ByOrganizationType) {
    struct Case {
        std::optional<OrganizationType> type;
        std::vector<OrganizationRoleType> roles;
    };
    const Case cases[] = {
        {T::dentalSchool, {R::faculty, R::admin, R::student, R::programDirector, R::resident, R::alumni, R::member}},
        {T::residencyProgram, {R::programDirector, R::faculty, R::admin, R::resident, R::alumni, R::member}},
        {T::dso, {R::owner, R::admin, R::member}},
        {T::privatePractice, {R::owner, R::partner, R::associate, R::locumTenens}},
        {T::groupPractice, {R::owner, R::partner, R::associate, R::locumTenens}},
        {T::professionalOrganization, {R::owner, R::partner, R::associate, R::locumTenens}},
        {std::nullopt,
         {R::owner, R::partner, R::admin, R::programDirector, R::faculty, R::associate, R::locumTenens, R::researcher,
          R::resident, R::student, R::member, R::alumni, R::guest}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(membershipFormRoles(c.type), c.roles) << (c.type ? c.type->toString() : std::string("none"));
}

TEST(MembershipFormRoles, PickingChangesARoleTheTypeDoesNotOffer) {
    struct Case {
        OrganizationRoleType current;
        OrganizationType picked;
        OrganizationRoleType after;
    };
    const Case cases[] = {
        {R::partner, T::dso, R::owner},
        {R::member, T::privatePractice, R::owner},
        {R::member, T::specialtyPractice, R::owner},
        {R::member, T::dentalSchool, R::member},
        {R::associate, T::groupPractice, R::associate},
        {R::owner, T::dentalSchool, R::faculty},
        {R::student, T::residencyProgram, R::programDirector},
    };
    for (const Case& c : cases)
        EXPECT_EQ(membershipRoleAfterPicking(c.current, c.picked), c.after) << c.current.toString() << " " << c.picked.toString();
}

TEST(MembershipFormResultTest, TrimsAndClears) {
    struct Case {
        const char* what;
        std::string title, department;
        std::optional<std::string> wantTitle, wantDepartment;
        bool clearTitle, clearDepartment;
    };
    const Case cases[] = {
        {"both given, trimmed", "  Lead Endodontist ", "\tEndodontics ", "Lead Endodontist", "Endodontics", false, false},
        {"both empty", "", "", std::nullopt, std::nullopt, true, true},
        {"spaces only count as empty", "   ", " ", std::nullopt, std::nullopt, true, true},
        {"a title alone", "Associate", "", "Associate", std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        MembershipFormDraft d;
        d.organizationId = "o-1";
        d.role = R::associate;
        d.title = c.title;
        d.department = c.department;
        d.isPrimary = true;
        const auto r = membershipFormResult(d);
        ASSERT_TRUE(r.has_value()) << c.what;
        EXPECT_EQ(r->organizationId, "o-1") << c.what;
        EXPECT_EQ(r->roleType, R::associate) << c.what;
        EXPECT_EQ(r->title, c.wantTitle) << c.what;
        EXPECT_EQ(r->department, c.wantDepartment) << c.what;
        EXPECT_EQ(r->clearTitle, c.clearTitle) << c.what;
        EXPECT_EQ(r->clearDepartment, c.clearDepartment) << c.what;
        EXPECT_TRUE(r->isPrimary) << c.what;
        EXPECT_EQ(r->draft.title, c.title) << c.what;
    }
    EXPECT_FALSE(membershipFormResult(MembershipFormDraft{}).has_value());
}

Json organizationJson(const std::string& id, const std::string& name, const std::string& type) {
    return Json{{"id", id}, {"name", name}, {"organization_type", type}, {"city", "Boston"}};
}

class MembershipFormSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        uitest::ensureGtk();
        api.server().Get("/organizations", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Json::array({organizationJson("o-dso", "Bright Smiles Group", "dso"),
                                         organizationJson("o-school", "Tufts Dental School", "dental_school")})
                                .dump(),
                            "application/json");
        });
        api.start();
        container = profiletest::loopbackMemberContainer(api.url(), session);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1440, 900);
        page = Gtk::make_managed<Gtk::Box>();
        profiletest::showInWindow(*window, *page, *container);
        vt::settle(loop);
    }
    void TearDown() override {
        window.reset();
        container.reset();
        api.stop();
    }
    MembershipFormSheet* open(std::optional<OrganizationMembershipModel> editing,
                              std::optional<MembershipFormDraft> draft = std::nullopt) {
        result = std::nullopt;
        closed = false;
        auto pending = MembershipFormSheet::show(*page, *container, std::move(editing), std::move(draft));
        pending.then([this](std::optional<MembershipFormResult> r) {
            closed = true;
            result = std::move(r);
        }).ignore();
        vt::settle(loop);
        auto found = vt::findAll(window.get(), "membership-form-sheet");
        return found.empty() ? nullptr : dynamic_cast<MembershipFormSheet*>(found.front());
    }
    OrganizationModel organization(const std::string& id, const std::string& name, const std::string& type) {
        return OrganizationModel::fromJson(organizationJson(id, name, type));
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer api;
    testing_api::FakeSession session;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* page = nullptr;
    bool closed = false;
    std::optional<MembershipFormResult> result;
};

TEST_F(MembershipFormSheetTest, AddStaysOffUntilAnOrganizationIsPickedAndTheRoleFollowsTheType) {
    MembershipFormSheet* sheet = open(std::nullopt);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->picker(), nullptr);
    EXPECT_EQ(sheet->submit().get_label(), "Add");
    EXPECT_FALSE(sheet->submit().get_sensitive());
    EXPECT_EQ(sheet->roles().get_active_text(), "Member");
    sheet->roles().set_active(1);  // Partner, among all thirteen
    EXPECT_EQ(sheet->draft().role, R::partner);

    sheet->picked(organization("o-dso", "Bright Smiles Group", "dso"));
    vt::settle(loop);
    EXPECT_TRUE(sheet->submit().get_sensitive());
    EXPECT_EQ(sheet->draft().role, R::owner);
    EXPECT_EQ(sheet->roles().get_active_text(), "Owner");
    EXPECT_EQ(sheet->offeredRoles(), membershipFormRoles(T::dso));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return sheet->picker()->resolved(); }));
    EXPECT_EQ(sheet->picker()->shownText(), "Bright Smiles Group");
    vt::paintFrames(*window, loop, 3);
    vt::screenshotIfAsked(*window, "membership-form-add-1440x900");

    sheet->picked(std::nullopt);
    vt::settle(loop);
    EXPECT_FALSE(sheet->submit().get_sensitive());
    EXPECT_EQ(sheet->draft().role, R::owner);

    sheet->picked(organization("o-school", "Tufts Dental School", "dental_school"));
    sheet->title().set_text("  Clinical Instructor ");
    sheet->primary().set_active(true);
    sheet->submit().clicked();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return closed; }));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->organizationId, "o-school");
    EXPECT_EQ(result->roleType, R::faculty);
    EXPECT_EQ(result->title, "Clinical Instructor");
    EXPECT_TRUE(result->clearDepartment);
    EXPECT_TRUE(result->isPrimary);
}

TEST_F(MembershipFormSheetTest, CancelHandsBackNothing) {
    MembershipFormSheet* sheet = open(std::nullopt);
    ASSERT_NE(sheet, nullptr);
    sheet->cancel().clicked();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return closed; }));
    EXPECT_FALSE(result.has_value());
}

TEST_F(MembershipFormSheetTest, EditingShowsTheOrganizationFixedAndAnEmptiedTitleIsCleared) {
    OrganizationMembershipModel m;
    m.id = "m-1";
    m.organizationId = "o-school";
    m.roleType = R::faculty;
    m.title = "Associate Professor";
    m.department = "Endodontics";
    MembershipFormSheet* sheet = open(m);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->picker(), nullptr);
    EXPECT_EQ(sheet->submit().get_label(), "Save");
    EXPECT_TRUE(sheet->submit().get_sensitive());
    auto names = vt::findAll(window.get(), "membership-form-organization");
    ASSERT_EQ(names.size(), 1u);
    auto* name = dynamic_cast<Gtk::Label*>(names.front());
    ASSERT_TRUE(vt::runUntil(loop, [&] { return name->get_text() == "Tufts Dental School"; }));
    EXPECT_EQ(sheet->roles().get_active_text(), "Faculty");
    EXPECT_EQ(sheet->title().get_text(), "Associate Professor");
    window->resize(420, 800);
    vt::paintFrames(*window, loop, 3);
    vt::screenshotIfAsked(*window, "membership-form-edit-narrow");
    sheet->title().set_text("");
    sheet->submit().clicked();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return closed; }));
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->title.has_value());
    EXPECT_TRUE(result->clearTitle);
    EXPECT_EQ(result->department, "Endodontics");
    EXPECT_FALSE(result->clearDepartment);
}

TEST_F(MembershipFormSheetTest, ADraftOpensTheSheetWithWhatWasTyped) {
    MembershipFormDraft d;
    d.organizationId = "o-dso";
    d.role = R::admin;
    d.title = "Regional Lead ";
    d.department = "Operations";
    d.isPrimary = true;
    MembershipFormSheet* sheet = open(std::nullopt, d);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(vt::runUntil(loop, [&] { return sheet->picker()->resolved(); }));
    EXPECT_EQ(sheet->picker()->shownText(), "Bright Smiles Group");
    EXPECT_EQ(sheet->roles().get_active_text(), "Admin");
    EXPECT_EQ(sheet->title().get_text(), "Regional Lead ");
    EXPECT_EQ(sheet->department().get_text(), "Operations");
    EXPECT_TRUE(sheet->primary().get_active());
    EXPECT_TRUE(sheet->submit().get_sensitive());
}

}  // namespace
}  // namespace membership_form_sheet_test
