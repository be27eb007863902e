// A picture poll as a member makes one: the application built and wired as
// the start-up does, in a real window, against the local backend program.
// The demo member signs in through the login page, opens the composer
// sheets' development page, writes a poll with two pictures from the
// desktop's picker, posts it, votes on it and sees the results; what is
// checked on screen is read as assistive technology reads it.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <fstream>

#include "app/config/router/app_router.h"
#include "app/config/router/records/feature_locations.h"
#include "app/services/import/pick_single_image.h"
#include "app/views/spaces/polls/composer_sheets_dev_page.h"
#include "app/views/spaces/polls/create_poll_sheet.h"
#include "app/views/spaces/polls/poll_card.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "tests/devserver/devserver_session.h"
#include "tests/platform/image/image_fixtures.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

// What the desktop's file chooser hands back, one file a pick.
class ChosenPictures final : public SystemImagePicker {
public:
    platform::Future<std::optional<PickedFile>> pickImage(Gtk::Widget&, ImagePickSourceKind, int) override {
        if (files.empty()) return platform::makeReadyFuture(std::optional<PickedFile>());
        PickedFile next = files.front();
        files.pop_front();
        return platform::makeReadyFuture(std::optional<PickedFile>(next));
    }
    std::deque<PickedFile> files;
};

class ComposerSheetsJourneyTest : public ProgramJourneyTest {
protected:
    template <class W = Gtk::Widget>
    W* named(const std::string& name) {
        return dynamic_cast<W*>(onScreen(name));
    }
    void press(Gtk::Button* b, const std::string& name) {
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->get_sensitive()) << name;
        b->clicked();
        viewtest::settle(loop, 2);
    }
    std::string writeJpeg(const std::string& name, int w, int h) {
        const std::string path = dir + "/" + name;
        const auto jpeg = quorvane::testing::splitJpeg(w, h);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
        return path;
    }
    PollCard* card(const std::string& pollId) { return named<PollCard>("poll-card-" + pollId); }
    // A control of the open sheet (the cards behind it use some of its names).
    template <class W = Gtk::Widget>
    W* inSheet(const std::string& name) {
        auto all = viewtest::findAll(named("create-poll-sheet"), name);
        return all.empty() ? nullptr : dynamic_cast<W*>(all.front());
    }
    void pressInSheet(const std::string& name) { press(inSheet<Gtk::Button>(name), name); }
    void shot(const std::string& name) {
        viewtest::paintFrames(*window, loop, 2);
        viewtest::screenshotIfAsked(*window, name);
    }
    nlohmann::json storedPoll(const std::string& pollId) {
        httplib::Client client("127.0.0.1", port);
        httplib::Headers auth{{"Authorization", "Bearer " + devserver_session::signIn(port)}};
        auto r = client.Get("/spaces/" + std::string(ComposerSheetsDevPage::kSpaceId) + "/polls/" + pollId, auth);
        return r && r->status == 200 ? nlohmann::json::parse(r->body) : nlohmann::json();
    }
};

TEST_F(ComposerSheetsJourneyTest, SignInOpenTheComposerSheetsPostAPicturePollAndVoteOnIt) {
    auto picker = std::make_shared<ChosenPictures>();
    // One wider than the poll's square: it is re-encoded to fit.
    picker->files.push_back(PickedFile::onDisk(writeJpeg("shade-a1.jpg", 2400, 1800), std::string("image/jpeg")));
    picker->files.push_back(PickedFile::onDisk(writeJpeg("shade-a2.jpg", 640, 480), std::string("image/jpeg")));
    wireAsTheStartUp();
    openTheApp(1280, 960, {systemImagePickerProvider.overrideWithValue(std::static_pointer_cast<SystemImagePicker>(picker))});
    ASSERT_NO_FATAL_FAILURE(signInToTheProgram());

    // The page lists the forum's seeded polls.
    auto router = AppRouter::authenticatedRouterConfig(*container);
    router->go(FeatureLocations::composerSheetsDev());
    ASSERT_TRUE(waitFor([&] { return named("composer-sheets-dev-page") != nullptr; })) << router->location();
    auto* page = named<ComposerSheetsDevPage>("composer-sheets-dev-page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(std::string(ComposerSheetsDevPage::kSpaceId), devserver::demoSpaceId("endo-forum"));
    ASSERT_TRUE(waitFor([&] { return page->polls()->get_children().size() >= 3; }));
    for (Gtk::Widget* c : page->polls()->get_children()) EXPECT_EQ(accessibleName(*c), "Poll");
    shot("composer_sheets_journey_page");

    // "New poll": the sheet, its controls named for assistive technology.
    ASSERT_EQ(accessibleName(*named("dev-new-poll")), "New poll");
    ASSERT_NO_FATAL_FAILURE(press(named<Gtk::Button>("dev-new-poll"), "dev-new-poll"));
    ASSERT_TRUE(waitFor([&] { return named("create-poll-sheet") != nullptr; }));
    ASSERT_NE(inSheet("poll-question"), nullptr);
    auto* sheet = named<CreatePollSheet>("create-poll-sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(accessibleName(*inSheet("poll-question")), "Question");
    EXPECT_EQ(accessibleName(*inSheet("poll-option-0")), "Option 1");
    EXPECT_EQ(accessibleName(*inSheet("poll-submit")), "Post poll");
    EXPECT_FALSE(inSheet("poll-submit")->get_sensitive());

    inSheet<Gtk::TextView>("poll-question")->get_buffer()->set_text("Which shade matches the central incisor?");
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(accessibleName(*inSheet("poll-option-image-" + std::to_string(i))), "Add image to option " + n);
        ASSERT_NO_FATAL_FAILURE(pressInSheet("poll-option-image-" + std::to_string(i)));
        ASSERT_TRUE(waitFor([&] {
            Gtk::Widget* b = inSheet("poll-option-image-" + std::to_string(i));
            return b && accessibleName(*b) == "Remove image from option " + n;
        })) << "the picture " << n << " was not attached";
    }
    EXPECT_TRUE(picker->files.empty());
    inSheet<Gtk::Entry>("poll-option-0")->set_text("A1");
    inSheet<Gtk::Entry>("poll-option-1")->set_text("A2");
    viewtest::settle(loop, 2);
    ASSERT_FALSE(sheet->blocker().has_value()) << *sheet->blocker();
    shot("composer_sheets_journey_sheet");

    // Posted: the pictures go up first, then the poll; the sheet closes and
    // the new poll is listed with its pictures.
    const std::string pollId = sheet->pollId();
    ASSERT_NO_FATAL_FAILURE(pressInSheet("poll-submit"));
    ASSERT_TRUE(waitFor([&] { return named("create-poll-sheet") == nullptr; })) << sheet->error().value_or("");
    ASSERT_TRUE(waitFor([&] { return page->resultText() == "Poll posted"; })) << page->resultText();
    ASSERT_TRUE(waitFor([&] { return card(pollId) != nullptr; }));
    const nlohmann::json posted = storedPoll(pollId);
    ASSERT_TRUE(posted.contains("poll")) << posted.dump();
    ASSERT_EQ(posted["poll"]["options"].size(), 2u);
    for (const auto& option : posted["poll"]["options"]) EXPECT_TRUE(option["image"]["url"].is_string()) << option.dump();
    EXPECT_NE(viewtest::findAll(card(pollId), "poll-image-grid").size(), 0u);
    const SpacePoll made = card(pollId)->poll();
    ASSERT_EQ(made.options.size(), 2u);
    EXPECT_EQ(made.question, "Which shade matches the central incisor?");
    EXPECT_TRUE(card(pollId)->selectable());
    EXPECT_FALSE(card(pollId)->resultsShown());
    const std::string a2 = "poll-option-" + made.options[1].id;
    ASSERT_EQ(viewtest::findAll(card(pollId), a2).size(), 1u);
    EXPECT_EQ(accessibleName(*viewtest::findAll(card(pollId), a2).front()), "A2");
    shot("composer_sheets_journey_posted");

    // A single choice is sent as it is tapped; the results follow.
    auto* option = dynamic_cast<Gtk::Button*>(viewtest::findAll(card(pollId), a2).front());
    ASSERT_NE(option, nullptr);
    option->clicked();
    ASSERT_TRUE(waitFor([&] { return card(pollId) && !card(pollId)->busy() && card(pollId)->poll().hasVoted(); }));
    ASSERT_TRUE(waitFor([&] { return card(pollId)->resultsShown(); }));
    EXPECT_EQ(card(pollId)->poll().myOptionIds, std::vector<std::string>{made.options[1].id});
    ASSERT_EQ(viewtest::findAll(card(pollId), a2).size(), 1u);
    EXPECT_EQ(accessibleName(*viewtest::findAll(card(pollId), a2).front()), "A2, 100%");
    EXPECT_NE(viewtest::findAll(card(pollId), "poll-my-choice").size(), 0u);
    EXPECT_NE(viewtest::findAll(card(pollId), "poll-change-vote").size(), 0u);
    const nlohmann::json voted = storedPoll(pollId);
    EXPECT_EQ(voted["poll"]["myOptionIds"], nlohmann::json::array({made.options[1].id})) << voted.dump();
    // The picture grids fit the window rather than widening it.
    int width = 0, height = 0;
    window->get_size(width, height);
    EXPECT_EQ(width, 1280);
    shot("composer_sheets_journey_voted");
    // The row's pictures line up at the top, though only one has voters
    // under it.
    int tops[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        auto found = viewtest::findAll(card(pollId), "poll-option-" + made.options[i].id);
        ASSERT_EQ(found.size(), 1u);
        int x = 0;
        ASSERT_TRUE(found.front()->translate_coordinates(*card(pollId), 0, 0, x, tops[i]));
    }
    EXPECT_EQ(tops[0], tops[1]);
}

}  // namespace
