// A member by keyboard, pointer and screen reader on the landed screens:
// the application wired as main wires it, in a real window against the
// local backend. Tab from the feed's first card reaches its like, comment
// and share targets and Enter likes; a press on the like target likes and
// stays on the feed; after asking Veska from the floating launcher the next
// keys land in Veska's composer; saving Edit profile keeps the photo; a
// sign-out logs no error. Then every landed screen is read over the
// accessibility bus by another process: no name is an icon's, an id or a
// wire value, and the toolkit logs no critical or warning meanwhile.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <mutex>
#include <regex>
#include <set>

#include "app/config/router/app_router.h"
#include "app/config/router/records/feature_locations.h"
#include "app/config/router/records/main.h"
#include "app/core/errors/developer_log.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/chat/components/message_bubble.h"
#include "app/views/comments/comments_controller.h"
#include "app/views/profile/view/profile_page.h"
#include "app/views/profile/view/profile_settings_page.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "tests/app/views/themed_screenshot.h"
#include "devserver/areas/chat/chat_api.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "tests/app/views/a11y/atspi_probe_run.h"
#include "tests/platform/ui/display_server_input.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

// Criticals and warnings of every log domain, as they are written.
struct ToolkitLog {
    std::mutex mutex;
    std::vector<std::string> lines;
    static ToolkitLog& instance() {
        static ToolkitLog log;
        static const bool installed = [] {
            g_log_set_writer_func(
                [](GLogLevelFlags level, const GLogField* fields, gsize n, gpointer) {
                    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
                        std::string domain, message;
                        for (gsize i = 0; i < n; ++i) {
                            const std::string key = fields[i].key;
                            if (fields[i].length != -1) continue;
                            if (key == "GLIB_DOMAIN") domain = static_cast<const char*>(fields[i].value);
                            if (key == "MESSAGE") message = static_cast<const char*>(fields[i].value);
                        }
                        std::lock_guard lock(log.mutex);
                        log.lines.push_back(domain + ((level & G_LOG_LEVEL_CRITICAL) ? "-CRITICAL " : "-WARNING ") +
                                            message);
                    }
                    return g_log_writer_default(level, fields, n, nullptr);
                },
                nullptr, nullptr);
            return true;
        }();
        (void)installed;
        return log;
    }
    void clear() {
        std::lock_guard lock(mutex);
        lines.clear();
    }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
};

using BusNode = a11y_probe::TreeNode;

template <class W>
std::vector<W*> everyOf(Gtk::Widget* root, bool mappedOnly = true) {
    std::vector<W*> out;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (!w || (mappedOnly && !w->get_mapped())) return;
        if (auto* t = dynamic_cast<W*>(w)) out.push_back(t);
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children()) walk(child);
    };
    walk(root);
    return out;
}

bool inside(Gtk::Widget* w, Gtk::Widget* root) {
    for (; w; w = w->get_parent())
        if (w == root) return true;
    return false;
}

Gtk::Widget* namedUnder(Gtk::Widget* root, const std::string& name) {
    for (Gtk::Widget* w : everyOf<Gtk::Widget>(root))
        if (w->get_name() == name) return w;
    return nullptr;
}

class MemberJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        ToolkitLog::instance();
        backendSettings["assistant-pause"] = "0";
        AuthViewTest::SetUp();
        wireAsTheStartUp();
    }
    void TearDown() override {
        DeveloperLog::setSink(nullptr);
        AuthViewTest::TearDown();
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    bool waitFor(const std::function<bool()>& done) { return waitAnsweringInRealTime(done); }
    void start(int width = 1440, int height = 900) {
        openTheApp(width, height);
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    }
    // A key from the keyboard, through the display server to the focus.
    void settleFor(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            loop.advance(std::chrono::milliseconds(20));
            loop.runUntilIdle();
            while (gtk_events_pending()) gtk_main_iteration_do(false);
        }
    }
    void key(guint keyval) {
        ASSERT_TRUE(quorvane::testing::keyThroughTheDisplayServer(window->get_window()->gobj(), keyval));
        settleFor(25);
    }
    // Tab, then the loop until the focus has moved (the display server may
    // deliver late on a loaded machine).
    void tab() {
        Gtk::Widget* before = window->get_focus();
        ASSERT_TRUE(quorvane::testing::keyThroughTheDisplayServer(window->get_window()->gobj(), GDK_KEY_Tab));
        const gint64 until = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
        while (window->get_focus() == before && g_get_monotonic_time() < until) settleFor(1);
        settleFor(5);
    }
    std::vector<PostableTile*> tiles() { return everyOf<PostableTile>(window.get()); }
    PostableTile* tileOf(const std::string& id) {
        for (PostableTile* t : tiles())
            if (t->post()->id() == id) return t;
        return nullptr;
    }
    bool likedOnScreen(const std::string& id) {
        PostableTile* t = tileOf(id);
        Gtk::Widget* like = t ? namedUnder(t, "postable-like") : nullptr;
        return like && like->get_style_context()->has_class("liked");
    }
    // The whole window as another process reads it over the bus.
    std::vector<BusNode> overTheBus() {
        std::string failure;
        auto text = a11y_probe::run(QUORVANE_ATSPI_TREE_PROBE, {"-"}, [&](const auto& done) { return waitFor(done); },
                                    &failure);
        if (!text) {
            ADD_FAILURE() << failure;
            return {};
        }
        return a11y_probe::treeNodesOf(*text);
    }
    // The glyph names the window's icons draw, which must never be read out.
    std::set<std::string> iconNames() {
        std::set<std::string> out;
        for (MIcon* icon : everyOf<MIcon>(window.get(), false)) {
            out.insert(icon->iconName());
            out.insert(icon->get_text());
        }
        return out;
    }
    // Why `name` is not for a member's ears, or empty.
    static std::string internalName(const std::string& name, const std::set<std::string>& icons) {
        static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
        static const std::regex snake("^[a-z0-9]+(_[a-z0-9]+)+$");
        static const std::regex themed("^[a-z0-9]+(-[a-z0-9]+)*-symbolic$");
        if (name.empty()) return {};
        if (icons.count(name)) return "an icon's name";
        if (std::regex_search(name, uuid)) return "an id";
        if (std::regex_match(name, snake)) return "a wire value";
        if (std::regex_match(name, themed)) return "a themed icon's name";
        return {};
    }
    // Reads the screen over the bus and reports every internal name.
    void walk(const std::string& screen) {
        SCOPED_TRACE(screen);
        settleFor(10);
        const auto icons = iconNames();
        const auto nodes = overTheBus();
        EXPECT_GT(nodes.size(), 20u) << "the bus shows the window";
        for (const BusNode& n : nodes) {
            if (n.depth == 0) continue;  // the program, named by its file
            const std::string why = internalName(n.name, icons);
            EXPECT_TRUE(why.empty()) << screen << ": a " << n.role << " named \"" << n.name << "\" (" << why
                                     << ", id \"" << n.id << "\")";
        }
        for (const std::string& line : ToolkitLog::instance().taken()) ADD_FAILURE() << screen << ": " << line;
    }
    void go(const std::string& location, const std::function<bool()>& shown) {
        router().go(location);
        ASSERT_TRUE(waitFor(shown)) << location;
    }
};

// A widget's rectangle in its window.
Gdk::Rectangle inWindow(Gtk::Widget& w) {
    int x = 0, y = 0;
    w.translate_coordinates(*w.get_toplevel(), 0, 0, x, y);
    return Gdk::Rectangle(x, y, w.get_allocated_width(), w.get_allocated_height());
}

// The part of `w` its scrolled window shows, in the window; empty when none.
Gdk::Rectangle shownPart(Gtk::Widget& w) {
    Gdk::Rectangle r = inWindow(w);
    for (Gtk::Widget* p = w.get_parent(); p; p = p->get_parent())
        if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(p)) {
            bool any = false;
            r.intersect(inWindow(*scroller), any);
            if (!any) return Gdk::Rectangle(0, 0, 0, 0);
        }
    return r;
}

bool overlaps(const Gdk::Rectangle& a, const Gdk::Rectangle& b) {
    return a.get_width() > 0 && a.get_height() > 0 && b.get_width() > 0 && b.get_height() > 0 &&
           a.get_x() < b.get_x() + b.get_width() && b.get_x() < a.get_x() + a.get_width() &&
           a.get_y() < b.get_y() + b.get_height() && b.get_y() < a.get_y() + a.get_height();
}

std::string rectText(const Gdk::Rectangle& r) {
    return std::to_string(r.get_x()) + "," + std::to_string(r.get_y()) + " " + std::to_string(r.get_width()) + "x" +
           std::to_string(r.get_height());
}

// Scrolls each scrolled window around `w`, innermost first, until `w` lies
// wholly inside it, as a member scrolls a control into sight before
// pressing it.
void scrollIntoSight(Gtk::Widget& w) {
    for (Gtk::Widget* p = w.get_parent(); p; p = p->get_parent()) {
        auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(p);
        if (!scroller) continue;
        int x = 0, y = 0;
        if (!w.translate_coordinates(*scroller, 0, 0, x, y)) continue;
        const int shown = scroller->get_allocated_height();
        if (y >= 0 && y + w.get_allocated_height() <= shown) continue;
        auto adjustment = scroller->get_vadjustment();
        const double to = adjustment->get_value() + y - (shown - w.get_allocated_height()) / 2.0;
        adjustment->set_value(std::clamp(to, adjustment->get_lower(),
                                         adjustment->get_upper() - adjustment->get_page_size()));
    }
}

}  // namespace

TEST_F(MemberJourneyTest, TabFromTheFirstCardReachesItsTargetsEnterLikesAndAPressOnTheHeartLikes) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitFor([&] { return !tiles().empty() && onScreen("feed-page"); }));
    PostableTile* first = tiles().front();
    const std::string id = first->post()->id();
    const bool wasLiked = likedOnScreen(id);
    first->grab_focus();
    settleFor(5);
    ASSERT_TRUE(first->has_focus());

    // Tab walks into the card: its targets in order, each its own control.
    std::vector<std::string> reached;
    for (int i = 0; i < 8; ++i) {
        ASSERT_NO_FATAL_FAILURE(tab());
        Gtk::Widget* focus = window->get_focus();
        if (!focus || !inside(focus, tileOf(id))) {
            std::string path;
            for (Gtk::Widget* w = focus; w; w = w->get_parent()) path += std::string(G_OBJECT_TYPE_NAME(w->gobj())) + ":" + w->get_name().raw() + " < ";
            ADD_FAILURE() << "left the card for " << path;
            break;
        }
        reached.push_back(focus->get_name());
        if (reached.back() == "postable-share") break;
    }
    const auto at = [&](const std::string& name) {
        return std::find(reached.begin(), reached.end(), name) - reached.begin();
    };
    ASSERT_LT(at("postable-like"), static_cast<long>(reached.size())) << ::testing::PrintToString(reached);
    EXPECT_LT(at("postable-like"), at("postable-comment")) << ::testing::PrintToString(reached);
    EXPECT_LT(at("postable-comment"), at("postable-share")) << ::testing::PrintToString(reached);
    EXPECT_LT(at("postable-share"), static_cast<long>(reached.size())) << ::testing::PrintToString(reached);

    // Enter on the like target likes the post, and the feed stays.
    Gtk::Widget* like = namedUnder(tileOf(id), "postable-like");
    ASSERT_NE(like, nullptr);
    like->grab_focus();
    settleFor(5);
    const auto likeWrites = [&] { return requestsTo("POST /follows") + requestsTo("DELETE /follows"); };
    const std::size_t writesBefore = likeWrites();
    ASSERT_NO_FATAL_FAILURE(key(GDK_KEY_Return));
    ASSERT_TRUE(waitFor([&] { return likedOnScreen(id) != wasLiked; })) << "Enter on the like target";
    ASSERT_TRUE(waitFor([&] { return likeWrites() > writesBefore; }));
    settleFor(10);
    EXPECT_EQ(router().location(), "/");

    // A press on the heart toggles it back and does not open the case.
    // The feed may draw the card anew meanwhile (a loaded machine): the
    // press is made again where the heart is then, never elsewhere.
    bool toggledBack = false;
    for (int attempt = 0; attempt < 3 && !toggledBack && router().location() == "/"; ++attempt) {
        like = namedUnder(tileOf(id), "postable-like");
        ASSERT_NE(like, nullptr);
        // The first card may be tall (a case with its photos): its heart is
        // pressed where the member sees it.
        scrollIntoSight(*like);
        settleFor(5);
        like = namedUnder(tileOf(id), "postable-like");
        ASSERT_NE(like, nullptr);
        const Gdk::Rectangle shown = shownPart(*like);
        ASSERT_TRUE(overlaps(shown, Gdk::Rectangle(0, 0, window->get_width(), window->get_height())))
            << "the heart is out of sight at " << rectText(inWindow(*like));
        const int x = shown.get_x() + shown.get_width() / 2, y = shown.get_y() + shown.get_height() / 2;
        ASSERT_TRUE(quorvane::testing::clickThroughTheDisplayServer(window->get_window()->gobj(), x, y));
        const gint64 until = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
        while (!(toggledBack = likedOnScreen(id) == wasLiked) && router().location() == "/" &&
               g_get_monotonic_time() < until)
            settleFor(1);
    }
    EXPECT_TRUE(toggledBack) << "a press on the heart";
    EXPECT_EQ(router().location(), "/");

    // The comment target opens the case at its comments.
    Gtk::Widget* comment = nullptr;
    ASSERT_TRUE(waitFor([&] {
        PostableTile* t = tileOf(id);
        return t && (comment = namedUnder(t, "postable-comment")) != nullptr;
    }));
    EXPECT_TRUE(comment->get_sensitive());
    dynamic_cast<Gtk::Button*>(comment)->clicked();
    ASSERT_TRUE(waitFor([&] { return router().location().rfind("/case/" + id, 0) == 0; })) << router().location();
    EXPECT_NE(router().location().find("scroll-to-comments=true"), std::string::npos) << router().location();
}

TEST_F(MemberJourneyTest, AfterAskingVeskaFromTheLauncherTheNextKeysLandInHerComposer) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto* pill = dynamic_cast<Gtk::Button*>(onScreen("floating_launcher_pill"));
    ASSERT_NE(pill, nullptr);
    pill->clicked();
    ASSERT_TRUE(waitFor([&] { return onScreen("floating_launcher_popover") != nullptr; }));
    auto fields = everyOf<Gtk::TextView>(onScreen("floating_launcher_popover"));
    ASSERT_FALSE(fields.empty());
    fields.front()->get_buffer()->set_text("What is a crown lengthening?");
    settleFor(5);
    auto* send = dynamic_cast<Gtk::Button*>(onScreen("launcher_hero_send"));
    ASSERT_NE(send, nullptr);
    send->clicked();
    ASSERT_TRUE(waitFor([&] { return router().location() == "/?tab=veska" && onScreen("veska-chat-page"); }))
        << router().location();
    settleFor(25);
    // A follow-up typed at once goes to Veska's composer.
    ASSERT_NO_FATAL_FAILURE(key(GDK_KEY_w));
    ASSERT_NO_FATAL_FAILURE(key(GDK_KEY_h));
    ASSERT_NO_FATAL_FAILURE(key(GDK_KEY_y));
    auto composers = everyOf<Gtk::TextView>(onScreen("veska-chat-page"));
    bool typedThere = false;
    for (Gtk::TextView* t : composers) typedThere = typedThere || t->get_buffer()->get_text() == "why";
    EXPECT_TRUE(typedThere) << "focus: " << (window->get_focus() ? window->get_focus()->get_name().raw() : "none");
}

TEST_F(MemberJourneyTest, BackFromACaseTheFocusIsOnItsCardAndARoomOpensWithItsComposerFocused) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitFor([&] { return !tiles().empty() && onScreen("feed-page"); }));
    PostableTile* first = tiles().front();
    const std::string id = first->post()->id();
    first->grab_focus();
    settleFor(5);
    ASSERT_NO_FATAL_FAILURE(key(GDK_KEY_Return));
    ASSERT_TRUE(waitFor([&] { return onScreen("case-detail-page") != nullptr; })) << router().location();
    settleFor(25);
    ASSERT_NO_FATAL_FAILURE(key(GDK_KEY_Escape));
    ASSERT_TRUE(waitFor([&] { return router().location() == "/" && !onScreen("case-detail-page"); }))
        << router().location();
    settleFor(10);
    Gtk::Widget* focus = window->get_focus();
    ASSERT_NE(focus, nullptr) << "nothing focused back on the feed";
    EXPECT_TRUE(inside(focus, tileOf(id))) << focus->get_name();

    router().go("/chat/" + devserver::demoChatRoomId("dana-marcus"));
    ASSERT_TRUE(waitFor([&] { return onScreen("messages-page") && !everyOf<Gtk::TextView>(onScreen("messages-page")).empty(); }));
    settleFor(25);
    focus = window->get_focus();
    ASSERT_NE(focus, nullptr);
    EXPECT_NE(dynamic_cast<Gtk::TextView*>(focus), nullptr) << focus->get_name();
    EXPECT_TRUE(inside(focus, onScreen("messages-page")));
}

TEST_F(MemberJourneyTest, AFeedCardCountsACommentJustPosted) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitFor([&] { return !tiles().empty() && onScreen("feed-page"); }));
    PostablePtr post;
    for (PostableTile* t : tiles())
        if (t->post()->postKind() == PostKind::cases) post = t->post();
    ASSERT_TRUE(post);
    const std::string id = post->id();
    const auto commentLabel = [&] {
        PostableTile* t = tileOf(id);
        Gtk::Widget* comment = t ? namedUnder(t, "postable-comment") : nullptr;
        return comment ? accessibleName(*comment) : std::string();
    };
    ASSERT_TRUE(waitFor([&] { return tileOf(id) && tileOf(id)->post()->isDetailsFetched(); }));
    const int before = tileOf(id)->post()->commentCount().value_or(0);
    // The comments as the case page holds them while it is open.
    platform::ProviderSubscription open =
        platform::listen(*container, commentsControllerProvider(id), [](auto*, auto&) {});
    ASSERT_TRUE(waitFor([&] {
        const auto v = platform::read(*container, commentsControllerProvider(id));
        return v.valueOrNull() && v.valueOrNull()->status == StateStatus::success;
    }));
    auto comments = platform::notifier(*container, commentsControllerProvider(id));
    auto adding = comments->add(Comment{"4f1c2a9e-1d2b-4c3d-9e8f-0a1b2c3d4e5f", "", id, platform::Clock::system().now(),
                                        CommentType::general, std::string("Nice margins.")},
                                post->ownerId(), PostKind::cases);
    ASSERT_TRUE(waitFor([&] { return adding.isReady(); }));
    EXPECT_EQ(adding.get(), CommentAddOutcome::posted);
    const int after = before + 1;
    const std::string expected = "Comment, " + std::to_string(after) + (after == 1 ? " comment" : " comments");
    EXPECT_TRUE(waitFor([&] { return commentLabel() == expected; })) << commentLabel();
}

// Dana leaves half a message in her room with Marcus, opens another room
// and comes back to it; after she signs out Marcus opens the same room and
// finds an empty composer.
TEST_F(MemberJourneyTest, ARoomKeepsItsUnsentTextForTheSessionAndTheNextMemberFindsNone) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string marcus = devserver::demoChatRoomId("dana-marcus");
    const std::string planning = devserver::demoChatRoomId("implant-planning");
    const auto composerOf = [&](const std::string& room) -> Gtk::TextView* {
        for (Gtk::Widget* page : viewtest::findAll(window.get(), "messages-page"))
            if (page->get_mapped())
                for (Gtk::TextView* t : everyOf<Gtk::TextView>(page))
                    if (t->get_name() == "composer-text") return t;
        (void)room;
        return nullptr;
    };
    const auto openRoom = [&](const std::string& room) {
        router().go("/chat/" + room);
        return waitFor([&] { return router().location() == "/chat/" + room && composerOf(room) != nullptr; });
    };
    ASSERT_TRUE(openRoom(marcus));
    composerOf(marcus)->get_buffer()->set_text("About the crown on 30, I think");
    settleFor(5);
    ASSERT_TRUE(openRoom(planning));
    EXPECT_EQ(composerOf(planning)->get_buffer()->get_text(), "") << "each room its own text";
    ASSERT_TRUE(openRoom(marcus));
    EXPECT_EQ(composerOf(marcus)->get_buffer()->get_text(), "About the crown on 30, I think");

    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(waitFor([&] { return signingOut.isReady() && loginPage() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("marcus.chen@quorvane.test", kDemoPassword,
                                                   [&](const auto& done) { return waitFor(done); }));
    ASSERT_TRUE(openRoom(marcus));
    EXPECT_EQ(composerOf(marcus)->get_buffer()->get_text(), "") << "nothing of Dana's";
}

TEST_F(MemberJourneyTest, SavingEditProfileKeepsTheMembersPhoto) {
    ASSERT_NO_FATAL_FAILURE(start());
    const auto profile = [&] { return dynamic_cast<ProfilePage*>(onScreen("profile-page")); };
    PersonalProfilePageRoute{}.go(router());
    ASSERT_TRUE(waitFor([&] { return profile() && profile()->viewed(); }));
    ASSERT_TRUE(profile()->viewed()->photo) << "the demo member has a photo";
    const std::string photoId = profile()->viewed()->photo->id;
    auto* edit = dynamic_cast<Gtk::Button*>(onScreen("profile-edit"));
    ASSERT_NE(edit, nullptr);
    edit->clicked();
    const auto settings = [&] { return dynamic_cast<ProfileSettingsPage*>(onScreen("profile-settings-page")); };
    ASSERT_TRUE(waitFor([&] { return settings() && settings()->shown() == ProfileSettingsPage::Shown::tabs; }));
    settings()->bio->set_text("Restorative dentist, Ann Arbor.");
    auto* save = dynamic_cast<Gtk::Button*>(onScreen("profile_settings_save"));
    ASSERT_NE(save, nullptr);
    save->clicked();
    ASSERT_TRUE(waitFor([&] {
        return !settings() && profile() && profile()->viewed() &&
               profile()->viewed()->bio == std::optional<std::string>("Restorative dentist, Ann Arbor.");
    }));
    ASSERT_TRUE(profile()->viewed()->photo);
    EXPECT_EQ(profile()->viewed()->photo->id, photoId);
}

TEST_F(MemberJourneyTest, ASignOutLogsNoError) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::vector<std::string> errors;
    DeveloperLog::setSink([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::error) errors.push_back(line);
    });
    ASSERT_TRUE(waitFor([&] { return !tiles().empty(); }));
    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(waitFor([&] { return signingOut.isReady() && loginPage() != nullptr; }));
    settleFor(25);
    DeveloperLog::setSink(nullptr);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

// The floating launcher keeps clear of what the member uses: a room's last
// message and the space list's chevrons, at the narrowest wide window and
// at a full one.
class LauncherClearanceJourneyTest : public MemberJourneyTest, public ::testing::WithParamInterface<int> {
protected:
    // The launcher's button where it is drawn, or none when it is hidden.
    std::optional<Gdk::Rectangle> launcherButton() {
        auto* pill = onScreen("floating_launcher_pill");
        if (!pill || !pill->get_is_drawable()) return std::nullopt;
        return inWindow(*pill);
    }
    // Each chevron of the page that shows, and where.
    std::vector<Gdk::Rectangle> shownChevrons(Gtk::Widget* page) {
        std::vector<Gdk::Rectangle> out;
        for (MIcon* icon : everyOf<MIcon>(page, false))
            if (icon->iconName() == "chevron_right" && icon->get_is_drawable()) {
                const Gdk::Rectangle r = shownPart(*icon);
                if (r.get_width() > 0 && r.get_height() > 0) out.push_back(r);
            }
        return out;
    }
    // Until what `read` gives has stayed the same over ten rounds.
    bool waitStill(const std::function<std::string()>& read) {
        std::string before = read();
        int still = 0;
        return waitFor([&] {
            settleFor(2);
            const std::string now = read();
            still = now == before && !now.empty() ? still + 1 : 0;
            before = now;
            return still >= 10;
        });
    }
    void scrollAll(Gtk::Widget* page, double to) {
        for (Gtk::ScrolledWindow* s : everyOf<Gtk::ScrolledWindow>(page)) {
            auto a = s->get_vadjustment();
            a->set_value(to < 0 ? a->get_upper() - a->get_page_size() : to);
        }
        settleFor(20);
    }
};

TEST_P(LauncherClearanceJourneyTest, TheLauncherCoversNeitherARoomsLastMessageNorASpaceRowsChevron) {
    const int width = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(width, 900));
    ASSERT_TRUE(waitFor([&] { return !tiles().empty(); }));

    ASSERT_NO_FATAL_FAILURE(go("/chat/" + devserver::demoChatRoomId("dana-marcus"), [&] {
        Gtk::Widget* room = onScreen("messages-page");
        return room && !everyOf<MessageBubble>(room).empty();
    }));
    settleFor(40);
    // The room opens with its composer focused, which hides the launcher; a
    // click on the conversation takes the focus away and the button shows.
    window->unset_focus();
    ASSERT_TRUE(waitFor([&] { return launcherButton().has_value(); }));
    Gtk::Widget* room = onScreen("messages-page");
    const auto lastMessage = [&] {
        std::optional<Gdk::Rectangle> last;
        for (MessageBubble* b : everyOf<MessageBubble>(room)) {
            if (!b->get_is_drawable()) continue;
            const Gdk::Rectangle r = shownPart(*b);
            if (r.get_height() > 0 && (!last || r.get_y() > last->get_y())) last = r;
        }
        return last;
    };
    const auto newestClear = [&](const std::string& when) {
        ASSERT_TRUE(waitStill([&] { return lastMessage() ? rectText(*lastMessage()) : std::string(); })) << when;
        const auto last = lastMessage();
        ASSERT_TRUE(last) << when;
        const auto button = launcherButton();
        ASSERT_TRUE(button) << when;
        EXPECT_FALSE(overlaps(*last, *button))
            << when << ": the last message " << rectText(*last) << " under the launcher " << rectText(*button);
    };
    ASSERT_NO_FATAL_FAILURE(newestClear("opened"));
    viewtest::screenshotIfAsked(*window, "launcher_room_" + std::to_string(width));
    // A message sent scrolls to the newest, which stays clear of the button.
    const std::size_t before = everyOf<MessageBubble>(room).size();
    Gtk::TextView* composer = nullptr;
    for (Gtk::TextView* t : everyOf<Gtk::TextView>(room))
        if (t->get_name() == "composer-text") composer = t;
    ASSERT_NE(composer, nullptr);
    composer->get_buffer()->set_text("The margins look fine from here.");
    auto* send = dynamic_cast<Gtk::Button*>(namedUnder(room, "composer-send-button"));
    ASSERT_NE(send, nullptr);
    send->clicked();
    ASSERT_TRUE(waitFor([&] { return everyOf<MessageBubble>(room).size() > before; }));
    window->unset_focus();
    ASSERT_TRUE(waitFor([&] { return launcherButton().has_value(); }));
    ASSERT_NO_FATAL_FAILURE(newestClear("after sending"));
    viewtest::screenshotIfAsked(*window, "launcher_room_sent_" + std::to_string(width));

    MainPageRoute spaces;
    spaces.tab = "spaces";
    ASSERT_NO_FATAL_FAILURE(go(spaces.location(), [&] {
        Gtk::Widget* page = onScreen("spaces-page");
        return page && !shownChevrons(page).empty();
    }));
    settleFor(40);
    Gtk::Widget* page = onScreen("spaces-page");
    for (const double at : {0.0, -1.0}) {
        scrollAll(page, at);
        ASSERT_TRUE(waitStill([&] {
            std::string all;
            for (const auto& c : shownChevrons(page)) all += rectText(c) + ";";
            return all;
        }));
        const auto over = launcherButton();
        const auto chevrons = shownChevrons(page);
        EXPECT_TRUE(over) << "the launcher shows over the spaces";
        EXPECT_FALSE(chevrons.empty());
        if (over)
            for (const Gdk::Rectangle& c : chevrons)
                EXPECT_FALSE(overlaps(c, *over)) << "a chevron " << rectText(c) << " under the launcher " << rectText(*over)
                                                 << (at < 0 ? " at the end" : " at the top");
        viewtest::screenshotIfAsked(*window, "launcher_spaces_" + std::to_string(width) + (at < 0 ? "_end" : "_top"));
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, LauncherClearanceJourneyTest, ::testing::Values(900, 1440),
                         [](const ::testing::TestParamInfo<int>& info) { return "Wide" + std::to_string(info.param); });

TEST_F(MemberJourneyTest, EveryLandedScreenReadsWithoutInternalNamesOrToolkitFaults) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitFor([&] { return !tiles().empty(); }));
    // The launcher opened once: what it leaves behind is read as well.
    auto* pill = dynamic_cast<Gtk::Button*>(onScreen("floating_launcher_pill"));
    ASSERT_NE(pill, nullptr);
    pill->clicked();
    ASSERT_TRUE(waitFor([&] { return onScreen("floating_launcher_popover") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(key(GDK_KEY_Escape));
    ToolkitLog::instance().clear();

    ASSERT_NO_FATAL_FAILURE(walk("feed"));
    {
        // A card reads as its title with its three targets inside it.
        PostableTile* first = tiles().front();
        const std::string title = PostableTile::titleOf(*first->post());
        const auto nodes = overTheBus();
        std::vector<std::string> under;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].name != title || nodes[i].role != "push button") continue;
            for (std::size_t j = i + 1; j < nodes.size() && nodes[j].depth > nodes[i].depth; ++j)
                if (nodes[j].depth == nodes[i].depth + 1) under.push_back(nodes[j].name);
            break;
        }
        std::set<std::string> targets;
        for (const auto& n : under)
            for (const char* t : {"Like", "Liked", "Comment", "Share"})
                if (n.rfind(t, 0) == 0) targets.insert(n.substr(0, n.find(',')));
        EXPECT_TRUE(targets.count("Share") && targets.count("Comment") &&
                    (targets.count("Like") || targets.count("Liked")))
            << title << ": " << ::testing::PrintToString(under);
    }

    const std::string caseId = devserver::demoCaseId("crown-upper-molar");
    ASSERT_NO_FATAL_FAILURE(go("/case/" + caseId, [&] { return onScreen("case-detail-page") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(walk("case"));
    ASSERT_NO_FATAL_FAILURE(go(CreateCasePageRoute{}.location(), [&] { return onScreen("create-case-page") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(walk("Create Case"));
    MainPageRoute spaces;
    spaces.tab = "spaces";
    ASSERT_NO_FATAL_FAILURE(go(spaces.location(), [&] { return onScreen("spaces-page") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(walk("spaces"));
    ASSERT_NO_FATAL_FAILURE(go("/space/" + devserver::demoSpaceId("implant-study-club"),
                               [&] { return onScreen("space-detail-view") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(walk("a space"));
    ASSERT_NO_FATAL_FAILURE(go("/space/" + devserver::demoSpaceId("reyes-dental"),
                               [&] { return onScreen("space-welcome-headline") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(walk("a space without posts"));
    MainPageRoute messages;
    messages.tab = "messages";
    ASSERT_NO_FATAL_FAILURE(go(messages.location(), [&] { return onScreen("chats-page") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(walk("Messages"));
    ASSERT_NO_FATAL_FAILURE(go("/chat/" + devserver::demoChatRoomId("dana-marcus"),
                               [&] { return onScreen("messages-page") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(walk("a room"));
    MainPageRoute veska;
    veska.tab = "veska";
    ASSERT_NO_FATAL_FAILURE(go(veska.location(), [&] { return onScreen("veska-chat-page") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(walk("Veska"));
    ASSERT_NO_FATAL_FAILURE(go(PersonalProfilePageRoute{}.location(), [&] {
        auto* p = dynamic_cast<ProfilePage*>(onScreen("profile-page"));
        return p && p->viewed();
    }));
    ASSERT_NO_FATAL_FAILURE(walk("profile"));
    ASSERT_NO_FATAL_FAILURE(go("/account/settings", [&] {
        auto* s = dynamic_cast<ProfileSettingsPage*>(onScreen("profile-settings-page"));
        return s && s->shown() == ProfileSettingsPage::Shown::tabs;
    }));
    ASSERT_NO_FATAL_FAILURE(walk("Edit profile"));
    ASSERT_NO_FATAL_FAILURE(go(FeatureLocations::grading(), [&] { return onScreen("grading-queue-page") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(walk("To grade"));
}
