// The public link pages in a real window over a real router, their handle
// repository and share landings scripted: what each resolution of a handle
// shows (and which requests it makes), the canonical rewrite, the short
// case link's landing, walls and navigation to the case, the preview's and
// the landing's parts, and the sign-in stash on the loop's virtual clock.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include "app/config/root/root_providers.h"
#include "app/config/router/app_router.h"
#include "app/config/imaging/imaging_config.h"
#include "app/config/theme/theme_style.h"
#include "app/models/enums/job_position.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/handle/handle_repository.h"
#include "app/utils/handle_validation.h"
#include "app/views/profile/widgets/education_text.h"
#include "app/views/public_links/handle_profile_page.h"
#include "app/views/public_links/public_profile_preview_view.h"
#include "app/views/public_links/share_landing_page.h"
#include "app/views/public_links/short_case_link_page.h"
#include "app/views/shared/images/cached_image.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/overlay_host.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace public_links_pages_test {
namespace {

using namespace quorvane;
namespace vt = viewtest;
using Params = LinkSignInWall::Params;
using Kind = HandleProfileDestination::Kind;

// Answers as scripted, and counts what it was asked.
class ScriptedHandles final : public HandleRepository {
public:
    std::function<std::optional<PublicProfilePreview>(const std::string&)> preview = [](const std::string&) {
        return std::optional<PublicProfilePreview>();
    };
    std::function<std::optional<HandleTarget>(const std::string&)> target = [](const std::string&) {
        return std::optional<HandleTarget>();
    };
    std::function<std::optional<PublicProfileRef>(const std::string&)> reference = [](const std::string&) {
        return std::optional<PublicProfileRef>();
    };
    std::function<std::optional<std::string>(const std::string&)> shortCase = [](const std::string&) {
        return std::optional<std::string>();
    };
    std::vector<std::string> asked;

    platform::Future<HandleAvailability> checkAvailability(std::string, std::string, std::string) override {
        return platform::makeReadyFuture(HandleAvailability::unknown);
    }
    platform::Future<std::optional<PublicProfileRef>> resolveHandle(std::string h) override {
        return answer("reference " + h, [&] { return reference(h); });
    }
    platform::Future<std::optional<HandleTarget>> resolveTarget(std::string h) override {
        return answer("target " + h, [&] { return target(h); });
    }
    platform::Future<std::optional<PublicProfilePreview>> loadPreview(std::string h) override {
        return answer("preview " + h, [&] { return preview(h); });
    }
    platform::Future<std::optional<std::string>> resolveShortCase(std::string id) override {
        return answer("short " + id, [&] { return shortCase(id); });
    }
    platform::Future<std::string> updateHandle(std::string h, std::string) override { return platform::makeReadyFuture(h); }
    platform::Future<std::optional<std::string>> updateSpaceHandle(std::optional<std::string> h, std::string) override {
        return platform::makeReadyFuture(std::move(h));
    }

private:
    template <class F>
    auto answer(std::string what, F f) -> platform::Future<decltype(f())> {
        asked.push_back(std::move(what));
        try {
            return platform::makeReadyFuture(f());
        } catch (...) {
            return platform::Future<decltype(f())>::failed(std::current_exception());
        }
    }
};

class ScriptedLandings final : public ShareReferralApi {
public:
    ScriptedLandings() : ShareReferralApi(nullptr) {}
    std::optional<ShareLanding> landingFor;
    std::vector<std::string> asked;
    platform::Future<std::optional<ShareLanding>> landing(std::string shortId, std::optional<std::string> code) override {
        asked.push_back(shortId + " " + code.value_or("-"));
        return platform::makeReadyFuture(landingFor);
    }
};

PublicProfilePreview gracePreview() {
    PublicProfilePreview p;
    p.userId = "u-grace";
    p.handle = "grace_liu";
    p.displayName = "Grace Liu";
    return p;
}

ShareLanding caseLanding(bool sharer, std::optional<std::string> code) {
    ShareLanding l;
    l.card.title = "Crown after root canal";
    l.card.description = "De-identified photos and notes.";
    if (sharer) l.sharer = ShareLandingSharer{std::string("Dana Reyes"), std::string("General dentist")};
    else l.sharer = ShareLandingSharer{std::nullopt, std::string("General dentist")};
    l.referralCode = std::move(code);
    return l;
}

Params wall(std::string title, std::string message, std::string icon, std::optional<std::string> route) {
    const bool offer = route.has_value();
    return Params{std::move(title), std::move(message), std::move(route), std::move(icon), offer};
}

TEST(HandleDestinationTest, EachSituationShowsItsPage) {
    const auto refused = [](int status, std::optional<std::string> code) {
        return std::make_exception_ptr(HandleException(status, std::move(code)));
    };
    HandleResolution own{.ownUserId = std::string("me")};
    HandleResolution space{.target = HandleTarget{HandleOwnerType::space, "s1", "endo_club", std::nullopt}};
    HandleResolution gated{.requiresSignIn = true};
    HandleResolution preview{.preview = gracePreview()};
    HandleResolution named{.profile = PublicProfileRef{"u1", std::nullopt, std::string("Ann Lee"), std::nullopt}};
    HandleResolution unnamed{.profile = PublicProfileRef{"u/2", std::nullopt, std::nullopt, std::nullopt}};
    const Params notFound = wall("Profile not found", "There is no Quorvane profile at @endo_club.", "person_off", std::nullopt);
    const Params spaceWall = wall("@endo_club", "Sign in to Quorvane to open this space.", "groups", "/@endo_club");
    const Params retry = wall("Something went wrong",
                              "We could not open @endo_club just now. Check your connection and try again.", "cloud_off",
                              "/@endo_club");
    struct Case {
        std::exception_ptr error;
        bool signedIn;
        std::optional<HandleResolution> resolution;
        HandleProfileDestination expected;
    };
    const auto shows = [](Kind kind, std::string id) {
        HandleProfileDestination d;
        d.kind = kind;
        d.id = std::move(id);
        return d;
    };
    const auto walled = [](Params p) {
        HandleProfileDestination d;
        d.wall = std::move(p);
        return d;
    };
    HandleProfileDestination previewShown = shows(Kind::preview, "u-grace");
    previewShown.preview = gracePreview();
    const std::vector<Case> cases{
        {nullptr, true, own, shows(Kind::ownProfile, "me")},
        {nullptr, false, own, shows(Kind::ownProfile, "me")},
        {nullptr, true, space, shows(Kind::space, "s1")},
        {nullptr, false, space, walled(spaceWall)},
        {nullptr, true, gated, walled(spaceWall)},
        {nullptr, false, preview, previewShown},
        {nullptr, true, HandleResolution{}, walled(notFound)},
        {nullptr, false, std::nullopt, walled(notFound)},
        {nullptr, true, named, shows(Kind::profile, "u1")},
        {nullptr, false, named,
         walled(wall("Ann Lee", "Sign in to Quorvane to see this profile.", "lock", "/public-profile/u1"))},
        {nullptr, false, unnamed,
         walled(wall("@endo_club", "Sign in to Quorvane to see this profile.", "lock", "/public-profile/u%2F2"))},
        {refused(401, std::nullopt), true, std::nullopt,
         walled(wall("@endo_club", "Sign in to Quorvane to see this profile.", "lock", "/@endo_club"))},
        {refused(403, std::nullopt), false, std::nullopt,
         walled(wall("No access", "You don't have access to this profile.", "lock_person", std::nullopt))},
        {refused(400, std::nullopt), false, std::nullopt, walled(notFound)},
        {refused(404, std::string("handle_malformed")), false, std::nullopt, walled(notFound)},
        {refused(500, std::nullopt), false, std::nullopt, walled(retry)},
        {std::make_exception_ptr(std::runtime_error("gone")), true, std::nullopt, walled(retry)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(handleProfileDestination(c.error, " @Endo_Club", c.signedIn, c.resolution), c.expected) << "case " << i;
    }
}

TEST(HandleDestinationTest, OnlyAnotherHandleIsCanonical) {
    const auto target = [](std::string handle) { return HandleTarget{HandleOwnerType::user, "u1", std::move(handle), std::nullopt}; };
    EXPECT_EQ(canonicalHandleLocation("old_name", target("new_name")), std::optional<std::string>("/@new_name"));
    EXPECT_EQ(canonicalHandleLocation("@@Grace_LIU ", target("grace_liu")), std::nullopt);
    EXPECT_EQ(canonicalHandleLocation("grace_liu", target("  ")), std::nullopt);
}

TEST(ShortCaseWallTest, EachOutcomeEndsOnItsWall) {
    const auto refused = [](int status, std::optional<std::string> code) {
        return std::make_exception_ptr(HandleException(status, std::move(code)));
    };
    const Params notFound = wall("Case not found", "That case link is no longer available.", "link_off", std::nullopt);
    const Params signIn = wall("A case on Quorvane", "Sign in to Quorvane to open this case.", "lock", "/c/abc123");
    struct Case {
        std::exception_ptr error;
        bool signedIn;
        std::optional<std::string> postId;
        std::optional<Params> expected;
    };
    const std::vector<Case> cases{
        {refused(401, std::string("authentication_required")), true, std::nullopt, signIn},
        {refused(403, std::nullopt), false, std::nullopt,
         wall("No access", "You don't have access to this case.", "lock_person", std::nullopt)},
        {refused(400, std::string("short_id_malformed")), false, std::nullopt, notFound},
        {std::make_exception_ptr(HandleException()), false, std::nullopt,
         wall("Something went wrong", "We could not open that case link just now. Check your connection and try again.",
              "cloud_off", "/c/abc123")},
        {nullptr, true, std::nullopt, notFound},
        {nullptr, false, std::string("p/1"),
         wall("A case on Quorvane", "Sign in to Quorvane to open this case.", "lock", "/case/p%2F1")},
        {nullptr, true, std::string("p1"), std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(shortCaseWall(c.error, "abc123", c.signedIn, c.postId), c.expected) << "case " << i;
    }
}

TEST(PreviewPartsTest, EducationChipsAndInitials) {
    PublicProfilePreview p = gracePreview();
    EXPECT_TRUE(previewEducationChips(p).empty());
    p.credentials = "DMD, MS";
    p.dentalSchool = "University of Michigan School of Dentistry";
    p.graduationYear = 2015;
    auto chips = previewEducationChips(p);
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_EQ(chips[0].label, dentalDegreeDisplay(*p.dentalSchool, std::string("DMD")) + " 2015");
    // Without credentials the degree is inferred.
    p.credentials = " ";
    EXPECT_EQ(previewEducationChips(p)[0].label, dentalDegreeDisplay(*p.dentalSchool, std::nullopt) + " 2015");
    p.residencyProgram = "endodonticsUW";
    p.residencyGraduationYear = 2019;
    p.additionalResidencyProgram = "";
    chips = previewEducationChips(p);
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[1].icon, "workspace_premium");
    EXPECT_EQ(chips[1].label.substr(chips[1].label.size() - 5), " 2019");

    EXPECT_EQ(previewInitials("grace  liu park"), "GL");
    EXPECT_EQ(previewInitials("élan"), "É");
    EXPECT_EQ(previewInitials("   "), "");
}

class PublicLinksPagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { vt::startGtk(); }

    void open(bool signedIn, std::optional<UserModel> viewer = std::nullopt) {
        signedIn_ = signedIn;
        platform::ProviderContainer::Options o;
        o.overrides.push_back(handleRepositoryProvider.overrideWithValue(std::shared_ptr<HandleRepository>(handles)));
        o.overrides.push_back(shareReferralApiProvider.overrideWithValue(std::shared_ptr<ShareReferralApi>(landings)));
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(std::shared_ptr<platform::Preferences>(prefs)));
        o.overrides.push_back(currentUserProvider.overrideWithValue(std::move(viewer)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        ThemeStyle::instance().apply(Brightness::light, false);
        auto label = [](const char* text) {
            return [text](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                auto* l = Gtk::make_managed<Gtk::Label>(text + s.uri.toString());
                l->set_name("plain-page");
                return l;
            };
        };
        platform::RouterConfig cfg;
        cfg.initialLocation = "/";
        cfg.routes = {
            platform::GoRoute{.path = "/", .builder = label("home ")},
            platform::GoRoute{.path = "/login", .builder = label("login ")},
            platform::GoRoute{.path = "/apply", .builder = label("apply ")},
            platform::GoRoute{.path = "/join", .builder = label("join ")},
            platform::GoRoute{.path = "/case/:caseId", .builder = label("case ")},
            platform::GoRoute{.path = "/public-profile/:uid", .builder = label("profile ")},
            platform::GoRoute{.path = "/@:handle",
                              .builder = [this](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                                  return Gtk::make_managed<HandleProfilePage>(
                                      *container, s.pathParameter("handle").value_or(""), signedIn_);
                              }},
            platform::GoRoute{.path = "/%40:handle",
                              .builder = [this](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                                  return Gtk::make_managed<HandleProfilePage>(
                                      *container, s.pathParameter("handle").value_or(""), signedIn_);
                              }},
            platform::GoRoute{.path = "/c/:shortId",
                              .builder = [this](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                                  return Gtk::make_managed<ShortCaseLinkPage>(
                                      *container, s.pathParameter("shortId").value_or(""), signedIn_, s.queryParameter("r"));
                              }},
            platform::GoRoute{.path = "/shown", .builder = [this](platform::RouteContext&, const platform::RouterState&) {
                                  return shownPage();
                              }},
        };
        router = platform::Router::create(cfg);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 760);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        host->add(*platform::createNavigator(router));
        platform::ProviderScope::attach(*host, *container);
        window->add(*host);
        window->show_all();
        vt::settle(loop);
    }
    void TearDown() override {
        window.reset();
        vt::settle(loop);
    }
    void go(const std::string& location) {
        router->go(location);
        vt::settle(loop);
    }
    template <class T>
    T* shown(const std::string& name) {
        for (Gtk::Widget* w : vt::findAll(window.get(), name))
            if (auto* t = dynamic_cast<T*>(w)) return t;
        return nullptr;
    }
    HandleProfilePage* handlePage() { return shown<HandleProfilePage>("handle-profile-page"); }
    LinkSignInWall* shownWall() { return shown<LinkSignInWall>("link_sign_in_wall"); }
    void press(Gtk::Widget* button) {
        ASSERT_NE(button, nullptr);
        dynamic_cast<Gtk::Button*>(button)->clicked();
        vt::settle(loop);
    }
    Gtk::Widget* keyed(const std::string& key) {
        auto all = vt::findAll(window.get(), key);
        return all.empty() ? nullptr : all.front();
    }
    std::string text(const std::string& key) {
        auto* l = dynamic_cast<Gtk::Label*>(keyed(key));
        return l ? std::string(l->get_text()) : std::string("(none)");
    }

    platform::TestEventLoop loop;
    std::shared_ptr<ScriptedHandles> handles = std::make_shared<ScriptedHandles>();
    std::shared_ptr<ScriptedLandings> landings = std::make_shared<ScriptedLandings>();
    std::shared_ptr<quorvane::testing::MemoryPreferences> prefs = std::make_shared<quorvane::testing::MemoryPreferences>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    bool signedIn_ = false;
    std::function<Gtk::Widget*()> shownPage;
};

TEST_F(PublicLinksPagesTest, AVisitorOnAHandleWithAPreviewSeesIt) {
    handles->preview = [](const std::string& h) {
        return h == "Grace_Liu" ? std::optional<PublicProfilePreview>(gracePreview()) : std::nullopt;
    };
    open(false);
    go("/%40Grace_Liu");
    ASSERT_NE(handlePage(), nullptr);
    ASSERT_FALSE(handlePage()->loading());
    EXPECT_EQ(handlePage()->destination()->kind, Kind::preview);
    EXPECT_EQ(handles->asked, (std::vector<std::string>{"preview Grace_Liu"}));
    EXPECT_EQ(text("public_preview_name"), "Grace Liu");
    EXPECT_EQ(router->location(), "/%40Grace_Liu");
    vt::screenshotIfAsked(*window, "public_profile_preview");
    press(keyed("public_preview_sign_in"));
    EXPECT_EQ(prefs->getString(AppRouter::kIntendedRouteKey), std::optional<std::string>("/public-profile/u-grace"));
    EXPECT_EQ(router->location(), "/login?intendedRoute=%2Fpublic-profile%2Fu-grace");
}

TEST_F(PublicLinksPagesTest, AVisitorWithoutAPreviewMeetsTheWallOfTheMembersName) {
    handles->target = [](const std::string&) {
        return std::optional<HandleTarget>(HandleTarget{HandleOwnerType::user, "u1", "ann_lee", std::string("Ann Lee")});
    };
    open(false);
    prefs->setString(AppRouter::kIntendedRouteUidKey, "someone-else").ignore();
    prefs->setString(AppRouter::kIntendedRouteKey, "/older").ignore();
    go("/@ann_lee");
    ASSERT_NE(shownWall(), nullptr);
    EXPECT_EQ(shownWall()->params(), wall("Ann Lee", "Sign in to Quorvane to see this profile.", "lock", "/public-profile/u1"));
    EXPECT_EQ(handles->asked, (std::vector<std::string>{"preview ann_lee", "target ann_lee"}));
    ASSERT_NE(shownWall()->signInButton(), nullptr);
    EXPECT_EQ(shownWall()->homeButton(), nullptr);
    EXPECT_EQ(uitest::accessibleOf(*shownWall()->signInButton()).name, "Sign in");
    press(shownWall()->signInButton());
    // The stash replaces the older one and is bound to no member.
    EXPECT_EQ(prefs->getString(AppRouter::kIntendedRouteKey), std::optional<std::string>("/public-profile/u1"));
    EXPECT_FALSE(prefs->containsKey(AppRouter::kIntendedRouteUidKey));
    EXPECT_TRUE(prefs->getString(AppRouter::kIntendedRouteAtKey).has_value());
    EXPECT_EQ(router->location(), "/login?intendedRoute=%2Fpublic-profile%2Fu1");
}

TEST_F(PublicLinksPagesTest, AHandleKnownByAnotherSpellingIsRewritten) {
    handles->target = [](const std::string& h) {
        const std::string canonical = h == "old_name" ? "new_name" : HandleValidation::normalize(h);
        return std::optional<HandleTarget>(HandleTarget{HandleOwnerType::user, "u1", canonical, std::nullopt});
    };
    open(true);
    go("/@old_name");
    vt::settle(loop);
    EXPECT_EQ(router->location(), "/@new_name");
    ASSERT_NE(handlePage(), nullptr);
    EXPECT_EQ(handlePage()->handle(), "new_name");
    // Only the letter case and the at signs differ: the address stays.
    go("/@%40Grace_LIU");
    vt::settle(loop);
    EXPECT_EQ(router->location(), "/@%40Grace_LIU");
}

TEST_F(PublicLinksPagesTest, FailuresOfTheRoutesEndOnTheirWalls) {
    struct Case {
        std::function<std::optional<PublicProfileRef>(const std::string&)> reference;
        std::string title;
        bool signIn;
    };
    const std::vector<Case> cases{
        {[](const std::string&) -> std::optional<PublicProfileRef> { throw HandleException(403); }, "No access", false},
        {[](const std::string&) -> std::optional<PublicProfileRef> { return std::nullopt; }, "Profile not found", false},
        {[](const std::string&) -> std::optional<PublicProfileRef> { throw HandleException(); }, "Something went wrong", true},
    };
    for (const auto& c : cases) {
        handles = std::make_shared<ScriptedHandles>();
        handles->preview = [](const std::string&) -> std::optional<PublicProfilePreview> { throw HandleException(); };
        handles->target = [](const std::string&) -> std::optional<HandleTarget> { throw HandleRouteUnavailable(); };
        handles->reference = c.reference;
        open(false);
        go("/@someone");
        ASSERT_NE(shownWall(), nullptr) << c.title;
        EXPECT_EQ(shownWall()->params().title, c.title);
        EXPECT_EQ(shownWall()->signInButton() != nullptr, c.signIn) << c.title;
        EXPECT_EQ(shownWall()->homeButton() != nullptr, !c.signIn) << c.title;
        EXPECT_EQ(handles->asked, (std::vector<std::string>{"preview someone", "target someone", "reference someone"}));
        window.reset();
    }
    // The way home from a wall without sign-in.
    handles = std::make_shared<ScriptedHandles>();
    open(false);
    go("/@nobody_here");
    ASSERT_NE(shownWall(), nullptr);
    EXPECT_EQ(shownWall()->params().title, "Profile not found");
    press(shownWall()->homeButton());
    EXPECT_EQ(router->location(), "/");
}

TEST_F(PublicLinksPagesTest, ASpaceHandleAsksAVisitorToSignIn) {
    handles->target = [](const std::string&) {
        return std::optional<HandleTarget>(HandleTarget{HandleOwnerType::space, "s1", "endo_club", std::string("Endo")});
    };
    open(false);
    go("/@endo_club");
    ASSERT_NE(shownWall(), nullptr);
    EXPECT_EQ(shownWall()->params(), wall("@endo_club", "Sign in to Quorvane to open this space.", "groups", "/@endo_club"));
}

TEST_F(PublicLinksPagesTest, TheMembersOwnHandleInAnyCaseAsksNothing) {
    UserModel me;
    me.id = "u-me";
    me.handle = "dana_reyes";
    open(true, me);
    go("/%40DANA_Reyes");
    ASSERT_NE(handlePage(), nullptr);
    ASSERT_TRUE(handlePage()->destination().has_value());
    EXPECT_EQ(handlePage()->destination()->kind, Kind::ownProfile);
    EXPECT_NE(handlePage()->profile(), nullptr);
    EXPECT_TRUE(handles->asked.empty());
}

TEST_F(PublicLinksPagesTest, AShortLinkShowsAVisitorItsLanding) {
    landings->landingFor = caseLanding(true, std::string("danarey3s0"));
    handles->shortCase = [](const std::string&) { return std::optional<std::string>("p1"); };
    open(false);
    go("/c/tl30crn?r=abcde12345");
    auto* page = shown<ShortCaseLinkPage>("short-case-link-page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->shown(), ShortCaseLinkPage::Shown::landing);
    EXPECT_EQ(landings->asked, (std::vector<std::string>{"tl30crn abcde12345"}));
    EXPECT_EQ(text("share_landing_sharer"), "Dana Reyes shared this case");
    EXPECT_EQ(text("share_landing_specialty"), "General dentist");
    EXPECT_EQ(text("share_landing_card_title"), "Crown after root canal");
    auto* landing = shown<ShareLandingPage>("share_landing");
    ASSERT_NE(landing, nullptr);
    EXPECT_TRUE(landing->card()->showsBrandPanel());
    vt::screenshotIfAsked(*window, "share_landing");
    press(keyed("share_landing_sign_in"));
    EXPECT_EQ(prefs->getString(AppRouter::kIntendedRouteKey), std::optional<std::string>("/c/tl30crn"));
    EXPECT_EQ(router->location(), "/login?intendedRoute=%2Fc%2Ftl30crn");
}

TEST_F(PublicLinksPagesTest, WithoutALandingAVisitorMeetsTheWallForTheCase) {
    handles->shortCase = [](const std::string& id) {
        return id == "tl30crn" ? std::optional<std::string>("p1") : std::nullopt;
    };
    open(false);
    go("/c/tl30crn");
    ASSERT_NE(shownWall(), nullptr);
    EXPECT_EQ(shownWall()->params(), wall("A case on Quorvane", "Sign in to Quorvane to open this case.", "lock", "/case/p1"));
    go("/c/unknown1");
    ASSERT_NE(shownWall(), nullptr);
    EXPECT_EQ(shownWall()->params().title, "Case not found");
    EXPECT_NE(shownWall()->homeButton(), nullptr);
}

TEST_F(PublicLinksPagesTest, AMemberIsTakenToTheCaseOnce) {
    handles->shortCase = [](const std::string&) { return std::optional<std::string>("p1"); };
    landings->landingFor = caseLanding(true, std::nullopt);
    open(true);
    router->go("/");
    vt::settle(loop);
    router->push("/c/tl30crn?r=ABCDE12345").ignore();
    vt::settle(loop);
    vt::settle(loop);
    // The visit still tells the backend about the referral; its answer is not used.
    EXPECT_EQ(landings->asked, (std::vector<std::string>{"tl30crn ABCDE12345"}));
    EXPECT_EQ(router->location(), "/case/p1");
    // Going there replaced the short link instead of stacking on it.
    EXPECT_FALSE(router->canPop());
    // An invalid code asks for no landing.
    landings->asked.clear();
    go("/c/tl30crn?r=nope");
    vt::settle(loop);
    EXPECT_TRUE(landings->asked.empty());
    EXPECT_EQ(router->location(), "/case/p1");
}

TEST_F(PublicLinksPagesTest, ThePreviewShowsOnlyWhatItHas) {
    PublicProfilePreview p = gracePreview();
    p.photoUrl = "http://photos.example/grace.jpg";
    open(false);
    shownPage = [&] { return Gtk::make_managed<PublicProfilePreviewView>(*container, p); };
    go("/shown");
    auto* view = shown<PublicProfilePreviewView>("public_profile_preview");
    ASSERT_NE(view, nullptr);
    // Over plain http the photo is never asked for: the initials stand in.
    EXPECT_EQ(view->photo()->params().imageUrl, std::nullopt);
    EXPECT_EQ(view->photo()->shownFallback(), std::optional<CachedImageFallback>(CachedImageFallback::initialsDisc));
    EXPECT_EQ(view->photo()->discText(), "GL");
    EXPECT_EQ(uitest::accessibleOf(*view->photo()).name, "Profile photo for Grace Liu");
    EXPECT_EQ(text("public_preview_case_count"), "0");
    for (const char* absent : {"public_preview_position", "public_preview_location", "public_preview_licensed",
                               "public_preview_orgs", "public_preview_education", "public_preview_bio"})
        EXPECT_EQ(keyed(absent), nullptr) << absent;
    EXPECT_EQ(text("public_preview_cta"), "Sign in to see Grace Liu\u2019s cases and to connect.");
    press(keyed("public_preview_join"));
    EXPECT_EQ(router->location(), "/apply");

    p.photoUrl = "https://photos.example/grace.jpg";
    p.licensedDentist = true;
    p.position = "endodontist";
    p.city = "Portland";
    p.state = "ME";
    p.bio = "Family dentistry.";
    p.publishedCaseCount = 7;
    p.organizations = {{"Harbor Family Dental", "Owner"}};
    go("/shown");
    view = shown<PublicProfilePreviewView>("public_profile_preview");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->photo()->params().imageUrl, std::optional<std::string>("https://photos.example/grace.jpg"));
    EXPECT_EQ(text("public_preview_position"), std::string(JobPosition::fromJson("endodontist").label()));
    EXPECT_EQ(text("public_preview_location"), "Portland, ME");
    EXPECT_NE(keyed("public_preview_licensed"), nullptr);
    EXPECT_NE(keyed("public_preview_orgs"), nullptr);
    EXPECT_EQ(text("public_preview_case_count"), "7");
    EXPECT_EQ(text("public_preview_bio"), "Family dentistry.");
    p.position = "Practice manager";
    go("/");
    go("/shown");
    EXPECT_EQ(text("public_preview_position"), "Practice manager");
}

TEST_F(PublicLinksPagesTest, TheLandingsPartsFollowWhatItNames) {
    open(false);
    ShareLanding l = caseLanding(false, std::nullopt);
    shownPage = [&] { return Gtk::make_managed<ShareLandingPage>(*container, "tl30crn", l); };
    go("/shown");
    // Without a sharer neither line shows, though a specialty came.
    EXPECT_EQ(keyed("share_landing_sharer"), nullptr);
    EXPECT_EQ(keyed("share_landing_specialty"), nullptr);
    press(keyed("share_landing_apply"));
    EXPECT_EQ(router->location(), "/apply");
    l.referralCode = "danarey3s0";
    go("/shown");
    press(keyed("share_landing_apply"));
    EXPECT_EQ(router->location(), "/join?r=danarey3s0");
    // An image that cannot be drawn gives way to the brand panel.
    l.card.imageUrl = "https://127.0.0.1:1/card.png";
    go("/shown");
    auto* landing = shown<ShareLandingPage>("share_landing");
    ASSERT_NE(landing, nullptr);
    ASSERT_NE(landing->card()->image(), nullptr);
    EXPECT_TRUE(vt::runUntil(loop, [&] { return landing->card()->showsBrandPanel(); }));
}

TEST_F(PublicLinksPagesTest, AWallWithoutAReturnRouteOpensThePlainSignIn) {
    open(false);
    prefs->setString(AppRouter::kIntendedRouteKey, "/kept").ignore();
    shownPage = [&] {
        return Gtk::make_managed<LinkSignInWall>(*container, Params{"Title", "Message", std::nullopt, "lock", true});
    };
    go("/shown");
    ASSERT_NE(shownWall(), nullptr);
    press(shownWall()->signInButton());
    EXPECT_EQ(router->location(), "/login");
    EXPECT_EQ(prefs->getString(AppRouter::kIntendedRouteKey), std::optional<std::string>("/kept"));
    EXPECT_FALSE(prefs->containsKey(AppRouter::kIntendedRouteAtKey));
}

TEST(ShareLandingRecordTest, ReadsTheCardTheSharerAndTheCode) {
    using Json = nlohmann::ordered_json;
    ImagingConfig imaging{"storage.example", false};
    const Json body{{"card", {{"title", " Crown "}, {"description", "Notes"}, {"imageUrl", "http://cdn.example/a.png"}}},
                    {"sharer", {{"displayName", "Dana"}, {"specialty", " "}}},
                    {"referralCode", " DANAREY3S0 "}};
    auto landing = ShareLanding::fromJson(body, imaging);
    ASSERT_TRUE(landing);
    EXPECT_EQ(landing->card.title, "Crown");
    EXPECT_EQ(landing->card.imageUrl, std::nullopt);
    EXPECT_EQ(landing->sharer, (ShareLandingSharer{std::string("Dana"), std::nullopt}));
    EXPECT_EQ(landing->referralCode, std::optional<std::string>("danarey3s0"));
    Json https = body;
    https["card"]["imageUrl"] = "https://cdn.example/a.png";
    EXPECT_EQ(ShareLanding::fromJson(https, imaging)->card.imageUrl, std::optional<std::string>("https://cdn.example/a.png"));
    // Loopback http only where the build allows it.
    https["card"]["imageUrl"] = "http://127.0.0.1:9/a.png";
    EXPECT_EQ(ShareLanding::fromJson(https, imaging)->card.imageUrl, std::nullopt);
    EXPECT_EQ(ShareLanding::fromJson(https, ImagingConfig{"storage.example", true})->card.imageUrl,
              std::optional<std::string>("http://127.0.0.1:9/a.png"));
    EXPECT_EQ(ShareLanding::fromJson(Json{{"card", {{"title", "Only a title"}}}}, imaging), std::nullopt);

    for (const auto& [value, expected] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"abcde12345", "abcde12345"}, {" ABCDE12345 ", "abcde12345"}, {"abcde1234", std::nullopt},
             {"abcde-1234", std::nullopt}, {"", std::nullopt}})
        EXPECT_EQ(ShareReferralStore::normalize(value), expected) << value;
}

}  // namespace
}  // namespace public_links_pages_test
