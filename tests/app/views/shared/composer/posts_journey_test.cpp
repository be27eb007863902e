// The tiles and the composer as a member meets them: the application built
// and wired as the start-up does, in a real window, against the local
// backend program. The demo member signs in through the login page, opens
// the posts' development page, reads the tiles as assistive technology
// does, posts a text and shares a case into the Endodontics Forum, and
// sends a photo with a caption in her most recent room.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/button.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/textview.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/config/router/app_router.h"
#include "app/config/router/records/feature_locations.h"
#include "app/models/postable/text_post_model.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/composer/posts_dev_page.h"
#include "app/views/shared/composer/unified_message_input.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "tests/devserver/devserver_session.h"
#include "tests/platform/image/image_fixtures.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class PostsJourneyTest : public ProgramJourneyTest {
protected:
    template <class W = Gtk::Widget>
    W* named(const std::string& name) {
        return dynamic_cast<W*>(onScreen(name));
    }
    void shot(const std::string& name, bool bottom = false) {
        if (bottom) {
            auto* page = named<PostsDevPage>("posts-dev-page");
            page->get_vadjustment()->set_value(page->get_vadjustment()->get_upper());
        }
        viewtest::paintFrames(*window, loop, 2);
        viewtest::screenshotIfAsked(*window, name);
    }
    // The loaded text post of that text, if any, with its status.
    std::optional<std::string> textPostStatus(const std::string& text) {
        auto v = platform::read(*container, postableControllerProvider);
        if (!v.valueOrNull()) return std::nullopt;
        for (const auto& p : v.valueOrNull()->postables)
            if (auto* t = dynamic_cast<const TextPostModel*>(p.get()); t && t->content() == text)
                return t->fields().status;
        return std::nullopt;
    }
    nlohmann::json get(const std::string& path) {
        httplib::Client client("127.0.0.1", port);
        httplib::Headers auth{{"Authorization", "Bearer " + devserver_session::signIn(port)}};
        auto r = client.Get(path, auth);
        return r && r->status == 200 ? nlohmann::json::parse(r->body) : nlohmann::json();
    }
};

TEST_F(PostsJourneyTest, SignInReadTheTilesPostAndShareInASpaceAndSendAPhotoWithItsCaption) {
    wireAsTheStartUp();
    openTheApp(1280, 960);
    ASSERT_NO_FATAL_FAILURE(signInToTheProgram());

    auto router = AppRouter::authenticatedRouterConfig(*container);
    router->go(FeatureLocations::postsDev());
    ASSERT_TRUE(waitFor([&] { return named("posts-dev-page") != nullptr; })) << router->location();
    auto* page = named<PostsDevPage>("posts-dev-page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(std::string(PostsDevPage::kSpaceId), devserver::demoSpaceId("endo-forum"));

    // The tiles of the loaded posts, each named by its title.
    Gtk::Box* tiles = named<Gtk::Box>("posts-dev-tiles");
    ASSERT_NE(tiles, nullptr);
    ASSERT_TRUE(waitFor([&] { return !tiles->get_children().empty(); }));
    PostablePtr shared;
    for (Gtk::Widget* c : tiles->get_children()) {
        EXPECT_FALSE(accessibleName(*c).empty());
        if (auto* tile = dynamic_cast<PostableTile*>(c); tile && !shared && tile->post()->postKind() == PostKind::cases) {
            shared = tile->post();
            EXPECT_EQ(accessibleName(*c), PostableTile::titleOf(*shared));
            auto share = viewtest::findAll(c, "postable-share");
            ASSERT_FALSE(share.empty());
            EXPECT_EQ(accessibleName(*share.front()), "Share");
        }
    }
    ASSERT_NE(shared, nullptr) << "a seeded case is among the tiles";
    shot("posts_journey_tiles");

    // A text post into the forum: the field clears once the server has it.
    UnifiedMessageInput* space = page->spaceComposer();
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(accessibleName(*space->textView()), "Share something with this space...");
    const std::string text = "Anyone tried the new rotary files?";
    space->setText("  " + text + "  ");
    viewtest::settle(loop, 2);
    ASSERT_TRUE(space->sendButton()->get_sensitive());
    space->sendButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return !space->sending() && space->text().empty(); })) << space->errorText().value_or("");
    EXPECT_FALSE(space->errorText().has_value());
    ASSERT_TRUE(waitFor([&] { return textPostStatus(text) == std::optional<std::string>("active"); }));

    // A case shared into the forum, as its reference text.
    auto sharing = space->sharePostableInSpace(shared);
    ASSERT_TRUE(waitFor([&] { return sharing.isReady() && !space->sending(); }));
    EXPECT_FALSE(space->errorText().has_value()) << *space->errorText();
    const std::string reference = TextPostModel::referenceText(PostKind::cases, shared->id());
    ASSERT_TRUE(waitFor([&] { return textPostStatus(reference) == std::optional<std::string>("active"); }));
    shot("posts_journey_space", true);

    // A photo and its caption in the most recent room: one photo message,
    // its photo stored under it.
    ASSERT_TRUE(waitFor([&] { return page->chatComposer() != nullptr; }));
    UnifiedMessageInput* chat = page->chatComposer();
    EXPECT_EQ(accessibleName(*chat->sendButton()), "Send message");
    chat->attachImage(PickedFile::inMemory("/picked/day3.jpg", quorvane::testing::splitJpeg(320, 240),
                                           std::string("image/jpeg")),
                      false);
    chat->setText("Day 3 review");
    viewtest::settle(loop, 2);
    ASSERT_NE(named("composer-attached-photo"), nullptr);
    shot("posts_journey_chat_attached", true);
    chat->sendButton()->clicked();
    const std::string room = *page->chatId();
    nlohmann::json sent;
    ASSERT_TRUE(waitFor([&] {
        for (const auto& m : get("/chat/messages/by_room/" + room + "?limit=50"))
            if (m.value("caption", "") == "Day 3 review") sent = m;
        return sent.is_object();
    }));
    EXPECT_EQ(sent.value("messageType", ""), "image");
    const nlohmann::json photos = get("/photos/parent/" + sent.value("id", ""));
    ASSERT_TRUE(photos.is_array()) << photos.dump();
    EXPECT_EQ(photos.size(), 1u);
    EXPECT_EQ(page->chatStatus().find("failed 0") != std::string::npos, true) << page->chatStatus();
    EXPECT_FALSE(chat->attachedPhoto().has_value());
    shot("posts_journey_chat_sent", true);
}

}  // namespace
