// A space's page as the application wired like main shows it, in a real
// window against the local backend. The demo member signs in through the
// login page, opens a sample space from Discover and joins it, leaves a
// study group and then asks to join it again, finds no way to leave the
// dental school she teaches at, and opens the about sheet and the side
// panel either side of their widths; texts are read as accessibility
// services read them. The refresh every 20 seconds acts only while the
// window is resumed and keeps what shows. Then, while a refresh of her
// private club is held back, she signs out and Sam Okafor signs in in the
// same process: the club's link shows him the non-member view and nothing
// of hers, and her late answer never shows.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/container.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/providers/spaces/spaces_data_provider.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/feed/postable_feed_view.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/shared/composer/unified_message_input.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/views/spaces/detail/space_detail_view.h"
#include "app/views/spaces/detail/space_header.h"
#include "app/views/spaces/views/spaces_page.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/ui/capture.h"
#include "platform/ui/counted_text.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

void collectWidgets(Gtk::Widget* w, std::vector<Gtk::Widget*>& out) {
    if (!w) return;
    out.push_back(w);
    if (auto* c = dynamic_cast<Gtk::Container*>(w)) {
        std::vector<Gtk::Widget*> children;
        gtk_container_forall(
            c->gobj(), [](GtkWidget* child, gpointer data) {
                static_cast<std::vector<Gtk::Widget*>*>(data)->push_back(Glib::wrap(child));
            },
            &children);
        for (Gtk::Widget* child : children) collectWidgets(child, out);
    }
}

class SpacePageJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
    }
    void start(int width = 1280) {
        openTheApp(width, 860, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    }
    std::vector<Gtk::Widget*> everything() {
        std::vector<Gtk::Widget*> out;
        collectWidgets(window.get(), out);
        return out;
    }
    // The space page on top: the one that is drawn.
    SpaceDetailView* page() {
        for (Gtk::Widget* w : everything())
            if (auto* p = dynamic_cast<SpaceDetailView*>(w); p && p->get_mapped()) return p;
        return nullptr;
    }
    Gtk::Widget* shown(const std::string& name) {
        for (Gtk::Widget* w : everything())
            if (w->get_name() == name && w->get_mapped()) return w;
        return nullptr;
    }
    Gtk::Button* buttonLabelled(const std::string& label) {
        for (Gtk::Widget* w : everything())
            if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_mapped() && b->get_label() == label) return b;
        return nullptr;
    }
    bool anyLabelReads(const std::string& text) {
        for (Gtk::Widget* w : everything())
            if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_mapped() && l->get_text() == text) return true;
        return false;
    }
    bool anyTextHolds(const std::string& text) {
        for (Gtk::Widget* w : everything()) {
            if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_text().find(text) != Glib::ustring::npos) return true;
            if (auto* v = dynamic_cast<Gtk::TextView*>(w);
                v && v->get_buffer()->get_text().find(text) != Glib::ustring::npos)
                return true;
        }
        return false;
    }
    void go(const std::string& location) { AppRouter::authenticatedRouterConfig(*container)->push(location).ignore(); }
    bool openedOn(const std::string& id, SpaceDetailView::Shown view) {
        SpaceDetailView* p = page();
        return p && p->spaceId() == id && p->shown() == view && p->get_allocated_width() > 1;
    }
    bool runOpen(const std::function<bool()>& done, int steps = 1500) {
        for (int i = 0; i < steps && !done(); ++i) {
            if (loop.runUntil(done, std::chrono::milliseconds(5))) break;
            loop.advanceOpen(std::chrono::milliseconds(100));
            while (gtk_events_pending()) gtk_main_iteration_do(false);
        }
        return done();
    }
    void resize(int width) {
        window->resize(width, 860);
        runAdvancing([&] { return window->get_allocated_width() == width; });
        runAdvancing([] { return false; }, 10);
    }
    // Set QUORVANE_SHOTS_DIR to keep pictures of the page.
    void shot(const std::string& name) {
        const char* dir = std::getenv("QUORVANE_SHOTS_DIR");
        if (!dir || !*dir) return;
        runAdvancing([] { return false; });
        std::filesystem::create_directories(dir);
        if (auto image = platform::captureWindow(*window)) platform::writeCapture(*image, std::string(dir) + "/" + name + ".png");
    }
    using AuthViewTest::runAdvancing;
    template <class P>
    void runAdvancing(P done, int steps) {
        for (int i = 0; i < steps && !done(); ++i) {
            loop.advance(std::chrono::milliseconds(50));
            loop.runUntilIdle();
            for (int j = 0; j < 20 && gtk_events_pending(); ++j) gtk_main_iteration_do(false);
        }
    }
    std::string nameOf(const std::string& widget) {
        Gtk::Widget* w = shown(widget);
        return w ? uitest::accessibleOf(*w).name : "<none>";
    }
};

TEST_F(SpacePageJourneyTest, TheDemoMemberJoinsLeavesAsksAgainAndReadsTheSchoolsPage) {
    start();
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());

    // From the Spaces tab: the sample school on Discover opens its page.
    auto* rail = dynamic_cast<CNavItem*>(onScreen("desktop-rail-spaces"));
    ASSERT_NE(rail, nullptr);
    rail->activate();
    auto spaces = [&] { return dynamic_cast<SpacesPage*>(onScreen("spaces-page")); };
    ASSERT_TRUE(runAdvancing([&] { return spaces() && spaces()->openView() && spaces()->openView()->shownState() == "data"; }));
    spaces()->tabs().select(1);
    const std::string sample = devserver::demoSpaceId("sample-dental-school");
    ASSERT_TRUE(runAdvancing([&] { return dynamic_cast<MTappable*>(shown(sample)) != nullptr; }));
    dynamic_cast<MTappable*>(shown(sample))->activate();
    ASSERT_TRUE(runAdvancing([&] { return openedOn(sample, SpaceDetailView::Shown::nonMember); }));
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container)->location(), "/space/" + sample);
    Gtk::Widget* name = shown("space-header-name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*name).role, ATK_ROLE_HEADING);
    EXPECT_EQ(uitest::accessibleOf(*name).name, "Sample Dental School");
    EXPECT_EQ(nameOf("space-meta-line"), "Dental School, 1 member");
    EXPECT_EQ(shown("unified-message-input"), nullptr) << "no composer outside the member view";
    EXPECT_EQ(shown("space-options"), nullptr);
    shot("non-member-wide");
    auto* join = dynamic_cast<Gtk::Button*>(shown("space-join-button"));
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*join).name, "Join Space");
    join->clicked();
    // Joined: the page closes back to where it was opened.
    ASSERT_TRUE(runAdvancing([&] { return page() == nullptr && requestsTo("POST /spaces/" + sample + "/join 2") >= 1; }));

    // A study group she belongs to: the member view, and she leaves it.
    const std::string group = devserver::demoSpaceId("study-group-3");
    go("/space/" + group);
    ASSERT_TRUE(runAdvancing([&] { return openedOn(group, SpaceDetailView::Shown::member); }));
    std::vector<std::string> tabs;
    for (std::size_t i = 0; i < page()->tabBar()->count(); ++i) tabs.push_back(page()->tabBar()->shownText(i));
    EXPECT_EQ(tabs, (std::vector<std::string>{"POSTS", "MEMBERS"}));
    ASSERT_NE(shown("unified-message-input"), nullptr);
    EXPECT_EQ(nameOf("composer-text"), "Share something with this space...");
    EXPECT_EQ(nameOf("composer-attach-button"), "Attach");
    EXPECT_EQ(nameOf("composer-send-button"), "Send message");
    auto* options = dynamic_cast<Gtk::Button*>(shown("space-options"));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*options).name, "Space options");
    options->clicked();
    ASSERT_TRUE(runAdvancing([&] { return shown("space-option-leave") != nullptr; }));
    EXPECT_EQ(nameOf("space-option-about"), "About this space");
    EXPECT_EQ(nameOf("space-option-share"), "Share space");
    EXPECT_EQ(nameOf("space-option-leave"), "Leave space");
    dynamic_cast<Gtk::Button*>(shown("space-option-leave"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return buttonLabelled("Leave") != nullptr; }));
    EXPECT_TRUE(anyLabelReads(leaveSpaceConfirmBody("Northwest Endo Review")));
    buttonLabelled("Leave")->clicked();
    ASSERT_TRUE(runAdvancing([&] { return page() == nullptr && requestsTo("POST /spaces/" + group + "/leave 2") >= 1; }));
    EXPECT_TRUE(runAdvancing([&] { return anyLabelReads("Left Northwest Endo Review"); }));

    // Back on its link: the locked panel, and she asks to join again.
    go("/space/" + group);
    ASSERT_TRUE(runAdvancing([&] { return openedOn(group, SpaceDetailView::Shown::nonMember); }));
    EXPECT_EQ(nameOf("space-locked-title"), "Members only");
    EXPECT_EQ(nameOf("space-locked-body"), "Request to join and an admin will review.");
    auto* ask = dynamic_cast<Gtk::Button*>(shown("space-request-button"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->get_label(), "Request to Join");
    ask->clicked();
    ASSERT_TRUE(runAdvancing([&] { return shown("space-request-message") != nullptr; }));
    auto* message = dynamic_cast<platform::CountedTextView*>(shown("space-request-message"));
    message->view().get_buffer()->insert_at_cursor(std::string(300, 'x'));
    EXPECT_EQ(message->length(), kJoinRequestMessageMax) << "the message stops at 280 characters";
    message->setText("I run the endo study nights.");
    dynamic_cast<Gtk::Button*>(shown("space-request-send"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return requestsTo("POST /spaces/" + group + "/join_requests 2") >= 1; }));
    ASSERT_TRUE(runAdvancing([&] { return page() && page()->requestSent() && !page()->requestInFlight(); }));
    ask = dynamic_cast<Gtk::Button*>(shown("space-request-button"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->get_label(), "Request pending");
    EXPECT_FALSE(ask->get_sensitive());
    EXPECT_TRUE(runAdvancing([&] { return anyLabelReads(kRequestSentMessage); }));

    // The dental school she teaches at: no way to leave it from the page.
    const std::string school = devserver::demoSpaceId("umich-dentistry");
    go("/space/" + school);
    ASSERT_TRUE(runAdvancing([&] { return openedOn(school, SpaceDetailView::Shown::member); }));
    tabs.clear();
    for (std::size_t i = 0; i < page()->tabBar()->count(); ++i) tabs.push_back(page()->tabBar()->shownText(i));
    EXPECT_EQ(tabs, (std::vector<std::string>{"POSTS", "STUDENTS", "MEMBERS"}));
    ASSERT_TRUE(runAdvancing([&] { return shown("space-official-owner-text") != nullptr; }));
    EXPECT_EQ(nameOf("space-official-owner-text"), "Official space of University of Michigan School of Dentistry");
    // She manages the school: its home block turns from the course list into
    // the school at a glance, whose course tiles lead to the same courses.
    const std::string course = devserver::demoSpaceId("umich-operative-2");
    EXPECT_TRUE(runAdvancing([&] {
        return shown("school-course-" + course) != nullptr || shown("school-glance-course-" + course) != nullptr;
    }));
    EXPECT_FALSE(page()->canLeave());
    dynamic_cast<Gtk::Button*>(shown("space-options"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return shown("space-option-about") != nullptr; }));
    EXPECT_EQ(shown("space-option-leave"), nullptr) << "a school is left through the school";
    dynamic_cast<Gtk::Button*>(shown("space-option-about"))->clicked();
    // Wide: the dialog, with the facts as single items and no leave tile.
    ASSERT_TRUE(runAdvancing([&] { return shown("space-about-dialog") != nullptr; }));
    EXPECT_EQ(shown("space-about-leave"), nullptr);
    ASSERT_TRUE(runAdvancing([&] { return shown("space-fact-Owned by") != nullptr; }));
    EXPECT_EQ(nameOf("space-fact-Type"), "Type: Dental School");
    EXPECT_EQ(nameOf("space-fact-Joining"), "Joining: Open to the organization; others request to join");
    EXPECT_EQ(uitest::accessibleOf(*shown("space-fact-Type")).role, ATK_ROLE_LIST_ITEM);
    shot("about-dialog");
    dynamic_cast<Gtk::Button*>(shown("space-about-close"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return shown("space-about-dialog") == nullptr; }));

    // The forum she belongs to: the side panel from 1100 pixels, the lead below.
    const std::string endo = devserver::demoSpaceId("endo-forum");
    go("/space/" + endo);
    ASSERT_TRUE(runAdvancing([&] { return openedOn(endo, SpaceDetailView::Shown::member); }));
    ASSERT_TRUE(runAdvancing([&] { return page()->wide() == (page()->get_allocated_width() >= 1100); }));
    const int wideWidth = page()->get_allocated_width();
    ASSERT_GE(wideWidth, 1100) << "the window leaves the page its wide width";
    EXPECT_NE(shown("space-about-panel"), nullptr);
    EXPECT_EQ(shown("space-header-lead"), nullptr);
    EXPECT_TRUE(page()->canLeave());
    shot("member-wide");
    // One pixel under: the lead, no panel.
    resize(window->get_allocated_width() - (wideWidth - 1099));
    ASSERT_TRUE(runAdvancing([&] { return page()->get_allocated_width() == 1099 && !page()->wide(); }));
    EXPECT_EQ(shown("space-about-panel"), nullptr);
    ASSERT_NE(shown("space-header-lead"), nullptr);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(shown("space-header-lead"))->get_text(),
              "Retreatments, irrigation and the tricky canals.");
    shot("member-narrow");

    // Her own space past the first 20 of her list: its feed page finds it by id.
    auto listening = platform::listen(*container, spacesDataProvider, [](auto*, auto&) {});
    ASSERT_TRUE(runAdvancing([&] { return platform::read(*container, spacesDataProvider).valueOrNull() != nullptr; }));
    const auto listed = platform::read(*container, spacesDataProvider);
    std::set<std::string> firstPage;
    for (const SpaceModel& s : *listed.valueOrNull()) firstPage.insert(s.id);
    std::string beyond;
    for (int i = 10; i >= 1 && beyond.empty(); --i) {
        const std::string id = devserver::demoSpaceId("study-group-" + std::to_string(i));
        if (!firstPage.count(id)) beyond = id;
    }
    for (const char* slug : {"reyes-dental", "harbor-family-dental", "bright-smiles-denver", "bright-smiles-boulder"})
        if (beyond.empty() && !firstPage.count(devserver::demoSpaceId(slug))) beyond = devserver::demoSpaceId(slug);
    ASSERT_FALSE(beyond.empty()) << "every space of hers is on the first page";
    go("/space/" + beyond + "/feed");
    auto feedPage = [&]() -> SpacePostFeed* {
        for (Gtk::Widget* w : everything())
            if (auto* p = dynamic_cast<SpacePostFeed*>(w); p && p->get_mapped()) return p;
        return nullptr;
    };
    ASSERT_TRUE(runAdvancing([&] { return feedPage() && (feedPage()->feed() || feedPage()->unavailable()); }));
    EXPECT_FALSE(feedPage()->unavailable());
    EXPECT_TRUE(anyLabelReads("Space Post Feed"));
}

TEST_F(SpacePageJourneyTest, UnderSixHundredPixelsTheAboutSheetIsADraggableSheetFromSixHundredADialog) {
    start(590);
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    const std::string endo = devserver::demoSpaceId("endo-forum");
    go("/space/" + endo);
    ASSERT_TRUE(runAdvancing([&] { return openedOn(endo, SpaceDetailView::Shown::member); }));
    ASSERT_EQ(spaceWindowWidth(*page()), 590);
    EXPECT_FALSE(page()->wide());
    page()->openAbout().ignore();
    ASSERT_TRUE(runAdvancing([&] { return shown("space-about-sheet") != nullptr; }));
    EXPECT_EQ(shown("space-about-dialog"), nullptr);
    ASSERT_NE(shown("space-about-leave"), nullptr) << "a member of the forum may leave it from the sheet";
    EXPECT_EQ(nameOf("space-about-leave"), "Leave space");
    shot("about-sheet-narrow");
    dynamic_cast<Gtk::Button*>(shown("space-about-close"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return shown("space-about-sheet") == nullptr; }));
    shot("member-phone");
    // The sheet's leave tile closes it, then asks.
    page()->openAbout().ignore();
    ASSERT_TRUE(runAdvancing([&] { return shown("space-about-leave") != nullptr; }));
    dynamic_cast<Gtk::Button*>(shown("space-about-leave"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return shown("space-about-sheet") == nullptr && buttonLabelled("Cancel") != nullptr; }));
    buttonLabelled("Cancel")->clicked();
    runAdvancing([] { return false; }, 10);
    EXPECT_EQ(requestsTo("POST /spaces/" + endo + "/leave"), 0u) << "cancelled: nothing sent";
    // Past 100 pixels of the posts the bar shows the space's name; back, it goes.
    auto* feed = page()->feed();
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(runAdvancing([&] {
        return feed->scrolled() && feed->scrolled()->get_vadjustment()->get_upper() -
                                           feed->scrolled()->get_vadjustment()->get_page_size() > 150;
    }));
    page()->scrollTo(150);
    ASSERT_TRUE(runAdvancing([&] { return page()->compactTitle(); }));
    ASSERT_NE(shown("space-detail-compact-title"), nullptr);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(shown("space-detail-compact-title"))->get_text(), "Endodontics Forum");
    page()->scrollTo(40);
    ASSERT_TRUE(runAdvancing([&] { return !page()->compactTitle(); }));
    EXPECT_EQ(shown("space-detail-compact-title"), nullptr);
    page()->scrollTo(0);

    resize(600);
    ASSERT_EQ(spaceWindowWidth(*page()), 600);
    page()->openAbout().ignore();
    ASSERT_TRUE(runAdvancing([&] { return shown("space-about-dialog") != nullptr; }));
    dynamic_cast<Gtk::Button*>(shown("space-about-close"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return shown("space-about-dialog") == nullptr; }));

    // A space that is not there, and one that fails to load until "Retry".
    go("/space/no-such-space");
    ASSERT_TRUE(runAdvancing([&] { return openedOn("no-such-space", SpaceDetailView::Shown::unavailable); }));
    server->faults().failNext("GET", "/spaces/:id", 500, 10);
    const std::string circle = devserver::demoSpaceId("restorative-circle");
    go("/space/" + circle);
    const bool failed = runAdvancing([&] { return openedOn(circle, SpaceDetailView::Shown::error); });
    server->faults().failNext("GET", "/spaces/:id", 0, 0);
    ASSERT_TRUE(failed) << (page() ? static_cast<int>(page()->shown()) : -1) << " after "
                        << requestsTo("GET /spaces/" + circle + " 500") << " failures";
    EXPECT_TRUE(anyLabelReads("Couldn't load this space"));
    EXPECT_TRUE(anyLabelReads("Error"));
    ASSERT_NE(shown("space-detail-retry"), nullptr);
    dynamic_cast<Gtk::Button*>(shown("space-detail-retry"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return openedOn(circle, SpaceDetailView::Shown::member); }));
}

TEST_F(SpacePageJourneyTest, TheRefreshWaitsForTheWindowKeepsThePageAndTheNextMemberSeesNothingOfIt) {
    start();
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    const std::string endo = devserver::demoSpaceId("endo-forum");
    go("/space/" + endo);
    ASSERT_TRUE(runAdvancing([&] { return openedOn(endo, SpaceDetailView::Shown::member); }));
    SpaceDetailView* view = page();
    const std::string fetch = "GET /spaces/" + endo + " 200";
    const std::size_t before = requestsTo(fetch);
    const int builds = view->bodyBuilds();
    view->composerFocus().setText("A draft for the forum");

    // In the background nothing is fetched, however long.
    view->lifecycleChanged(platform::AppLifecycleState::paused);
    for (int i = 0; i < 5; ++i) {
        loop.advance(SpaceRefreshTimer::kInterval);
        loop.runUntilIdle();
    }
    runOpen([] { return false; }, 10);
    EXPECT_EQ(requestsTo(fetch), before);
    // Back in front: the next tick fetches; the same answer rebuilds nothing.
    view->lifecycleChanged(platform::AppLifecycleState::resumed);
    loop.advance(SpaceRefreshTimer::kInterval);
    loop.runUntilIdle();
    ASSERT_TRUE(runOpen([&] { return requestsTo(fetch) == before + 1; }));
    runOpen([] { return false; }, 10);
    EXPECT_EQ(view->bodyBuilds(), builds);
    EXPECT_EQ(view->shown(), SpaceDetailView::Shown::member);
    // A passing failure keeps the page, the tab and the typing.
    server->faults().failNext("GET", "/spaces/:id", 500, 1);
    loop.advance(SpaceRefreshTimer::kInterval);
    loop.runUntilIdle();
    ASSERT_TRUE(runOpen([&] { return requestsTo("GET /spaces/" + endo + " 500") >= 1; }));
    runOpen([] { return false; }, 10);
    EXPECT_EQ(view->shown(), SpaceDetailView::Shown::member);
    EXPECT_EQ(view->bodyBuilds(), builds);
    EXPECT_EQ(view->composerFocus().text(), "A draft for the forum");
    EXPECT_EQ(shown("space-detail-error"), nullptr);
    // Another tab drops the composer's focus and hides its bar.
    view->composerFocus().request();
    view->tabBar()->select(1);
    runOpen([] { return false; }, 5);
    EXPECT_FALSE(view->inputBar()->get_visible());
    EXPECT_FALSE(view->composerFocus().has());
    view->tabBar()->select(0);
    runOpen([] { return false; }, 5);
    EXPECT_TRUE(view->inputBar()->get_visible());

    // Send posts the text as a text post of the forum and clears the field.
    const std::size_t posted = requestsTo("POST /postables 2");
    auto* post = dynamic_cast<Gtk::Button*>(shown("composer-send-button"));
    ASSERT_NE(post, nullptr);
    EXPECT_TRUE(post->get_sensitive());
    post->clicked();
    ASSERT_TRUE(runOpen([&] { return requestsTo("POST /postables 2") == posted + 1 && view->composerFocus().text().empty(); }));
    EXPECT_FALSE(post->get_sensitive()) << "nothing to post";
    // A post that fails keeps the text and says so under the box.
    view->composerFocus().setText("A second thought");
    server->faults().failNext("POST", "/postables", 500, 1);
    post->clicked();
    ASSERT_TRUE(runOpen([&] { return anyLabelReads(UnifiedMessageInput::kSpacePostFailed); }));
    EXPECT_EQ(view->composerFocus().text(), "A second thought");
    EXPECT_TRUE(post->get_sensitive());
    view->composerFocus().setText(std::string(2100, 'y'));
    EXPECT_EQ(view->composerFocus().text().size(), 2000u) << "the field holds at most 2000 characters";
    view->composerFocus().setText("");

    // Her private club, with a draft, and its refresh held past the switch.
    // In place of the forum's page, whose refresh ends with it.
    const std::string club = devserver::demoSpaceId("implant-study-club");
    AppRouter::authenticatedRouterConfig(*container)->go("/space/" + club);
    ASSERT_TRUE(runAdvancing([&] { return openedOn(club, SpaceDetailView::Shown::member); }));
    runAdvancing([] { return false; }, 10);
    for (Gtk::Widget* w : everything())
        if (auto* other = dynamic_cast<SpaceDetailView*>(w)) ASSERT_EQ(other->spaceId(), club) << "the forum's page is gone";
    page()->composerFocus().setText("Dana's private draft");
    page()->lifecycleChanged(platform::AppLifecycleState::resumed);
    constexpr int kHeldFor = 30000;  // outlasts a sign-in on a loaded machine
    server->faults().delayNext("GET", "/spaces/:id", std::chrono::milliseconds(kHeldFor), 1);
    const auto heldSince = std::chrono::steady_clock::now();
    const std::size_t clubFetches = requestsTo("GET /spaces/" + club + " 200");
    loop.advanceOpen(SpaceRefreshTimer::kInterval);
    runOpen([] { return false; }, 20);
    EXPECT_EQ(requestsTo("GET /spaces/" + club + " 200"), clubFetches) << "the held answer has not come";
    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(runOpen([&] { return loginPage() != nullptr; }));
    // Through the shared sign-in, whose wait ends in real time: virtual time
    // moved on by the hundred milliseconds outran the answers on a loaded machine.
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("sam.okafor@quorvane.test", kDemoPassword));
    ASSERT_LT(std::chrono::steady_clock::now() - heldSince, std::chrono::milliseconds(kHeldFor));
    go("/space/" + club);
    // A hidden space is not there for a member neither in it nor invited.
    ASSERT_TRUE(runOpen([&] { return openedOn(club, SpaceDetailView::Shown::unavailable); }));
    EXPECT_NE(shown("space-unavailable-screen"), nullptr);
    shot("non-member-private");
    // Past the hold: her answer came and went without a trace.
    ASSERT_TRUE(runOpen([&] { return std::chrono::steady_clock::now() - heldSince > std::chrono::milliseconds(kHeldFor + 500); },
                        30000));
    runOpen([] { return false; }, 20);
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->shown(), SpaceDetailView::Shown::unavailable);
    EXPECT_EQ(shown("unified-message-input"), nullptr);
    EXPECT_EQ(shown("space-options"), nullptr);
    EXPECT_EQ(shown("space-manage-button"), nullptr);
    EXPECT_FALSE(anyTextHolds("Dana's private draft"));
    EXPECT_FALSE(anyTextHolds("A draft for the forum"));
    EXPECT_TRUE(signingOut.isReady());
}

}  // namespace

namespace {

// The page at the lead's default window size, 1440 by 900, and at the
// widths either side of the side panel's: opening a space (its posts held
// back, so their placeholder shows) never makes the window taller than the
// screen, and the poll card stays inside the posts column, clear of the
// panel.
class SpacePageFitsTheWindowTest : public SpacePageJourneyTest {
protected:
    static constexpr int kHeight = 900;
    // The tallest the window was, and the most its content asked for.
    int tallest = 0;
    int mostAsked = 0;

    void note() {
        tallest = std::max(tallest, window->get_allocated_height());
        if (Gtk::Widget* child = window->get_child()) {
            int minimum = 0, natural = 0;
            child->get_preferred_height(minimum, natural);
            mostAsked = std::max(mostAsked, minimum);
            child->get_preferred_height_for_width(window->get_allocated_width(), minimum, natural);
            mostAsked = std::max(mostAsked, minimum);
        }
    }
    bool watching(const std::function<bool()>& done, int steps = 1500) {
        for (int i = 0; i < steps; ++i) {
            note();
            if (done()) return true;
            loop.runUntil(done, std::chrono::milliseconds(5));
            loop.advanceOpen(std::chrono::milliseconds(50));
            for (int j = 0; j < 20 && gtk_events_pending(); ++j) gtk_main_iteration_do(false);
        }
        note();
        return done();
    }
    bool postsShown() {
        SpaceDetailView* p = page();
        if (!p || !p->feed()) return false;
        const auto state = p->feed()->shown();
        return state == PostableFeedView::Shown::list || state == PostableFeedView::Shown::grid ||
               state == PostableFeedView::Shown::empty;
    }
    // Opens the space with its posts held back a moment, watching the window all the while.
    void open(const std::string& id, const std::function<void()>& how) {
        tallest = mostAsked = 0;
        server->faults().delayNext("GET", "/postables/feed", std::chrono::milliseconds(600), 1);
        how();
        ASSERT_TRUE(watching([&] { return openedOn(id, SpaceDetailView::Shown::member) && postsShown(); })) << id;
        watching([] { return false; }, 30);
        EXPECT_LE(tallest, kHeight) << id << " made the window taller than the screen";
        EXPECT_LE(mostAsked, kHeight) << id << " asked for more height than the window has";
        EXPECT_EQ(window->get_allocated_height(), kHeight) << id;
    }
    void widen(int width) {
        window->resize(width, kHeight);
        const bool reached = watching([&] {
            return window->get_allocated_width() == width && page() &&
                   page()->wide() == (page()->get_allocated_width() >= SpaceDetailView::kWideWidth);
        });
        ASSERT_TRUE(reached) << "window " << window->get_allocated_width() << "x" << window->get_allocated_height() << ", page "
            << (page() ? page()->get_allocated_width() : -1) << (page() && page()->wide() ? " wide" : "");
        watching([] { return false; }, 30);
        EXPECT_LE(tallest, kHeight);
    }
    // The poll card lies inside the posts column, and left of the side panel when there is one.
    void pollFits(const std::string& where) {
        PostableFeedView* feed = page()->feed();
        ASSERT_NE(feed, nullptr);
        std::vector<Gtk::Widget*> under;
        collectWidgets(feed, under);
        Gtk::Widget* poll = nullptr;
        for (Gtk::Widget* w : under)
            if (w->get_name().raw().rfind("poll-card-", 0) == 0 && w->get_mapped() && w->get_allocated_width() > 1) poll = w;
        ASSERT_NE(poll, nullptr) << where << ": the forum's poll shows";
        int x = 0, y = 0;
        ASSERT_TRUE(poll->translate_coordinates(*feed, 0, 0, x, y));
        EXPECT_GE(x, 0) << where;
        EXPECT_LE(x + poll->get_allocated_width(), feed->get_allocated_width())
            << where << ": the poll is drawn past the posts column";
        Gtk::Widget* panel = shown("space-about-panel");
        EXPECT_EQ(panel != nullptr, page()->wide()) << where;
        if (!panel) return;
        EXPECT_GE(panel->get_allocated_width(), 320) << where << ": the panel keeps its width";
        int px = 0, py = 0, cx = 0, cy = 0;
        ASSERT_TRUE(panel->translate_coordinates(*window, 0, 0, px, py));
        ASSERT_TRUE(poll->translate_coordinates(*window, 0, 0, cx, cy));
        EXPECT_LE(cx + poll->get_allocated_width(), px) << where << ": the poll runs under the side panel";
    }
};

TEST_F(SpacePageFitsTheWindowTest, EverySpaceScrollsInsideTheWindowAndThePollStaysInItsColumn) {
    openTheApp(1440, kHeight, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    ASSERT_EQ(window->get_allocated_height(), kHeight);
    const std::string endo = devserver::demoSpaceId("endo-forum");

    // As the lead went: Spaces in the rail, then the forum's row.
    auto* rail = dynamic_cast<CNavItem*>(onScreen("desktop-rail-spaces"));
    ASSERT_NE(rail, nullptr);
    rail->activate();
    ASSERT_TRUE(runAdvancing([&] { return dynamic_cast<MTappable*>(shown(endo)) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(open(endo, [&] { dynamic_cast<MTappable*>(shown(endo))->activate(); }));
    ASSERT_TRUE(page()->wide());
    ASSERT_NE(shown("unified-message-input"), nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(shown("unified-message-input")->translate_coordinates(*window, 0, 0, x, y));
    EXPECT_LE(y + shown("unified-message-input")->get_allocated_height(), kHeight) << "the composer is on screen";
    ASSERT_NO_FATAL_FAILURE(pollFits("1440"));
    shot("fits-1440");

    // A dental school, one of its courses and a private practice.
    for (const char* slug : {"umich-dentistry", "umich-operative-2", "reyes-dental"}) {
        const std::string id = devserver::demoSpaceId(slug);
        ASSERT_NO_FATAL_FAILURE(open(id, [&] { go("/space/" + id); }));
    }

    // Narrow: either side of the panel's threshold, and a small window,
    // each opening a space afresh and then the forum.
    const std::vector<std::pair<int, std::string>> widths{
        {1099, "study-group-3"}, {600, "restorative-circle"}, {1100, "implant-study-club"}};
    for (const auto& [width, slug] : widths) {
        const std::string where = std::to_string(width);
        ASSERT_NO_FATAL_FAILURE(widen(width));
        const std::string id = devserver::demoSpaceId(slug);
        ASSERT_NO_FATAL_FAILURE(open(id, [&] { go("/space/" + id); })) << where;
        ASSERT_NO_FATAL_FAILURE(open(endo, [&] { go("/space/" + endo); })) << where;
        ASSERT_EQ(page()->get_allocated_width(), width) << "the page fills the window";
        ASSERT_NO_FATAL_FAILURE(pollFits(where));
    }
}

}  // namespace
