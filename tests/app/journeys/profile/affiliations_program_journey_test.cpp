// The Affiliations page end to end: the application wired as main() wires
// it signs in against the local backend program, and another process reads
// the window over the accessibility bus. The demo member opens
// "Organization affiliations" from the me hub, adds the Lone Star Dental
// Society through the picker (searched, picked with the keys, the roles
// following its type), makes it primary, empties its title, cancels one
// removal and confirms the next; the program holds each change. Tab reaches
// the page's controls, and every button is named by what it does. Then
// Grace Liu signs in, opens her practice's space on its Members tab and
// turns its address switch off and on, the switch showing what the program
// stored after each change, reached with Tab and named over the bus.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/menubutton.h>

#include <set>

#include "app/config/router/app_router.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/organization/membership_card.h"
#include "app/views/organization/membership_form_sheet.h"
#include "app/views/organization/organization_memberships_page.h"
#include "app/views/organization/widgets/org_address_public_tile.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/views/spaces/detail/space_detail_view.h"
#include "app/widgets/organization/organization_picker.h"
#include "app/widgets/quorvane/m_icon.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/a11y/atspi_probe_run.h"
#include "tests/app/views/visible_labels.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using AffiliationsBusNode = a11y_probe::TreeNode;

class AffiliationsProgramJourneyTest : public ProgramJourneyTest {
protected:
    void start() {
        wireAsTheStartUp();
        openTheApp(1440, 900);
        ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
        bearer = devserver_session::signIn(port);
        ASSERT_FALSE(bearer.empty());
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    Gtk::Widget* mapped(const std::string& name, Gtk::Widget* under = nullptr) {
        for (Gtk::Widget* w : viewtest::findAll(under ? under : window.get(), name))
            if (w->get_mapped()) return w;
        return nullptr;
    }
    void press(const std::string& name, Gtk::Widget* under = nullptr) {
        ASSERT_TRUE(waitFor([&] { return dynamic_cast<Gtk::Button*>(mapped(name, under)) != nullptr; })) << name;
        dynamic_cast<Gtk::Button*>(mapped(name, under))->clicked();
    }
    OrganizationMembershipsPage* page() {
        return dynamic_cast<OrganizationMembershipsPage*>(mapped("organization-memberships-page"));
    }
    MembershipFormSheet* sheet() { return dynamic_cast<MembershipFormSheet*>(mapped("membership-form-sheet")); }
    MembershipCard* cardAt(const std::string& organizationId) {
        if (!page()) return nullptr;
        for (MembershipCard* card : page()->cards())
            if (card->membership().organizationId == organizationId) return card;
        return nullptr;
    }
    std::string snackbar() {
        platform::SnackbarHost* host = platform::SnackbarHost::root();
        return host ? host->currentMessage() : std::string();
    }
    // The snackbar saying `text`, then gone, so the next one shows.
    bool saidThenGone(const std::string& text) {
        if (!waitFor([&] { return snackbar() == text; })) return false;
        return waitFor([&] { return snackbar() != text; });
    }
    // A card's action, chosen as the member does: its menu, then the entry.
    void chooseOnCard(const std::string& organizationId, const std::string& entry) {
        MembershipCard* card = nullptr;
        ASSERT_TRUE(waitFor([&] { return (card = cardAt(organizationId)) != nullptr; })) << organizationId;
        auto* menu = dynamic_cast<Gtk::MenuButton*>(mapped("membership-card-menu", card));
        ASSERT_NE(menu, nullptr);
        menu->clicked();
        Gtk::Widget* popover = menu->get_popover();
        ASSERT_TRUE(popover != nullptr);
        ASSERT_TRUE(waitFor([&] { return popover->get_mapped(); }));
        press("membership-card-" + entry, popover);
    }
    // What the program holds for the demo member at `organizationId`.
    std::optional<nlohmann::json> heldAt(const std::string& organizationId) {
        const auto answer = devserver_session::call(port, bearer, "GET", "/api/users/" + memberId() + "/memberships");
        if (!answer.is_object() || !answer["data"].is_array()) return std::nullopt;
        for (const auto& m : answer["data"])
            if (m.value("organizationId", "") == organizationId) return m;
        return std::nullopt;
    }
    int primariesHeld() {
        const auto answer = devserver_session::call(port, bearer, "GET", "/api/users/" + memberId() + "/memberships");
        int n = 0;
        for (const auto& m : answer["data"]) n += m.value("isPrimary", false) ? 1 : 0;
        return n;
    }
    static std::string memberId() { return devserver::demoMemberId(devserver::kDemoMemberName); }
    std::vector<AffiliationsBusNode> overTheBus(const std::string& id) {
        std::string failure;
        auto nodes = a11y_probe::readTree(QUORVANE_ATSPI_TREE_PROBE, id, [&](const auto& done) { return waitFor(done); },
                                          &failure);
        if (!nodes) ADD_FAILURE() << id << ": " << failure;
        return nodes.value_or(std::vector<AffiliationsBusNode>{});
    }
    // The names of the widgets Tab reaches from `from`, in the window.
    std::vector<std::string> tabbedFrom(Gtk::Widget& from, int presses) {
        std::vector<std::string> out;
        from.grab_focus();
        for (int i = 0; i < presses; ++i) {
            if (Gtk::Widget* focus = window->get_focus()) {
                const char* name = atk_object_get_name(gtk_widget_get_accessible(focus->gobj()));
                out.push_back(focus->get_name() + "|" + (name ? name : ""));
            }
            viewtest::sendKey(*window, loop, GDK_KEY_Tab);
            viewtest::settle(loop, 1);
        }
        return out;
    }
    static bool reached(const std::vector<std::string>& tabbed, const std::string& widget, const std::string& name) {
        return std::find(tabbed.begin(), tabbed.end(), widget + "|" + name) != tabbed.end();
    }
    // The mapped button labelled `text` nearest the top of the window (a
    // dialog's), or none.
    Gtk::Button* buttonSaying(const std::string& text) {
        Gtk::Button* found = nullptr;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w->get_mapped()) return;
            if (auto* b = dynamic_cast<Gtk::Button*>(w)) {
                const auto labels = viewtest::visibleLabels(b);
                if (b->get_label() == text || std::find(labels.begin(), labels.end(), text) != labels.end()) found = b;
            }
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(window.get());
        return found;
    }
    void shot(const std::string& name) {
        viewtest::paintFrames(*window, loop, 2);
        saveScreenshot(name);
    }

    SpaceDetailView* spacePage() {
        std::function<SpaceDetailView*(Gtk::Widget*)> walk = [&](Gtk::Widget* w) -> SpaceDetailView* {
            if (auto* p = dynamic_cast<SpaceDetailView*>(w); p && p->get_mapped()) return p;
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children())
                    if (SpaceDetailView* found = walk(child)) return found;
            return nullptr;
        };
        return walk(window.get());
    }
    bool selectSpaceTab(SpaceDetailTab tab) {
        SpaceDetailView* p = spacePage();
        if (!p || !p->tabBar()) return false;
        const auto tabs = p->tabs();
        for (std::size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i] == tab) {
                p->tabBar()->select(i);
                return true;
            }
        return false;
    }
    OrgAddressPublicTile* addressTile() { return dynamic_cast<OrgAddressPublicTile*>(mapped("org-address-public-tile")); }
    Gtk::Switch* addressSwitch() {
        OrgAddressPublicTile* tile = addressTile();
        return tile && tile->toggle() && tile->toggle()->get_mapped() ? tile->toggle() : nullptr;
    }
    // Whether the program shows the organization's address, as its owner reads it.
    std::optional<bool> addressStoredFor(const std::string& organizationId, const std::string& as) {
        const auto answer = devserver_session::call(port, as, "GET", "/organizations/" + organizationId);
        if (!answer.is_object() || !answer["data"].is_object() || !answer["data"]["address_public"].is_boolean())
            return std::nullopt;
        return answer["data"]["address_public"].get<bool>();
    }

    // The demo member signs out through the app; Grace Liu signs in on the
    // login page, opens her practice's space and turns its address switch.
    void graceTurnsHerPracticesAddressSwitch() {
        const std::string space = devserver::demoSpaceId("harbor-family-dental");
        const std::string practice = devserver::demoId("organization", "harbor-family-dental");
        const std::string grace = devserver::demoMemberId("grace-liu");
        const std::string graceBearer = devserver_session::signIn(port, "grace.liu@quorvane.test");
        ASSERT_FALSE(graceBearer.empty());
        // Her organization owns the space, which nobody owns as a member;
        // the switch is on the Members tab of its owner, so an administrator
        // hands the space to her first.
        const std::string administrator = devserver_session::signIn(port, "alex.morgan@quorvane.test");
        ASSERT_FALSE(administrator.empty());
        const auto handed = devserver_session::call(port, administrator, "POST", "/api/spaces/" + space + "/owner",
                                                    nlohmann::json{{"userId", grace}});
        ASSERT_TRUE(handed.is_object() && handed.value("owner", "") == grace) << handed.dump();
        ASSERT_EQ(addressStoredFor(practice, graceBearer), std::optional<bool>(true));

        auto signingOut = runLogoutFromTap(*container);
        ASSERT_TRUE(waitFor([&] { return signingOut.isReady() && loginPage() != nullptr; }));
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("grace.liu@quorvane.test", "quorvane-demo",
                                                       [&](const auto& done) { return waitFor(done); }));
        router().go("/space/" + space);
        ASSERT_TRUE(waitFor([&] { return spacePage() && spacePage()->spaceId() == space; }));
        ASSERT_TRUE(waitFor([&] { return selectSpaceTab(SpaceDetailTab::members); }));
        ASSERT_TRUE(waitFor([&] { return addressSwitch() != nullptr; })) << "no address switch on her Members tab";
        EXPECT_TRUE(addressSwitch()->get_active());
        EXPECT_TRUE(addressSwitch()->get_sensitive());
        shot("affiliations_program_journey_address_switch");

        // Tab reaches the switch by its name; the bus reads it so too.
        Gtk::Widget* from = spacePage()->tabBar();
        ASSERT_NE(from, nullptr);
        const auto tabbed = tabbedFrom(*from, 40);
        EXPECT_TRUE(reached(tabbed, OrgAddressPublicTile::kSwitchKey, "Show our address publicly"))
            << ::testing::PrintToString(tabbed);
        const auto busSwitch = [&] {
            const auto nodes = overTheBus(OrgAddressPublicTile::kSwitchKey);
            return nodes.empty() ? AffiliationsBusNode{} : nodes.front();
        };
        const AffiliationsBusNode read = busSwitch();
        EXPECT_EQ(read.name, "Show our address publicly");
        EXPECT_EQ(read.role, "toggle button");
        EXPECT_EQ(read.checked, "1");

        // Off, then on: after each change the program holds it and the
        // switch shows what it holds, the tile's reload read again.
        for (const bool shown : {false, true}) {
            OrgAddressPublicTile* tile = addressTile();
            ASSERT_NE(tile, nullptr);
            addressSwitch()->set_active(shown);
            ASSERT_TRUE(waitFor([&] { return addressStoredFor(practice, graceBearer) == std::optional<bool>(shown); }))
                << "the program holds " << shown;
            ASSERT_TRUE(waitFor([&] { return addressTile() && !addressTile()->saving() && addressSwitch(); }));
            viewtest::settle(loop, 4);
            EXPECT_EQ(addressSwitch()->get_active(), *addressStoredFor(practice, graceBearer));
            EXPECT_TRUE(addressSwitch()->get_sensitive());
            EXPECT_EQ(snackbar(), "") << snackbar();
            EXPECT_EQ(busSwitch().checked, shown ? "1" : "0") << "over the bus";
        }
        shot("affiliations_program_journey_address_switch_on");
    }

    std::string bearer;
};

TEST_F(AffiliationsProgramJourneyTest, AddSetPrimaryEditAndRemoveThenGraceLiuTurnsHerAddressSwitch) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string harvard = devserver::demoId("organization", "school-harvard");
    const std::string society = devserver::demoId("organization", "lone-star-dental-society");
    ASSERT_FALSE(heldAt(society).has_value());

    // From the me hub, as the member gets there.
    router().go("/?tab=me");
    ASSERT_NO_FATAL_FAILURE(press("me-organization-affiliations"));
    ASSERT_TRUE(waitFor([&] { return page() && page()->state() == "list" && cardAt(harvard); }))
        << (page() ? page()->state() : "no page");
    shot("affiliations_program_journey_list");

    // Tab reaches the page's controls, each named by what it does.
    Gtk::Widget* add = mapped("organization-memberships-add");
    ASSERT_NE(add, nullptr);
    const auto tabbed = tabbedFrom(*add, 30);
    EXPECT_TRUE(reached(tabbed, "organization-memberships-add", "Add Affiliation")) << ::testing::PrintToString(tabbed);
    EXPECT_TRUE(reached(tabbed, "membership-card-menu", "Actions for Harvard School of Dental Medicine"))
        << ::testing::PrintToString(tabbed);
    const auto icons = bus_reads::iconNamesUnder(page());
    const auto nodes = overTheBus("organization-memberships-page");
    std::set<std::string> buttons;
    for (const AffiliationsBusNode& n : nodes) {
        if (n.role != "push button" && n.role != "toggle button") continue;
        buttons.insert(n.name);
        const std::string why = a11y_probe::unfitName(n.name, icons);
        EXPECT_TRUE(why.empty()) << "a " << n.role << " named \"" << n.name << "\" (" << why << ")";
    }
    for (const char* name : {"Back", "Add Affiliation", "Actions for Harvard School of Dental Medicine"})
        EXPECT_TRUE(buttons.count(name)) << name << " in " << ::testing::PrintToString(buttons);

    // Add: the picker opens with Enter on its field, the search has the
    // focus, Down reaches the row and Enter picks it; the roles follow.
    add->grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->picker(); }));
    EXPECT_EQ(sheet()->offeredRoles(), membershipFormRoles(std::nullopt));
    sheet()->picker()->field()->grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return sheet()->picker()->search().has_focus(); }));
    sheet()->picker()->search().set_text("lone star dental");
    const std::string row = "organization-picker-row-" + society;
    ASSERT_TRUE(waitFor([&] { return mapped(row) != nullptr; }));
    shot("affiliations_program_journey_picker");
    viewtest::sendKey(*window, loop, GDK_KEY_Down);
    ASSERT_TRUE(waitFor([&] { return mapped(row) && mapped(row)->has_focus(); }));
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->draft().organizationId == std::optional<std::string>(society); }));
    EXPECT_EQ(sheet()->offeredRoles(), membershipFormRoles(OrganizationType::professionalOrganization));
    EXPECT_EQ(sheet()->picker()->shownText(), "Lone Star Dental Society");
    sheet()->title().set_text("Committee Member");
    shot("affiliations_program_journey_sheet");
    ASSERT_TRUE(sheet()->submit().get_sensitive());
    sheet()->submit().clicked();
    ASSERT_TRUE(saidThenGone("Affiliation added successfully")) << snackbar();
    ASSERT_TRUE(waitFor([&] { return cardAt(society) != nullptr; }));
    auto held = heldAt(society);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ((*held)["title"], "Committee Member");
    EXPECT_EQ((*held)["isCurrent"], true);

    // Set as primary: the program holds it as the only one.
    ASSERT_NO_FATAL_FAILURE(chooseOnCard(society, "Set as Primary"));
    ASSERT_TRUE(saidThenGone("Primary affiliation updated")) << snackbar();
    EXPECT_EQ(heldAt(society).value_or(nlohmann::json::object()).value("isPrimary", false), true);
    EXPECT_EQ(primariesHeld(), 1);
    ASSERT_TRUE(waitFor([&] { return cardAt(society) && cardAt(society)->membership().isPrimary; }));

    // Edit to an empty title: sent as null, none held.
    ASSERT_NO_FATAL_FAILURE(chooseOnCard(society, "Edit"));
    ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->title().get_text() == "Committee Member"; }));
    sheet()->title().set_text("");
    sheet()->submit().clicked();
    ASSERT_TRUE(saidThenGone("Affiliation updated successfully")) << snackbar();
    held = heldAt(society);
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE((*held)["title"].is_null()) << held->dump();

    // A removal cancelled changes nothing; confirmed, the position ends.
    ASSERT_NO_FATAL_FAILURE(chooseOnCard(society, "Remove"));
    ASSERT_TRUE(waitFor([&] { return buttonSaying("Cancel") != nullptr && buttonSaying("Remove") != nullptr; }));
    shot("affiliations_program_journey_remove");
    buttonSaying("Cancel")->clicked();
    ASSERT_TRUE(waitFor([&] { return buttonSaying("Remove") == nullptr; }));
    EXPECT_EQ(heldAt(society).value_or(nlohmann::json::object()).value("isCurrent", false), true);
    ASSERT_NO_FATAL_FAILURE(chooseOnCard(society, "Remove"));
    ASSERT_TRUE(waitFor([&] { return buttonSaying("Remove") != nullptr; }));
    buttonSaying("Remove")->clicked();
    ASSERT_TRUE(saidThenGone("Affiliation removed")) << snackbar();
    held = heldAt(society);
    ASSERT_TRUE(held.has_value()) << "a removal ends the position";
    EXPECT_EQ((*held)["isCurrent"], false);
    EXPECT_TRUE((*held)["endDate"].is_string());

    ASSERT_NO_FATAL_FAILURE(graceTurnsHerPracticesAddressSwitch());
}

}  // namespace
