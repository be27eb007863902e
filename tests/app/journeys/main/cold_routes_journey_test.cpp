// Every route of the signed-in router with a page of its own, opened as the
// first page of a start: the application wired as main() wires it, against
// the local backend program, started afresh with the location in the
// deep-link stash (as a member is returned to where they were), shows that
// page's own content, not a redirect, an error or another page.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/stack.h>

#include <map>

#include "app/config/router/app_router.h"
#include "app/core/startup_trace/journey_trace.h"
#include "app/widgets/shared/placeholder_page.h"
#include "devserver/areas/ce_offerings/ce_offerings_api.h"
#include "devserver/areas/space_invites/space_invites_api.h"
#include "devserver/areas/chat/chat_api.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

void collect(const std::vector<platform::GoRoute>& routes, const std::string& parent, std::vector<std::string>& out) {
    for (const auto& r : routes) {
        std::string full = r.path.rfind('/', 0) == 0 ? r.path : (parent == "/" ? "/" : parent + "/") + r.path;
        if (r.builder) out.push_back(full);
        collect(r.routes, full, out);
    }
}

// A location of the route: each path parameter a seeded value.
std::optional<std::string> locationOf(const std::string& pattern, const std::map<std::string, std::string>& values) {
    std::string out;
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::size_t colon = pattern.find(':', at);
        if (colon == std::string::npos) {
            out += pattern.substr(at);
            break;
        }
        out += pattern.substr(at, colon - at);
        std::size_t end = pattern.find('/', colon);
        if (end == std::string::npos) end = pattern.size();
        auto it = values.find(pattern.substr(colon + 1, end - colon - 1));
        if (it == values.end()) return std::nullopt;
        out += it->second;
        at = end;
    }
    return out;
}

class ColdRoutesJourneyTest : public ProgramJourneyTest {
protected:
    // The app started afresh over the same signed-in store, `location` stashed.
    void startAt(const std::string& location) {
        window.reset();
        viewtest::settle(loop, 2);
        container.reset();
        loop.runUntilIdle();
        AppRouter::stashNotificationRoute(*store, location);
        loop.runUntilIdle();
        // As main() starts: the start-up trace holds the work that can wait
        // (the member's connections among it) until the feed shows or 8
        // seconds pass, which a page opened first must not depend on.
        JourneyTrace::instance().reset();
        JourneyTrace::instance().begin();
        openTheApp(1440, 900);
    }
    void TearDown() override {
        ProgramJourneyTest::TearDown();
        JourneyTrace::instance().reset();
    }
    Gtk::Widget* page() {
        auto* stack = dynamic_cast<Gtk::Stack*>(onScreen("signed-in-router"));
        Gtk::Widget* top = stack ? stack->get_visible_child() : nullptr;
        return top && top->get_mapped() ? top : nullptr;
    }
    std::string path() { return platform::Uri::parse(AppRouter::authenticatedRouterConfig(*container)->location()).path(); }
    // A mapped widget of that name under `root`; a name ending in "*" is a prefix.
    static bool mappedIn(Gtk::Widget* root, const std::string& name) {
        if (!root || !root->get_mapped()) return false;
        const bool prefix = !name.empty() && name.back() == '*';
        const std::string stem = prefix ? name.substr(0, name.size() - 1) : name;
        const std::string own = root->get_name();
        if (prefix ? own.rfind(stem, 0) == 0 : own == name) return true;
        if (auto* c = dynamic_cast<Gtk::Container*>(root))
            for (Gtk::Widget* child : c->get_children())
                if (mappedIn(child, name)) return true;
        return false;
    }
};

// The texts on screen under `root`: labels and button labels that are mapped.
void mappedTexts(Gtk::Widget* w, std::vector<std::string>& out) {
    if (!w || !w->get_mapped()) return;
    if (auto* label = dynamic_cast<Gtk::Label*>(w)) out.push_back(label->get_text());
    if (auto* button = dynamic_cast<Gtk::Button*>(w); button && !button->get_label().empty())
        out.push_back(button->get_label());
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children()) mappedTexts(child, out);
}

// What the page must show of its own when it opens first.
struct OwnContent {
    std::vector<std::string> shows;     // texts on screen
    std::vector<std::string> neverShows;  // texts that are never right here
    std::vector<std::string> widgets;   // names of widgets on screen
    int titleBars = 0;                  // when set: that many mapped labels reading the first of `shows`
    std::string squares;                // widgets drawn about as high as wide
};

void mappedNamed(Gtk::Widget* w, const std::string& name, std::vector<Gtk::Widget*>& out) {
    if (!w || !w->get_mapped()) return;
    if (w->get_name() == name) out.push_back(w);
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children()) mappedNamed(child, name, out);
}

// Routes that leave for another location by design, and where they go.
const std::map<std::string, std::string> kRedirectsByDesign = {
    // To the member's own handle, when they have one.
    {"/account", "/@"},
    // A short case link gives way to its case.
    {"/c/:shortId", "/case/"},
    // The welcome is taken once: with none pending it goes home.
    {"/welcome", "/"},
};

// A redirect to home must land on home itself; others land under their prefix.
bool landedWhereItRedirects(const std::string& at, const std::string& target) {
    return target == "/" ? at == "/" : at.rfind(target, 0) == 0;
}

TEST_F(ColdRoutesJourneyTest, EveryRouteWithARealPageShowsItsOwnContentAsTheFirstPageOfAStart) {
    wireAsTheStartUp();
    openTheApp(1440, 900);
    ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
    std::vector<std::string> patterns;
    collect(AppRouter::authenticatedRouterConfig(*container)->routes(), "", patterns);
    ASSERT_GT(patterns.size(), 50u);

    const std::string endo = devserver::demoSpaceId("endo-forum");
    const std::string marcusRoom = devserver::demoChatRoomId("dana-marcus");
    const std::map<std::string, std::string> values = {
        {"handle", "dana"},
        {"caseId", devserver::demoCaseId("crown-upper-molar")},
        {"chatId", marcusRoom},
        {"spaceId", endo},
        {"uid", devserver::demoMemberId("marcus-chen")},
        {"shortId", "tl30crn"},
        {"inviteId", devserver::demoInviteId("implant-pending")},
        {"offeringId", devserver::demoCeOfferingId("implant-guided-surgery")},
        {"correspondenceId", "seeded-correspondence"},
        {"token", "seeded-token"},
        {"articleId", "seeded-article"},
        {"studentId", devserver::demoMemberId("sam-okafor")},
        {"applicationId", "seeded-application"},
        {"templateId", "seeded-template"},
        {"entryId", "seeded-entry"},
        {"credentialId", devserver::demoId("credential", "dana-reyes-nc-license")},
        {"schoolId", devserver::demoSpaceId("umich-dentistry")},
        {"roundId", "seeded-round"},
        {"slotId", "seeded-slot"},
        {"jobId", "seeded-job"},
    };
    const std::string connected = "You're not connected with anyone yet";
    const std::map<std::string, OwnContent> content = {
        {"/chat/:chatId/details", {{"Chat Details", "Marcus Chen"}, {}, {"chat-details-page"}}},
        {"/chat/:chatId/media",
         {{"Photos"}, {"Unable to load photos"}, {"chat-media-page", "chat-media-cell"}, 1, "chat-media-cell"}},
        {"/create-chat", {{"Marcus Chen"}, {connected}, {"chat-details-form"}}},
        {"/chat/:chatId/edit", {{"Members (2)"}, {connected, "Members (1)"}, {"chat-details-form"}}},
        {"/me/progress", {{}, {"Sign in to view your competency progress."}, {}}},
        {"/space/:spaceId", {{"Endodontics Forum"}, {"Join Space"}, {"space-posts-feed", "postable-tile-*"}}},
        {"/reset-password/:correspondenceId", {{}, {}, {"emailPasswordResetPage"}}},
        {"/activate/:token", {{}, {}, {"activateAccountPage"}}},
    };

    std::vector<std::string> failures;
    for (const std::string& pattern : patterns) {
        if (pattern == "/not-found") continue;
        const std::optional<std::string> location = locationOf(pattern, values);
        if (!location) {
            failures.push_back(pattern + ": no seeded value for its parameters");
            continue;
        }
        const auto redirect = kRedirectsByDesign.find(pattern);
        startAt(*location);
        const OwnContent* own = content.count(pattern) ? &content.at(pattern) : nullptr;
        const auto settled = [&] {
            Gtk::Widget* shown = page();
            if (!shown) return false;
            if (redirect != kRedirectsByDesign.end())
                return path() == *location || landedWhereItRedirects(path(), redirect->second);
            if (path() != platform::Uri::parse(*location).path()) return false;
            if (!own) return true;
            std::vector<std::string> texts;
            mappedTexts(shown, texts);
            for (const auto& t : own->shows)
                if (std::find(texts.begin(), texts.end(), t) == texts.end()) return false;
            for (const auto& n : own->widgets)
                if (!mappedIn(shown, n)) return false;
            return true;
        };
        waitFor(settled);
        Gtk::Widget* shown = page();
        const platform::RouterState* state = shown ? platform::routeStateOf(*shown) : nullptr;
        const std::string where = *location + " (" + pattern + ")";
        if (!shown) {
            failures.push_back(where + ": no page on screen");
            continue;
        }
        if (redirect != kRedirectsByDesign.end()) {
            if (path() != *location && !landedWhereItRedirects(path(), redirect->second))
                failures.push_back(where + ": went to " + path());
            continue;
        }
        if (path() != platform::Uri::parse(*location).path()) {
            failures.push_back(where + ": went to " + path());
            continue;
        }
        if (state && !state->error.empty()) {
            failures.push_back(where + ": the router's error page: " + state->error);
            continue;
        }
        if (mappedIn(shown, "not-found-page")) {
            failures.push_back(where + ": the not-found page");
            continue;
        }
        if (mappedIn(shown, "placeholder-page")) {
            if (own) failures.push_back(where + ": a placeholder in place of its page");
            // Outside the rail a placeholder still offers the way back.
            bool rail = false;
            for (const char* r : {"app-nav-shell-rail", "desktop-rail-feed"}) rail = rail || mappedIn(shown, r);
            if (!rail && !mappedIn(shown, kPlaceholderBackName))
                failures.push_back(where + ": a placeholder outside the rail without Back");
            continue;
        }
        if (!own) continue;
        std::vector<std::string> texts;
        mappedTexts(shown, texts);
        for (const auto& t : own->shows)
            if (std::find(texts.begin(), texts.end(), t) == texts.end())
                failures.push_back(where + ": does not show \"" + t + "\"");
        for (const auto& t : own->neverShows)
            if (std::find(texts.begin(), texts.end(), t) != texts.end())
                failures.push_back(where + ": shows \"" + t + "\"");
        for (const auto& n : own->widgets)
            if (!mappedIn(shown, n)) failures.push_back(where + ": no " + n + " on screen");
        if (!own->squares.empty()) {
            std::vector<Gtk::Widget*> cells;
            mappedNamed(shown, own->squares, cells);
            for (Gtk::Widget* cell : cells) {
                const int w = cell->get_allocated_width(), h = cell->get_allocated_height();
                if (w <= 0 || h < w * 8 / 10 || h > w * 12 / 10)
                    failures.push_back(where + ": " + own->squares + " drawn " + std::to_string(w) + " by " +
                                       std::to_string(h));
            }
        }
        if (own->titleBars > 0) {
            const auto bars = std::count(texts.begin(), texts.end(), own->shows.front());
            if (bars != own->titleBars)
                failures.push_back(where + ": \"" + own->shows.front() + "\" " + std::to_string(bars) + " times");
        }
    }
    for (const auto& f : failures) ADD_FAILURE() << f;
}

}  // namespace
