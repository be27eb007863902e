// Two members live in two processes: the local backend program, and this
// program started twice more as Dana's app and Marcus's app, each wired as
// main() wires it, each with a home folder and a keyring of its own
// (scripts/with-test-keyring), with the realtime streams on and pointed at
// the backend's gRPC port. Marcus types, then sends from his composer;
// Dana's open room shows his typing line and then his message within a
// second each, without a poll. Then he writes in a second room of theirs,
// whose unread count rises in her list and falls once she opens it, and his
// app posts a case into a private space of theirs, which comes to the top
// of her space feed by the feed stream (space feeds are never polled). Each
// window is read over the accessibility bus and drawn to a screenshot. The
// processes meet through files in a folder of the run.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <glib.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/models/cases/case_model.h"
#include "app/providers/chat/total_unread_count.h"
#include "app/repositories/postable/postable_repository.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/grpc/transport/grpc_transport_config.h"
#include "app/services/realtime/realtime_chat_typing.h"
#include "app/services/realtime/realtime_connection_manager.h"
#include "app/services/realtime/realtime_transport.h"
#include "app/views/chat/controller/unread_messages_controller.h"
#include "app/views/chat/pages/chats_page.h"
#include "app/views/chat/pages/messages_page.h"
#include "app/views/feed/postable_feed_view.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/shared/composer/unified_message_input.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "app/views/spaces/detail/space_detail_view.h"
#include "devserver/areas/chat/chat_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/state/providers.h"
#include "platform/ui/capture.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/views/a11y/atspi_probe_run.h"
#include "tests/devserver/devserver_program.h"

extern char** environ;

using namespace quorvane;
using namespace quorvane::authviewtest;
namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;

const char* kMessage = "The scan is in your inbox.";
// Their second room, which Marcus makes before either app starts.
const char* kSecondRoom = "rt-second-room";
const char* kReferral = "Can you take a referral on Friday?";
const char* kCaseId = "rt-live-case";
const char* kCaseTitle = "Implant loose at six months";

std::int64_t epochMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void writeFile(const fs::path& path, const std::string& text) {
    const fs::path partial = path.string() + ".part";
    std::ofstream(partial) << text;
    fs::rename(partial, path);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// One member's app: runs only when the journey below starts it.
class RealtimeMemberProcess : public AppJourneyTest {
protected:
    void SetUp() override {
        role = env("QUORVANE_RT_ROLE");
        polling = std::string(env("QUORVANE_RT_POLLING")) == "1";
        if (role.empty()) return;
        inProcessBackend = false;
        AuthViewTest::SetUp();
        backendUrl = std::string("http://127.0.0.1:") + env("QUORVANE_RT_PORT");
        folder = env("QUORVANE_RT_DIR");
        wireAsTheStartUp();
    }
    void TearDown() override {
        if (role.empty()) return;
        // Open streams end with the container.
        window.reset();
        held = {};
        container.reset();
        loop.runUntilIdle();
        AuthViewTest::TearDown();
    }
    // The loop in real time while the streams are open; false after `bound`.
    bool waitLive(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(60)) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!done() && std::chrono::steady_clock::now() < until) {
            if (loop.runUntil(done, std::chrono::milliseconds(20))) break;
            // Without streams the app's polling timers run ten times as fast.
            loop.advanceOpen(std::chrono::milliseconds(polling ? 200 : 20));
            const gint64 stop = g_get_monotonic_time() + 20 * 1000;
            while (gtk_events_pending() && g_get_monotonic_time() < stop) gtk_main_iteration_do(false);
        }
        return done();
    }
    bool fileThere(const std::string& name) { return fs::exists(fs::path(folder) / name); }
    MessagesViewV3* room() {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "messages-view"))
            if (w->get_mapped()) return dynamic_cast<MessagesViewV3*>(w);
        return nullptr;
    }
    bool roomShows(const std::function<bool(const Message&)>& match) {
        if (!room()) return false;
        for (const Message& m : room()->shownMessages())
            if (match(m)) return true;
        return false;
    }
    std::string typingLine() {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "chat-typing-indicator"))
            if (w->get_mapped()) return dynamic_cast<Gtk::Label*>(w)->get_text();
        return "";
    }
    bool allHealthy() {
        const RealtimeConnectionState s = platform::read(*container, realtimeConnectionManagerProvider);
        if (s.streams.size() != 4) return false;
        for (const auto& [rpc, status] : s.streams)
            if (status != RealtimeStreamStatus::healthy) return false;
        return s.suppressed.count(SimplifiedPollingContext::messages) != 0;
    }
    // The window under `id` as a screen reader reads it, one node a line.
    std::string overTheBus(const std::string& id) {
        std::string failure;
        auto text = a11y_probe::run(QUORVANE_ATSPI_TREE_PROBE, {id}, [&](const auto& done) { return waitLive(done); },
                                    &failure);
        return text ? *text : "probe failed: " + failure;
    }

    // Both windows share the display and no window manager stacks them:
    // the picture is drawn from the window's widgets, not read back from
    // the screen, where the other app's window may cover this one.
    void screenshot(const std::string& name) {
        waitLive([] { return false; }, std::chrono::seconds(1));
        const char* dir = std::getenv("QUORVANE_SCREENSHOT_DIR");
        if (!dir || !*dir) return;
        fs::create_directories(dir);
        auto image = platform::captureWindow(*window);
        ASSERT_TRUE(image) << name;
        EXPECT_TRUE(platform::writeCapture(*image, std::string(dir) + "/" + name + ".png")) << name;
    }
    // The tile of that room in the chats list on screen.
    ChatTile* tile(const std::string& chatId) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "chats-page")) {
            auto* page = dynamic_cast<ChatsPage*>(w);
            if (!page || !page->get_mapped()) continue;
            for (ChatTile* t : page->tiles())
                if (t->params().chatId == chatId) return t;
        }
        return nullptr;
    }
    std::int64_t unreadIn(const std::string& chatId) {
        return platform::read(*container, unreadMessagesControllerProvider).getChatUnreadCount(chatId);
    }
    // The first post of the space feed on screen: the first key of its
    // list, or the grid's tile nearest its top left.
    std::string topOfTheSpaceFeed() {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "space-detail-view")) {
            auto* page = dynamic_cast<SpaceDetailView*>(w);
            if (!page || !page->get_mapped() || !page->feed()) continue;
            PostableFeedView* feed = page->feed();
            if (feed->shown() == PostableFeedView::Shown::list && feed->list()) {
                for (const std::string& key : feed->list()->keys())
                    if (key.rfind("post-", 0) == 0) return key.substr(5);
            }
            if (feed->shown() != PostableFeedView::Shown::grid) return "";
            std::string top;
            int bestY = 0, bestX = 0;
            std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
                if (auto* tile = dynamic_cast<PostableTile*>(x); tile && tile->get_mapped() && tile->post()) {
                    int tx = 0, ty = 0;
                    if (tile->translate_coordinates(*feed, 0, 0, tx, ty) &&
                        (top.empty() || ty < bestY || (ty == bestY && tx < bestX))) {
                        top = tile->post()->id();
                        bestY = ty;
                        bestX = tx;
                    }
                    return;
                }
                if (auto* c = dynamic_cast<Gtk::Container*>(x))
                    for (Gtk::Widget* child : c->get_children()) walk(child);
            };
            walk(feed);
            return top;
        }
        return "";
    }

    httplib::Client backend() { return httplib::Client("127.0.0.1", std::atoi(env("QUORVANE_RT_PORT"))); }
    std::size_t openOnServer(const std::string& member) {
        auto r = backend().Get("/test/realtime/streams/" + member);
        return r && r->status == 200 ? Json::parse(r->body).value("open", std::size_t{0}) : 0;
    }
    // Dana signs out: her streams end in her app and on the server. Sam
    // signs in on the same window and gets nothing of what is addressed to
    // her: Marcus types and writes in their room.
    void handOver(const std::string& roomId) {
        const std::string dana = devserver::demoMemberId(devserver::kDemoMemberName);
        const std::string sam = devserver::demoMemberId("sam-okafor");
        ASSERT_TRUE(waitLive([&] { return openOnServer(dana) == 4; })) << openOnServer(dana);
        auto signingOut = runLogoutFromTap(*container);
        ASSERT_TRUE(waitLive([&] { return loginPage() != nullptr; }));
        ASSERT_TRUE(waitLive([&] {
            const auto s = platform::read(*container, realtimeConnectionManagerProvider);
            return !s.userId && s.streams.empty();
        }));
        ASSERT_TRUE(waitLive([&] { return openOnServer(dana) == 0; }, std::chrono::seconds(10))) << "the server ended them";
        ASSERT_TRUE(waitLive([&] { return signingOut.isReady(); }));
        ASSERT_NO_FATAL_FAILURE(
            submitSignIn("sam.okafor@quorvane.test", "quorvane-demo", [&](const auto& done) { return waitLive(done); }));
        ASSERT_TRUE(waitLive([&] { return onScreen("main-page") != nullptr; }));
        ASSERT_TRUE(waitLive([&] { return allHealthy(); }))
            << platform::read(*container, realtimeConnectionManagerProvider).toString();
        EXPECT_EQ(platform::read(*container, realtimeConnectionManagerProvider).userId, std::optional<std::string>(sam));
        EXPECT_TRUE(waitLive([&] { return openOnServer(sam) == 4; })) << openOnServer(sam);
        EXPECT_EQ(openOnServer(dana), 0u);

        auto signedIn = backend().Post("/sso/public/auth/v2",
                                       Json{{"email", "marcus.chen@quorvane.test"}, {"password", "quorvane-demo"}}.dump(),
                                       "application/json");
        ASSERT_TRUE(signedIn && signedIn->status == 200);
        const std::string marcus = Json::parse(signedIn->body).value("access_token", "");
        auto typed = backend().Post(
            "/test/realtime/typing", Json{{"chatId", roomId}, {"userId", devserver::demoMemberId("marcus-chen")}}.dump(),
            "application/json");
        ASSERT_TRUE(typed && typed->status == 200);
        httplib::Client asMarcus = backend();
        asMarcus.set_bearer_token_auth(marcus);
        auto sent = asMarcus.Post("/chat/messages",
                                  Json{{"id", "rt-for-dana"},
                                       {"chatId", roomId},
                                       {"creatorId", devserver::demoMemberId("marcus-chen")},
                                       {"message", "Only for Dana."}}
                                      .dump(),
                                  "application/json");
        ASSERT_TRUE(sent && sent->status == 200);
        waitLive([] { return false; }, std::chrono::seconds(1));
        EXPECT_TRUE(platform::read(*container, chatTypingUserIdsProvider(roomId)).empty());
        EXPECT_FALSE(roomShows([](const Message& m) { return m.id == "rt-for-dana"; }));
        screenshot("realtime_handover_sam");
    }

    // Sends `text` from the open room's composer, noting the instant in the
    // file `stamp`, and waits until the server has it.
    void sendFromTheComposer(const std::string& text, const std::string& stamp) {
        UnifiedMessageInput* composer = room()->composer();
        ASSERT_NE(composer, nullptr);
        composer->setText(text);
        writeFile(fs::path(folder) / stamp, std::to_string(epochMs()));
        composer->onSend().ignore();
        ASSERT_TRUE(waitLive([&] {
            return roomShows([&](const Message& m) { return m.message == text && m.status == MessageStatus::sent; });
        }));
    }

    // Marcus, once Dana's list shows: writes in their second room from his
    // composer, then, once her space feed shows, his app posts a case
    // into their private space.
    void writeAndPost(Json& result) {
        ASSERT_TRUE(waitLive([&] { return fileThere("dana.list"); }, std::chrono::seconds(60)));
        AppRouter::authenticatedRouterConfig(*container)->go(std::string("/chat/") + kSecondRoom);
        // Nothing has been said there yet.
        ASSERT_TRUE(waitLive([&] { return room() && room()->chatId() == kSecondRoom && room()->shownBody() == "empty"; }));
        ASSERT_NO_FATAL_FAILURE(sendFromTheComposer(kReferral, "second-sent-at"));
        result["secondBus"] = overTheBus("messages-view");
        screenshot("realtime_two_processes_marcus_second_room");

        ASSERT_TRUE(waitLive([&] { return fileThere("dana.feed"); }, std::chrono::seconds(60)));
        CaseFields fields;
        fields.id = kCaseId;
        fields.ownerId = devserver::demoMemberId("marcus-chen");
        fields.title = kCaseTitle;
        fields.spaceId = devserver::demoSpaceId("implant-study-club");
        fields.published = true;
        writeFile(fs::path(folder) / "case-posted-at", std::to_string(epochMs()));
        auto posted = platform::read(*container, postableRepositoryProvider)->createCase(CaseModel(std::move(fields)));
        ASSERT_TRUE(waitLive([&] { return posted.isReady(); }));
        ASSERT_NO_THROW(posted.get());
    }

    // Dana, after his message: her chats list with their second room, its
    // count up with his message there and down once she opens it; then
    // their private space's feed, with his case coming to its top.
    void readTheSecondRoomAndTheFeed(Json& result) {
        AppRouter::authenticatedRouterConfig(*container)->go("/");
        ASSERT_TRUE(waitLive([&] { return dynamic_cast<CNavItem*>(onScreen("desktop-rail-messages")) != nullptr; }));
        dynamic_cast<CNavItem*>(onScreen("desktop-rail-messages"))->activate();
        ASSERT_TRUE(waitLive([&] { return tile(kSecondRoom) != nullptr; }));
        result["secondUnreadBefore"] = unreadIn(kSecondRoom);
        result["totalBefore"] = platform::read(*container, totalUnreadCountProvider);
        writeFile(fs::path(folder) / "dana.list", "");

        ASSERT_TRUE(waitLive([&] { return unreadIn(kSecondRoom) == 1; }, std::chrono::seconds(30))) << unreadIn(kSecondRoom);
        result["secondUnreadAt"] = epochMs();
        result["suppressedAtTheRise"] =
            platform::read(*container, realtimeConnectionManagerProvider).suppressed.count(SimplifiedPollingContext::messages) != 0;
        ASSERT_TRUE(waitLive([&] { return tile(kSecondRoom) && tile(kSecondRoom)->params().unread; }));
        result["totalRisen"] = platform::read(*container, totalUnreadCountProvider);
        // The list and the rail have no accessible id of their own: the
        // window as a whole, what of it is on screen.
        result["listBus"] = overTheBus("-");
        screenshot("realtime_two_processes_dana_second_room_unread");

        tile(kSecondRoom)->activate();
        ASSERT_TRUE(waitLive([&] { return room() && room()->chatId() == kSecondRoom; }));
        ASSERT_TRUE(waitLive([&] { return unreadIn(kSecondRoom) == 0; }, std::chrono::seconds(30))) << unreadIn(kSecondRoom);
        ASSERT_TRUE(waitLive([&] {
            return platform::read(*container, totalUnreadCountProvider) == result.value("totalBefore", -1);
        })) << platform::read(*container, totalUnreadCountProvider);
        result["secondUnreadAfter"] = unreadIn(kSecondRoom);
        result["readBus"] = overTheBus("-");
        screenshot("realtime_two_processes_dana_second_room_read");

        // The space page refreshes the space's details on a timer, never
        // its feed: only the feed stream brings his case.
        AppRouter::authenticatedRouterConfig(*container)->go("/space/" + devserver::demoSpaceId("implant-study-club"));
        const bool listed = waitLive([&] { return !topOfTheSpaceFeed().empty(); });
        if (!listed) screenshot("realtime_two_processes_dana_space_feed_not_shown");
        ASSERT_TRUE(listed) << "her space feed shows its posts";
        result["topBefore"] = topOfTheSpaceFeed();
        writeFile(fs::path(folder) / "dana.feed", "");
        ASSERT_TRUE(waitLive([&] { return topOfTheSpaceFeed() == kCaseId; }, std::chrono::seconds(30))) << topOfTheSpaceFeed();
        result["caseSeenAt"] = epochMs();
        result["feedBus"] = overTheBus("-");
        screenshot("realtime_two_processes_dana_space_feed");
    }

    std::string role, folder;
    // The backend's flag is off: no stream, the room is polled.
    bool polling = false;
    platform::ProviderSubscription held;
};

TEST_F(RealtimeMemberProcess, PlaysOneMember) {
    if (role.empty()) GTEST_SKIP() << "one member's app of the two-process journey; that journey starts it";
    const std::string origin = std::string("https://127.0.0.1:") + env("QUORVANE_RT_GRPC_PORT");
    const std::string authority = readFile(env("QUORVANE_RT_CA"));
    ASSERT_FALSE(authority.empty());
    openTheApp(1200, 860, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>()),
                           grpcTransportConfigProvider.overrideWithValue(GrpcTransportConfig{origin, "", authority}),
                           realtimeBuildConfigProvider.overrideWithValue(resolveRealtimeConfig(true, origin))});
    held = platform::listen(*container, realtimeConnectionManagerProvider, [](const auto*, const auto&) {});
    const std::string email = role == "marcus" ? "marcus.chen@quorvane.test" : "demo@quorvane.test";
    ASSERT_NO_FATAL_FAILURE(submitSignIn(email, "quorvane-demo", [&](const auto& done) { return waitLive(done); }));
    ASSERT_TRUE(waitLive([&] { return onScreen("main-page") != nullptr; }));
    const std::string roomId = devserver::demoChatRoomId("dana-marcus");
    AppRouter::authenticatedRouterConfig(*container)->go("/chat/" + roomId);
    ASSERT_TRUE(waitLive([&] { return room() && room()->shownBody() == "conversation"; }));
    if (polling) {
        EXPECT_FALSE(platform::read(*container, realtimeConnectionManagerProvider).enabled);
    } else {
        ASSERT_TRUE(waitLive([&] { return allHealthy(); }))
            << platform::read(*container, realtimeConnectionManagerProvider).toString();
    }
    writeFile(fs::path(folder) / (role + ".ready"), "");
    Json result;
    if (role == "handover") {
        ASSERT_NO_FATAL_FAILURE(handOver(roomId));
        writeFile(fs::path(folder) / (role + ".done"), "");
        return;
    }

    if (role == "marcus") {
        ASSERT_TRUE(waitLive([&] { return fileThere("go"); }, std::chrono::seconds(120)));
        // The app sends no typing notice of its own: the backend's test route types for him.
        writeFile(fs::path(folder) / "typed-at", std::to_string(epochMs()));
        httplib::Client backend("127.0.0.1", std::atoi(env("QUORVANE_RT_PORT")));
        auto typed = backend.Post("/test/realtime/typing",
                                  Json{{"chatId", roomId}, {"userId", devserver::demoMemberId("marcus-chen")}}.dump(),
                                  "application/json");
        ASSERT_TRUE(typed && typed->status == 200);
        if (!polling) ASSERT_TRUE(waitLive([&] { return fileThere("dana.typing"); }, std::chrono::seconds(30)));
        ASSERT_NO_FATAL_FAILURE(sendFromTheComposer(kMessage, "sent-at"));
        result["bus"] = overTheBus("messages-view");
        screenshot(polling ? "realtime_two_processes_marcus_polled" : "realtime_two_processes_marcus");
        if (!polling) ASSERT_NO_FATAL_FAILURE(writeAndPost(result));
        ASSERT_TRUE(waitLive([&] { return fileThere("dana.done"); }, std::chrono::seconds(150)));
    } else if (polling) {
        ASSERT_TRUE(waitLive([&] { return roomShows([](const Message& m) { return m.message == kMessage; }); },
                             std::chrono::seconds(90)));
        result["messageSeenAt"] = epochMs();
        result["typingLine"] = typingLine();
        result["bus"] = overTheBus("messages-view");
        screenshot("realtime_two_processes_dana_polled");
    } else {
        ASSERT_TRUE(waitLive([&] { return typingLine() == "Marcus is typing\u2026"; }, std::chrono::seconds(30)))
            << typingLine();
        result["typingSeenAt"] = epochMs();
        result["typingBus"] = overTheBus("chat-typing-indicator");
        screenshot("realtime_two_processes_dana_typing");
        writeFile(fs::path(folder) / "dana.typing", "");
        ASSERT_TRUE(waitLive([&] { return roomShows([](const Message& m) { return m.message == kMessage; }); },
                             std::chrono::seconds(30)));
        result["messageSeenAt"] = epochMs();
        result["suppressed"] =
            platform::read(*container, realtimeConnectionManagerProvider).suppressed.count(SimplifiedPollingContext::messages) != 0;
        result["bus"] = overTheBus("messages-view");
        screenshot("realtime_two_processes_dana_message");
        ASSERT_NO_FATAL_FAILURE(readTheSecondRoomAndTheFeed(result));
    }
    writeFile(fs::path(folder) / (role + ".result"), result.dump());
    writeFile(fs::path(folder) / (role + ".done"), "");
}

// Starts `argv` with this process's environment and `extra`.
pid_t startProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) envText.push_back(*e);
    envText.insert(envText.end(), extra.begin(), extra.end());
    std::vector<char*> args, envp;
    std::vector<std::string> argText = argv;
    for (auto& a : argText) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argText[0].c_str(), nullptr, nullptr, args.data(), envp.data()) != 0) return -1;
    return pid;
}

struct TwoApps {
    Json dana, marcus;
    std::int64_t typedAt = 0, sentAt = 0, secondSentAt = 0, casePostedAt = 0;
    bool ran = false;
};

// The backend program and the two apps, played through; `realtime` is the
// backend's setting.
void playTwoApps(const std::string& realtime, TwoApps& out,
                 const std::vector<std::string>& roles = {"dana", "marcus"}) {
    char pattern[] = "/tmp/qv-realtime-two-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    fs::create_directories(folder / "server-home");

    devserver_program::Child server;
    ASSERT_NO_FATAL_FAILURE(devserver_program::spawn(
        server,
        {"--port", "0", "--state-dir", (folder / "state").string(), "--test-faults", "--realtime-heartbeat", "1000",
         "--realtime", realtime},
        devserver_program::cleanEnvironment((folder / "server-home").string())));
    std::smatch m;
    const std::string listening = server.readLine();
    ASSERT_TRUE(std::regex_search(listening, m, std::regex(R"(127\.0\.0\.1:(\d+))"))) << listening;
    const std::string port = m[1];
    std::string grpcPort, authority;
    for (int i = 0; i < 10 && grpcPort.empty(); ++i) {
        const std::string line = server.readLine();
        if (std::regex_search(line, m, std::regex(R"(gRPC over TLS on 127\.0\.0\.1:(\d+) \(authority: ([^;]+);)"))) {
            grpcPort = m[1];
            authority = m[2];
        }
    }
    ASSERT_FALSE(grpcPort.empty());
    {
        // Their second room, made by Marcus with Dana in it.
        httplib::Client backend("127.0.0.1", std::stoi(port));
        auto signedIn = backend.Post("/sso/public/auth/v2",
                                     Json{{"email", "marcus.chen@quorvane.test"}, {"password", "quorvane-demo"}}.dump(),
                                     "application/json");
        ASSERT_TRUE(signedIn && signedIn->status == 200);
        backend.set_bearer_token_auth(Json::parse(signedIn->body).value("access_token", ""));
        auto made = backend.Post("/chat/chat_rooms",
                                 Json{{"id", kSecondRoom}, {"roomName", "Referrals"}, {"roomType", "group"}}.dump(),
                                 "application/json");
        ASSERT_TRUE(made && made->status == 200);
        auto added = backend.Post(std::string("/chat/chat_rooms/") + kSecondRoom + "/members",
                                  Json{{"userId", devserver::demoMemberId(devserver::kDemoMemberName)}}.dump(),
                                  "application/json");
        ASSERT_TRUE(added && added->status == 201);
    }
    // The server's console is not read from here on: it drains until the
    // server ends, whichever way this function is left.
    struct Drain {
        devserver_program::Child& server;
        std::thread reader{[this] {
            while (!server.readLine().empty()) {
            }
        }};
        ~Drain() {
            if (server.pid > 0) {
                ::kill(server.pid, SIGTERM);
                server.wait();
            }
            reader.join();
        }
    } drain{server};

    // Each app on this display, under a keyring and a home of its own.
    std::string display = env("DISPLAY");
    ASSERT_FALSE(display.empty());
    const std::string lent = "CTEST_RESOURCE_GROUP_0_DISPLAYS=id:" + display.substr(display.find(':') + 1) + ",slots:1";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<pid_t> apps;
    for (const std::string& role : roles) {
        const pid_t pid = startProcess(
            {QUORVANE_WITH_TEST_KEYRING, self, "--gtest_filter=RealtimeMemberProcess.PlaysOneMember"},
            {"QUORVANE_RT_ROLE=" + role, "QUORVANE_RT_PORT=" + port, "QUORVANE_RT_GRPC_PORT=" + grpcPort,
             "QUORVANE_RT_CA=" + authority, "QUORVANE_RT_DIR=" + folder.string(), lent,
             std::string("QUORVANE_RT_POLLING=") + (realtime == "off" ? "1" : "0")});
        ASSERT_GT(pid, 0);
        apps.push_back(pid);
    }
    auto waitForFile = [&](const std::string& name, std::chrono::seconds bound) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!fs::exists(folder / name) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return fs::exists(folder / name);
    };
    bool ready = true;
    for (const std::string& role : roles) ready = ready && waitForFile(role + ".ready", std::chrono::seconds(180));
    if (ready && roles.size() == 1) {
        EXPECT_TRUE(waitForFile(roles[0] + ".done", std::chrono::seconds(120)));
    } else if (ready) {
        writeFile(folder / "go", "");
        EXPECT_TRUE(waitForFile("dana.done", std::chrono::seconds(150)));
        EXPECT_TRUE(waitForFile("marcus.done", std::chrono::seconds(60)));
    } else {
        ADD_FAILURE() << "the two apps did not both sign in and open the room";
    }
    int failures = 0;
    for (pid_t pid : apps) {
        int status = 0;
        if (!ready) ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
    EXPECT_EQ(failures, 0) << "each app's own checks passed";
    if (!ready || roles.size() == 1) return;
    out.dana = Json::parse(readFile(folder / "dana.result"), nullptr, false);
    out.marcus = Json::parse(readFile(folder / "marcus.result"), nullptr, false);
    out.typedAt = std::stoll(readFile(folder / "typed-at"));
    out.sentAt = std::stoll(readFile(folder / "sent-at"));
    if (realtime == "on") {
        out.secondSentAt = std::stoll(readFile(folder / "second-sent-at"));
        out.casePostedAt = std::stoll(readFile(folder / "case-posted-at"));
    }
    out.ran = true;
    std::error_code ec;
    fs::remove_all(folder, ec);
}

TEST(RealtimeTwoMembersJourney, MarcusTypesWritesAndPostsInHisAppAndDanasAppShowsItLive) {
    TwoApps run;
    ASSERT_NO_FATAL_FAILURE(playTwoApps("on", run));
    ASSERT_TRUE(run.ran);
    const Json& dana = run.dana;
    EXPECT_LT(dana.value("typingSeenAt", std::int64_t{0}) - run.typedAt, 1000) << "his typing line within a second";
    EXPECT_LT(dana.value("messageSeenAt", std::int64_t{0}) - run.sentAt, 1000) << "his message within a second";
    EXPECT_TRUE(dana.value("suppressed", false)) << "no poll: the messages' polling was suppressed";
    EXPECT_NE(dana.value("typingBus", "").find("Marcus is typing\u2026"), std::string::npos) << dana.value("typingBus", "");
    EXPECT_NE(dana.value("bus", "").find(kMessage), std::string::npos) << dana.value("bus", "");
    EXPECT_NE(run.marcus.value("bus", "").find(std::string("You: ") + kMessage), std::string::npos)
        << run.marcus.value("bus", "");
    std::cout << "Dana's typing line over the bus:\n" << dana.value("typingBus", "") << "after "
              << dana.value("typingSeenAt", std::int64_t{0}) - run.typedAt << " ms; his message after "
              << dana.value("messageSeenAt", std::int64_t{0}) - run.sentAt << " ms\n";

    // The second room: up by his message there, down once she opened it.
    EXPECT_EQ(dana.value("secondUnreadBefore", -1), 0);
    EXPECT_LT(dana.value("secondUnreadAt", std::int64_t{0}) - run.secondSentAt, 1000) << "its count within a second";
    EXPECT_TRUE(dana.value("suppressedAtTheRise", false)) << "no poll: the messages' polling was suppressed";
    const int before = dana.value("totalBefore", -1);
    EXPECT_EQ(dana.value("totalRisen", -1), before + 1);
    EXPECT_NE(dana.value("listBus", "").find(std::string(", unread, Marcus: ") + kReferral), std::string::npos)
        << dana.value("listBus", "");
    EXPECT_NE(dana.value("listBus", "").find("Messages, " + std::to_string(before + 1) + " unread"), std::string::npos)
        << dana.value("listBus", "");
    EXPECT_EQ(dana.value("secondUnreadAfter", -1), 0);
    const std::string fallen = dana.value("readBus", "");
    if (before > 0)
        EXPECT_NE(fallen.find("Messages, " + std::to_string(before) + " unread"), std::string::npos) << fallen;
    else
        EXPECT_EQ(fallen.find("Messages, 1 unread"), std::string::npos) << fallen;
    EXPECT_EQ(fallen.find(std::string(", unread, Marcus: ") + kReferral), std::string::npos) << fallen;
    EXPECT_NE(fallen.find(kReferral), std::string::npos) << fallen;
    EXPECT_NE(run.marcus.value("secondBus", "").find(std::string("You: ") + kReferral), std::string::npos)
        << run.marcus.value("secondBus", "");

    // His case at the top of her space feed.
    EXPECT_NE(dana.value("topBefore", ""), kCaseId);
    EXPECT_LT(dana.value("caseSeenAt", std::int64_t{0}) - run.casePostedAt, 1000) << "his case within a second";
    EXPECT_NE(dana.value("feedBus", "").find(kCaseTitle), std::string::npos) << dana.value("feedBus", "");
    std::cout << "the second room's count after " << dana.value("secondUnreadAt", std::int64_t{0}) - run.secondSentAt
              << " ms; his case on top of her feed after " << dana.value("caseSeenAt", std::int64_t{0}) - run.casePostedAt
              << " ms\n";
}

// One window, two members one after the other, in a process of its own.
TEST(RealtimeTwoMembersJourney, SignOutEndsTheStreamsAndTheNextMemberOnTheWindowGetsNothingOfTheLast) {
    TwoApps run;
    ASSERT_NO_FATAL_FAILURE(playTwoApps("on", run, {"handover"}));
}

// The backend started with --realtime off: the apps open no stream, no
// typing line shows, and his message still reaches her by polling.
TEST(RealtimeTwoMembersJourney, WithTheRealtimeFlagOffHisMessageReachesHerByPolling) {
    TwoApps run;
    ASSERT_NO_FATAL_FAILURE(playTwoApps("off", run));
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.dana.value("typingLine", "x"), "") << "no stream carried his typing";
    EXPECT_NE(run.dana.value("bus", "").find(kMessage), std::string::npos) << run.dana.value("bus", "");
    std::cout << "by polling after " << run.dana.value("messageSeenAt", std::int64_t{0}) - run.sentAt << " ms\n";
}

}  // namespace
