// Inviting one person as an administrator meets it, the application built
// and wired as main() does, against the local backend program with another
// process reading the window over the accessibility bus: alex-morgan goes
// from the directory to "Invite User", types Teresa Wong's NPI and sees her
// names locked and "Found: Teresa Wong", picks the Michigan school, makes
// her faculty with a title and sends; the confirmation shows and the
// school's invitations hold hers.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <atk/atk.h>
#include <gtkmm/scrolledwindow.h>

#include "app/config/router/app_router.h"
#include "app/views/admin/views/user_invitation_page.h"
#include "app/views/admin/views/user_list_management_page.h"
#include "app/views/admin/widgets/admin_invite_space_picker.h"
#include "app/views/admin/widgets/invite_identity_section.h"
#include "app/views/shared/npi/npi_locked_name_field.h"
#include "tests/app/views/a11y/atspi_probe_run.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

constexpr const char* kAdminEmail = "alex.morgan@quorvane.test";
constexpr const char* kTeresaNpi = "1334455668";

template <class W>
std::vector<W*> everyShown(Gtk::Widget* root) {
    std::vector<W*> out;
    if (root == nullptr || !root->get_visible()) return out;
    if (auto* w = dynamic_cast<W*>(root); w && root->get_mapped()) out.push_back(w);
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            for (W* found : everyShown<W>(child)) out.push_back(found);
    return out;
}

class AdminInviteJourneyTest : public ProgramJourneyTest {
protected:
    void start(int width, int height) {
        wireAsTheStartUp();
        openTheApp(width, height);
        ASSERT_NO_FATAL_FAILURE(
            signInFromTheLoginPage(kAdminEmail, "quorvane-demo", [&](const auto& done) { return waitFor(done); }));
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    template <class W>
    W* first() {
        auto all = everyShown<W>(window.get());
        return all.empty() ? nullptr : all.front();
    }
    Gtk::Button* button(const std::string& name) {
        for (Gtk::Button* b : everyShown<Gtk::Button>(window.get()))
            if (b->get_name() == name) return b;
        return nullptr;
    }
    // Scrolls the form so that `w` is on screen: the bus tells only what shows.
    void reveal(Gtk::Widget& w) {
        Gtk::Widget* at = w.get_parent();
        while (at && !dynamic_cast<Gtk::ScrolledWindow*>(at)) at = at->get_parent();
        auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(at);
        ASSERT_NE(scroller, nullptr);
        int x = 0, y = 0;
        auto* viewport = dynamic_cast<Gtk::Bin*>(scroller->get_child());
        ASSERT_TRUE(viewport && viewport->get_child());
        ASSERT_TRUE(w.translate_coordinates(*viewport->get_child(), 0, 0, x, y));
        auto adjustment = scroller->get_vadjustment();
        adjustment->set_value(std::min<double>(std::max(0, y - 200), adjustment->get_upper() - adjustment->get_page_size()));
        int rounds = 0;
        waitFor([&] { return ++rounds > 10; });
    }
    // The accessible names in the window's own tree: scrolled-away parts too.
    void names(AtkObject* node, std::vector<std::string>& out) {
        if (!node) return;
        if (const char* n = atk_object_get_name(node)) out.emplace_back(n);
        const int count = atk_object_get_n_accessible_children(node);
        for (int i = 0; i < count; ++i) {
            AtkObject* child = atk_object_ref_accessible_child(node, i);
            names(child, out);
            if (child) g_object_unref(child);
        }
    }
    bool treeHas(const std::string& name) {
        std::vector<std::string> all;
        names(gtk_widget_get_accessible(GTK_WIDGET(window->gobj())), all);
        return std::find(all.begin(), all.end(), name) != all.end();
    }
    void shot(const std::string& name) {
        int rounds = 0;
        waitFor([&] { return ++rounds > 25; });
        viewtest::screenshotIfAsked(*window, name);
    }
};

TEST_F(AdminInviteJourneyTest, AlexMorganInvitesTeresaWongAsFacultyOfTheMichiganSchool) {
    ASSERT_NO_FATAL_FAILURE(start(1440, 900));
    router().push("/admin/users").ignore();
    ASSERT_TRUE(waitFor([&] {
        auto* page = first<UserListManagementPage>();
        return page && page->shownState() == "list" && button("admin-users-invite");
    }));
    button("admin-users-invite")->clicked();
    AdminInviteUserForm* form = nullptr;
    ASSERT_TRUE(waitFor([&] {
        form = first<AdminInviteUserForm>();
        return form != nullptr;
    }));
    auto nodes = overTheBus();
    for (const char* name : {"Invite User", "Help", "NPI Number (optional)", "Look up", "Licensed dentist"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    for (const char* name : {"Search spaces by name", "Initial Role", "Send Invitation"})
        EXPECT_TRUE(treeHas(name)) << name;

    InviteIdentitySection& identity = form->identity();
    identity.npi().entry().grab_focus();
    identity.npi().entry().set_text(kTeresaNpi);
    ASSERT_TRUE(waitFor([&] { return identity.record().has_value(); }));
    ASSERT_TRUE(identity.firstName() && identity.firstName()->locked() && identity.lastName()->locked());
    EXPECT_EQ(identity.firstName()->entry().get_text(), "Teresa");
    EXPECT_EQ(identity.lastName()->entry().get_text(), "Wong");
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Found: Teresa Wong")) << listOf(nodes);
    shot("admin_invite_found_1440");

    AdminInviteSpacePicker& picker = form->spacePicker();
    picker.searchField().grab_focus();
    picker.searchField().set_text("Michigan");
    Gtk::Button* option = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (Gtk::Button* b : everyShown<Gtk::Button>(&picker))
            if (b->get_name().rfind("adminInvite.spaceOption.", 0) == 0) option = b;
        return option != nullptr;
    }));
    option->clicked();
    ASSERT_TRUE(waitFor([&] { return form->space().has_value() && button("adminInvite.spaceRoleChip.faculty"); }));
    const std::string spaceId = form->space()->id;
    button("adminInvite.spaceRoleChip.faculty")->clicked();
    ASSERT_TRUE(waitFor([&] { return button("adminInvite.titleChip.professor") && !form->awaitingSchool(); }));
    button("adminInvite.titleChip.professor")->clicked();
    identity.email().entry().set_text("teresa.wong@umich.edu");
    for (const char* name : {"Faculty", "Resident", "Student", "Staff", "Professor", "Member", "Admin"})
        EXPECT_TRUE(treeHas(name)) << name;
    reveal(*button("adminInvite.spaceRoleChip.faculty"));
    shot("admin_invite_space_1440");
    window->resize(900, 900);
    shot("admin_invite_space_900");
    window->resize(1440, 900);

    form->sendButton().clicked();
    ASSERT_TRUE(waitFor([&] { return !form->submitting() && (form->resultBanner() || form->errorBanner()); }));
    ASSERT_TRUE(form->resultBanner()) << form->errorBanner().value_or("");
    const std::string confirmation = *form->resultBanner();
    EXPECT_EQ(confirmation.rfind("Invitation sent to teresa.wong@umich.edu. They'll see Teresa Wong", 0), 0u)
        << confirmation;
    EXPECT_TRUE(treeHas(confirmation));
    shot("admin_invite_sent_1440");

    const std::string bearer = devserver_session::signIn(port, kAdminEmail);
    const nlohmann::json invites = devserver_session::call(port, bearer, "GET", "/spaces/" + spaceId + "/invites");
    EXPECT_NE(invites.dump().find("teresa.wong@umich.edu"), std::string::npos) << invites.dump();
}

}  // namespace
