// The about-you page in a real window against the local backend in this
// process: the frames with their progress, busy buttons and save error, the
// done checklist on the virtual clock and under reduced motion, the role,
// place, people and goals steps, the re-engage welcome and back action, the
// hand-off card, keyboard access, and screenshots of every screen.
#include "tests/app/views/onboarding/about_you/about_you_devserver_fixture.h"

#include <gtkmm/settings.h>
#include <gtkmm/switch.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <deque>

#include "app/config/theme/app_theme.h"
#include "app/providers/spaces/spaces_data_provider.h"
#include "app/repositories/space/space_repository.h"
#include "app/repositories/space/space_repository_provider.h"
#include "app/config/theme/theme_style.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/product_events/product_events_client.h"
#include "app/services/product_events/product_events_providers.h"
#include "app/views/onboarding/about_you/about_you_choices.h"
#include "app/views/onboarding/about_you/about_you_controller.h"
#include "app/views/onboarding/about_you/about_you_frame.h"
#include "app/views/onboarding/about_you/about_you_page.h"
#include "app/views/onboarding/about_you/about_you_steps.h"
#include "app/views/onboarding/pms_handoff_link.h"
#include "app/views/shared/images/cached_image.h"
#include "app/widgets/quorvane/m_avatar.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "platform/ui/markdown/markdown_links.h"
#include "platform/ui/widget_watch.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/themed_screenshot.h"

namespace quorvane::about_you_test {
namespace {

namespace vt = quorvane::viewtest;

// The real backend operations; place searches wait for the test while it
// holds them, and the suggestions can be cut short.
class PageTestApi : public AboutYouApi {
public:
    std::shared_ptr<AboutYouApi> real;
    bool holdSearches = false;
    std::optional<std::size_t> suggestionLimit;
    // The first suggestion's name and reason label, as another member might set them.
    std::optional<std::string> firstName;
    std::optional<std::string> firstPhoto;
    std::vector<std::string> searched;
    std::deque<std::pair<std::string, platform::Promise<std::vector<PlaceHit>>>> held;

    platform::Future<std::vector<PlaceHit>> searchPlaces(std::string q) override {
        searched.push_back(q);
        if (!holdSearches) return real->searchPlaces(std::move(q));
        held.emplace_back(std::move(q), platform::Promise<std::vector<PlaceHit>>());
        return held.back().second.future();
    }
    platform::Future<void> joinPlace(bool dentist, bool owner, PlaceHit place, std::string userId) override {
        return real->joinPlace(dentist, owner, std::move(place), std::move(userId));
    }
    platform::Future<NpiAttachResult> attachNpi(std::string npi) override { return real->attachNpi(std::move(npi)); }
    platform::Future<std::vector<AboutYouSuggestion>> suggestions(int limit) override {
        auto all = real->suggestions(limit);
        if (!suggestionLimit && !firstName && !firstPhoto) return all;
        const std::size_t cut = suggestionLimit.value_or(12);
        return all.then([cut, first = firstName, photo = firstPhoto](std::vector<AboutYouSuggestion> list) {
            if (list.size() > cut) list.resize(cut);
            if (photo && !list.empty()) list.front().photoUrl = *photo;
            if (first && !list.empty()) {
                list.front().name = *first;
                list.front().reasonLabel = *first;
                list.front().credential.reset();
                list.front().specialty.reset();
            }
            return list;
        });
    }
};

void setAnimations(bool on) { Gtk::Settings::get_default()->property_gtk_enable_animations() = on; }

PlaceHit hitOf(PlaceKind kind, std::string id, std::string name) {
    PlaceHit h;
    h.kind = kind;
    h.id = std::move(id);
    h.name = std::move(name);
    return h;
}

class AboutYouPageUiTest : public AboutYouDevserverTest {
protected:
    static void SetUpTestSuite() {
        vt::startGtk();
        (void)AppTheme::light();
        ThemeStyle::instance().setFrameDriven(false);
        ThemeStyle::instance().apply(Brightness::light, false);
    }
    void SetUp() override {
        setAnimations(true);
        AboutYouDevserverTest::SetUp();
    }
    void TearDown() override {
        hosted.window.reset();
        vt::settle(loop, 2);
        for (auto& [q, promise] : api->held) promise.setValue({});
        loop.runUntilIdle();
        setAnimations(true);
        AboutYouDevserverTest::TearDown();
    }
    std::vector<platform::ProviderOverride> extraOverrides() override {
        std::vector<platform::ProviderOverride> out;
        out.push_back(aboutYouApiProvider.overrideWith([this](platform::Ref ref) -> std::shared_ptr<AboutYouApi> {
            api->real = std::make_shared<AboutYouApiImpl>(ref.container());
            return api;
        }));
        out.push_back(productEventsClientProvider.overrideWithValue(std::shared_ptr<ProductEventsClient>()));
        out.push_back(platform::linkOpenerProvider.overrideWithValue(
            platform::LinkOpener{.openInBrowser = [this](const std::string& url) { opened.push_back(url); }}));
        if (handoffAddress)
            out.push_back(pmsHandoffUrlProvider.overrideWithValue(*handoffAddress));
        return out;
    }
    // Runs the page's loop and GTK, moving virtual time on while the
    // backend answers, until `done` holds.
    template <class P>
    bool waitFor(P done) {
        for (int i = 0; i < 600 && !done(); ++i) {
            vt::settle(loop, 1);
            if (done()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            loop.advance(std::chrono::milliseconds(20));
        }
        vt::settle(loop, 2);
        return done();
    }
    void openPage(bool reengage = false, int width = 900, int height = 820) {
        page = Gtk::make_managed<AboutYouPage>(*container, nullptr, reengage);
        hosted = vt::hostedWindow(*container, *page, width, height);
        ASSERT_TRUE(waitFor([&] { return page->frame() != nullptr; }));
    }
    bool frameIs(const std::string& key) { return page->frame() && page->frame()->get_name() == key; }
    std::shared_ptr<AboutYouController> controller() { return platform::notifier(*container, aboutYouControllerProvider); }
    const AboutYouState& state() { return controller()->state(); }
    template <class W>
    W* only(const std::string& key) {
        auto found = vt::findAll(hosted.window.get(), key);
        return found.size() == 1 ? dynamic_cast<W*>(found.front()) : nullptr;
    }
    bool shows(const std::string& text) { return vt::showsText(hosted.window.get(), text); }
    void shot(const std::string& name) {
        // Panels that open finish opening on the loop's clock.
        loop.advance(std::chrono::milliseconds(400));
        loop.runUntilIdle();
        for (auto [width, suffix] : {std::pair{1440, ""}, std::pair{600, "_600"}, std::pair{480, "_480"}}) {
            hosted.window->resize(width, 900);
            vt::settle(loop);
            vt::shotLightAndDark(*hosted.window, loop, "about_you_" + name + suffix);
        }
        hosted.window->resize(900, 820);
        vt::settle(loop);
    }

    std::shared_ptr<PageTestApi> api = std::make_shared<PageTestApi>();
    std::optional<std::string> handoffAddress;
    std::vector<std::string> opened;
    AboutYouPage* page = nullptr;
    vt::HostedWindow hosted;
};

// The demo member's roles are known, so the role step is left out.
TEST_F(AboutYouPageUiTest, ThreeStepsReadThirtyThreeSixtySevenAndOneHundredPercent) {
    openPage();
    ASSERT_TRUE(frameIs("aboutYou.step.place"));
    AboutYouFrame* f = page->frame();
    ASSERT_TRUE(f->progressBar());
    EXPECT_EQ(f->progressText(), "33 percent");
    EXPECT_EQ(vt::accessibleName(*f->progressBar()), "Progress");
    EXPECT_FALSE(f->backButton()) << "no back on the first step";
    EXPECT_TRUE(f->asCard()) << "from 600 wide a card";
    EXPECT_LE(f->get_children().front()->get_allocated_width(), 560);
    EXPECT_LE(f->get_children().front()->get_allocated_height(), 820);
    hosted.window->resize(480, 820);
    ASSERT_TRUE(waitFor([&] { return !page->frame()->asCard(); }));
    EXPECT_EQ(f->get_children().front()->get_allocated_width(), f->get_allocated_width()) << "narrower, it fills";
    hosted.window->resize(900, 820);
    ASSERT_TRUE(waitFor([&] { return page->frame()->asCard(); }));
    ASSERT_TRUE(f->skipButton());
    EXPECT_TRUE(shows("Where do you work and train?"));
    EXPECT_TRUE(shows("Your state sets your license and CE rules."));
    page->back();
    vt::settle(loop);
    EXPECT_TRUE(frameIs("aboutYou.step.place")) << "back does nothing on the first step";

    f->skipButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.people"); }));
    EXPECT_EQ(page->frame()->progressText(), "67 percent");
    ASSERT_TRUE(page->frame()->backButton());
    EXPECT_EQ(page->frame()->backButton()->get_tooltip_text(), "Back");
    page->frame()->skipButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.goals"); }));
    EXPECT_EQ(page->frame()->progressText(), "100 percent");
    EXPECT_EQ(page->frame()->primary().label(), "Done");
    // The system back action goes one step back.
    page->back();
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.people"); }));
}

TEST_F(AboutYouPageUiTest, AFailedSaveIsShownAndEveryButtonStaysUsable) {
    openPage();
    auto* step = only<PlaceStep>("aboutYou.placeStep");
    ASSERT_TRUE(step);
    step->stateChoice().set_active(33);  // NC
    vt::settle(loop);
    EXPECT_EQ(state().stateCode, std::optional<std::string>("NC"));
    injectFault("PATCH", "/users/profile/:id", 500);
    page->frame()->primary().clicked();
    ASSERT_TRUE(waitFor([&] { return page->frame()->errorLabel().get_visible(); }));
    EXPECT_EQ(page->frame()->errorLabel().get_text(), "We couldn't save that. Try again, or skip this step.");
    EXPECT_EQ(page->frame()->errorLabel().get_name(), "aboutYou.saveError");
    EXPECT_TRUE(frameIs("aboutYou.step.place"));
    EXPECT_TRUE(page->frame()->primary().get_sensitive());
    EXPECT_TRUE(page->frame()->skipButton()->get_sensitive());
    page->frame()->primary().clicked();
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.people"); }));
    EXPECT_FALSE(page->frame()->errorLabel().get_visible());
}

// Five lines: one more turns done every 600 ms, all done after 3 s.
AboutYouState fiveLineSetup(const AboutYouState& s) {
    AboutYouChanges c;
    c.phase = AboutYouPhase::setup;
    c.rolesInferred = false;
    c.roles = std::vector<ProfessionalRole>{ProfessionalRole::generalDentist};
    c.stateCode = std::string("NC");
    c.places = std::vector<PlaceHit>{hitOf(PlaceKind::practice, "p1", "Smile Co")};
    c.followed = std::set<std::string>{"someone"};
    c.goals = std::vector<UserGoal>{UserGoal::ceLicense};
    return s.copyWith(c);
}

TEST_F(AboutYouPageUiTest, TheChecklistTurnsOneLineDoneEvery600Milliseconds) {
    openPage();
    controller()->setState(fiveLineSetup(state()));
    vt::settle(loop);
    ASSERT_TRUE(frameIs("aboutYou.done"));
    auto* done = only<DoneStep>("aboutYou.doneStep");
    ASSERT_TRUE(done);
    EXPECT_TRUE(shows("You're set"));
    EXPECT_TRUE(shows("Here is what Quorvane set up for you."));
    EXPECT_FALSE(page->frame()->progressBar());
    EXPECT_FALSE(page->frame()->backButton());
    EXPECT_FALSE(page->frame()->skipButton());
    EXPECT_EQ(done->lineState(0), "in progress");
    EXPECT_EQ(done->lineState(1), "waiting");
    for (int step = 1; step <= 5; ++step) {
        loop.advance(std::chrono::milliseconds(600));
        loop.runUntilIdle();
        EXPECT_EQ(done->counter(), step);
    }
    EXPECT_EQ(done->lineState(4), "done");
    EXPECT_FALSE(done->ticking()) << "the timer stops after the last line";
    auto* list = only<Gtk::Widget>("aboutYou.setupChecklist");
    ASSERT_TRUE(list);
    EXPECT_EQ(vt::accessibleName(*dynamic_cast<Gtk::Container*>(list)->get_children().front()),
              "Saving what you do, done");
    EXPECT_EQ(vt::accessibleName(page->frame()->primary()), "Open Quorvane");
    page->frame()->primary().clicked();
    vt::settle(loop);
    EXPECT_EQ(state().phase, AboutYouPhase::exit);
}

TEST_F(AboutYouPageUiTest, WithAnimationsOffTheChecklistIsDoneAtOnce) {
    openPage();
    setAnimations(false);
    controller()->setState(fiveLineSetup(state()));
    vt::settle(loop);
    auto* done = only<DoneStep>("aboutYou.doneStep");
    ASSERT_TRUE(done);
    EXPECT_EQ(vt::findAll(page, "aboutYou.step.place", false).size(), 0u) << "the frame changed at once";
    EXPECT_EQ(done->counter(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(done->lineState(i), "done") << i;
    EXPECT_FALSE(done->ticking());
}

TEST_F(AboutYouPageUiTest, LeavingTheDoneScreenEarlyStopsItsTimer) {
    openPage();
    controller()->setState(fiveLineSetup(state()));
    vt::settle(loop);
    platform::WidgetWatch watch(*only<DoneStep>("aboutYou.doneStep"));
    hosted.window.reset();
    vt::settle(loop, 2);
    EXPECT_FALSE(watch.get());
    loop.advance(std::chrono::seconds(4));
    loop.runUntilIdle();  // a tick after the screen is gone touches nothing
}

TEST_F(AboutYouPageUiTest, TheFollowButtonBecomesFollowingAndFollowAllGoesWithTheGroup) {
    openPage();
    page->frame()->skipButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.people"); }));
    const auto loaded = platform::read(*container, aboutYouSuggestionsProvider);
    ASSERT_TRUE(loaded.valueOrNull());
    const std::vector<AboutYouSuggestion> list = *loaded.valueOrNull();
    ASSERT_GE(list.size(), 5u);
    EXPECT_FALSE(only<Gtk::Widget>("aboutYou.peopleFallback")) << "five or more suggestions: no fallback";
    const AboutYouSuggestion first = list.front();
    auto* follow = only<Gtk::Button>(aboutYouFollowKey(first.id));
    ASSERT_TRUE(follow);
    EXPECT_EQ(vt::accessibleName(*follow), "Follow " + first.name);
    // The step fades in: its buttons are laid out once the window's next pass ran.
    EXPECT_TRUE(waitFor([&] { return follow->get_allocated_width() >= 96; })) << follow->get_allocated_width();
    EXPECT_GE(follow->get_allocated_height(), 48);
    follow->clicked();
    ASSERT_TRUE(waitFor([&] { return vt::accessibleName(*follow) == "Following " + first.name; }));
    EXPECT_FALSE(follow->get_sensitive());
    EXPECT_TRUE(state().followed.count(first.id));

    const std::vector<AboutYouSuggestion> group = followAllGroup(list);
    ASSERT_GE(group.size(), 3u) << "the demo member's suggestions open with three of one reason";
    ASSERT_TRUE(page->frame()->secondary());
    EXPECT_EQ(page->frame()->secondary()->get_name(), "aboutYou.followAll");
    EXPECT_EQ(vt::accessibleName(*page->frame()->secondary()), "Follow all");
    page->frame()->secondary()->clicked();
    ASSERT_TRUE(waitFor([&] { return page->frame()->secondary() == nullptr; }));
    for (const AboutYouSuggestion& s : group) EXPECT_TRUE(state().followed.count(s.id)) << s.name;
}

// The photo when there is one, the initials otherwise.
TEST_F(AboutYouPageUiTest, ASuggestionWithAPhotoShowsItInItsAvatar) {
    api->firstPhoto = "http://127.0.0.1:9/photo.jpg";
    openPage();
    page->frame()->skipButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.people"); }));
    const auto loaded = platform::read(*container, aboutYouSuggestionsProvider);
    ASSERT_TRUE(loaded.valueOrNull() && loaded.valueOrNull()->size() >= 2);
    auto* follow = only<Gtk::Button>(aboutYouFollowKey(loaded.valueOrNull()->front().id));
    ASSERT_TRUE(follow);
    auto* row = dynamic_cast<Gtk::Container*>(follow->get_parent());
    ASSERT_TRUE(row);
    auto* photo = dynamic_cast<CachedImage*>(row->get_children().front());
    ASSERT_TRUE(photo) << "the first row's avatar is the photo";
    EXPECT_EQ(photo->params().imageUrl, std::optional<std::string>("http://127.0.0.1:9/photo.jpg"));
    auto* second = only<Gtk::Button>(aboutYouFollowKey((*loaded.valueOrNull())[1].id));
    ASSERT_TRUE(second);
    auto* secondRow = dynamic_cast<Gtk::Container*>(second->get_parent());
    EXPECT_TRUE(dynamic_cast<MAvatar*>(secondRow->get_children().front())) << "no photo: the initials";
}

TEST_F(AboutYouPageUiTest, AFailedFollowSaysSoAndKeepsTheFollowButton) {
    openPage();
    page->frame()->skipButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.people"); }));
    const auto loaded = platform::read(*container, aboutYouSuggestionsProvider);
    ASSERT_TRUE(loaded.valueOrNull() && !loaded.valueOrNull()->empty());
    const AboutYouSuggestion first = loaded.valueOrNull()->front();
    auto* follow = only<Gtk::Button>(aboutYouFollowKey(first.id));
    ASSERT_TRUE(follow);
    injectFault("POST", "/follows", 500, 3);
    follow->clicked();
    ASSERT_TRUE(waitFor([&] { return shows("We couldn't follow them. Try again."); }));
    EXPECT_EQ(vt::accessibleName(*follow), "Follow " + first.name);
    EXPECT_TRUE(follow->get_sensitive()) << "it can be tried again";
    EXPECT_FALSE(state().followed.count(first.id));
}

// A member with few suggestions: the fallback offers public spaces to join,
// the backend's Discover answer standing for the member's list of spaces.
class AboutYouFallbackTest : public AboutYouPageUiTest {
protected:
    void SetUp() override {
        AboutYouPageUiTest::SetUp();
        api->suggestionLimit = 2;
        signInAs("ivy-novak");
    }
    std::vector<platform::ProviderOverride> extraOverrides() override {
        auto out = AboutYouPageUiTest::extraOverrides();
        out.push_back(spacesDataProvider.overrideWith([](platform::Ref ref) -> platform::Future<std::vector<SpaceModel>> {
            return ref.watch(spaceRepositoryProvider)->getDiscoverSpaces();
        }));
        return out;
    }
    // The step alone in a window, its suggestions held while it is shown.
    PeopleStep* openStep() {
        step = Gtk::make_managed<PeopleStep>(*container);
        hosted = vt::hostedWindow(*container, *step, 700, 900);
        EXPECT_TRUE(waitFor([&] { return !step->pickedSpaces().empty(); }));
        return step;
    }
    PeopleStep* step = nullptr;
};

TEST_F(AboutYouFallbackTest, AJoinTheSpaceOnlyTakesAsARequestShowsCouldntJoinAndUnselects) {
    auto held = platform::listen(*container, aboutYouControllerProvider, [](auto*, auto&) {});
    openStep();
    ASSERT_TRUE(only<Gtk::Widget>("aboutYou.peopleFallback"));
    EXPECT_TRUE(shows("Spaces to join"));
    EXPECT_TRUE(shows("Not many people here yet. Bring your colleagues."));
    ASSERT_TRUE(only<Gtk::Button>("aboutYou.inviteColleagues"));
    EXPECT_LE(step->pickedSpaces().size(), 3u);
    // A picked space turns to members of its organisation only, by its
    // owner's hand: the join becomes a request.
    std::string spaceId;
    httplib::Client client("127.0.0.1", server->port());
    for (const std::string& id : step->pickedSpaces()) {
        for (const char* owner : {"dana-reyes", "grace-liu", "marcus-chen"}) {
            auto r = client.Patch(("/spaces/" + id).c_str(), httplib::Headers{{"Authorization", "Bearer " + tokenOf(owner)}},
                                  Json{{"visibility", "organization"}}.dump(), "application/json");
            if (r && r->status == 200) spaceId = id;
            if (!spaceId.empty()) break;
        }
        if (!spaceId.empty()) break;
    }
    ASSERT_FALSE(spaceId.empty()) << "no picked space of a known owner";
    auto* row = only<AboutYouChoiceRow>("aboutYou.space." + spaceId);
    ASSERT_TRUE(row);
    const std::string name = row->text();
    row->clicked();
    EXPECT_TRUE(row->selected()) << "selected while the join runs";
    row->clicked();  // a second tap while it runs makes no second request
    ASSERT_TRUE(waitFor([&] { return shows("Couldn't join " + name + ". Try again."); }));
    EXPECT_FALSE(row->selected());
    EXPECT_TRUE(step->joinedSpaces().empty());
    held.close();
}

TEST_F(AboutYouFallbackTest, JoiningAPublicSpaceKeepsItSelectedAndLeavingUnselects) {
    auto held = platform::listen(*container, aboutYouControllerProvider, [](auto*, auto&) {});
    openStep();
    ASSERT_FALSE(step->pickedSpaces().empty());
    const std::string id = step->pickedSpaces().front();
    auto* row = only<AboutYouChoiceRow>("aboutYou.space." + id);
    ASSERT_TRUE(row);
    row->clicked();
    ASSERT_TRUE(waitFor([&] { return step->joinedSpaces().count(id) == 1; }));
    vt::settle(loop);
    EXPECT_TRUE(row->selected());
    row->clicked();
    ASSERT_TRUE(waitFor([&] { return step->joinedSpaces().empty(); }));
    EXPECT_FALSE(row->selected());
    held.close();
}

TEST_F(AboutYouPageUiTest, ThePlaceSearchWaitsForAPauseAndTheNewestAnswerWins) {
    api->holdSearches = true;
    openPage();
    auto* step = only<PlaceStep>("aboutYou.placeStep");
    ASSERT_TRUE(step);
    Gtk::Entry& field = step->searchField();
    field.set_text("Smi");
    loop.advance(std::chrono::milliseconds(200));
    loop.runUntilIdle();
    field.set_text("Smil");
    loop.advance(std::chrono::milliseconds(299));
    loop.runUntilIdle();
    EXPECT_TRUE(api->searched.empty()) << "no search before a 300 ms pause";
    loop.advance(std::chrono::milliseconds(1));
    loop.runUntilIdle();
    ASSERT_EQ(api->searched, (std::vector<std::string>{"Smil"}));
    EXPECT_TRUE(step->searching());
    field.set_text("Smile");
    loop.advance(std::chrono::milliseconds(300));
    loop.runUntilIdle();
    ASSERT_EQ(api->held.size(), 2u);
    // The older answer first: dropped, the bar stays.
    api->held[0].second.setValue({hitOf(PlaceKind::practice, "old", "Old Practice")});
    loop.runUntilIdle();
    EXPECT_TRUE(step->searching());
    EXPECT_TRUE(step->results().empty());
    api->held[1].second.setValue({hitOf(PlaceKind::school, "s1", "Smile School")});
    vt::settle(loop);
    EXPECT_FALSE(step->searching());
    ASSERT_EQ(step->results().size(), 1u);
    EXPECT_TRUE(shows("Schools"));
    EXPECT_FALSE(shows("Practices")) << "a kind without hits shows nothing";
    auto* row = only<AboutYouChoiceRow>("aboutYou.result.school.s1");
    ASSERT_TRUE(row);
    row->clicked();
    vt::settle(loop);
    EXPECT_EQ(state().places.size(), 1u);
    EXPECT_TRUE(row->selected());
    ASSERT_TRUE(only<Gtk::Widget>("aboutYou.place.school.s1"));
    row->clicked();
    vt::settle(loop);
    EXPECT_TRUE(state().places.empty());
    EXPECT_FALSE(only<Gtk::Widget>("aboutYou.place.school.s1"));

    // Clearing drops a search still in flight and resets at once.
    field.set_text("Zzz");
    loop.advance(std::chrono::milliseconds(300));
    loop.runUntilIdle();
    field.set_text("  ");
    vt::settle(loop);
    EXPECT_FALSE(step->searching());
    EXPECT_FALSE(step->searched());
    api->held.back().second.setValue({hitOf(PlaceKind::practice, "late", "Late Practice")});
    vt::settle(loop);
    EXPECT_TRUE(step->results().empty());
    EXPECT_FALSE(shows("No matches."));
    EXPECT_TRUE(shows("Not listed? Add it later."));
}

// Places and people are named by others: their names show as typed.
TEST_F(AboutYouPageUiTest, NamesFromOthersAreShownAsTextNeverAsMarkup) {
    api->holdSearches = true;
    api->firstName = "<i>Dr</i> Who & <b>Co";
    openPage();
    auto* step = only<PlaceStep>("aboutYou.placeStep");
    ASSERT_TRUE(step);
    step->searchField().set_text("Smile");
    loop.advance(std::chrono::milliseconds(300));
    loop.runUntilIdle();
    ASSERT_EQ(api->held.size(), 1u);
    PlaceHit hit = hitOf(PlaceKind::practice, "m1", "<b>Smile</b> & Sons");
    hit.detail = "Raleigh, NC";
    api->held[0].second.setValue({hit});
    vt::settle(loop);
    EXPECT_TRUE(shows("<b>Smile</b> & Sons, Raleigh, NC"));
    auto* row = only<AboutYouChoiceRow>("aboutYou.result.practice.m1");
    ASSERT_TRUE(row);
    EXPECT_EQ(vt::accessibleName(*row), "<b>Smile</b> & Sons, Raleigh, NC");
    row->clicked();
    vt::settle(loop);
    EXPECT_TRUE(shows("<b>Smile</b> & Sons")) << "the chosen place's chip";

    page->frame()->skipButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.people") && shows("<i>Dr</i> Who & <b>Co"); }));
}

TEST_F(AboutYouPageUiTest, AnEmptySearchSaysNoMatchesAndAChosenPlaceHidesTheFooter) {
    openPage();
    auto* step = only<PlaceStep>("aboutYou.placeStep");
    ASSERT_TRUE(step);
    step->searchField().set_text("qqqqzzzz");
    ASSERT_TRUE(waitFor([&] { return step->searched(); }));
    EXPECT_TRUE(shows("No matches."));
    EXPECT_TRUE(shows("Not listed? Add it later."));
    step->searchField().set_text("");
    vt::settle(loop);
    controller()->addPlace(hitOf(PlaceKind::practice, "p9", "Pine Dental"));
    vt::settle(loop);
    EXPECT_FALSE(shows("No matches."));
    EXPECT_FALSE(shows("Not listed? Add it later.")) << "no search yet and one chosen place: no footer";
    EXPECT_TRUE(shows("Pine Dental"));
    // A stored code that is not among the 56 leaves the drop-down empty.
    controller()->setStateCode("ZZ");
    vt::settle(loop);
    EXPECT_EQ(step->stateChoice().get_active_row_number(), -1);
    controller()->setStateCode("PR");
    vt::settle(loop);
    EXPECT_EQ(step->stateChoice().get_active_text(), "PR");
}

// A new member: no roles yet, so the role step comes first.
class AboutYouNewMemberTest : public AboutYouPageUiTest {
protected:
    void SetUp() override {
        AboutYouPageUiTest::SetUp();
        signInAs("ivy-novak");
    }
};

TEST_F(AboutYouNewMemberTest, WhileASaveRunsThePrimaryReadsLoadingAndBackAndSkipAreOff) {
    openPage();
    ASSERT_TRUE(frameIs("aboutYou.step.role"));
    controller()->toggleRole(ProfessionalRole::hygienist);
    page->frame()->primary().clicked();
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.place"); }));
    AboutYouFrame* f = page->frame();
    EXPECT_EQ(f->progressText(), "50 percent") << "role, place, people and goals";
    auto* step = only<PlaceStep>("aboutYou.placeStep");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->stateChoice().get_active_text(), "NC") << "the state on file";
    EXPECT_EQ(vt::accessibleName(f->primary()), "Continue");
    // Continue starts the step's save: busy at once, before any answer.
    f->primary().clicked();
    EXPECT_EQ(vt::accessibleName(f->primary()), "Continue, loading");
    EXPECT_TRUE(f->primary().busy());
    EXPECT_FALSE(f->primary().get_sensitive());
    ASSERT_TRUE(f->backButton() && f->skipButton());
    EXPECT_FALSE(f->backButton()->get_sensitive());
    EXPECT_FALSE(f->skipButton()->get_sensitive());
    ASSERT_TRUE(waitFor([&] { return !frameIs("aboutYou.step.place"); }));
    EXPECT_EQ(vt::accessibleName(page->frame()->primary()), "Continue");
    EXPECT_TRUE(page->frame()->primary().get_sensitive());
    EXPECT_EQ(memberRecord("ivy-novak").professionalRoles, (std::vector<std::string>{"hygienist"}));
}

TEST_F(AboutYouNewMemberTest, TheRoleStepOpensItsPanelsAndKeepsOneSpecialty) {
    openPage();
    ASSERT_TRUE(frameIs("aboutYou.step.role"));
    auto* step = only<RoleStep>("aboutYou.roleStep");
    ASSERT_TRUE(step);
    EXPECT_TRUE(shows("What do you do?"));
    for (ProfessionalRole role : ProfessionalRole::values()) {
        auto* row = only<AboutYouChoiceRow>("aboutYou.role." + std::string(role.token()));
        ASSERT_TRUE(row) << role.token();
        EXPECT_EQ(vt::accessibleName(*row), std::string(role.label()));
        EXPECT_GE(row->get_allocated_height(), 48);
    }
    EXPECT_FALSE(step->panel(ProfessionalRole::specialist)->revealed());
    EXPECT_FALSE(step->npiPanel()->revealed()) << "no role chosen: nothing else";

    step->roleRow(ProfessionalRole::specialist)->clicked();
    vt::settle(loop);
    EXPECT_TRUE(step->roleRow(ProfessionalRole::specialist)->selected());
    EXPECT_TRUE(step->panel(ProfessionalRole::specialist)->revealed());
    EXPECT_TRUE(step->npiPanel()->revealed()) << "a specialist without an NPI on file is asked for it";
    auto chip = [&](const char* name) { return only<Gtk::ToggleButton>(std::string("aboutYou.specialty.") + name); };
    ASSERT_TRUE(chip("endodontist") && chip("orthodontist"));
    chip("endodontist")->clicked();
    vt::settle(loop);
    chip("orthodontist")->clicked();
    vt::settle(loop);
    EXPECT_EQ(state().specialty, std::optional<JobPosition>(JobPosition::orthodontist));
    EXPECT_TRUE(chip("orthodontist")->get_active());
    EXPECT_FALSE(chip("endodontist")->get_active());
    chip("orthodontist")->clicked();
    vt::settle(loop);
    EXPECT_FALSE(state().specialty.has_value()) << "tapping the chosen chip clears it";

    // Digits only, at most ten.
    Gtk::Entry& npi = step->npiField();
    npi.set_text("");
    int at = 0;
    npi.insert_text("12ab", 4, at);
    EXPECT_EQ(npi.get_text(), "") << "letters refused with the text they came in";
    at = 0;
    npi.insert_text("12345678901", 11, at);
    EXPECT_LE(npi.get_text().size(), 10u);

    // A class year outside the offered seven shows an empty drop-down.
    step->roleRow(ProfessionalRole::dentalStudent)->clicked();
    vt::settle(loop);
    EXPECT_TRUE(step->panel(ProfessionalRole::dentalStudent)->revealed());
    controller()->setClassYear(1999);
    vt::settle(loop);
    EXPECT_EQ(step->classYear().get_active_row_number(), -1);
    step->classYear().set_active(2);
    vt::settle(loop);
    ASSERT_TRUE(state().classYear);
    EXPECT_EQ(step->classYear().get_active_text(), "Class of " + std::to_string(*state().classYear));
    // Hiding a panel keeps its answer.
    step->roleRow(ProfessionalRole::dentalStudent)->clicked();
    vt::settle(loop);
    EXPECT_FALSE(step->panel(ProfessionalRole::dentalStudent)->revealed());
    EXPECT_TRUE(state().classYear.has_value());
    shot("role");
}

TEST_F(AboutYouNewMemberTest, TheGoalsStepShowsThirteenTilesInSevenRows) {
    openPage();
    controller()->toggleRole(ProfessionalRole::dentalStudent);
    controller()->toggleRole(ProfessionalRole::generalDentist);
    AboutYouChanges c;
    c.step = AboutYouStep::goals;
    controller()->setState(state().copyWith(c));
    vt::settle(loop);
    ASSERT_TRUE(frameIs("aboutYou.step.goals"));
    auto* step = only<GoalsStep>("aboutYou.goalsStep");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->shownGoals().size(), 13u);
    EXPECT_EQ(step->rowCount(), 7);
    EXPECT_EQ(step->shownGoals().front(), UserGoal::boardPrep);
    EXPECT_EQ(step->shownGoals().back(), UserGoal::staffHr);
    AboutYouGoalTile* tile = step->tile(UserGoal::insurance);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->get_name(), "aboutYou.goal.insurance");
    EXPECT_EQ(vt::accessibleName(*tile), "Insurance and billing, Practice software");
    EXPECT_EQ(vt::accessibleName(*step->tile(UserGoal::mentorship)), "Mentorship, Quorvane");
    EXPECT_GE(tile->get_allocated_height(), 104);
    tile->clicked();
    vt::settle(loop);
    EXPECT_TRUE(tile->selected());
    EXPECT_EQ(state().goals, (std::vector<UserGoal>{UserGoal::insurance}));
    shot("goals");
}

// The key of the control a focused widget belongs to (a drop-down's own
// button belongs to the drop-down).
std::string keyOf(Gtk::Widget* w) {
    for (Gtk::Widget* at = w; at; at = at->get_parent())
        if (at->get_name().rfind("aboutYou.", 0) == 0) return at->get_name();
    return w ? std::string(w->get_name()) : std::string();
}

// Every control of a screen is reached by Tab and says what it does.
std::vector<Gtk::Widget*> tabOrder(Gtk::Window& window, platform::TestEventLoop& loop, int most) {
    std::vector<Gtk::Widget*> seen;
    // Tab follows where the controls are drawn: laid out first.
    vt::paintFrames(window, loop, 2);
    vt::giveToplevelFocus(window);
    window.unset_focus();
    for (int i = 0; i < most; ++i) {
        vt::sendKey(window, loop, GDK_KEY_Tab);
        Gtk::Widget* focus = window.get_focus();
        if (!focus) continue;
        if (!seen.empty() && focus == seen.front()) break;
        if (std::find(seen.begin(), seen.end(), focus) == seen.end()) seen.push_back(focus);
    }
    return seen;
}

TEST_F(AboutYouNewMemberTest, EveryControlIsReachedByTabAndNamed) {
    openPage();
    controller()->toggleRole(ProfessionalRole::generalDentist);
    vt::settle(loop);
    const auto order = tabOrder(*hosted.window, loop, 60);
    std::set<std::string> keys;
    for (Gtk::Widget* w : order) {
        keys.insert(keyOf(w));
        EXPECT_FALSE(vt::accessibleName(*w).empty()) << keyOf(w) << " has no name";
    }
    for (const char* key : {"aboutYou.role.dental_student", "aboutYou.role.practice_owner", "aboutYou.npiField",
                            "aboutYou.skip", "aboutYou.primary"})
        EXPECT_TRUE(keys.count(key)) << key << " is not reached by Tab; reached: " << [&] {
            std::string all;
            for (const auto& k : keys) all += k + " ";
            return all;
        }();
}

TEST_F(AboutYouPageUiTest, ThePeopleAndPlaceControlsAreReachedByTab) {
    openPage();
    auto placeOrder = tabOrder(*hosted.window, loop, 30);
    std::set<std::string> keys;
    for (Gtk::Widget* w : placeOrder) {
        keys.insert(keyOf(w));
        EXPECT_FALSE(vt::accessibleName(*w).empty()) << keyOf(w) << " has no name";
    }
    for (const char* key : {"aboutYou.state", "aboutYou.placeSearch", "aboutYou.skip", "aboutYou.primary"})
        EXPECT_TRUE(keys.count(key)) << key;
    shot("place");
    page->frame()->skipButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.people") && only<Gtk::Switch>("aboutYou.findableSwitch"); }));
    keys.clear();
    for (Gtk::Widget* w : tabOrder(*hosted.window, loop, 40)) {
        keys.insert(keyOf(w));
        EXPECT_FALSE(vt::accessibleName(*w).empty()) << keyOf(w) << " has no name";
    }
    for (const char* key : {"aboutYou.back", "aboutYou.findableSwitch", "aboutYou.skip", "aboutYou.primary"})
        EXPECT_TRUE(keys.count(key)) << key;
    shot("people");
    controller()->setState(fiveLineSetup(state()));
    vt::settle(loop);
    shot("done");
}

TEST_F(AboutYouPageUiTest, TheFindableSwitchTurnsOnThroughTheFlowAndStaysOn) {
    openPage();
    page->frame()->skipButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return only<Gtk::Switch>("aboutYou.findableSwitch") != nullptr; }));
    auto* sw = only<Gtk::Switch>("aboutYou.findableSwitch");
    EXPECT_EQ(vt::accessibleName(*sw), "Make me findable");
    if (state().discoverable) GTEST_SKIP() << "the demo member is findable already";
    sw->set_active(true);
    ASSERT_TRUE(waitFor([&] { return state().discoverable; }));
    sw = only<Gtk::Switch>("aboutYou.findableSwitch");
    EXPECT_TRUE(sw->get_active());
    EXPECT_FALSE(sw->get_sensitive()) << "it cannot be turned off here";
    EXPECT_TRUE(shows("You can change this in Settings."));
}

class AboutYouReengageTest : public AboutYouPageUiTest {
protected:
    void SetUp() override {
        AboutYouPageUiTest::SetUp();
        signInAs("owen-blake");
    }
};

TEST_F(AboutYouReengageTest, TheWelcomeOpensTheStepsAndBackThereDismissesTheWhole) {
    openPage(true);
    ASSERT_TRUE(waitFor([&] { return frameIs("reengage.welcome"); }));
    EXPECT_TRUE(shows("We rebuilt Quorvane around you"));
    EXPECT_TRUE(shows("Quorvane got a big update. Three quick questions and your home is built around you."));
    auto* art = only<ReengageWelcomeArt>("reengage.welcomeArt");
    ASSERT_TRUE(art);
    EXPECT_EQ(vt::accessibleName(*art), "Quorvane");
    EXPECT_EQ(art->file(), "assets/images/quorvane-logo.png");
    EXPECT_EQ(page->frame()->primary().label(), "Get started");
    EXPECT_FALSE(page->frame()->progressBar());
    shot("welcome");
    page->frame()->primary().clicked();
    ASSERT_TRUE(waitFor([&] { return page->frame()->get_name().rfind("aboutYou.step.", 0) == 0; }));
    EXPECT_TRUE(state().reengage);
    // Back to the welcome is not offered; Skip dismisses the whole.
    AboutYouChanges c;
    c.phase = AboutYouPhase::welcome;
    controller()->setState(state().copyWith(c));
    vt::settle(loop);
    ASSERT_TRUE(frameIs("reengage.welcome"));
    page->back();
    ASSERT_TRUE(waitFor([&] { return state().phase == AboutYouPhase::exit; }));
    EXPECT_TRUE(memberRecord("owen-blake").aboutYouDismissedAt.has_value());
}

// The member the page is shown for, as the test sets it.
const platform::StateProvider<std::optional<UserModel>> pageMember("aboutYouPageMember",
                                                                    [](platform::Ref) { return std::nullopt; });

class AboutYouMemberSwitchTest : public AboutYouPageUiTest {
protected:
    std::vector<platform::ProviderOverride> extraOverrides() override {
        auto out = AboutYouPageUiTest::extraOverrides();
        out.push_back(currentUserProvider.overrideWith([](platform::Ref r) { return r.watch(pageMember); }));
        return out;
    }
    void show(const std::string& member) {
        memberHeld = platform::listen(*container, pageMember, [](const auto*, const auto&) {});
        platform::notifier(*container, pageMember)->setState(memberRecord(member));
    }
    platform::ProviderSubscription memberHeld;
};

// A's answers on the open page never become B's when B is the member under
// it: B's own questions start from B's record.
TEST_F(AboutYouMemberSwitchTest, AnotherMemberUnderTheOpenPageGetsTheirOwnQuestions) {
    show("ivy-novak");
    openPage();
    ASSERT_TRUE(waitFor([&] { return state().userId == std::optional<std::string>(devserver::demoMemberId("ivy-novak")); }));
    ASSERT_TRUE(frameIs("aboutYou.step.role"));
    controller()->toggleRole(ProfessionalRole::hygienist);
    controller()->addPlace(hitOf(PlaceKind::studyClub, "club-a", "A's Club"));
    controller()->toggleGoal(UserGoal::boardPrep);
    vt::settle(loop);
    show("owen-blake");
    ASSERT_TRUE(waitFor([&] { return state().userId == std::optional<std::string>(devserver::demoMemberId("owen-blake")); }));
    EXPECT_FALSE(state().has(ProfessionalRole::hygienist));
    EXPECT_TRUE(state().places.empty());
    EXPECT_TRUE(state().goals.empty());
    EXPECT_EQ(state().stateCode, std::optional<std::string>("TX")) << "B's own state";
    EXPECT_FALSE(shows("A's Club"));
    memberHeld.close();
}

class AboutYouHandoffTest : public AboutYouPageUiTest {
protected:
    void SetUp() override {
        handoffAddress = "https://practice.example.com/start";
        AboutYouPageUiTest::SetUp();
    }
};

TEST_F(AboutYouHandoffTest, AConfiguredLinkShowsTheCardAboveTheChecklistAndOpensTheBrowser) {
    openPage();
    AboutYouChanges c;
    c.phase = AboutYouPhase::setup;
    c.rolesInferred = false;
    c.roles = std::vector<ProfessionalRole>{ProfessionalRole::practiceOwner};
    c.stateCode = std::string("NC");
    controller()->setState(state().copyWith(c));
    vt::settle(loop);
    ASSERT_TRUE(state().wantsPmsHandoff());
    ASSERT_TRUE(only<Gtk::Widget>("aboutYou.pmsHandoffCard"));
    EXPECT_TRUE(shows("Set up your practice"));
    EXPECT_TRUE(shows("Office compliance, supplies, billing and staff live in your practice software. Quorvane keeps "
                      "your own license, CE and certificates."));
    auto* open = only<Gtk::Button>("aboutYou.pmsHandoffButton");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->get_label(), "Open practice setup");
    open->clicked();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened.front().find("reason=role"), std::string::npos) << opened.front();
}

TEST_F(AboutYouHandoffTest, APracticeOwnerSeesTheHandOffLinkUnderTheSearch) {
    openPage();
    auto* step = only<PlaceStep>("aboutYou.placeStep");
    ASSERT_TRUE(step);
    EXPECT_TRUE(shows("Not listed? Add it later.")) << "not an owner or manager";
    controller()->toggleRole(ProfessionalRole::practiceOwner);
    vt::settle(loop);
    EXPECT_FALSE(shows("Not listed? Add it later."));
    auto* link = only<Gtk::Button>("aboutYou.pmsHandoffLink");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->get_label(), "Not listed? Set up your practice");
}

TEST(PmsHandoffCardTest, ALinkOtherThanHttpsHidesTheCardAndOpensNothing) {
    vt::startGtk();
    platform::TestEventLoop loop;
    for (const char* address : {"", "ftp://practice.example.com/", "javascript:alert(1)", "not a link"}) {
        std::vector<std::string> opened;
        platform::ProviderContainer::Options o;
        o.overrides.push_back(pmsHandoffUrlProvider.overrideWithValue(std::string(address)));
        o.overrides.push_back(productEventsClientProvider.overrideWithValue(std::shared_ptr<ProductEventsClient>()));
        o.overrides.push_back(platform::linkOpenerProvider.overrideWithValue(
            platform::LinkOpener{.openInBrowser = [&](const std::string& url) { opened.push_back(url); }}));
        platform::ProviderContainer container(std::move(o));
        PmsHandoffCard card(container, PmsHandoffReason::goal);
        EXPECT_FALSE(card.linked()) << address;
        EXPECT_FALSE(card.get_visible()) << address;
        openPmsHandoff(container, PmsHandoffReason::goal);
        EXPECT_TRUE(opened.empty()) << address;
    }
}

}  // namespace
}  // namespace quorvane::about_you_test
