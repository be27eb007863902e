// A 60 KB GitHub-flavoured answer (tables, code blocks, 150 paragraphs)
// streamed into the answer's streaming Markdown, one publication every
// 50 ms, against the same stream shown as plain text in one label. A
// frame's time runs from the publication to the end of the paint that shows
// it (the X server included). Prints the 95th-percentile frame times and a
// PASS or FAIL line: the Markdown's within 1.5x of the plain text's; exits
// non-zero on a FAIL. Run through bin/veska_markdown_stream_bench (Xvfb).
#include <gtk/gtk.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/views/chat/components/streaming_markdown.h"
#include "bench/ui/scroll_bench.h"

namespace {

std::string benchAnswer() {
    std::string out = "## A long answer\n\n";
    int paragraph = 0;
    while (out.size() < 60 * 1024) {
        ++paragraph;
        out += "Paragraph " + std::to_string(paragraph) +
               ": the **margin** sits at the gingival crest, and the *taper* stays between six and ten degrees "
               "so the crown seats without rocking. Check the clearance in every excursion.\n\n";
        if (paragraph % 10 == 0) {
            out += "| Step | Aim | Note |\n|---|---|---|\n";
            for (int r = 0; r < 6; ++r)
                out += "| " + std::to_string(r + 1) + " | Reduce by 1.5 mm | Keep the **chamfer** even |\n";
            out += "\n";
        }
        if (paragraph % 15 == 0) out += "```\nreduction = 1.5 mm occlusal\ntaper = 6-10 degrees\nmargin = chamfer\n```\n\n";
        if (paragraph % 7 == 0) out += "- Isolate\n- Prepare\n- Impress\n\n";
    }
    return out;
}

struct StreamRun {
    double p95Ms = 0;
    std::size_t frames = 0;
};

// Publishes `text` in `steps` growing pieces 50 ms apart through `show`.
StreamRun streamInto(GtkWidget* window, quorvane::bench::FrameRecorder& frames, const std::string& text, int steps,
                     const std::function<void(const std::string&, bool)>& show) {
    std::vector<double> times;
    for (int i = 1; i <= steps; ++i) {
        const gint64 start = g_get_monotonic_time();
        const std::size_t upto = text.size() * std::size_t(i) / std::size_t(steps);
        show(text.substr(0, upto), i < steps);
        frames.waitForPaint(window);
        times.push_back(double(g_get_monotonic_time() - start) / 1000.0);
        while (g_get_monotonic_time() - start < 50 * 1000) g_main_context_iteration(nullptr, FALSE);
    }
    return {quorvane::bench::p95(times), times.size()};
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    int steps = 40;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--steps") steps = std::max(2, std::atoi(argv[i + 1]));
    const std::string answer = benchAnswer();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 760, 900);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_widget_show_all(window);
    quorvane::bench::FrameRecorder frames(window);
    frames.waitForPaint(window);
    std::printf("veska_markdown_stream_bench: %zu bytes in %d publications, 50 ms apart\n", answer.size(), steps);

    auto* plain = Gtk::make_managed<Gtk::Label>();
    plain->set_xalign(0);
    plain->set_line_wrap(true);
    plain->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    gtk_container_add(GTK_CONTAINER(scrolled), GTK_WIDGET(plain->gobj()));
    gtk_widget_show_all(scrolled);
    StreamRun text = streamInto(window, frames, answer, steps, [plain](const std::string& t, bool) { plain->set_text(t); });
    // The scrolled window wrapped the label in a viewport: it goes too.
    gtk_widget_destroy(gtk_bin_get_child(GTK_BIN(scrolled)));

    auto* md = Gtk::make_managed<quorvane::StreamingMarkdown>(quorvane::StreamingMarkdown::Options{});
    gtk_container_add(GTK_CONTAINER(scrolled), GTK_WIDGET(md->gobj()));
    gtk_widget_show_all(scrolled);
    // The last publication is the finished answer, drawn whole as Markdown
    // once; the streaming ones are what the bound is about.
    StreamRun markdown =
        streamInto(window, frames, answer, steps, [md](const std::string& t, bool streaming) { md->setText(t, streaming); });

    const double ratio = text.p95Ms > 0 ? markdown.p95Ms / text.p95Ms : 0;
    std::printf("  plain text: p95 %.2f ms over %zu frames\n", text.p95Ms, text.frames);
    std::printf("  streaming Markdown: p95 %.2f ms over %zu frames (%.2fx)\n", markdown.p95Ms, markdown.frames, ratio);
    const bool ok = ratio <= 1.5;
    std::printf("%s: streaming Markdown p95 frame time within 1.5x of plain text\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
