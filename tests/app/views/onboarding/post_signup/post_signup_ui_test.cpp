// The welcome page, the tour and its gate on the signed-in router in a real
// window: the screens a record gives, the recent cases in each state, Back,
// the keyboard and the accessible names, names shown as text, the tour's
// tools and its once-only opening after the first feed and the primer.
#include "../../view_test_support.h"
#include "../../themed_screenshot.h"
#include "../../../config/router/router_test_support.h"

#include <gtkmm/progressbar.h>
#include <gtkmm/window.h>

#include "app/config/router/app_router.h"
#include "app/config/router/records/onboarding.h"
#include "app/config/router/router_hooks.h"
#include "app/config/theme/theme_style.h"
#include "app/models/cases/case_model.h"
#include "app/providers/jobs/jobs_enabled.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/product_events/product_events_client.h"
#include "app/services/product_events/product_events_providers.h"
#include "app/views/auth/primer/notification_primer.h"
#include "app/views/onboarding/post_signup/post_signup_scaffold.h"
#include "app/views/onboarding/post_signup/post_signup_store.h"
#include "app/views/onboarding/post_signup/post_signup_tour_page.h"
#include "app/views/onboarding/post_signup/post_signup_welcome_page.h"
#include "app/views/postable/postable_controller.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/router/gtk/navigator.h"
#include "platform/ui/desktop_preferences.h"
#include "platform/state/providers.h"
#include "tests/app/views/postable/fake_backend.h"

namespace quorvane {
namespace {

// The feed as the test has it: each build waits for the test's answer.
class HeldFeed : public PostableController {
public:
    explicit HeldFeed(std::deque<platform::Promise<PostableState>>* builds) : builds_(builds) {}
    platform::Future<PostableState> build() override {
        builds_->emplace_back();
        return builds_->back().future();
    }

private:
    std::deque<platform::Promise<PostableState>>* builds_;
};

class PostSignupUiTest : public testing::RouterFixture {
protected:
    static void SetUpTestSuite() {
        viewtest::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
    }
    void SetUp() override {
        rootOverrides.push_back(platform::imperativePushBecomesLocationProvider.overrideWithValue(true));
        rootOverrides.push_back(postableControllerProvider.overrideWith([this] { return std::make_shared<HeldFeed>(&builds); }));
        rootOverrides.push_back(productEventsClientProvider.overrideWithValue(std::shared_ptr<ProductEventsClient>()));
        UserModel me;
        me.id = "member-1";
        me.firstName = "DANA";
        rootOverrides.push_back(currentUserProvider.overrideWithValue(std::optional<UserModel>(me)));
        if (!jobsOn) rootOverrides.push_back(jobsEnabledProvider.overrideWithValue(false));
        if (reducedMotion) rootOverrides.push_back(platform::reducedMotionProvider.overrideWithValue(true));
        RouterFixture::SetUp();
        hooks->pages[PostSignupRouteNames::welcome] = buildPostSignupWelcomePage;
        hooks->pages[PostSignupRouteNames::tour] = buildPostSignupTourPage;
        hooks->pages["main"] = [](platform::RouteContext& ctx, const platform::RouterState&) -> Gtk::Widget* {
            auto* home = Gtk::make_managed<Gtk::Label>("home");
            home->set_name("test.home");
            return Gtk::make_managed<PostSignupTourGate>(*home, ctx.container());
        };
        notFirstLaunch();
        signInAs("member-1");
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
        for (auto& b : builds) b.setValue(PostableState{});
        builds.clear();
        RouterFixture::TearDown();
    }
    void mark(PostSignupRecord record) {
        auto marking = PostSignupStore::markPending(*prefs, "member-1", std::move(record));
        auto aboutYou = PostSignupStore::markAboutYouPending(*prefs, "member-1");
        viewtest::settle(loop, 2);
        ASSERT_TRUE(marking.isReady());
        ASSERT_TRUE(aboutYou.isReady());
    }
    void open(const std::string& location, int width = 1440, int height = 900) {
        router = signedIn();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        window->add(*platform::createNavigator(router));
        window->show_all();
        router->go(location);
        viewtest::settle(loop);
    }
    template <class W>
    W* shown(const std::string& name) {
        auto found = viewtest::findAll(window.get(), name);
        return found.empty() ? nullptr : dynamic_cast<W*>(found.front());
    }
    PostSignupWelcomePage* welcome() { return shown<PostSignupWelcomePage>(PostSignupWelcomePage::kName); }
    PostSignupTourPage* tour() { return shown<PostSignupTourPage>(PostSignupTourPage::kName); }
    std::vector<Gtk::ProgressBar*> stepBars() {
        std::vector<Gtk::ProgressBar*> out;
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "", true))
            if (auto* bar = dynamic_cast<Gtk::ProgressBar*>(w)) out.push_back(bar);
        return out;
    }
    // Every shown widget of a type, under `root`.
    template <class W>
    static void widgetsUnder(Gtk::Widget* root, std::vector<W*>& out) {
        if (!root || !root->get_visible() || !root->get_child_visible()) return;
        if (auto* w = dynamic_cast<W*>(root)) out.push_back(w);
        if (auto* c = dynamic_cast<Gtk::Container*>(root))
            for (Gtk::Widget* child : c->get_children()) widgetsUnder(child, out);
    }
    template <class W>
    std::vector<W*> visible(Gtk::Widget* root) {
        std::vector<W*> out;
        widgetsUnder(root, out);
        return out;
    }
    // The shown screen of the page's stack.
    Gtk::Widget* currentScreen(Gtk::Widget* page) {
        for (Gtk::Stack* s : visible<Gtk::Stack>(page))
            if (auto* child = s->get_visible_child()) return child;
        return nullptr;
    }
    void answerFeed(PostableState state) {
        ASSERT_FALSE(builds.empty());
        builds.front().setValue(std::move(state));
        builds.pop_front();
        viewtest::settle(loop);
    }
    static PostableState feedOf(std::vector<PostablePtr> posts, StateStatus status = StateStatus::success) {
        PostableState s;
        s.postables = std::move(posts);
        s.status = status;
        return s;
    }
    void shot(const std::string& name) {
        // After the slide between screens, which runs on the frame clock.
        viewtest::runUntil(loop, [&] {
            for (Gtk::Stack* s : visible<Gtk::Stack>(window.get()))
                if (s->get_transition_running()) return false;
            return true;
        });
        viewtest::paintFrames(*window, loop, 4);
        viewtest::screenshotIfAsked(*window, name);
    }

    bool jobsOn = true;
    bool reducedMotion = false;
    std::deque<platform::Promise<PostableState>> builds;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(PostSignupUiTest, AnActivationRecordGivesYoureInAloneAndOpenMyFeedGoesHome) {
    mark({});
    open("/welcome");
    ASSERT_NE(welcome(), nullptr);
    EXPECT_EQ(welcome()->screenCount(), 1);
    EXPECT_TRUE(stepBars().empty());
    EXPECT_TRUE(viewtest::findAll(window.get(), "postSignup.youreIn").size() == 1);
    // Taken and consumed as the page opened; the tour stays due.
    EXPECT_FALSE(PostSignupStore::welcomePending(*prefs));
    EXPECT_FALSE(PostSignupStore::aboutYouPending(*prefs));
    EXPECT_TRUE(PostSignupStore::tourPending(*prefs));
    EXPECT_TRUE(viewtest::hasLabel(window.get(), "You're in, Dana."));
    std::vector<PostSignupHeadline*> headlines = visible<PostSignupHeadline>(window.get());
    ASSERT_EQ(headlines.size(), 1u);
    EXPECT_EQ(atk_object_get_role(headlines[0]->get_accessible()->gobj()), ATK_ROLE_HEADING);
    auto* loading = shown<Gtk::Widget>("postSignup.feedLoading");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(viewtest::accessibleName(*loading), "Loading recent cases");
    shot("post_signup_welcome_loading");

    answerFeed(feedOf({postable_fakes::anArticle("a1"), postable_fakes::aCase("c1"), postable_fakes::aCase("c2"),
                       postable_fakes::aCase("c3")}));
    EXPECT_NE(shown<Gtk::Widget>("postSignup.feedPreview"), nullptr);
    EXPECT_NE(shown<Gtk::Widget>(std::string(kPostSignupCasePreviewKey) + "c1"), nullptr);
    EXPECT_NE(shown<Gtk::Widget>(std::string(kPostSignupCasePreviewKey) + "c2"), nullptr);
    EXPECT_EQ(shown<Gtk::Widget>(std::string(kPostSignupCasePreviewKey) + "c3"), nullptr);
    shot("post_signup_welcome_preview");
    // Every action is a keyboard stop with a name.
    auto* feed = shown<MButton>("postSignup.openFeed");
    ASSERT_NE(feed, nullptr);
    EXPECT_TRUE(feed->get_can_focus());
    EXPECT_TRUE(shown<Gtk::Button>("postSignup.shareCase")->get_can_focus());
    EXPECT_EQ(viewtest::accessibleName(*shown<Gtk::Widget>(std::string(kPostSignupCasePreviewKey) + "c1")), "Case c1");

    feed->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(router->location(), "/");
    // Opening it again finds nothing and goes home.
    router->go("/welcome");
    viewtest::settle(loop);
    EXPECT_EQ(router->location(), "/");
}

TEST_F(PostSignupUiTest, ShareACaseOpensTheCaseFormOnTop) {
    mark({});
    open("/welcome");
    shown<Gtk::Button>("postSignup.shareCase")->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(router->location(), "/create-case");
    EXPECT_TRUE(router->canPop());
}

TEST_F(PostSignupUiTest, ARecordWithASpaceGivesTwoScreensAndBackWalksThem) {
    mark({std::string("dentist"), std::string("space-9"), std::string("Lakeside Study Club")});
    open("/welcome");
    ASSERT_NE(welcome(), nullptr);
    ASSERT_EQ(welcome()->screenCount(), 2);
    Gtk::Widget* first = currentScreen(welcome());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_name(), "postSignup.joinedSpace");
    EXPECT_TRUE(viewtest::hasLabel(first, "You joined Lakeside Study Club"));
    EXPECT_TRUE(viewtest::hasLabel(first, "Matched from your invite"));
    EXPECT_TRUE(viewtest::hasLabel(first, "LS"));
    auto bars = visible<Gtk::ProgressBar>(first);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(viewtest::accessibleName(*bars[0]), "Step 1 of 2");
    EXPECT_EQ(static_cast<PostSignupScaffold*>(first)->backButton(), nullptr);
    bool logo = false;
    for (Gtk::Label* l : visible<Gtk::Label>(first)) logo = logo || viewtest::accessibleName(*l) == "Lakeside Study Club logo";
    EXPECT_TRUE(logo);
    shot("post_signup_joined_space");

    static_cast<PostSignupScaffold*>(first)->primary().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(welcome()->screenIndex(), 1);
    Gtk::Widget* second = currentScreen(welcome());
    bars = visible<Gtk::ProgressBar>(second);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(viewtest::accessibleName(*bars[0]), "Step 2 of 2");
    auto* backButton = static_cast<PostSignupScaffold*>(second)->backButton();
    ASSERT_NE(backButton, nullptr);
    EXPECT_EQ(viewtest::accessibleName(*backButton), "Back");
    EXPECT_EQ(backButton->get_tooltip_text(), "Back");

    // System back returns to the first screen, then goes home.
    EXPECT_TRUE(router->backDispatcher().handleBack());
    viewtest::settle(loop);
    EXPECT_EQ(welcome()->screenIndex(), 0);
    EXPECT_EQ(router->location(), "/welcome");
    router->backDispatcher().handleBack();
    viewtest::settle(loop);
    EXPECT_EQ(router->location(), "/");
}

TEST_F(PostSignupUiTest, NamesAreShownAsTextNeverAsMarkup) {
    mark({std::nullopt, std::string("space-9"), std::string("<b>Bold</b> & Co")});
    open("/welcome");
    Gtk::Widget* first = currentScreen(welcome());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(viewtest::hasLabel(first, "You joined <b>Bold</b> & Co"));
    for (Gtk::Label* l : visible<Gtk::Label>(first)) EXPECT_FALSE(l->get_use_markup()) << l->get_text();
    auto link = visible<PostSignupLink>(first);
    ASSERT_EQ(link.size(), 1u);
    EXPECT_EQ(link[0]->get_label(), "Open <b>Bold</b> & Co");
}

TEST_F(PostSignupUiTest, ASpaceUnknownHereAndWithoutANameIsYourSpace) {
    mark({std::nullopt, std::string("space-9"), std::nullopt});
    open("/welcome");
    Gtk::Widget* first = currentScreen(welcome());
    EXPECT_TRUE(viewtest::hasLabel(first, "You joined your space"));
    EXPECT_TRUE(viewtest::hasLabel(first, "YS"));
}

TEST_F(PostSignupUiTest, RecentCasesShowTheErrorWithRetryTheEmptyBoxAndOlderCasesOverAnError) {
    mark({});
    open("/welcome", 600, 900);
    ASSERT_FALSE(builds.empty());
    builds.front().setError(std::make_exception_ptr(std::runtime_error("offline")));
    builds.pop_front();
    viewtest::settle(loop);
    auto* error = shown<Gtk::Widget>("postSignup.feedError");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(viewtest::hasLabel(error, "We couldn't load recent cases. Check your connection and try again."));
    shot("post_signup_welcome_error_600");
    shown<MButton>("postSignup.feedRetry")->clicked();
    viewtest::settle(loop);
    EXPECT_NE(shown<Gtk::Widget>("postSignup.feedLoading"), nullptr);
    answerFeed(feedOf({postable_fakes::anArticle("a1"), postable_fakes::aText("t1")}));
    EXPECT_NE(shown<Gtk::Widget>("postSignup.emptyFeed"), nullptr);
    EXPECT_TRUE(viewtest::hasLabel(window.get(), "No cases in your feed yet. When colleagues share one, it shows up here."));
    shot("post_signup_welcome_empty_600");
    platform::invalidate(*container, postableControllerProvider);
    viewtest::settle(loop);
    answerFeed(feedOf({postable_fakes::aCase("old")}, StateStatus::error));
    EXPECT_NE(shown<Gtk::Widget>("postSignup.feedPreview"), nullptr);
    EXPECT_EQ(shown<Gtk::Widget>("postSignup.feedError"), nullptr);
}

TEST_F(PostSignupUiTest, ACaseCardShowsItsFirstNamedTreatmentAndOpensTheCase) {
    mark({});
    open("/welcome");
    auto withTags = [](const std::string& id, std::vector<std::optional<std::string>> names) {
        CaseFields f;
        f.id = id;
        f.ownerId = "owner";
        f.title = "Case " + id;
        for (auto& n : names) {
            CaseTreatmentModel t;
            t.treatmentId = "t";
            t.treatmentName = n;
            f.caseTreatments.push_back(t);
        }
        return std::static_pointer_cast<const Postable>(std::make_shared<CaseModel>(std::move(f)));
    };
    answerFeed(feedOf({withTags("tagged", {std::string("  "), std::string(" Crown lengthening ")}),
                       withTags("blank", {std::string(" "), std::nullopt})}));
    Gtk::Widget* tagged = shown<Gtk::Widget>(std::string(kPostSignupCasePreviewKey) + "tagged");
    Gtk::Widget* blank = shown<Gtk::Widget>(std::string(kPostSignupCasePreviewKey) + "blank");
    ASSERT_NE(tagged, nullptr);
    ASSERT_NE(blank, nullptr);
    EXPECT_TRUE(viewtest::hasLabel(tagged, "Crown lengthening"));
    std::vector<std::string> texts;
    viewtest::labelsUnder(blank, texts);
    EXPECT_EQ(texts, std::vector<std::string>{"Case blank"});
    dynamic_cast<Gtk::Button*>(tagged)->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(router->location(), "/case/tagged");
    EXPECT_TRUE(router->canPop());
}

TEST_F(PostSignupUiTest, TheToolsOpenTheGuideVeskaAndTheJobs) {
    struct Case {
        const char* key;
        const char* location;
    };
    const Case cases[] = {{"postSignup.tool.export", "/help/guide?section=export-a-case-card"},
                          {"postSignup.tool.veska", "/?tab=veska"},
                          {"postSignup.tool.jobs", "/jobs"}};
    for (const Case& c : cases) {
        window.reset();
        viewtest::settle(loop, 2);
        open("/welcome-tour");
        ASSERT_NE(tour(), nullptr);
        shown<Gtk::Button>(c.key)->clicked();
        viewtest::settle(loop);
        EXPECT_EQ(router->location(), c.location) << c.key;
    }
}

TEST_F(PostSignupUiTest, WithoutARecordTheWelcomeGoesHome) {
    open("/welcome");
    viewtest::settle(loop);
    EXPECT_EQ(router->location(), "/");
}

TEST_F(PostSignupUiTest, TheTourOpensOnceAfterTheFirstFeedAndThePrimer) {
    mark({});
    open("/");
    ASSERT_NE(shown<Gtk::Widget>("test.home"), nullptr);
    EXPECT_EQ(tour(), nullptr);
    platform::notifier(*container, firstFeedLoadedProvider)->setState(true);
    viewtest::settle(loop);
    EXPECT_EQ(tour(), nullptr) << "the primer has not settled";
    platform::notifier(*container, notificationPrimerSettledProvider)->markSettled();
    viewtest::settle(loop);
    ASSERT_NE(tour(), nullptr);
    EXPECT_EQ(router->location(), "/welcome-tour");
    EXPECT_FALSE(PostSignupStore::tourPending(*prefs));
    shot("post_signup_tour_tools");

    // Three tools by default, each one button with its name.
    EXPECT_TRUE(viewtest::hasLabel(window.get(), "Three things worth trying"));
    for (const char* key : {"postSignup.tool.export", "postSignup.tool.veska", "postSignup.tool.jobs"}) {
        auto* card = shown<Gtk::Button>(key);
        ASSERT_NE(card, nullptr) << key;
        EXPECT_TRUE(card->get_can_focus()) << key;
    }
    EXPECT_EQ(viewtest::accessibleName(*shown<Gtk::Widget>("postSignup.tool.veska")),
              "Veska. Ask the AI assistant about a treatment plan or a case you are stuck on.");
    shown<MButton>("postSignup.toolsContinue")->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(tour()->screenIndex(), 1);
    EXPECT_TRUE(viewtest::hasLabel(window.get(), "Crop out anything identifying."));
    shot("post_signup_tour_first_case");
    // Back on the first-case screen returns to the tools; on the tools it closes the tour.
    router->backDispatcher().handleBack();
    viewtest::settle(loop);
    EXPECT_EQ(tour()->screenIndex(), 0);
    router->backDispatcher().handleBack();
    viewtest::settle(loop);
    EXPECT_EQ(router->location(), "/");
    EXPECT_EQ(tour(), nullptr);

    // The marker is gone: a new mount of the home page opens nothing.
    window.reset();
    viewtest::settle(loop, 2);
    open("/");
    viewtest::settle(loop);
    EXPECT_EQ(tour(), nullptr);
    EXPECT_EQ(router->location(), "/");
}

TEST_F(PostSignupUiTest, AnOldAccountWithoutTheMarkerNeverSeesTheTour) {
    open("/");
    platform::notifier(*container, firstFeedLoadedProvider)->setState(true);
    platform::notifier(*container, notificationPrimerSettledProvider)->markSettled();
    viewtest::settle(loop);
    // The marker written after the mount changes nothing for this mount.
    mark({});
    platform::notifier(*container, firstFeedLoadedProvider)->setState(false);
    platform::notifier(*container, firstFeedLoadedProvider)->setState(true);
    viewtest::settle(loop);
    EXPECT_EQ(tour(), nullptr);
    EXPECT_TRUE(PostSignupStore::tourPending(*prefs));
}

TEST_F(PostSignupUiTest, StartACaseLeavesNoTourBehindTheCaseForm) {
    open("/");
    router->push("/welcome-tour").ignore();
    viewtest::settle(loop);
    ASSERT_NE(tour(), nullptr);
    tour()->showScreen(1);
    viewtest::settle(loop);
    shown<MButton>("postSignup.startCase")->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(router->location(), "/create-case");
    router->pop();
    viewtest::settle(loop);
    EXPECT_EQ(router->location(), "/");
}

TEST_F(PostSignupUiTest, ATourOpenedDirectlyGoesHomeFromBrowseTheFeed) {
    mark({});
    open("/welcome-tour");
    ASSERT_NE(tour(), nullptr);
    EXPECT_TRUE(PostSignupStore::tourPending(*prefs)) << "a direct visit leaves the marker";
    tour()->showScreen(1);
    viewtest::settle(loop);
    shown<Gtk::Button>("postSignup.browseFeed")->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(router->location(), "/");
}

class PostSignupNoJobsUiTest : public PostSignupUiTest {
protected:
    void SetUp() override {
        jobsOn = false;
        PostSignupUiTest::SetUp();
    }
};

TEST_F(PostSignupNoJobsUiTest, WithoutTheJobBoardTheToolsAreTwo) {
    open("/welcome-tour");
    ASSERT_NE(tour(), nullptr);
    EXPECT_TRUE(viewtest::hasLabel(window.get(), "Worth trying"));
    EXPECT_EQ(shown<Gtk::Widget>("postSignup.tool.jobs"), nullptr);
    EXPECT_NE(shown<Gtk::Widget>("postSignup.tool.export"), nullptr);
}

class PostSignupReducedMotionUiTest : public PostSignupUiTest {
protected:
    void SetUp() override {
        reducedMotion = true;
        PostSignupUiTest::SetUp();
    }
};

TEST_F(PostSignupReducedMotionUiTest, TheScreensJumpInsteadOfSliding) {
    mark({std::nullopt, std::string("space-9"), std::string("Club")});
    open("/welcome");
    auto slides = [&](Gtk::Widget* page) {
        for (Gtk::Stack* s : visible<Gtk::Stack>(page))
            if (s->get_transition_duration() != 0) return true;
        return false;
    };
    welcome()->showScreen(1);
    EXPECT_FALSE(slides(welcome()));
    EXPECT_EQ(currentScreen(welcome())->get_name(), "postSignup.youreIn");
    router->go("/welcome-tour");
    viewtest::settle(loop);
    tour()->showScreen(1);
    EXPECT_FALSE(slides(tour()));
}

}  // namespace
}  // namespace quorvane
