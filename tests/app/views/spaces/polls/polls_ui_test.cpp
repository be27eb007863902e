// The poll card and the create-poll sheet in a window under Xvfb, on the
// real repositories against the local backend program, signed in as Dana
// Reyes (a member of the Endodontics Forum, an admin of the Restorative
// Circle).
#include <gtest/gtest.h>

#include <algorithm>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/models/postable/poll_post_model.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/postable/postable_repository.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/repositories/space_poll/space_poll_repository.h"
#include "app/views/spaces/polls/create_poll_sheet.h"
#include "app/views/spaces/polls/poll_card.h"
#include "devserver/areas/polls/polls_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/devserver/devserver_session.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

const std::string kEndo = devserver::demoSpaceId("endo-forum");
const std::string kCircle = devserver::demoSpaceId("restorative-circle");

class PollsUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::ensureGtk(); }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            devserver_session::start(child, {"--port", "0", "--ephemeral", "--quiet", "--test-faults"}, port));
        session.bearer = devserver_session::signIn(port);
        ASSERT_FALSE(session.bearer->empty());
        PollEtagInterceptor::instance()->clear();
        api = VexoInstance::create(session.hooks(), std::nullopt, devserver_session::apiConfig(port));
        platform::ProviderContainer::Options o;
        o.overrides.push_back(spacePollRepositoryProvider.overrideWithValue(std::make_shared<SpacePollRepositoryImpl>(api)));
        o.overrides.push_back(postableRepositoryProvider.overrideWithValue(std::make_shared<PostableRepositoryImpl>(api)));
        // The real upload path: the signed upload to the backend's store,
        // then its finalize.
        GalleryOptions gallery;
        gallery.imaging = ImagingConfig{"127.0.0.1", true};
        o.overrides.push_back(galleryRepositoryProvider.overrideWithValue(
            std::make_shared<GalleryRepositoryImpl>(api, defaultGcsUploadVexo(gallery.imaging), gallery)));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(devserver::demoMemberId("dana-reyes")));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));

        window = std::make_unique<Gtk::Window>();
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        overlays = Gtk::make_managed<platform::OverlayHost>();
        scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        overlays->add(*scroller);
        snackbars->add(*overlays);
        window->add(*snackbars);
        platform::ProviderScope::attach(*snackbars, *container);
        window->set_default_size(720, 900);
        window->show_all();
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop);
        container.reset();
        loop.runUntilIdle();
    }

    // The backend's answer, or its status when that is not 200 or 201.
    Json call(const std::string& method, const std::string& path, const Json& body = nullptr) {
        httplib::Client client("127.0.0.1", port);
        httplib::Headers auth{{"Authorization", "Bearer " + *session.bearer}};
        auto r = method == "GET" ? client.Get(path, auth) : client.Post(path, auth, body.dump(), "application/json");
        if (!r) return Json();
        if (r->status != 200 && r->status != 201) return Json(r->status);
        return r->body.empty() ? Json::object() : Json::parse(r->body);
    }
    // A poll Dana made in a space, read back as its feed post.
    PollPostModel made(const std::string& space, const std::string& id, const char* visibility, bool multiple) {
        Json body{{"id", id},
                  {"question", "Which irrigant do you use?"},
                  {"options", Json::array({Json{{"id", id + "-a"}, {"label", "NaOCl"}},
                                           Json{{"id", id + "-b"}, {"label", "CHX"}},
                                           Json{{"id", id + "-c"}, {"label", "EDTA"}}})},
                  {"allowsMultiple", multiple},
                  {"resultsVisibility", visibility},
                  {"isAnonymous", false}};
        Json answer = call("POST", "/spaces/" + space + "/polls", body);
        EXPECT_TRUE(answer.contains("poll")) << answer.dump();
        return post(space, answer["poll"]);
    }
    PollPostModel seeded(const std::string& id) {
        Json answer = call("GET", "/spaces/" + kEndo + "/polls/" + id);
        EXPECT_TRUE(answer.contains("poll")) << answer.dump();
        return post(kEndo, answer["poll"]);
    }
    PollPostModel post(const std::string& space, const Json& poll) {
        SpacePoll p = SpacePoll::fromJson(poll);
        return PollPostModel(p.id, poll.value("createdBy", ""), platform::Clock::system().now(), space, p);
    }
    PollCard& show(PollPostModel p) {
        card = Gtk::make_managed<PollCard>(PollCard::Params{std::move(p), std::nullopt, {}, nullptr});
        scroller->add(*card);
        card->show();
        pump();
        return *card;
    }
    void pump() { viewtest::settle(loop, 3); }
    bool await(const std::function<bool()>& until) {
        return devserver_session::awaitOn(loop, until, std::chrono::milliseconds(50), [] { uitest::pumpGtk(); });
    }
    template <class W = Gtk::Widget>
    W* named(const std::string& name) {
        auto found = viewtest::findAll(window.get(), name);
        return found.empty() ? nullptr : dynamic_cast<W*>(found.front());
    }
    static Gtk::Button* buttonLabelled(Gtk::Widget* w, const std::string& label) {
        if (!w || !w->get_visible()) return nullptr;
        if (auto* b = dynamic_cast<Gtk::Button*>(w)) {
            if (b->get_label() == label) return b;
            if (auto* l = dynamic_cast<Gtk::Label*>(b->get_child()); l && l->get_text() == label) return b;
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children())
                if (Gtk::Button* found = buttonLabelled(child, label)) return found;
        return nullptr;
    }
    void confirm(const std::string& label) {
        pump();
        Gtk::Button* b = buttonLabelled(window.get(), label);
        ASSERT_NE(b, nullptr) << label;
        b->clicked();
        pump();
    }
    void fault(const char* method, const char* route, int status, int count) {
        httplib::Client c("127.0.0.1", port);
        c.Post("/test/faults", Json{{"method", method}, {"route", route}, {"status", status}, {"count", count}}.dump(),
               "application/json");
    }
    std::string snackbar() { return snackbars->currentMessage(); }
    // Tab from `first` reaches every control under `root`, each named for
    // assistive technology; the names reached, in order.
    std::vector<std::string> walkReachesEveryControl(Gtk::Widget& root, Gtk::Widget& first) {
        const std::vector<Gtk::Widget*> reached = viewtest::tabWalk(*window, loop, first);
        std::string order;
        for (Gtk::Widget* w : reached) order += (w ? std::string(w->get_name()) : std::string("none")) + " ";
        for (Gtk::Widget* w : viewtest::focusableUnder(root))
            EXPECT_NE(std::find(reached.begin(), reached.end(), w), reached.end())
                << w->get_name() << " (" << G_OBJECT_TYPE_NAME(w->gobj()) << ") is not reached with Tab; reached: "
                << order;
        std::vector<std::string> names;
        for (Gtk::Widget* w : reached) {
            if (!w) continue;
            EXPECT_TRUE(w == &root || w->is_ancestor(root)) << w->get_name() << " is outside";
            const std::string name = uitest::accessibleOf(*w).name;
            EXPECT_FALSE(name.empty()) << w->get_name() << " (" << G_OBJECT_TYPE_NAME(w->gobj()) << ") has no name";
            names.push_back(name);
        }
        return names;
    }
    // Enter on the focused control.
    void enter() { key(GDK_KEY_Return); }
    // Keys reach a window only while it is the active one, whatever other
    // programs on the display did before.
    void key(guint keyval) {
        window->present();
        viewtest::giveToplevelFocus(*window);
        viewtest::sendKey(*window, loop, keyval);
    }
    std::string focusedName() {
        Gtk::Widget* f = window->get_focus();
        return f ? std::string(f->get_name()) : std::string("none");
    }
    const SpacePollOption& option(std::size_t i) { return card->poll().options.at(i); }

    platform::TestEventLoop loop;
    devserver_program::Child child;
    int port = 0;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    platform::OverlayHost* overlays = nullptr;
    Gtk::ScrolledWindow* scroller = nullptr;
    PollCard* card = nullptr;
};

TEST_F(PollsUiTest, ASingleChoiceVoteShowsHiddenResultsThenChangesAndIsRemoved) {
    show(made(kEndo, "ui-single", "after_vote", false));
    EXPECT_TRUE(card->selectable());
    EXPECT_FALSE(card->resultsShown()) << "after_vote hides the results until Dana votes";
    EXPECT_EQ(named("poll-percent"), nullptr);
    EXPECT_FALSE(card->poll().options[0].voteCount.has_value()) << "hidden counts are not in the answer";
    ASSERT_NE(named<Gtk::Button>("poll-option-" + option(0).id), nullptr);
    EXPECT_EQ(uitest::accessibleOf(*named("poll-option-" + option(0).id)).name, "NaOCl");

    // A single choice is sent as soon as it is tapped.
    named<Gtk::Button>("poll-option-" + option(1).id)->clicked();
    ASSERT_TRUE(await([&] { return !card->busy() && card->poll().hasVoted(); }));
    pump();
    EXPECT_TRUE(card->resultsShown());
    EXPECT_EQ(card->poll().myOptionIds, std::vector<std::string>{option(1).id});
    EXPECT_NE(named("poll-my-choice"), nullptr);
    EXPECT_EQ(uitest::accessibleOf(*named("poll-option-" + option(1).id)).name, "CHX, 100%");
    EXPECT_NE(named("poll-percent"), nullptr);

    // Change the vote to another option.
    ASSERT_NE(named<Gtk::Button>("poll-change-vote"), nullptr);
    named<Gtk::Button>("poll-change-vote")->clicked();
    pump();
    EXPECT_TRUE(card->changing());
    named<Gtk::Button>("poll-option-" + option(2).id)->clicked();
    pump();
    if (auto* update = named<Gtk::Button>("poll-vote")) update->clicked();
    ASSERT_TRUE(await([&] { return !card->busy() && !card->changing(); }));
    EXPECT_EQ(card->poll().myOptionIds, std::vector<std::string>{option(2).id});
    Json stored = call("GET", "/spaces/" + kEndo + "/polls/ui-single");
    EXPECT_EQ(stored["poll"]["myOptionIds"], Json::array({option(2).id}));

    // Remove it, from "Change vote": the results hide again.
    named<Gtk::Button>("poll-change-vote")->clicked();
    pump();
    ASSERT_NE(named<Gtk::Button>("poll-remove-vote"), nullptr);
    EXPECT_EQ(uitest::accessibleOf(*named("poll-remove-vote")).name, "Remove vote");
    named<Gtk::Button>("poll-remove-vote")->clicked();
    ASSERT_TRUE(await([&] { return !card->busy() && !card->poll().hasVoted(); }));
    pump();
    EXPECT_FALSE(card->resultsShown());
    EXPECT_TRUE(card->selectable()) << "Dana may vote again";
    EXPECT_EQ(named("poll-percent"), nullptr);
}

TEST_F(PollsUiTest, AMultipleChoicePollWaitsForTheVoteButtonAndKeepsItsChoicesOnFailure) {
    show(made(kEndo, "ui-multi", "always", true));
    EXPECT_FALSE(card->resultsShown()) << "the choice comes before the results while Dana can vote";
    named<Gtk::Button>("poll-option-" + option(0).id)->clicked();
    named<Gtk::Button>("poll-option-" + option(2).id)->clicked();
    pump();
    EXPECT_EQ(card->selected().size(), 2u);
    EXPECT_FALSE(card->poll().hasVoted()) << "nothing is sent before Vote";
    EXPECT_TRUE(uitest::accessibleOf(*named("poll-option-" + option(0).id)).name == "NaOCl");

    fault("PUT", "/spaces/:sid/polls/:pid/vote", 500, 1);
    ASSERT_NE(named<Gtk::Button>("poll-vote"), nullptr);
    named<Gtk::Button>("poll-vote")->clicked();
    ASSERT_TRUE(await([&] { return !card->busy() && !snackbar().empty(); }));
    EXPECT_FALSE(card->poll().hasVoted());
    EXPECT_EQ(card->selected().size(), 2u) << "the choices stay for another try";

    named<Gtk::Button>("poll-vote")->clicked();
    ASSERT_TRUE(await([&] { return !card->busy() && card->poll().hasVoted(); }));
    EXPECT_EQ(card->poll().myOptionIds.size(), 2u);
    EXPECT_TRUE(card->resultsShown());
}

TEST_F(PollsUiTest, AManagerClosesAndDeletesAndAMemberHasNoMenu) {
    show(seeded(devserver::PollsApi::seededPollId("shade-poll")));
    EXPECT_EQ(named("poll-menu"), nullptr) << "Dana only belongs to the Endodontics Forum";
    EXPECT_NE(named("poll-image-grid"), nullptr) << "a picture poll shows its grid";
    // Its tiles fill the width given and ask for no more.
    for (int i = 0; i < 5; ++i) pump();
    int width = 0, height = 0;
    window->get_size(width, height);
    EXPECT_EQ(width, 720);
    EXPECT_LE(card->get_allocated_width(), 720);
    // Laid out wide, then given less again: the tiles shrink to the width
    // given, they do not hold the card (and its column) at the wide width.
    window->resize(1300, 900);
    ASSERT_TRUE(await([&] { return card->get_allocated_width() > 1000; }));
    for (int i = 0; i < 5; ++i) pump();
    window->resize(720, 900);
    await([&] { return window->get_allocated_width() == 720 && card->get_allocated_width() <= 720; });
    for (int i = 0; i < 5; ++i) pump();
    window->get_size(width, height);
    EXPECT_EQ(width, 720);
    EXPECT_LE(card->get_allocated_width(), 720);
    int minimum = 0, natural = 0;
    card->get_preferred_width(minimum, natural);
    EXPECT_LE(minimum, 720);
    scroller->remove();

    show(made(kCircle, "ui-managed", "after_close", false));
    ASSERT_NE(named("poll-menu"), nullptr) << "Dana manages the Restorative Circle";
    // A vote on an after-close poll keeps the results hidden, with a hint.
    named<Gtk::Button>("poll-option-" + option(0).id)->clicked();
    ASSERT_TRUE(await([&] { return !card->busy() && card->poll().hasVoted(); }));
    pump();
    EXPECT_FALSE(card->resultsShown());
    ASSERT_NE(named<Gtk::Label>("poll-hidden-hint"), nullptr);
    EXPECT_EQ(named<Gtk::Label>("poll-hidden-hint")->get_text(), "Your vote is in. Results show when the poll closes.");
    EXPECT_EQ(uitest::accessibleOf(*named("poll-menu")).name, "Poll options");
    auto closing = card->confirmAndClose();
    ASSERT_NO_FATAL_FAILURE(confirm("Close poll"));
    ASSERT_TRUE(await([&] { return !card->busy() && card->poll().isClosed; }));
    EXPECT_TRUE(card->resultsShown()) << "closing shows the final results";
    EXPECT_NE(named("poll-closed-tag"), nullptr);
    EXPECT_FALSE(card->selectable());

    // A failed delete says so and leaves the poll.
    fault("DELETE", "/spaces/:sid/polls/:pid", 500, 1);
    auto failing = card->confirmAndDelete();
    ASSERT_NO_FATAL_FAILURE(confirm("Delete"));
    ASSERT_TRUE(await([&] { return !card->busy() && !snackbar().empty(); }));
    EXPECT_TRUE(call("GET", "/spaces/" + kCircle + "/polls/ui-managed").contains("poll"));

    auto deleting = card->confirmAndDelete();
    ASSERT_NO_FATAL_FAILURE(confirm("Delete"));
    ASSERT_TRUE(await([&] { return !card->busy(); }));
    ASSERT_TRUE(await([&] { return !call("GET", "/spaces/" + kCircle + "/polls/ui-managed").contains("poll"); }));
}

TEST_F(PollsUiTest, TabReachesEveryControlOfTheCardAndEnterVotesChangesAndRemoves) {
    show(made(kEndo, "kb-single", "always", false));
    ASSERT_NE(named("poll-menu"), nullptr) << "Dana made the poll";
    std::vector<std::string> names =
        walkReachesEveryControl(*card, *named("poll-option-" + option(0).id));
    for (const char* n : {"NaOCl", "CHX", "EDTA", "Poll options"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;

    // Enter on an option votes; the focus stays on the card, on what the
    // vote gives next.
    named("poll-option-" + option(1).id)->grab_focus();
    enter();
    ASSERT_TRUE(await([&] { return !card->busy() && card->poll().hasVoted(); }));
    pump();
    EXPECT_EQ(card->poll().myOptionIds, std::vector<std::string>{option(1).id});
    EXPECT_EQ(focusedName(), "poll-change-vote");
    walkReachesEveryControl(*card, *named("poll-change-vote"));

    named("poll-change-vote")->grab_focus();
    enter();
    EXPECT_TRUE(card->changing());
    EXPECT_EQ(focusedName(), "poll-remove-vote");
    names = walkReachesEveryControl(*card, *named("poll-remove-vote"));
    EXPECT_NE(std::find(names.begin(), names.end(), "Cancel"), names.end());
    named("poll-remove-vote")->grab_focus();
    enter();
    ASSERT_TRUE(await([&] { return !card->busy() && !card->poll().hasVoted(); }));
    pump();
    ASSERT_NE(window->get_focus(), nullptr) << "the focus is not lost with the rebuilt card";
    EXPECT_TRUE(window->get_focus()->is_ancestor(*card)) << focusedName();
}

TEST_F(PollsUiTest, EnterTogglesChoicesInPlaceAndAMemberReachesNoDelete) {
    show(made(kEndo, "kb-multi", "always", true));
    named("poll-option-" + option(0).id)->grab_focus();
    enter();
    EXPECT_EQ(card->selected().size(), 1u);
    EXPECT_EQ(focusedName(), "poll-option-" + option(0).id) << "the choice stays focused";
    key(GDK_KEY_Tab);
    enter();
    EXPECT_EQ(card->selected().size(), 2u);
    ASSERT_NE(named("poll-vote"), nullptr);
    named("poll-vote")->grab_focus();
    enter();
    ASSERT_TRUE(await([&] { return !card->busy() && card->poll().hasVoted(); }));
    EXPECT_EQ(card->poll().myOptionIds.size(), 2u);
    scroller->remove();

    // Another member's poll in a space Dana only belongs to: no menu, and
    // nothing Tab reaches closes or deletes it.
    show(seeded(devserver::PollsApi::seededPollId("shade-poll")));
    EXPECT_FALSE(card->poll().canManage);
    EXPECT_EQ(named("poll-menu"), nullptr);
    const std::vector<std::string> names = walkReachesEveryControl(*card, *viewtest::focusableUnder(*card).at(0));
    for (const std::string& n : names) {
        EXPECT_EQ(n.find("Delete"), std::string::npos) << n;
        EXPECT_NE(n, "Poll options");
    }
}

class CreatePollSheetUiTest : public PollsUiTest {
protected:
    CreatePollSheet& open(const std::string& space, CreatePollSheet::PickImage pick = {}) {
        sheet = Gtk::make_managed<CreatePollSheet>(*container, space, std::move(pick), nullptr);
        scroller->add(*sheet);
        sheet->show_all();
        pump();
        return *sheet;
    }
    void type(const std::string& name, const std::string& text) {
        if (auto* e = named<Gtk::Entry>(name)) {
            e->set_text(text);
        } else if (auto* v = named<Gtk::TextView>(name)) {
            v->get_buffer()->set_text(text);
        } else {
            ADD_FAILURE() << name;
        }
        pump();
    }
    CreatePollSheet* sheet = nullptr;
};

TEST_F(CreatePollSheetUiTest, TheRulesLimitsAndARetriedCreateUnderOneId) {
    open(kEndo);
    EXPECT_EQ(sheet->optionCount(), CreatePollSheet::kMinOptions);
    EXPECT_TRUE(sheet->blocker().has_value()) << "an empty form cannot be posted";
    EXPECT_FALSE(named<Gtk::Button>("poll-submit")->get_sensitive());
    type("poll-question", "Which file system do you use?");
    type("poll-option-0", "Rotary");
    EXPECT_TRUE(sheet->blocker().has_value()) << "two options are needed";
    type("poll-option-1", "Reciprocating");
    EXPECT_FALSE(sheet->blocker().has_value()) << *sheet->blocker();
    EXPECT_TRUE(named<Gtk::Button>("poll-submit")->get_sensitive());
    for (std::size_t i = sheet->optionCount(); i < CreatePollSheet::kMaxOptions; ++i) sheet->addOption();
    pump();
    EXPECT_EQ(sheet->optionCount(), CreatePollSheet::kMaxOptions);
    EXPECT_FALSE(named("poll-add-option") && named("poll-add-option")->get_sensitive()) << "ten at the most";
    while (sheet->optionCount() > 3) sheet->removeOption(sheet->optionCount() - 1);
    pump();
    EXPECT_EQ(sheet->blocker(), std::optional<std::string>("Fill in or remove empty options"));
    sheet->removeOption(2);
    pump();
    EXPECT_FALSE(sheet->blocker().has_value()) << *sheet->blocker();

    // A close time in the past is refused, and so is a submit with it.
    const platform::DateTime yesterday = platform::Clock::system().now().add(-std::chrono::hours(24)).toLocal();
    sheet->setCloseTime(platform::CivilDate{yesterday.year(), yesterday.month(), yesterday.day()}, std::nullopt);
    pump();
    EXPECT_EQ(sheet->error(), std::optional<std::string>(CreatePollSheet::kFutureCloseTime));
    auto refused = sheet->submit();
    pump();
    EXPECT_FALSE(sheet->submitting());
    EXPECT_EQ(sheet->error(), std::optional<std::string>(CreatePollSheet::kFutureCloseTime));
    sheet->clearCloseTime();
    pump();
    EXPECT_FALSE(sheet->error().has_value());

    // The first attempt fails; the second sends the same id and succeeds.
    const std::string id = sheet->pollId();
    fault("POST", "/spaces/:sid/polls", 500, 1);
    auto first = sheet->submit();
    ASSERT_TRUE(await([&] { return !sheet->submitting(); }));
    ASSERT_TRUE(sheet->error().has_value()) << "the server's text, or the sheet's own";
    EXPECT_EQ(sheet->pollId(), id);
    auto second = sheet->submit();
    ASSERT_TRUE(await([&] { return !sheet->submitting(); }));
    EXPECT_FALSE(sheet->error().has_value()) << *sheet->error();
    Json stored = call("GET", "/spaces/" + kEndo + "/polls/" + id);
    ASSERT_TRUE(stored.contains("poll")) << stored.dump();
    EXPECT_EQ(stored["poll"]["question"], "Which file system do you use?");
    EXPECT_EQ(stored["poll"]["options"].size(), 2u);
}

TEST_F(CreatePollSheetUiTest, APictureOptionIsUploadedBeforeThePoll) {
    int picks = 0;
    open(kEndo, [&picks](Gtk::Widget&) {
        ++picks;
        return platform::Future<std::optional<PickedFile>>::ready(
            PickedFile::inMemory("shade.jpg", quorvane::testing::splitJpeg(320, 240), std::string("image/jpeg")));
    });
    type("poll-question", "Which shade?");
    auto attached = sheet->attachImage(0);
    pump();
    type("poll-option-1", "A2");
    EXPECT_EQ(picks, 1);
    ASSERT_FALSE(sheet->blocker().has_value()) << *sheet->blocker();

    const std::string id = sheet->pollId();
    auto done = sheet->submit();
    ASSERT_TRUE(await([&] { return !sheet->submitting(); }));
    EXPECT_FALSE(sheet->error().has_value()) << *sheet->error();
    Json stored = call("GET", "/spaces/" + kEndo + "/polls/" + id);
    ASSERT_TRUE(stored.contains("poll")) << stored.dump();
    EXPECT_TRUE(stored["poll"]["options"][0]["image"]["url"].is_string()) << "the picture went up first";
    EXPECT_EQ(stored["poll"]["options"][1]["label"], "A2");
}

TEST_F(CreatePollSheetUiTest, TabReachesEveryControlOfTheSheetAndEnterWorksThem) {
    open(kEndo);
    type("poll-question", "Which file system do you use?");
    type("poll-option-0", "Rotary");
    type("poll-option-1", "Reciprocating");
    ASSERT_TRUE(named("poll-submit")->get_sensitive());
    const std::vector<std::string> names = walkReachesEveryControl(*sheet, *named("poll-question"));
    for (const char* n : {"Question", "Option 1", "Option 2", "Add image to option 1", "Add option", "Post poll"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;

    // Tab leaves the question rather than typing into it.
    EXPECT_EQ(sheet->blocker(), std::nullopt);
    named("poll-question")->grab_focus();
    key(GDK_KEY_Tab);
    EXPECT_NE(focusedName(), "poll-question");
    EXPECT_EQ(named<Gtk::TextView>("poll-question")->get_buffer()->get_text(), "Which file system do you use?");

    // Enter on "Add option" adds one and goes to it; Enter on its remove
    // button takes it away, the focus back on the option before.
    named("poll-add-option")->grab_focus();
    enter();
    EXPECT_EQ(sheet->optionCount(), 3u);
    EXPECT_EQ(focusedName(), "poll-option-2");
    walkReachesEveryControl(*sheet, *named("poll-question"));
    named("poll-option-2")->grab_focus();
    key(GDK_KEY_Tab);
    ASSERT_NE(window->get_focus(), nullptr);
    ASSERT_EQ(uitest::accessibleOf(*window->get_focus()).name, "Remove option 3");
    enter();
    EXPECT_EQ(sheet->optionCount(), 2u);
    EXPECT_EQ(focusedName(), "poll-option-1");
    walkReachesEveryControl(*sheet, *named("poll-question"));
}

}  // namespace
