// A study club's CE certificates through the application wired like main,
// in a real window against the local backend, read as accessibility
// services read it. Its owner opens the club from the Spaces tab, its
// Members tab and the CE card, creates an offering through the form and its
// date picker, ticks an attendee, issues and shares the certificate. She
// then ticks herself on another offering without issuing and signs out; a
// plain member of the club signs in within the process: he finds no CE
// card, and the offering's page shows only the attendees the server holds,
// never her ticks.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/container.h>

#include <cstdlib>
#include <filesystem>

#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/views/spaces/ce_offerings/ce_offering_detail_page.h"
#include "app/views/spaces/ce_offerings/ce_offering_providers.h"
#include "app/views/spaces/ce_offerings/ce_offering_form_page.h"
#include "app/views/spaces/ce_offerings/ce_offerings_page.h"
#include "app/views/spaces/detail/space_detail_view.h"
#include "app/widgets/credentials/vault_date_field.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/share_link.h"
#include "devserver/areas/ce_offerings/ce_offerings_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/state/providers.h"
#include "platform/ui/capture.h"
#include "platform/ui/share_service.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

void collectCeJourneyWidgets(Gtk::Widget* w, std::vector<Gtk::Widget*>& out) {
    if (!w) return;
    out.push_back(w);
    if (auto* c = dynamic_cast<Gtk::Container*>(w)) {
        std::vector<Gtk::Widget*> children;
        gtk_container_forall(
            c->gobj(), [](GtkWidget* child, gpointer data) {
                static_cast<std::vector<Gtk::Widget*>*>(data)->push_back(Glib::wrap(child));
            },
            &children);
        for (Gtk::Widget* child : children) collectCeJourneyWidgets(child, out);
    }
}

std::string descriptionOf(Gtk::Widget& w) {
    const char* d = atk_object_get_description(gtk_widget_get_accessible(w.gobj()));
    return d ? d : "";
}

struct CapturedLinks : LinkSharer {
    std::vector<std::string> links;
    platform::Future<void> share(Gtk::Widget&, const std::string& link, const platform::ShareOrigin&) override {
        links.push_back(link);
        return platform::makeReadyFuture();
    }
};

class CeOfferingsJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
    }
    template <class T>
    T* mapped() {
        std::vector<Gtk::Widget*> all;
        collectCeJourneyWidgets(window.get(), all);
        for (Gtk::Widget* w : all)
            if (auto* p = dynamic_cast<T*>(w); p && p->get_mapped()) return p;
        return nullptr;
    }
    Gtk::Widget* shown(const std::string& name) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), name))
            if (w->get_mapped()) return w;
        return nullptr;
    }
    std::string nameOf(const std::string& widget) {
        Gtk::Widget* w = shown(widget);
        return w ? uitest::accessibleOf(*w).name : "<none>";
    }
    // Real answers from the backend: waits in real time, pumping the loop.
    bool wait(const std::function<bool()>& done) { return viewtest::runUntil(loop, done) || viewtest::runUntil(loop, done); }
    void pause() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        viewtest::runUntil(loop, [&] { return std::chrono::steady_clock::now() > until; });
    }
    void go(const std::string& location) { AppRouter::authenticatedRouterConfig(*container)->push(location).ignore(); }
    bool selectMembersTab() {
        SpaceDetailView* p = mapped<SpaceDetailView>();
        if (!p) return false;
        const auto tabs = p->tabs();
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            if (tabs[i] != SpaceDetailTab::members) continue;
            p->tabBar()->select(i);
            return true;
        }
        return false;
    }
    void click(const std::string& name) {
        auto* b = dynamic_cast<Gtk::Button*>(shown(name));
        ASSERT_NE(b, nullptr) << name;
        b->clicked();
    }
    void type(CeOfferingFormPage& form, const std::string& key, const std::string& text) {
        form.field(key).setText(text);
    }
    // Set QUORVANE_SHOTS_DIR to keep pictures of the pages.
    void shot(const std::string& name) {
        const char* dir = std::getenv("QUORVANE_SHOTS_DIR");
        if (!dir || !*dir) return;
        pause();
        std::filesystem::create_directories(dir);
        if (auto image = platform::captureWindow(*window)) platform::writeCapture(*image, std::string(dir) + "/" + name + ".png");
    }
    std::shared_ptr<CapturedLinks> links = std::make_shared<CapturedLinks>();
};

TEST_F(CeOfferingsJourneyTest, TheOwnerIssuesCertificatesAndAPlainMemberSeesNoneOfHerWork) {
    openTheApp(1280, 860,
               {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>()),
                linkSharerProvider.overrideWithValue(std::shared_ptr<LinkSharer>(links))});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    const std::string club = devserver::demoSpaceId("implant-study-club");
    const std::string marcus = devserver::demoMemberId("marcus-chen");
    const std::string open = devserver::demoCeOfferingId("implant-guided-surgery");

    // From the Spaces tab to the club's Members tab and its CE card.
    ASSERT_TRUE(wait([&] { return shown("desktop-rail-spaces") != nullptr; }));
    dynamic_cast<CNavItem*>(shown("desktop-rail-spaces"))->activate();
    ASSERT_TRUE(wait([&] { return dynamic_cast<MTappable*>(shown(club)) != nullptr; }));
    dynamic_cast<MTappable*>(shown(club))->activate();
    ASSERT_TRUE(wait([&] {
        auto* p = mapped<SpaceDetailView>();
        return p && p->spaceId() == club && p->shown() == SpaceDetailView::Shown::member;
    }));
    ASSERT_TRUE(selectMembersTab());
    ASSERT_TRUE(wait([&] { return shown("space.ceCertificates") != nullptr; }));
    EXPECT_EQ(nameOf("space.ceCertificates"), "CE certificates");
    shot("ce-members-tab-card");
    click("space.ceCertificates");
    ASSERT_TRUE(wait([&] { return shown("ceOfferings.offering." + open) != nullptr; }));
    EXPECT_EQ(nameOf("ceOfferings.offering." + open), "Guided implant surgery");
    EXPECT_EQ(nameOf("ceOfferings.new"), "New offering");
    shot("ce-offerings-list");

    // The form: every field, the date from its picker.
    click("ceOfferings.new");
    ASSERT_TRUE(wait([&] { return mapped<CeOfferingFormPage>() != nullptr; }));
    CeOfferingFormPage& form = *mapped<CeOfferingFormPage>();
    form.createButton().clicked();
    ASSERT_TRUE(wait([&] { return form.field("title").errorText().has_value(); }));
    EXPECT_EQ(*form.field("title").errorText(), "Title is required");
    EXPECT_EQ(form.dateField().errorLabel().get_text(), "Date is required");
    type(form, "title", "Zirconia abutments");
    type(form, "sponsor", "Implant Study Club");
    type(form, "instructors", "Dana Reyes, DDS");
    type(form, "hours", "1.5");
    type(form, "signer_name", "Dana Reyes, DDS");
    // The vault's CE categories, after the first, "Clinical".
    ASSERT_TRUE(wait([&] { return form.categoryChoices().size() > 1; }));
    EXPECT_EQ(form.categoryChoices()[1], std::make_pair(std::string("infection_control"), std::string("Infection control")));
    form.chooseCategory("infection_control");
    form.dateField().button().clicked();
    ASSERT_TRUE(wait([&] { return shown("picker-confirm") != nullptr; }));
    EXPECT_EQ(uitest::accessibleOf(*shown("picker-confirm")).name, "Set date");
    click("picker-confirm");
    ASSERT_TRUE(wait([&] { return form.dateField().value().has_value(); }));
    shot("ce-offering-form");
    form.createButton().clicked();
    ASSERT_TRUE(wait([&] { return mapped<CeOfferingsPage>() != nullptr && mapped<CeOfferingFormPage>() == nullptr; }));
    const std::string made = devserver::demoCeOfferingId("made-1");
    ASSERT_TRUE(wait([&] { return shown("ceOfferings.offering." + made) != nullptr; })) << "the list reloads";

    // Its page: tick Marcus, issue, the banner and his certificate.
    click("ceOfferings.offering." + made);
    ASSERT_TRUE(wait([&] { return shown("ceOffering.attendee." + marcus) != nullptr; }));
    EXPECT_EQ(nameOf("ceOffering.attendee." + marcus), "Marcus Chen");
    ASSERT_NE(shown("ceOffering.issue"), nullptr);
    EXPECT_FALSE(shown("ceOffering.issue")->get_sensitive()) << "nobody ticked yet";
    dynamic_cast<Gtk::CheckButton*>(shown("ceOffering.attendee." + marcus))->set_active(true);
    ASSERT_TRUE(wait([&] { return shown("ceOffering.issue")->get_sensitive(); }));
    shot("ce-offering-ticked");
    click("ceOffering.issue");
    ASSERT_TRUE(wait([&] { return shown("ceOffering.issueConfirm") != nullptr; }));
    EXPECT_EQ(nameOf("ceOffering.issueConfirm"), "Issue");
    click("ceOffering.issueConfirm");
    ASSERT_TRUE(wait([&] { return shown("ceOffering.issuedBanner") != nullptr; }));
    EXPECT_EQ(nameOf("ceOffering.issuedBanner").rfind("Issued ", 0), 0u);
    EXPECT_EQ(shown("ceOffering.issue"), nullptr);
    EXPECT_FALSE(shown("ceOffering.attendee." + marcus)->get_sensitive());
    EXPECT_EQ(nameOf("ceOffering.sharePdf." + marcus), "Share PDF");
    shot("ce-offering-issued");
    click("ceOffering.sharePdf." + marcus);
    ASSERT_TRUE(wait([&] { return !links->links.empty(); }));
    EXPECT_EQ(links->links.front(), "https://certificates.quorvane.test/ce/" + made + "/" + marcus + ".pdf");
    routerGoBack(*mapped<CeOfferingDetailPage>());
    ASSERT_TRUE(wait([&] { return mapped<CeOfferingsPage>() != nullptr; }));
    ASSERT_TRUE(wait([&] {
        Gtk::Widget* card = shown("ceOfferings.offering." + made);
        return card && descriptionOf(*card).find("Issued") != std::string::npos;
    })) << "the list reloads on the way back";

    // Her unsaved ticks on the open offering, left behind at sign-out.
    go(CeOfferingsPage::pathFor(club) + "/" + open);
    const std::string dana = devserver::demoMemberId("dana-reyes");
    ASSERT_TRUE(wait([&] { return shown("ceOffering.attendee." + dana) != nullptr; }));
    dynamic_cast<Gtk::CheckButton*>(shown("ceOffering.attendee." + dana))->set_active(true);
    ASSERT_TRUE(mapped<CeOfferingDetailPage>()->selected()->count(dana));
    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(wait([&] { return loginPage() != nullptr && signingOut.isReady(); }));
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("marcus.chen@quorvane.test", kDemoPassword));

    go("/space/" + club);
    ASSERT_TRUE(wait([&] {
        auto* p = mapped<SpaceDetailView>();
        return p && p->spaceId() == club && p->shown() == SpaceDetailView::Shown::member;
    }));
    ASSERT_TRUE(selectMembersTab());
    ASSERT_TRUE(wait([&] { return shown("member-list-header") != nullptr; }));
    pause();
    EXPECT_EQ(shown("space.ceCertificates"), nullptr) << "no CE card for a plain member";

    go(CeOfferingsPage::pathFor(club) + "/" + open);
    ASSERT_TRUE(wait([&] { return shown("ceOffering.attendee." + dana) != nullptr; }));
    pause();
    auto* page = mapped<CeOfferingDetailPage>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->selected().has_value());
    EXPECT_EQ(*page->selected(), std::set<std::string>{marcus}) << "the server's attendees only, none of her ticks";
    EXPECT_FALSE(dynamic_cast<Gtk::CheckButton*>(shown("ceOffering.attendee." + dana))->get_active());
}

}  // namespace
