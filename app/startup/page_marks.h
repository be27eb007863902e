#pragma once
// A development setting for measuring start-up: with QUORVANE_PAGE_MARKS=1
// in the environment, the program writes one line on standard error after
// the first frame that shows a routed page, and again whenever a frame first
// shows another one:
//   [startup] page drawn /path <CLOCK_MONOTONIC microseconds>
// Only the path is written, never the query. With QUORVANE_FRAME_MARKS=1 it
// also writes one line for every frame painted, once the X server has drawn
// it (which makes each frame wait for that):
//   [frame] <start> <end>
// in CLOCK_MONOTONIC microseconds, the start being the one the frame clock
// gives the frame. Without the settings nothing is watched.
typedef struct _GtkWidget GtkWidget;

namespace quorvane {

void watchPageMarks(GtkWidget* view);

}  // namespace quorvane
