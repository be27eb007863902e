// 2,000 members in the space page's member list (its 400-pixel scrolling
// list), then the same rows' texts in a plain GtkTreeView of the same
// height, in one window. Each is scrolled top to bottom and back three
// times, one step per frame (see ui/scroll_bench.h); prints the time to the
// first painted screen, the p95 frame time, and PASS/FAIL lines: the member
// list within 1.5 times the tree view's figures.
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/views/spaces/providers/space_providers.h"
#include "app/views/spaces/widgets/simple_member_list.h"
#include "bench/ui/scroll_bench.h"
#include "platform/async/glib_event_loop.h"
#include "platform/state/provider_container.h"
#include "platform/ui/provider_binding.h"

namespace {

using namespace quorvane::bench;

constexpr int kMembers = 2000;
constexpr int kPasses = 3;

std::vector<quorvane::EnrichedSpaceMember> generatedMembers() {
    std::vector<quorvane::EnrichedSpaceMember> rows;
    rows.reserve(kMembers);
    for (int i = 0; i < kMembers; ++i) {
        quorvane::EnrichedSpaceMember m;
        m.userId = "member-" + std::to_string(10000 + i);
        m.firstName = "Member";
        m.lastName = std::to_string(10000 + i);
        m.displayName = "Member " + std::to_string(10000 + i);
        m.jobPosition = i % 3 == 0 ? "periodontist" : "generalDentist";
        m.isLicensedDentist = i % 2 == 0;
        rows.push_back(std::move(m));
    }
    return rows;
}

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
    const std::vector<quorvane::EnrichedSpaceMember> rows = generatedMembers();
    platform::ProviderContainer::Options options;
    options.overrides.push_back(quorvane::spaceDetailMembersProvider("bench").overrideWithValue(rows));
    options.overrides.push_back(quorvane::spaceDetailMembersProvider("warm").overrideWithValue(
        std::vector<quorvane::EnrichedSpaceMember>(rows.begin(), rows.begin() + 1)));
    platform::ProviderContainer container(std::move(options));
    BenchWindow bench;
    platform::ProviderScope::attach(*Glib::wrap(bench.window), container);
    std::printf("member_list_bench: %d members, %d passes top to bottom and back\n", kMembers, kPasses);
    {
        // The styles are in place long before a space page opens: one row
        // first, outside the figures.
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
    p.spaceId = "bench";
    auto* list = Gtk::make_managed<quorvane::SimpleMemberList>(container, std::move(p));
    Result members = scrollThrough(bench, GTK_WIDGET(list->gobj()), [list] { return innerScroll(GTK_WIDGET(list->gobj())); });
    print("member list", members);

    GtkListStore* store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_STRING);
    for (const auto& m : rows) {
        GtkTreeIter it;
        gtk_list_store_append(store, &it);
        gtk_list_store_set(store, &it, 0, m.displayName->c_str(), 1, "Member \u00b7 Periodontist", -1);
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

    bool ok = true;
    ok &= verdict(members.firstScreenMs <= plain.firstScreenMs * 1.5,
                  "member list first screen within 1.5x of the tree view's");
    ok &= verdict(members.p95Ms <= std::max(plain.p95Ms * 1.5, 1.0),
                  "member list p95 frame time within 1.5x of the tree view's");
    return ok ? 0 : 1;
}
