// The organization field and its sheet: what the sheet lists for a type
// restriction and a filter, and against a loopback server the field's hint,
// name and clear button, an organization outside the first page, and the
// sheet opened from the keyboard, searched, picked from and closed.
#include <gtest/gtest.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <mutex>

#include "app/models/organization/organization_model.h"
#include "app/widgets/organization/organization_picker.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/profile/loopback_member_fixture.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace organization_picker_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
namespace vt = quorvane::viewtest;

Json organizationJson(const std::string& id, const std::string& name, const std::string& type,
                      std::optional<std::string> city, std::optional<std::string> state = std::nullopt) {
    Json o{{"id", id}, {"name", name}, {"organization_type", type}};
    if (city) o["city"] = *city;
    if (state) o["state"] = *state;
    return o;
}

OrganizationModel organization(const std::string& id, const std::string& name, const std::string& type,
                               std::optional<std::string> city) {
    return OrganizationModel::fromJson(organizationJson(id, name, type, std::move(city)));
}

std::vector<std::string> ids(const std::vector<OrganizationModel>& list) {
    std::vector<std::string> out;
    for (const auto& o : list) out.push_back(o.id);
    return out;
}

TEST(OrganizationPickerEntries, TypesFilterAndOrder) {
    const std::vector<OrganizationModel> all = {
        organization("school", "Tufts Dental School", "dental_school", "Boston"),
        organization("lower", "harbor dental", "private_practice", "Salem"),
        organization("upper", "Harbor Dental", "group_practice", "Portland"),
        organization("dso", "Bright Smiles Group", "dso", std::nullopt),
        organization("spaced", "Bay Area Endo", "specialty_practice", "San Jose"),
    };
    const std::vector<OrganizationType> practices = {OrganizationType::privatePractice, OrganizationType::groupPractice,
                                                     OrganizationType::specialtyPractice};
    struct Case {
        const char* what;
        std::vector<OrganizationType> allowed;
        std::string filter;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"no restriction, no filter: code-point order", {}, "", {"spaced", "dso", "upper", "school", "lower"}},
        {"a restriction to practices", practices, "", {"spaced", "upper", "lower"}},
        {"a name filter", {}, "harbor", {"upper", "lower"}},
        {"a city alone matches", {}, "boston", {"school"}},
        {"no city matches by name only", {}, "group", {"dso"}},
        {"a leading space must be in the text", {}, " dental", {"upper", "school", "lower"}},
        {"a trailing space must be in the text", {}, "endo ", {}},
        {"restriction and filter both apply", practices, "dental", {"upper", "lower"}},
        {"nothing left", {}, "zzz", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(organizationPickerEntries(all, c.allowed, c.filter)), c.expected) << c.what;
    EXPECT_EQ(organizationPickerSubtitle(OrganizationModel::fromJson(
                  organizationJson("a", "A", "dental_school", "Boston", "MA"))),
              "Dental School \u2022 Boston, MA");
    EXPECT_EQ(organizationPickerSubtitle(all[3]), "DSO");
}

class OrganizationPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        uitest::ensureGtk();
        auto& s = api.server();
        s.Get("/organizations", [](const httplib::Request&, httplib::Response& res) {
            Json list = Json::array({organizationJson("o-2", "Harbor Family Dental", "private_practice", "Salem"),
                                     organizationJson("o-1", "Tufts Dental School", "dental_school", "Boston"),
                                     organizationJson("o-3", "Bright Smiles Group", "dso", std::nullopt)});
            res.set_content(list.dump(), "application/json");
        });
        s.Get("/organizations/o-far", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++singleReads;
            res.set_content(Json{{"data", organizationJson("o-far", "Faraway Dental", "private_practice", "Nome")}}.dump(),
                            "application/json");
        });
        api.start();
        container = profiletest::loopbackMemberContainer(api.url(), session);
    }
    void TearDown() override {
        window.reset();
        container.reset();
        api.stop();
    }
    OrganizationPicker& show(std::optional<std::string> id) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1440, 900);
        picker = Gtk::make_managed<OrganizationPicker>(
            *container, OrganizationPicker::Params{.selectedOrganizationId = std::move(id),
                                                   .onChanged =
                                                       [this](std::optional<OrganizationModel> o) {
                                                           ++changes;
                                                           changed = o;
                                                       },
                                                   .hint = "Select an organization"});
        profiletest::showInWindow(*window, *picker, *container);
        vt::settle(loop);
        return *picker;
    }
    Gtk::Widget* sheet() {
        auto found = vt::findAll(window.get(), "organization-picker-sheet");
        return found.empty() ? nullptr : found.front();
    }
    // The ids of the rows the sheet shows, top to bottom.
    std::vector<std::string> rowNames() {
        std::vector<std::string> out;
        collectRows(window.get(), out);
        return out;
    }
    static void collectRows(Gtk::Widget* w, std::vector<std::string>& out) {
        if (!w || !w->get_visible()) return;
        const std::string name = w->get_name();
        if (name.rfind("organization-picker-row-", 0) == 0) out.push_back(name.substr(24));
        auto* c = dynamic_cast<Gtk::Container*>(w);
        if (!c) return;
        if (auto* stack = dynamic_cast<Gtk::Stack*>(c)) return collectRows(stack->get_visible_child(), out);
        for (Gtk::Widget* child : c->get_children()) collectRows(child, out);
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer api;
    testing_api::FakeSession session;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    OrganizationPicker* picker = nullptr;
    int changes = 0;
    std::optional<OrganizationModel> changed;
    std::mutex mutex;
    int singleReads = 0;
};

TEST_F(OrganizationPickerTest, WithoutAChoiceTheFieldShowsTheHintAndNoClearButton) {
    auto& p = show(std::nullopt);
    EXPECT_EQ(p.shownText(), "Select an organization");
    EXPECT_FALSE(p.clearButton()->get_visible());
}

TEST_F(OrganizationPickerTest, AChosenOrganizationShowsByNameAndClearingReportsNoneOnceWithoutASheet) {
    auto& p = show(std::string("o-1"));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return p.resolved(); }));
    EXPECT_EQ(p.shownText(), "Tufts Dental School");
    ASSERT_TRUE(p.clearButton()->get_visible());
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(p.clearButton()->gobj()))),
                 OrganizationPicker::kClearName);
    p.clearButton()->clicked();
    vt::settle(loop);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(changed.has_value());
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(OrganizationPickerTest, AChoiceOutsideTheFirstPageStillShowsButIsNeverListed) {
    auto& p = show(std::string("o-far"));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return p.resolved(); }));
    EXPECT_EQ(p.shownText(), "Faraway Dental");
    EXPECT_TRUE(p.clearButton()->get_visible());
    p.open().ignore();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return !rowNames().empty(); }));
    p.search().set_text("faraway");
    vt::settle(loop);
    EXPECT_TRUE(rowNames().empty());
    EXPECT_FALSE(vt::findAll(window.get(), "organization-picker-empty").empty());
    // Opened again, the kept text still filters.
    vt::sendKey(*window, loop, GDK_KEY_Escape);
    ASSERT_TRUE(vt::runUntil(loop, [&] { return vt::findAll(window.get(), "organization-picker-sheet").empty(); }));
    p.search().set_text("tufts");
    p.open().ignore();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return !rowNames().empty(); }));
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"o-1"}));
}

TEST_F(OrganizationPickerTest, TheKeyboardOpensSearchesPicksAndEscapeCloses) {
    auto& p = show(std::nullopt);
    vt::giveToplevelFocus(*window);
    p.field()->grab_focus();
    vt::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_TRUE(vt::runUntil(loop, [&] { return sheet() != nullptr && !rowNames().empty(); }));
    EXPECT_TRUE(p.search().has_focus());
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"o-3", "o-2", "o-1"}));
    vt::screenshotIfAsked(*window, "organization-picker-1440x900");

    vt::sendKey(*window, loop, GDK_KEY_Escape);
    ASSERT_TRUE(vt::runUntil(loop, [&] { return sheet() == nullptr; }));
    EXPECT_EQ(changes, 0);

    p.field()->grab_focus();
    vt::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_TRUE(vt::runUntil(loop, [&] { return sheet() != nullptr && !rowNames().empty(); }));
    EXPECT_EQ(rowNames().size(), 3u);
    p.search().set_text("BOSTON");
    vt::settle(loop);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"o-1"}));
    vt::sendKey(*window, loop, GDK_KEY_Down);
    auto rows = vt::findAll(window.get(), "organization-picker-row-o-1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows.front()->has_focus());
    vt::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_TRUE(vt::runUntil(loop, [&] { return sheet() == nullptr; }));
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(changed->id, "o-1");
}

TEST_F(OrganizationPickerTest, TheSheetAtANarrowWidth) {
    auto& p = show(std::string("o-2"));
    window->resize(420, 760);
    ASSERT_TRUE(vt::runUntil(loop, [&] { return p.resolved(); }));
    p.open().ignore();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return !rowNames().empty(); }));
    vt::paintFrames(*window, loop, 3);
    vt::screenshotIfAsked(*window, "organization-picker-narrow");
    EXPECT_EQ(rowNames().size(), 3u);
}

}  // namespace
}  // namespace organization_picker_test
