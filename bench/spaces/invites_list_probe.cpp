// 1,000 invitations of a space in its invitations list (the table a space's
// managers read on the administration page's members tab, at 900 px), then
// the same rows' texts in a plain GtkTreeView, in one window. The rows are
// in hand before either is timed. Each is scrolled top to bottom and back
// three times, one step per frame (see ui/scroll_bench.h); prints the time
// to the first painted screen of rows, the p95 frame time, and PASS/FAIL
// lines: the invitations list within 1.5 times the tree view's figures.
#include <gtk/gtk.h>
#include <gtkmm/main.h>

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

// Adds `content`, waits until `ready` holds and that screen is painted, then
// scrolls the bench window through it.
Result scrollThrough(BenchWindow& bench, GtkWidget* content, const std::function<bool()>& ready) {
    Result r;
    FrameRecorder& frames = *bench.frames;
    gint64 t0 = g_get_monotonic_time();
    gtk_container_add(GTK_CONTAINER(bench.scrolled), content);
    gtk_widget_show_all(bench.scrolled);
    frames.waitForPaint(bench.window);
    while (!ready()) frames.waitForPaint(bench.window);
    frames.waitForPaint(bench.window);
    r.firstScreenMs = double(frames.lastPaint - t0) / 1000.0;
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
    gtk_widget_destroy(gtk_bin_get_child(GTK_BIN(bench.scrolled)));
    frames.waitForPaint(bench.window);
    return r;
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

    auto* list = Gtk::make_managed<quorvane::SpaceInvitesBody>(container, "bench-space", "Bench Study Club", false);
    Result invites = scrollThrough(bench, GTK_WIDGET(list->gobj()), [list] { return list->table().has_value(); });
    const bool table = list->table().value_or(false);
    print("invitations list", invites);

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
    GtkWidget* tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    g_object_unref(store);
    const char* titles[] = {"Email", "Status", "Sent", "Expires", "Role"};
    for (int column = 0; column < 5; ++column)
        gtk_tree_view_append_column(GTK_TREE_VIEW(tree), gtk_tree_view_column_new_with_attributes(
                                                             titles[column], gtk_cell_renderer_text_new(), "text",
                                                             column, nullptr));
    Result plain = scrollThrough(bench, tree, [] { return true; });
    print("GtkTreeView", plain);

    bool ok = verdict(table, "the invitations are drawn as the table at 900 px");
    ok &= verdict(invites.firstScreenMs <= plain.firstScreenMs * 1.5,
                  "invitations list first screen within 1.5x of the tree view's");
    ok &= verdict(invites.p95Ms <= std::max(plain.p95Ms * 1.5, 1.0),
                  "invitations list p95 frame time within 1.5x of the tree view's");
    return ok ? 0 : 1;
}
