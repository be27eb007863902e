/* The frame baseline of the feed benchmark: a GTK 3 window of the program's
 * size holding a plain list of 500 label rows in a scrolled window. It
 * writes the program's frame lines on standard error:
 *   [frame] <start> <end>
 * (CLOCK_MONOTONIC microseconds: the start the frame clock gives the frame,
 * the end once the X server has drawn it). */
#include <gtk/gtk.h>
#include <stdio.h>

static void frame_mark(GdkFrameClock* clock, gpointer data) {
    (void)data;
    gdk_display_sync(gdk_display_get_default());
    gint64 end = g_get_monotonic_time();
    GdkFrameTimings* timings = gdk_frame_clock_get_current_timings(clock);
    gint64 start = timings ? gdk_frame_timings_get_frame_time(timings) : end;
    fprintf(stderr, "[frame] %lld %lld\n", (long long)start, (long long)end);
    fflush(stderr);
}

static void on_realize(GtkWidget* window, gpointer data) {
    (void)data;
    g_signal_connect(gtk_widget_get_frame_clock(window), "after-paint", G_CALLBACK(frame_mark), NULL);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare list");
    gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    g_signal_connect(window, "realize", G_CALLBACK(on_realize), NULL);

    GtkWidget* scrolled = gtk_scrolled_window_new(NULL, NULL);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    GtkWidget* list = gtk_list_box_new();
    for (int i = 0; i < 500; ++i) {
        char text[64];
        snprintf(text, sizeof text, "Row %d of 500", i + 1);
        GtkWidget* label = gtk_label_new(text);
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_list_box_insert(GTK_LIST_BOX(list), label, -1);
    }
    gtk_container_add(GTK_CONTAINER(scrolled), list);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
