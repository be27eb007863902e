// 1,000 invitations of a space in its invitations list (the table a space's
// managers read on the administration page's members tab, at 900 px), then
// the same rows' texts in a plain GtkTreeView, in one window. The rows are
// in hand before either is timed. The first painted screen of rows is timed
// seven times for each, in turns, and the medians kept; then each is
// scrolled top to bottom and back three times, one step per frame (see
// ui/scroll_bench.h). Prints the first screen, the p95 frame time, and
// PASS/FAIL lines: the invitations list within 1.5 times the tree view's
// figures.
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/repositories/invite/invite_providers.h"
#include "app/views/spaces/widgets/invite_list_rules.h"
#include "app/views/spaces/widgets/space_invites_body.h"
#include "bench/ui/scroll_bench.h"
#include "platform/async/glib_event_loop.h"
#include "platform/state/provider_container.h"
#include "platform/time/clock.h"
#include "platform/ui/provider_binding.h"

namespace {

using namespace quorvane::bench;

constexpr int kInvites = 1000;
constexpr int kPasses = 3;
constexpr int kFirstScreenRounds = 7;

std::vector<quorvane::InviteModel> benchInvites(const platform::DateTime& now) {
    std::vector<quorvane::InviteModel> out;
    for (int i = 0; i < kInvites; ++i) {
        quorvane::InviteModel m;
        m.id = "invite-" + std::to_string(i);
        m.email = "colleague" + std::to_string(i) + "@example.test";
        m.roleOnAccept = i % 10 == 0 ? "admin" : "member";
        m.status = quorvane::InviteStatus::pending;
        m.sentAt = now.subtract(std::chrono::hours(i));
        m.expiresAt = now.add(std::chrono::hours(14 * 24 - i / 4));
        m.expiringSoon = i % 97 == 0;
        out.push_back(std::move(m));
    }
    return out;
}

// Adds `content` and waits until `ready` holds and that screen is painted:
// the time from the adding to that paint.
double showFirstScreen(BenchWindow& bench, GtkWidget* content, const std::function<bool()>& ready) {
    FrameRecorder& frames = *bench.frames;
    gint64 t0 = g_get_monotonic_time();
    gtk_container_add(GTK_CONTAINER(bench.scrolled), content);
    gtk_widget_show_all(bench.scrolled);
    frames.waitForPaint(bench.window);
    while (!ready()) frames.waitForPaint(bench.window);
    frames.waitForPaint(bench.window);
    return double(frames.lastPaint - t0) / 1000.0;
}

void clear(BenchWindow& bench) {
    gtk_widget_destroy(gtk_bin_get_child(GTK_BIN(bench.scrolled)));
    bench.frames->waitForPaint(bench.window);
}

// Shows `content`, then scrolls the bench window through it.
Result scrollThrough(BenchWindow& bench, GtkWidget* content, const std::function<bool()>& ready) {
    Result r;
    FrameRecorder& frames = *bench.frames;
    r.firstScreenMs = showFirstScreen(bench, content, ready);
    for (int i = 0; i < 3; ++i) frames.waitForPaint(bench.window);
    Scroller s{gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(bench.scrolled)), 400, kPasses};
    frames.frames.clear();
    frames.recording = true;
    gtk_widget_add_tick_callback(bench.scrolled, &Scroller::tick, &s, nullptr);
    while (!s.done) g_main_context_iteration(nullptr, TRUE);
    frames.recording = false;
    r.p95Ms = p95(frames.frames);
    r.frames = frames.frames.size();
    r.residentAfterPass = s.residentAfterPass;
    clear(bench);
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "invites_list_bench needs a display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;
    const platform::DateTime now = platform::Clock::system().now();
    const std::vector<quorvane::InviteModel> rows = benchInvites(now);

    platform::ProviderContainer::Options options;
    options.overrides.push_back(quorvane::spaceInvitesByEndpointProvider("bench-space").overrideWithValue(rows));
    options.overrides.push_back(quorvane::spaceInvitesByEndpointProvider("warm").overrideWithValue(
        std::vector<quorvane::InviteModel>(rows.begin(), rows.begin() + 1)));
    platform::ProviderContainer container(std::move(options));
    std::printf("invites_list_bench: %zu pending invitations, %d passes top to bottom and back\n", rows.size(), kPasses);

    BenchWindow bench;
    platform::ProviderScope::attach(*Glib::wrap(bench.window), container);
    {
        // The styles are in place long before the page opens: a list of one
        // invitation first, outside the figures.
        auto* warm = Gtk::make_managed<quorvane::SpaceInvitesBody>(container, "warm", "Warm", false);
        gtk_container_add(GTK_CONTAINER(bench.scrolled), GTK_WIDGET(warm->gobj()));
        gtk_widget_show_all(bench.scrolled);
        for (int i = 0; i < 3; ++i) bench.frames->waitForPaint(bench.window);
        gtk_widget_destroy(gtk_bin_get_child(GTK_BIN(bench.scrolled)));
        bench.frames->waitForPaint(bench.window);
    }

    // The table's texts: address, status, sent, expires, role.
    GtkListStore* store = gtk_list_store_new(5, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
    for (const quorvane::InviteModel& m : quorvane::shownInvites(rows, false, now)) {
        GtkTreeIter it;
        gtk_list_store_append(store, &it);
        const std::string address = quorvane::inviteAddress(m);
        const std::string status = quorvane::inviteChipLook(m, now).label;
        const std::string sent = quorvane::inviteSentText(m, now);
        const std::string expires = quorvane::inviteExpiresText(m, now);
        const std::string role = m.roleOnAccept.value_or("");
        gtk_list_store_set(store, &it, 0, address.c_str(), 1, status.c_str(), 2, sent.c_str(), 3, expires.c_str(), 4,
                           role.c_str(), -1);
    }
    auto treeView = [store] {
        GtkWidget* tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
        const char* titles[] = {"Email", "Status", "Sent", "Expires", "Role"};
        for (int column = 0; column < 5; ++column)
            gtk_tree_view_append_column(GTK_TREE_VIEW(tree), gtk_tree_view_column_new_with_attributes(
                                                                 titles[column], gtk_cell_renderer_text_new(), "text",
                                                                 column, nullptr));
        return tree;
    };
    auto invitesList = [&container] {
        return Gtk::make_managed<quorvane::SpaceInvitesBody>(container, "bench-space", "Bench Study Club", false);
    };

    // The first screen of each, in turns, so a busy machine weighs on both
    // alike: the medians are compared.
    std::vector<double> listFirst, treeFirst;
    bool table = true;
    for (int round = 0; round < kFirstScreenRounds; ++round) {
        quorvane::SpaceInvitesBody* list = invitesList();
        listFirst.push_back(showFirstScreen(bench, GTK_WIDGET(list->gobj()), [list] { return list->table().has_value(); }));
        table &= list->table().value_or(false);
        clear(bench);
        treeFirst.push_back(showFirstScreen(bench, treeView(), [] { return true; }));
        clear(bench);
    }

    quorvane::SpaceInvitesBody* list = invitesList();
    Result invites = scrollThrough(bench, GTK_WIDGET(list->gobj()), [list] { return list->table().has_value(); });
    invites.firstScreenMs = median(listFirst);
    print("invitations list", invites);
    Result plain = scrollThrough(bench, treeView(), [] { return true; });
    plain.firstScreenMs = median(treeFirst);
    print("GtkTreeView", plain);
    g_object_unref(store);
    std::printf("first screens (ms), in turns:");
    for (std::size_t i = 0; i < listFirst.size(); ++i) std::printf(" %.1f/%.1f", listFirst[i], treeFirst[i]);
    std::printf("\n");

    bool ok = verdict(table, "the invitations are drawn as the table at 900 px");
    ok &= verdict(invites.firstScreenMs <= plain.firstScreenMs * 1.5,
                  "invitations list first screen within 1.5x of the tree view's");
    ok &= verdict(invites.p95Ms <= std::max(plain.p95Ms * 1.5, 1.0),
                  "invitations list p95 frame time within 1.5x of the tree view's");
    return ok ? 0 : 1;
}
