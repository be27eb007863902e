// The room list in the application's window against the local backend
// running in this process: the areas wired as the start-up wires them, the
// demo member signs in, the session starts the room list, and a member
// tile's "Message" for Marcus Chen opens the seeded one-to-one room.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <algorithm>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/shared/user/user_tile.h"
#include "app/views/shared/user/user_view_seams.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "devserver/areas/chat/chat_api.h"
#include "devserver/server/demo_seed.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class ChatJourneyTest : public AppJourneyTest {
protected:
    bool roomListed(const std::string& id) {
        const auto rooms = platform::read(*container, chatRoomsSeamProvider);
        return rooms && std::any_of(rooms->begin(), rooms->end(), [&](const DirectMessageRoom& r) { return r.id == id; });
    }
};

TEST_F(ChatJourneyTest, TheSessionLoadsTheRoomsAndMessageOpensTheSeededRoom) {
    const std::string marcus = devserver::demoMemberId("marcus-chen");
    const std::string room = devserver::demoChatRoomId("dana-marcus");
    wireAsTheStartUp();
    openTheApp(1200, 900);
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
    // Signed out, the seam holds no rooms.
    EXPECT_FALSE(platform::read(*container, chatRoomsSeamProvider).has_value());

    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());

    // The session started the room list: nobody on a page asked for it.
    ASSERT_TRUE(runAdvancing([&] { return roomListed(room); }));
    EXPECT_GE(requestsTo("GET /chat/chat_rooms/by_user/"), 1u);
    const auto rooms = platform::read(*container, chatRoomsSeamProvider);
    const auto withMarcus = std::find_if(rooms->begin(), rooms->end(), [&](const auto& r) { return r.id == room; });
    ASSERT_NE(withMarcus, rooms->end());
    EXPECT_EQ(withMarcus->type, ChatType::oneToOne);
    EXPECT_NE(std::find(withMarcus->memberIds.begin(), withMarcus->memberIds.end(), marcus), withMarcus->memberIds.end());

    // "Message" on Marcus Chen's tile (what its action calls): the existing
    // room, not the new-chat page.
    ASSERT_TRUE(runAdvancing([&] { return platform::read(*container, currentUserProvider).has_value(); }));
    const UserModel me = *platform::read(*container, currentUserProvider);
    auto* page = dynamic_cast<Gtk::Container*>(onScreen("main-page"));
    ASSERT_NE(page, nullptr);
    openDirectMessage(*page, *container, me, marcus);
    ASSERT_TRUE(runAdvancing([&] { return AppRouter::authenticatedRouterConfig(*container)->location() == "/chat/" + room; }));
    EXPECT_EQ(requestsTo("POST /chat/chat_rooms"), 0u);
    viewtest::screenshotIfAsked(*window, "chat_journey_room_opened");
}

}  // namespace
