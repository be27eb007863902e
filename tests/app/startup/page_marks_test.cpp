// The measuring settings' lines, from a real window's frame clock.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "app/startup/page_marks.h"

namespace {

struct Case {
    const char* name;
    const char* frameMarks;  // the setting's value; null: not set
    bool linesWritten;
};

class PageMarksTest : public ::testing::TestWithParam<Case> {};

// Paints `window` twice and returns what was written on standard error meanwhile.
std::string stderrOfTwoFrames(GtkWidget* window) {
    long painted = 0;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    gulong id = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](long* n) { ++*n; }), &painted);
    ::testing::internal::CaptureStderr();
    for (long want = 1; want <= 2; ++want) {
        gtk_widget_queue_draw(window);
        while (painted < want) g_main_context_iteration(nullptr, TRUE);
    }
    std::string written = ::testing::internal::GetCapturedStderr();
    g_signal_handler_disconnect(clock, id);
    return written;
}

TEST_P(PageMarksTest, EachPaintedFrameIsWrittenWithItsStartAndEndOnlyWhenAsked) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    if (GetParam().frameMarks) setenv("QUORVANE_FRAME_MARKS", GetParam().frameMarks, 1);
    else unsetenv("QUORVANE_FRAME_MARKS");
    unsetenv("QUORVANE_PAGE_MARKS");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
    gtk_widget_show(window);
    quorvane::watchPageMarks(window);

    std::istringstream lines(stderrOfTwoFrames(window));
    int frames = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[frame] ", 0) != 0) continue;
        std::istringstream fields(line.substr(8));
        long long start = 0, end = 0;
        ASSERT_TRUE(bool(fields >> start >> end)) << line;
        EXPECT_GT(start, 0);
        EXPECT_LE(start, end) << line;
        ++frames;
    }
    if (GetParam().linesWritten) EXPECT_GE(frames, 2);
    else EXPECT_EQ(frames, 0);
    gtk_widget_destroy(window);
    unsetenv("QUORVANE_FRAME_MARKS");
}

INSTANTIATE_TEST_SUITE_P(Settings, PageMarksTest,
                         ::testing::Values(Case{"On", "1", true}, Case{"Unset", nullptr, false},
                                           Case{"Zero", "0", false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
