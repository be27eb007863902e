// The chat screens end to end: the application wired as main() wires it
// signs in against the local backend program, opens the messages tab and
// the room with Marcus Chen, sends a text and a photo and finds both among
// the room's shared photos, then starts a group with Grace Liu and Sam
// Okafor, renames it, opens its details and shared photos, and leaves it.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <glib/gstdio.h>

#include <fstream>

#include "app/config/router/app_router.h"
#include "app/views/chat/pages/chat_details_form.h"
#include "app/views/chat/pages/chat_details_page.h"
#include "app/views/chat/pages/chats_page.h"
#include "app/views/chat/pages/messages_page.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/shared/composer/unified_message_input.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "devserver/areas/chat/chat_api.h"
#include "devserver/server/demo_seed.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/image/image_fixtures.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class ChatsProgramJourneyTest : public ProgramJourneyTest {
protected:
    void TearDown() override {
        if (!photoPath.empty()) g_remove(photoPath.c_str());
        ProgramJourneyTest::TearDown();
    }
    template <class W>
    W* mapped(const std::string& name) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), name))
            if (w->get_mapped())
                if (auto* hit = dynamic_cast<W*>(w)) return hit;
        return nullptr;
    }
    MessagesViewV3* room() { return mapped<MessagesViewV3>("messages-view"); }
    ChatsPage* chats() { return mapped<ChatsPage>("chats-page"); }
    std::string location() { return AppRouter::authenticatedRouterConfig(*container)->location(); }
    bool roomShows(const std::function<bool(const Message&)>& match) {
        if (!room()) return false;
        for (const Message& m : room()->shownMessages())
            if (match(m)) return true;
        return false;
    }
    void confirmDialog() {
        Gtk::Button* confirm = nullptr;
        ASSERT_TRUE(waitFor([&] { return (confirm = mapped<Gtk::Button>(CDialog::kConfirmName)) != nullptr; }));
        confirm->clicked();
    }
    std::string writePhoto() {
        gchar* dir = g_dir_make_tmp("chat-photo-XXXXXX", nullptr);
        photoPath = std::string(dir) + "/crown.jpg";
        g_free(dir);
        const auto jpeg = quorvane::testing::splitJpeg(800, 600);
        std::ofstream(photoPath, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
        return photoPath;
    }
    std::string photoPath;
};

TEST_F(ChatsProgramJourneyTest, AMemberWritesToMarcusThenStartsRenamesAndLeavesAGroup) {
    wireAsTheStartUp();
    openTheApp(1440, 900);
    ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
    ASSERT_TRUE(waitFor([&] { return mapped<CNavItem>("desktop-rail-messages") != nullptr; }));
    mapped<CNavItem>("desktop-rail-messages")->activate();
    const std::string marcus = devserver::demoChatRoomId("dana-marcus");
    ChatTile* marcusTile = nullptr;
    ASSERT_TRUE(waitFor([&] {
        if (!chats()) return false;
        for (ChatTile* t : chats()->tiles())
            if (t->params().chatId == marcus && t->params().title == "Marcus Chen") marcusTile = t;
        return marcusTile != nullptr;
    }));
    ASSERT_EQ(chats()->shownState(), "wide");
    marcusTile->activate();
    ASSERT_TRUE(waitFor([&] { return room() && room()->chatId() == marcus && room()->shownBody() == "conversation"; }));

    // A text, then a photo.
    room()->composer()->setText("The bitewing looks good.");
    room()->composer()->onSend().ignore();
    ASSERT_TRUE(waitFor([&] {
        return roomShows([](const Message& m) { return m.message == "The bitewing looks good." && m.status == MessageStatus::sent; });
    }));
    room()->composer()->attachImage(PickedFile::onDisk(writePhoto(), std::string("image/jpeg")), false);
    room()->composer()->onSend().ignore();
    ASSERT_TRUE(waitFor([&] {
        return roomShows([&](const Message& m) {
            return m.messageType == MessageType::image && m.creatorId == devserver::demoMemberId(devserver::kDemoMemberName) &&
                   m.status == MessageStatus::sent && m.photo.has_value();
        });
    }));
    viewtest::screenshotIfAsked(*window, "chat_program_marcus_photo");

    // Its details list Marcus; its shared photos hold the seeded one and ours.
    ASSERT_TRUE(waitFor([&] { return room()->detailsButton()->get_sensitive(); }));
    room()->openDetails();
    ASSERT_TRUE(waitFor([&] {
        auto* d = mapped<ChatDetailsPage>("chat-details-page");
        return d && d->shownState() == "room" && !d->memberNames().empty();
    }));
    EXPECT_EQ(mapped<ChatDetailsPage>("chat-details-page")->memberNames(), std::vector<std::string>{"Marcus Chen"});
    mapped<ChatDetailsPage>("chat-details-page")->openMedia();
    ASSERT_TRUE(waitFor([&] { return mapped<ChatMediaPage>("chat-media-page") != nullptr; }));
    EXPECT_GE(mapped<ChatMediaPage>("chat-media-page")->photoCount(), 2u);
    EXPECT_EQ(mapped<ChatMediaPage>("chat-media-page")->columns(), 12) << "1440 / 120";
    viewtest::screenshotIfAsked(*window, "chat_program_marcus_media");

    // A new group with Grace and Sam, found by the search.
    AppRouter::authenticatedRouterConfig(*container)->go("/?tab=messages");
    ASSERT_TRUE(waitFor([&] { return chats() != nullptr && chats()->shownState() == "wide"; }));
    chats()->createNewChat();
    ChatDetailsForm* form = nullptr;
    ASSERT_TRUE(waitFor([&] { return (form = mapped<ChatDetailsForm>("chat-details-form")) != nullptr; }));
    EXPECT_EQ(location(), "/create-chat");
    for (const auto& [who, typed] : {std::pair{"grace-liu", "Grace"}, std::pair{"sam-okafor", "Okafor"}}) {
        const std::string id = devserver::demoMemberId(who);
        form->searchField().set_text(typed);
        MTappable* tile = nullptr;
        ASSERT_TRUE(waitFor([&] { return (tile = mapped<MTappable>("user-tile-" + id)) != nullptr; })) << who;
        tile->activate();
        ASSERT_TRUE(waitFor([&] { return mapped<MTappable>("selected-user-" + id) != nullptr; })) << who;
    }
    EXPECT_EQ(form->selection().size(), 2u);
    // A group needs its name.
    form->onCreateChat().ignore();
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Button>(CDialog::kConfirmName) != nullptr; }));
    mapped<Gtk::Button>(CDialog::kConfirmName)->clicked();
    form->nameField().set_text("Guide design");
    form->messageText()->set_text("Shall we review the guide on Friday?");
    viewtest::screenshotIfAsked(*window, "chat_program_new_group");
    form->onCreateChat().ignore();
    ASSERT_TRUE(waitFor([&] { return room() && room()->title() == "Guide design" && room()->shownBody() == "conversation"; }));
    const std::string group = room()->chatId();
    ASSERT_TRUE(waitFor([&] {
        return roomShows([](const Message& m) { return m.message == "Shall we review the guide on Friday?"; });
    }));

    // Renamed through its details and the edit page.
    ASSERT_TRUE(waitFor([&] { return room()->detailsButton()->get_sensitive(); }));
    room()->openDetails();
    ASSERT_TRUE(waitFor([&] {
        auto* d = mapped<ChatDetailsPage>("chat-details-page");
        return d && d->shownState() == "room" && d->memberNames().size() == 2;
    }));
    EXPECT_TRUE(mapped<ChatDetailsPage>("chat-details-page")->isAdmin());
    EXPECT_NE(mapped<Gtk::Widget>("chat-details-delete"), nullptr);
    EXPECT_EQ(mapped<Gtk::Widget>("chat-details-leave"), nullptr);
    mapped<ChatDetailsPage>("chat-details-page")->openEdit();
    ChatDetailsForm* edit = nullptr;
    ASSERT_TRUE(waitFor([&] { return (edit = mapped<ChatDetailsForm>("chat-details-form")) != nullptr; }));
    EXPECT_TRUE(edit->editing());
    EXPECT_EQ(edit->selection().size(), 3u) << "the members and the member herself";
    edit->nameField().set_text("Guide review");
    edit->updateChatRoom();
    ASSERT_TRUE(waitFor([&] { return room() && room()->chatId() == group && room()->title() == "Guide review"; }))
        << location();
    EXPECT_EQ(location(), "/chat/" + group);

    // Its shared photos: none yet.
    room()->openDetails();
    ASSERT_TRUE(waitFor([&] { return mapped<ChatDetailsPage>("chat-details-page") != nullptr; }));
    mapped<ChatDetailsPage>("chat-details-page")->openMedia();
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("chat-media-empty") != nullptr; }));
    viewtest::screenshotIfAsked(*window, "chat_program_group_media");
    AppRouter::authenticatedRouterConfig(*container)->pop();
    ASSERT_TRUE(waitFor([&] {
        auto* d = mapped<ChatDetailsPage>("chat-details-page");
        return d && d->shownState() == "room";
    }));

    // Leaving asks first, then lands on the chats page without the group.
    mapped<ChatDetailsPage>("chat-details-page")->leave().ignore();
    ASSERT_NO_FATAL_FAILURE(confirmDialog());
    ASSERT_TRUE(waitFor([&] { return location() == "/?tab=messages" && chats() != nullptr; })) << location();
    ASSERT_TRUE(waitFor([&] {
        for (ChatTile* t : chats()->tiles())
            if (t->params().chatId == group) return false;
        return !chats()->tiles().empty();
    }));
    viewtest::screenshotIfAsked(*window, "chat_program_after_leave");
}

}  // namespace
