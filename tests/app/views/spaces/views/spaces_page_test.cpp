// The spaces tab in a window under Xvfb. Against the local backend program:
// the category headers of the seed, the membership badges of Discover, a
// one-tap join (a second tap while it runs does nothing) found under My
// after the reload, and a stopped backend's error state whose Retry
// recovers once it is back. Over given trees: the hero, the samples and
// the footer for a member with only samples and for one with a real space.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <httplib.h>

#include <algorithm>
#include <csignal>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/error_reporting/error_kinds.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "app/views/spaces/views/spaces_page.h"
#include "app/views/spaces/widgets/sample_spaces.h"
#include "app/views/spaces/widgets/space_tile.h"
#include "app/views/spaces/widgets/space_tree_rows.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/state_views.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/app/views/view_test_support.h"
#include "tests/devserver/devserver_session.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kSigningKey = "a signing key for the spaces page test, 32+ bytes";

// A failed load as a failure message shows it: the page's log names the type only.
std::string describeFailure(const std::exception_ptr& error) {
    if (!error) return "no error";
    try {
        std::rethrow_exception(error);
    } catch (const platform::VexoException& e) {
        std::string out = std::string("VexoException ") + platform::toString(e.type);
        if (e.statusCode() != 0) out += " status " + std::to_string(e.statusCode());
        if (e.response && e.response->data.json()) out += " body " + e.response->data.json()->dump();
        if (e.response && e.response->data.text()) out += " body " + *e.response->data.text();
        if (!e.message.empty()) out += ": " + e.message;
        if (const std::string under = e.errorText(); !under.empty()) out += " (" + under + ")";
        return out;
    } catch (const std::exception& e) {
        return runtimeTypeNameOf(error) + ": " + e.what();
    } catch (...) {
        return runtimeTypeNameOf(error);
    }
}

// A loopback port bound for as long as this lives, never listening. The
// backend binds it beside this socket (both reuse the address), and while
// the backend is down nobody else on the machine is handed the port, not a
// server asking for any free port nor a client's outgoing connection, so
// the restart gets it back; a connection to it is refused meanwhile, as to
// any stopped server.
class HeldPort {
public:
    HeldPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        const int yes = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~HeldPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class SpacesPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop);
        container.reset();
        loop.runUntilIdle();
    }

    void startBackend(int fixedPort = 0) {
        auto env = devserver_program::cleanEnvironment("/nonexistent");
        env.push_back(std::string("QUORVANE_DEVSERVER_SIGNING_KEY=") + kSigningKey);
        child = std::make_unique<devserver_program::Child>();
        // Beside a fixed port the program would take the two after it for
        // gRPC and storage, which nothing holds for this test: those pick
        // free ones.
        ASSERT_NO_FATAL_FAILURE(devserver_program::spawn(*child,
                                                         {"--port", std::to_string(fixedPort), "--grpc-port", "0",
                                                          "--storage-port", "0", "--ephemeral", "--quiet",
                                                          "--test-faults"},
                                                         env));
        // A start that fails prints the address too (the bind it could not
        // make), so only the listening line counts.
        const std::string listening = child->readLine();
        std::smatch m;
        ASSERT_TRUE(std::regex_search(listening, m, std::regex(R"(listening on http://127\.0\.0\.1:(\d+))")))
            << listening;
        port = std::stoi(m[1]);
    }
    void stopBackend() {
        ::kill(child->pid, SIGKILL);
        ::waitpid(child->pid, nullptr, 0);
        child->pid = -1;
    }
    void signInAs(const std::string& member, const std::string& email) {
        session.bearer = devserver_session::signIn(port, email);
        ASSERT_FALSE(session.bearer->empty());
        PollEtagInterceptor::instance()->clear();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(devserver_session::apiConfig(port)));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        addMember(o, devserver::demoMemberId(member));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void addMember(platform::ProviderContainer::Options& o, const std::string& id) {
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(id));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>(id)));
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(preferences));
    }
    void showPage(int width = 1100) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 900);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        page = Gtk::make_managed<SpacesPage>();
        overlays->add(*page);
        snackbars->add(*overlays);
        platform::ProviderScope::attach(*snackbars, *container);
        window->add(*snackbars);
        window->show_all();
        pump();
    }
    void pump() { viewtest::settle(loop, 3); }
    bool await(const std::function<bool()>& until) {
        return devserver_session::awaitOn(loop, until, std::chrono::milliseconds(50), [this] { pump(); });
    }
    // For answers that a loaded machine may delay past one await.
    bool awaitLong(const std::function<bool()>& until) {
        for (int i = 0; i < 3; ++i)
            if (await(until)) return true;
        return false;
    }
    bool loaded() { return page->openView() && page->openView()->shownState() == "data"; }
    template <class W = Gtk::Widget>
    W* named(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : dynamic_cast<W*>(all.front());
    }
    std::string text(const std::string& name) {
        auto* l = named<Gtk::Label>(name);
        return l ? std::string(l->get_text()) : "<none>";
    }
    static bool showsText(Gtk::Widget* w, const std::string& wanted) {
        if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_text() == wanted) return true;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children())
                if (showsText(child, wanted)) return true;
        return false;
    }
    MembershipBadge* badge(const std::string& spaceId) { return named<MembershipBadge>("space-badge-" + spaceId); }
    void openDiscover() {
        page->tabs().select(1);
        pump();
    }

    platform::TestEventLoop loop;
    std::unique_ptr<devserver_program::Child> child;
    int port = 0;
    testing_api::FakeSession session;
    std::shared_ptr<platform::Preferences> preferences = std::make_shared<testing::MemoryPreferences>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    SpacesPage* page = nullptr;
};

TEST_F(SpacesPageTest, MyShowsTheSeedsCategoriesAndDiscoverTheBadges) {
    ASSERT_NO_FATAL_FAILURE(startBackend());
    ASSERT_NO_FATAL_FAILURE(signInAs("dana-reyes", "demo@quorvane.test"));
    showPage();
    ASSERT_TRUE(await([&] { return loaded(); }));
    EXPECT_EQ(text("space-category-header-dental_school"), "DENTAL SCHOOLS \u00b7 1");
    EXPECT_EQ(text("space-category-header-study_club").rfind("STUDY CLUBS \u00b7 ", 0), 0u);
    EXPECT_NE(named("your-spaces-title"), nullptr);
    EXPECT_EQ(named("my-spaces-hero"), nullptr);
    EXPECT_NE(named("request-space-footer"), nullptr);
    // Dana's study clubs cover the one sample she is in: folded.
    EXPECT_NE(named("sample-spaces-collapsed"), nullptr);
    EXPECT_EQ(text("sample-spaces-collapsed-line"), "A read-only demo you can explore anytime.");
    EXPECT_EQ(named("space-badge-" + devserver::demoSpaceId("endo-forum")), nullptr) << "no badges on My";
    viewtest::shotLightAndDark(*window, loop, "spaces-my-wide");
    window->resize(420, 900);
    pump();
    viewtest::shotLightAndDark(*window, loop, "spaces-my-narrow");
    window->resize(1100, 900);
    pump();

    openDiscover();
    ASSERT_TRUE(await([&] { return loaded(); }));
    EXPECT_EQ(named("request-space-footer"), nullptr) << "Discover has no footer";
    EXPECT_NE(named("space-category-header-dental_school"), nullptr);
    ASSERT_NE(badge(devserver::demoSpaceId("endo-forum")), nullptr);
    EXPECT_EQ(badge(devserver::demoSpaceId("endo-forum"))->label(), "Member");
    EXPECT_EQ(badge(devserver::demoSpaceId("study-group-1"))->label(), "Owner");
    EXPECT_EQ(badge(devserver::demoSpaceId("sample-dental-school"))->label(), "Join");
    EXPECT_EQ(badge(devserver::demoSpaceId("perio-study-club"))->label(), "Request pending")
        << "Dana's request waits there";
    EXPECT_EQ(badge(devserver::demoSpaceId("harbor-family-dental"))->label(), "Member") << "Dana is a plain member";
    EXPECT_EQ(named(devserver::demoSpaceId("reyes-dental")), nullptr) << "the personal practice is hidden";
    // Another member's listed personal practice comes in the answer and is
    // left out; every other category has its header.
    EXPECT_EQ(named(devserver::demoSpaceId("haddad-dental")), nullptr);
    EXPECT_EQ(text("space-category-header-dental_staffing"), "DENTAL STAFFINGS \u00b7 1");
    EXPECT_EQ(text("space-category-header-dso"), "DENTAL SERVICE ORGANIZATIONS \u00b7 1");
    EXPECT_NE(badge(devserver::demoSpaceId("front-range-staffing")), nullptr);
    viewtest::shotLightAndDark(*window, loop, "spaces-discover-wide");
    window->resize(420, 900);
    pump();
    viewtest::shotLightAndDark(*window, loop, "spaces-discover-narrow");
}

TEST_F(SpacesPageTest, OneTapJoinsASecondTapWaitsAndMyShowsTheSpaceAfterTheReload) {
    ASSERT_NO_FATAL_FAILURE(startBackend());
    ASSERT_NO_FATAL_FAILURE(signInAs("marcus-chen", "marcus.chen@quorvane.test"));
    const std::string circle = devserver::demoSpaceId("restorative-circle");
    showPage();
    ASSERT_TRUE(await([&] { return loaded(); }));
    EXPECT_EQ(named("space-org-" + circle), nullptr);
    openDiscover();
    ASSERT_TRUE(await([&] { return loaded() && badge(circle); }));
    ASSERT_EQ(badge(circle)->label(), "Join");
    // The join answers late, so the second tap lands while it runs.
    httplib::Client faults("127.0.0.1", port);
    faults.Post("/test/faults",
                Json{{"method", "POST"}, {"route", "/spaces/:id/join"}, {"delayMs", 800}, {"count", 1}}.dump(),
                "application/json");
    badge(circle)->tap();
    EXPECT_TRUE(badge(circle)->busy());
    badge(circle)->tap();
    const bool joined = await([&] { return snackbars->currentMessage() == "Joined Restorative Circle"; });
    ASSERT_TRUE(joined) << "snackbar: " << snackbars->currentMessage() << " busy " << badge(circle)->busy() << " label "
                        << badge(circle)->label();
    const Json members = devserver_session::call(port, *session.bearer, "GET", "/api/spaces/" + circle + "/members");
    int marcusEntries = 0;
    for (const Json& m : members.value("members", Json::array()))
        if (m.value("userId", "") == devserver::demoMemberId("marcus-chen")) ++marcusEntries;
    EXPECT_EQ(marcusEntries, 1) << "one join for two taps";
    ASSERT_TRUE(await([&] { return badge(circle) && badge(circle)->label() == "Member"; }));

    page->tabs().select(0);
    pump();
    ASSERT_TRUE(await([&] { return loaded() && named("space-org-" + circle); }));
}

// Joining from further down Discover leaves the list where the member is.
TEST_F(SpacesPageTest, AJoinKeepsDiscoverWhereTheMemberScrolledTo) {
    ASSERT_NO_FATAL_FAILURE(startBackend());
    ASSERT_NO_FATAL_FAILURE(signInAs("marcus-chen", "marcus.chen@quorvane.test"));
    const std::string circle = devserver::demoSpaceId("restorative-circle");
    showPage();
    window->resize(1100, 360);
    ASSERT_TRUE(await([&] { return loaded(); }));
    openDiscover();
    ASSERT_TRUE(await([&] { return loaded() && badge(circle); }));
    pump();
    Glib::RefPtr<Gtk::Adjustment> before = page->openView()->scrolled()->get_vadjustment();
    const double offset = std::min(120.0, before->get_upper() - before->get_page_size());
    ASSERT_GT(offset, 0) << "the list scrolls at this height";
    before->set_value(offset);
    pump();
    badge(circle)->tap();
    bool shimmer = false;
    ASSERT_TRUE(awaitLong([&] {
        shimmer = shimmer || page->openView()->shownState() == "loading";
        return badge(circle) && badge(circle)->label() == "Member";
    }));
    pump();
    EXPECT_FALSE(shimmer);
    EXPECT_NEAR(page->openView()->scrolled()->get_vadjustment()->get_value(), offset, 1.0);
}

TEST_F(SpacesPageTest, AStoppedBackendShowsTheErrorAndRetryRecovers) {
    // The app keeps its address, so the restart comes back on the same port.
    const HeldPort fixed;
    ASSERT_GT(fixed.port(), 0);
    ASSERT_NO_FATAL_FAILURE(startBackend(fixed.port()));
    ASSERT_NO_FATAL_FAILURE(signInAs("dana-reyes", "demo@quorvane.test"));
    showPage();
    ASSERT_TRUE(await([&] { return loaded(); }));
    stopBackend();
    auto refreshing = page->openView()->refresh();
    const bool failed = awaitLong([&] { return page->openView()->shownState() == "error" && refreshing.isReady(); });
    ASSERT_TRUE(failed) << page->openView()->shownState() << " " << refreshing.isReady();
    EXPECT_FALSE(refreshing.hasError()) << "the refresh swallows the failure";
    auto* state = named<ErrorStateView>("spaces-error-state");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(showsText(state, kMySpacesLoadFailed));
    ASSERT_NE(state->state(), nullptr);
    ASSERT_NE(state->state()->retryButton(), nullptr);
    viewtest::shotLightAndDark(*window, loop, "spaces-my-error");

    ASSERT_NO_FATAL_FAILURE(startBackend(fixed.port()));
    // The backend listens before it says so: the first Retry finds it.
    auto* shownError = named<ErrorStateView>("spaces-error-state");
    ASSERT_NE(shownError, nullptr);
    ASSERT_NE(shownError->state(), nullptr);
    ASSERT_NE(shownError->state()->retryButton(), nullptr);
    shownError->state()->retryButton()->clicked();
    ASSERT_TRUE(awaitLong([&] { return loaded(); }))
        << page->openView()->shownState() << ": "
        << describeFailure(platform::read(*container, mySpaceTreeProvider).error());
    EXPECT_NE(named("your-spaces-title"), nullptr);
}

// Over given trees, without a backend.
class SpacesLayoutTest : public SpacesPageTest {
protected:
    static SpaceModel space(std::string id, std::string name, std::string templ, bool demo = false) {
        SpaceModel s;
        s.id = std::move(id);
        s.name = std::move(name);
        s.templateId = std::move(templ);
        s.isDemo = demo;
        s.currentUserRole = SpaceRole::member;
        return s;
    }
    void withTree(std::vector<SpaceTreeGroup> mine, std::vector<CategorySection> discover = {}) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(mySpaceTreeProvider.overrideWithValue(std::move(mine)));
        o.overrides.push_back(discoverCategorizedSpaceTreeProvider.overrideWithValue(std::move(discover)));
        addMember(o, "dana");
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    std::vector<SpaceTreeGroup> samples() {
        return {{space("demo-school", "Sample Dental School", "dental_school", true), {}},
                {space("demo-club", "Sample Study Club", "study_club", true), {}},
                {space("demo-practice", "Sample Practice", "private_practice", true), {}}};
    }
    int top(const std::string& name) {
        int x = 0, y = 0;
        named(name)->translate_coordinates(*window, 0, 0, x, y);
        return y;
    }
};

TEST_F(SpacesLayoutTest, OnlySamplesShowTheHeroTheOpenSamplesAndNoFooter) {
    withTree(samples());
    showPage(1100);
    ASSERT_TRUE(await([&] { return loaded(); }));
    EXPECT_EQ(text("my-spaces-hero-message"),
              "A space is where a school, practice or study club shares cases and keeps its work in one place. Try a "
              "sample first.");
    EXPECT_EQ(named("request-space-footer"), nullptr);
    EXPECT_EQ(named("sample-spaces-hide"), nullptr) << "a member without real spaces cannot hide them";
    for (const char* id : {"demo-card-demo-school", "demo-card-demo-club", "demo-card-demo-practice"})
        ASSERT_NE(named(id), nullptr) << id;
    EXPECT_TRUE(await([&] { return top("demo-card-demo-school") == top("demo-card-demo-practice"); }))
        << "three a row from 720";
    viewtest::shotLightAndDark(*window, loop, "spaces-my-samples-wide");
    TearDown();
    withTree(samples());
    showPage(500);
    ASSERT_TRUE(await([&] { return loaded(); }));
    EXPECT_TRUE(await([&] { return top("demo-card-demo-school") < top("demo-card-demo-club"); })) << "one a row when narrow";
    viewtest::shotLightAndDark(*window, loop, "spaces-my-samples-narrow");
}

TEST_F(SpacesLayoutTest, ARealSpaceShowsTheTitleTheFooterAndOnlyUncoveredSamples) {
    auto tree = samples();
    tree.push_back({space("school", "Lakeside School of Dentistry", "dental_school"), {}});
    withTree(tree);
    showPage();
    ASSERT_TRUE(await([&] { return loaded(); }));
    EXPECT_NE(named("your-spaces-title"), nullptr);
    EXPECT_NE(named("request-space-footer"), nullptr);
    EXPECT_NE(named("sample-spaces-hide"), nullptr);
    EXPECT_EQ(named("demo-card-demo-school"), nullptr) << "covered by the member's own school";
    EXPECT_NE(named("demo-card-demo-club"), nullptr);
    named<MButton>("sample-spaces-hide")->clicked();
    pump();
    EXPECT_EQ(text("sample-spaces-collapsed-line"), "Three read-only demos you can explore anytime.");
    EXPECT_EQ(preferences->getBool("spacesExpanded:dana:#sampleSpaces"), std::optional<bool>(false));
}

TEST_F(SpacesLayoutTest, NoSpacesAndNoSamplesShowTheHeroWithoutTheSampleSentenceAndDiscoverIsEmpty) {
    withTree({});
    showPage();
    ASSERT_TRUE(await([&] { return loaded(); }));
    EXPECT_EQ(text("my-spaces-hero-message"),
              "A space is where a school, practice or study club shares cases and keeps its work in one place.");
    openDiscover();
    ASSERT_TRUE(await([&] { return loaded(); }));
    EXPECT_NE(named("spaces-empty-discover"), nullptr);
    EXPECT_EQ(named("request-space-footer"), nullptr);
}

TEST(SampleSpacesTextTest, CopyCountsAndWidths) {
    EXPECT_EQ(collapsedSamplesLine(1), "A read-only demo you can explore anytime.");
    EXPECT_EQ(collapsedSamplesLine(4), "Four read-only demos you can explore anytime.");
    EXPECT_EQ(collapsedSamplesLine(6), "6 read-only demos you can explore anytime.");
    SpaceModel other;
    other.description = "Our own words.";
    other.templateId = "dso";
    EXPECT_EQ(demoCopyFor(other), (DemoSpaceCopy{"Our own words.", {}}));
    other.templateId = "study_club";
    EXPECT_EQ(demoCopyFor(other).features, (std::vector<std::string>{"Cases", "Polls", "Events"}));
    EXPECT_EQ(demoCardsPerRow(719), 1);
    EXPECT_EQ(demoCardsPerRow(720), 3);
    EXPECT_EQ(spaceListSideInset(1100, kMySpacesMaxWidth), 70);
    EXPECT_EQ(spaceListSideInset(984, kMySpacesMaxWidth), 12);
    EXPECT_EQ(spaceListSideInset(1100, std::nullopt), 12);
}

TEST(SpaceRowsTextTest, BadgesAndCounts) {
    SpaceModel s;
    s.visibility = "public";
    EXPECT_TRUE(canSelfJoinFromDiscover(s));
    s.subspaceKind = SubspaceKind::course;
    EXPECT_FALSE(canSelfJoinFromDiscover(s));
    EXPECT_EQ(membershipBadgeLabel(s, "dana", false), "Request");
    s.hasPendingJoinRequest = true;
    EXPECT_EQ(membershipBadgeLabel(s, "dana", false), "Request pending") << "asked already";
    s.hasPendingJoinRequest = false;
    s.subspaceKind.reset();
    EXPECT_EQ(membershipBadgeLabel(s, "dana", true), "Member");
    s.currentUserRole = SpaceRole::owner;
    s.ownerId = "dana";
    EXPECT_EQ(membershipBadgeLabel(s, "dana", false), "Owner");
    s.ownerOrganizationId = "org";
    EXPECT_EQ(membershipBadgeLabel(s, "dana", false), "Admin") << "an organization's space is never Owner";
    EXPECT_EQ(spaceTilePill(s, "dana"), "Admin");
    s.ownerOrganizationId.reset();
    EXPECT_EQ(spaceTilePill(s, "dana"), "Owner");
    s.currentUserRole = SpaceRole::member;
    s.ownerId = "grace";
    EXPECT_EQ(spaceTilePill(s, "dana"), "Member");
    s.currentUserRole.reset();
    s.visibility = "private";
    EXPECT_EQ(spaceTilePill(s, "dana"), "Join") << "whatever its visibility";
    SpaceModel unknownOwner;
    unknownOwner.visibility = "public";
    EXPECT_EQ(membershipBadgeLabel(unknownOwner, "", false), "Join") << "no member id yet: no owner either";
    EXPECT_EQ(spaceTilePill(unknownOwner, ""), "Join");
    EXPECT_EQ(spacesCountLabel(1), "1 space");
    EXPECT_EQ(spacesCountLabel(3), "3 spaces");
    CategorySection section{std::string("dental_school"), "Dental School", {{}, {}, {}}};
    EXPECT_EQ(categoryHeaderText(section), "DENTAL SCHOOLS \u00b7 3");
}

}  // namespace
}  // namespace quorvane
