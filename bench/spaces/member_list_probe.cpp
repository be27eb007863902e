// 2,000 members of the local backend's generated space, read through the
// app's repository and providers, in the space page's member list (its
// 400-pixel scrolling list), then the same rows' texts in a plain
// GtkTreeView of the same height, in one window. The members are fetched
// before either is timed: both start from rows in hand. Each is scrolled
// top to bottom and back three times, one step per frame (see
// ui/scroll_bench.h); prints the time to the first painted screen, the p95
// frame time, and PASS/FAIL lines: the member list within 1.5 times the
// tree view's figures.
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/views/spaces/widgets/member_list_rules.h"
#include "app/views/spaces/widgets/simple_member_list.h"
#include "bench/ui/scroll_bench.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/dev_server.h"
#include "platform/async/glib_event_loop.h"
#include "platform/state/provider_container.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/api/fake_session.h"

namespace {

using namespace quorvane::bench;

constexpr int kMembers = 2000;
constexpr int kPasses = 3;
const char* kPassword = "bench-demo-password";

// The inner scrolled window of the list: the one that scrolls.
GtkWidget* innerScroll(GtkWidget* w) {
    if (GTK_IS_SCROLLED_WINDOW(w) && std::string(gtk_widget_get_name(w)) == "member-list-scroll") return w;
    if (!GTK_IS_CONTAINER(w)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    GtkWidget* found = nullptr;
    for (GList* c = children; c && !found; c = c->next) found = innerScroll(GTK_WIDGET(c->data));
    g_list_free(children);
    return found;
}

Result scrollThrough(BenchWindow& bench, GtkWidget* content, const std::function<GtkWidget*()>& scrolledOf) {
    Result r;
    FrameRecorder& frames = *bench.frames;
    gint64 t0 = g_get_monotonic_time();
    gtk_container_add(GTK_CONTAINER(bench.scrolled), content);
    gtk_widget_show_all(bench.scrolled);
    frames.waitForPaint(bench.window);
    r.firstScreenMs = double(frames.lastPaint - t0) / 1000.0;
    for (int i = 0; i < 3; ++i) frames.waitForPaint(bench.window);
    GtkWidget* scrolled = scrolledOf();
    if (!scrolled) {
        std::fprintf(stderr, "no scrolling list\n");
        return r;
    }
    Scroller s{gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled)), 400, kPasses};
    frames.frames.clear();
    frames.recording = true;
    gtk_widget_add_tick_callback(scrolled, &Scroller::tick, &s, nullptr);
    while (!s.done) g_main_context_iteration(nullptr, TRUE);
    frames.recording = false;
    r.p95Ms = p95(frames.frames);
    r.frames = frames.frames.size();
    r.residentAfterPass = s.residentAfterPass;
    gtk_widget_destroy(gtk_bin_get_child(GTK_BIN(bench.scrolled)));
    frames.waitForPaint(bench.window);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "member_list_bench needs a display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;

    quorvane::devserver::DevServerOptions serverOptions;
    serverOptions.port = 0;
    serverOptions.demoEmail = "demo@quorvane.test";
    serverOptions.demoPassword = kPassword;
    serverOptions.passwordHashIterations = 1000;
    serverOptions.settings["generated-space-members"] = std::to_string(kMembers);
    quorvane::devserver::DevServer server(std::move(serverOptions));
    server.start();
    httplib::Client sso("127.0.0.1", server.port());
    auto signedIn = sso.Post("/sso/public/auth/v2",
                             nlohmann::json{{"email", "demo@quorvane.test"}, {"password", kPassword}}.dump(),
                             "application/json");
    if (!signedIn || signedIn->status != 200) {
        std::fprintf(stderr, "member_list_bench: no sign-in at the local backend\n");
        return 2;
    }
    testing_api::FakeSession session;
    session.bearer = nlohmann::json::parse(signedIn->body).value("access_token", "");
    quorvane::ApiConfig config;
    config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server.port());
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    quorvane::PollEtagInterceptor::instance()->clear();

    const std::string spaceId = quorvane::devserver::generatedSpaceId();
    platform::ProviderContainer::Options options;
    options.overrides.push_back(quorvane::apiConfigProvider.overrideWithValue(config));
    options.overrides.push_back(quorvane::restSessionHooksProvider.overrideWithValue(session.hooks()));
    // One seeded-looking row for warming the styles.
    quorvane::EnrichedSpaceMember sample;
    sample.userId = "warm-member";
    sample.firstName = "Warm";
    sample.lastName = "Member";
    sample.displayName = "Warm Member";
    options.overrides.push_back(quorvane::spaceDetailMembersProvider("warm").overrideWithValue(
        std::vector<quorvane::EnrichedSpaceMember>{sample}));
    platform::ProviderContainer container(std::move(options));
    // The members as the space page reads them, held for the whole run.
    auto held = platform::listen(container, quorvane::spaceDetailMembersProvider(spaceId), [](const auto*, const auto&) {});
    const gint64 fetchStart = g_get_monotonic_time();
    while (true) {
        const auto read = platform::read(container, quorvane::spaceDetailMembersProvider(spaceId));
        if (read.hasValue() || read.hasError()) break;
        g_main_context_iteration(nullptr, TRUE);
    }
    const auto read = platform::read(container, quorvane::spaceDetailMembersProvider(spaceId));
    if (!read.hasValue()) {
        std::fprintf(stderr, "member_list_bench: the generated space's members did not load\n");
        return 2;
    }
    const std::vector<quorvane::EnrichedSpaceMember> rows = *read.valueOrNull();
    std::printf("member_list_bench: %zu members of the generated space (fetched and decoded in %.1f ms), %d passes "
                "top to bottom and back\n",
                rows.size(), double(g_get_monotonic_time() - fetchStart) / 1000.0, kPasses);

    BenchWindow bench;
    platform::ProviderScope::attach(*Glib::wrap(bench.window), container);
    {
        // The styles are in place long before a space page opens: a list of
        // one member first, outside the figures.
        quorvane::SimpleMemberList::Params warm;
        warm.spaceId = "warm";
        auto* first = Gtk::make_managed<quorvane::SimpleMemberList>(container, std::move(warm));
        gtk_container_add(GTK_CONTAINER(bench.scrolled), GTK_WIDGET(first->gobj()));
        gtk_widget_show_all(bench.scrolled);
        for (int i = 0; i < 3; ++i) bench.frames->waitForPaint(bench.window);
        gtk_widget_destroy(gtk_bin_get_child(GTK_BIN(bench.scrolled)));
        bench.frames->waitForPaint(bench.window);
    }

    quorvane::SimpleMemberList::Params p;
    p.spaceId = spaceId;
    auto* list = Gtk::make_managed<quorvane::SimpleMemberList>(container, std::move(p));
    Result members = scrollThrough(bench, GTK_WIDGET(list->gobj()), [list] { return innerScroll(GTK_WIDGET(list->gobj())); });
    print("member list", members);

    // The same two lines per row the list shows: the name and the member
    // type with the specialty.
    GtkListStore* store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_STRING);
    for (const auto& m : quorvane::SimpleMemberList::sortedForDisplay(rows)) {
        GtkTreeIter it;
        gtk_list_store_append(store, &it);
        const std::string name = m.displayNameWithCredential();
        const std::string line = quorvane::memberSecondaryLine(m, m.jobPosition, false);
        gtk_list_store_set(store, &it, 0, name.c_str(), 1, line.c_str(), -1);
    }
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* treeScroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_widget_set_size_request(treeScroll, -1, quorvane::SimpleMemberList::kScrollHeight);
    GtkWidget* tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    g_object_unref(store);
    for (int column = 0; column < 2; ++column)
        gtk_tree_view_append_column(GTK_TREE_VIEW(tree), gtk_tree_view_column_new_with_attributes(
                                                             column ? "Line" : "Name", gtk_cell_renderer_text_new(),
                                                             "text", column, nullptr));
    gtk_container_add(GTK_CONTAINER(treeScroll), tree);
    gtk_box_pack_start(GTK_BOX(box), treeScroll, FALSE, FALSE, 0);
    Result plain = scrollThrough(bench, box, [treeScroll] { return treeScroll; });
    print("GtkTreeView", plain);

    bool ok = rows.size() == static_cast<std::size_t>(kMembers) + 1;
    ok &= verdict(members.firstScreenMs <= plain.firstScreenMs * 1.5,
                  "member list first screen within 1.5x of the tree view's");
    ok &= verdict(members.p95Ms <= std::max(plain.p95Ms * 1.5, 1.0),
                  "member list p95 frame time within 1.5x of the tree view's");
    held.close();
    server.stop();
    return ok ? 0 : 1;
}
