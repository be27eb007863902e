// The main road through the application wired like main, in a real window
// against the local backend: the feed, a case, Spaces, a space, Messages,
// a room, Veska, the profile and To grade, each opened in turn as the demo
// member, asking after the popovers each page showed once it has gone, as a
// screen reader does. The walk leaves the log as a person running the app
// sees it: without a critical message or a warning from the toolkit or GLib.
#include <atk/atk.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/app/config/quorvane_app/app_journey.h"

#include "app/config/router/app_router.h"
#include "app/config/router/records/cases.h"
#include "app/config/router/records/feature_locations.h"
#include "app/config/router/records/chats.h"
#include "app/config/router/records/main.h"
#include "app/config/router/records/spaces.h"
#include "app/config/router/records/users.h"
#include "devserver/areas/chat/chat_api.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/spaces/spaces_api.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

// The toolkit's and GLib's critical messages and warnings, kept as they
// are written; the process's one log writer, installed once.
struct ToolkitLog {
    std::mutex mutex;
    std::vector<std::string> problems;

    static ToolkitLog& instance() {
        static ToolkitLog* log = [] {
            auto* l = new ToolkitLog;
            g_log_set_writer_func(&ToolkitLog::write, l, nullptr);
            return l;
        }();
        return *log;
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(problems, {});
    }

private:
    static bool fromTheToolkit(const char* domain) {
        if (!domain) return false;
        const std::string d(domain);
        for (const char* prefix : {"Gtk", "Gdk", "GLib", "GLib-GObject", "GLib-GIO", "Pango", "Atk", "GdkPixbuf"})
            if (d == prefix) return true;
        return false;
    }
    static GLogWriterOutput write(GLogLevelFlags level, const GLogField* fields, gsize n, gpointer data) {
        auto* self = static_cast<ToolkitLog*>(data);
        const char* domain = nullptr;
        const char* message = "";
        for (gsize i = 0; i < n; ++i) {
            if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0) domain = static_cast<const char*>(fields[i].value);
            if (g_strcmp0(fields[i].key, "MESSAGE") == 0) message = static_cast<const char*>(fields[i].value);
        }
        if ((level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) && fromTheToolkit(domain)) {
            std::lock_guard lock(self->mutex);
            self->problems.push_back(std::string(domain) + ": " + (message ? message : ""));
        }
        return g_log_writer_default(level, fields, n, data);
    }
};

class MainRoadLogJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        ToolkitLog::instance();
        AuthViewTest::SetUp();
        wireAsTheStartUp();
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    void TearDown() override {
        for (AtkObject* a : heldAccessibles) g_object_unref(a);
        AuthViewTest::TearDown();
    }
    // The accessibles of the popovers in the window now: a screen reader
    // holds on to what it has seen and asks after it later.
    void holdPopoverAccessibles() {
        std::function<void(GtkWidget*)> walk = [&](GtkWidget* w) {
            if (GTK_IS_POPOVER(w)) heldAccessibles.push_back(ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(w))));
            if (GTK_IS_CONTAINER(w))
                gtk_container_forall(
                    GTK_CONTAINER(w),
                    [](GtkWidget* child, gpointer f) { (*static_cast<std::function<void(GtkWidget*)>*>(f))(child); },
                    &walk);
        };
        walk(GTK_WIDGET(window->gobj()));
    }
    void askAfterHeldAccessibles() {
        for (AtkObject* a : heldAccessibles) g_object_unref(atk_object_ref_state_set(a));
    }
    // Opens `location`, waits for `shown` and a little longer for what the
    // page loads after it, asks after what the pages before showed, and
    // says what the log got meanwhile.
    void visit(const std::string& what, const std::string& location, const std::string& shown) {
        SCOPED_TRACE(what);
        holdPopoverAccessibles();
        router().go(location);
        EXPECT_TRUE(runAdvancing([&] { return onScreen(shown) != nullptr; })) << what << " at " << router().location();
        for (int i = 0; i < 20; ++i) {
            loop.advance(std::chrono::milliseconds(100));
            viewtest::settle(loop, 2);
        }
        askAfterHeldAccessibles();
        for (const std::string& line : ToolkitLog::instance().take()) ADD_FAILURE() << what << ": " << line;
    }

    std::vector<AtkObject*> heldAccessibles;
};

TEST_F(MainRoadLogJourneyTest, TheMainRoadLeavesNoToolkitCriticalOrWarningInTheLog) {
    openTheApp(1440, 900);
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    for (const std::string& line : ToolkitLog::instance().take()) ADD_FAILURE() << "signing in: " << line;

    CaseDetailPageRoute caseRoute;
    caseRoute.caseId = devserver::demoCaseId("crown-upper-molar");
    SpaceDetailPageRoute spaceRoute;
    // A study group with nothing posted yet: its welcome and roster show.
    spaceRoute.spaceId = devserver::demoSpaceId("study-group-3");
    MessagesPageRoute roomRoute;
    roomRoute.chatId = devserver::demoChatRoomId("implant-planning");
    visit("the feed", MainTabs::location(MainTab::feed), "main-page");
    visit("a case", caseRoute.location(), "case-detail-page");
    visit("Spaces", MainTabs::location(MainTab::spaces), "spaces-page");
    visit("a space", spaceRoute.location(), "space-detail-view");
    visit("Messages", MainTabs::location(MainTab::messages), "chats-page");
    visit("a room", roomRoute.location(), "messages-view");
    visit("Veska", MainTabs::location(MainTab::veska), "veska-chat-page");
    visit("the profile", PersonalProfilePageRoute{}.location(), "profile-page");
    visit("To grade", FeatureLocations::grading(), "grading-queue-page");
}

}  // namespace
