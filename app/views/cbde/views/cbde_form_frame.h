#pragma once
// How the student's forms open over a page: a centred dialog of a fixed
// width on a window at least 600 wide, a bottom sheet below that.
#include <gtkmm/widget.h>

namespace quorvane {

struct CbdeFormFrame {
    bool sheet = false;
    int width = -1;
    int height = -1;  // -1: as tall as the content
    bool operator==(const CbdeFormFrame&) const = default;
};

// The start submission form: 640 wide from 1024, 560 from 600; the sheet
// takes 85 % of the height.
CbdeFormFrame startSubmissionFlowFrame(int windowWidth, int windowHeight);
// The self-assessment sheet: 720 wide from 1024, 600 from 600, 85 % of the
// height; the sheet takes 95 %.
CbdeFormFrame caseAssessmentSheetFrame(int windowWidth, int windowHeight);

// The size of the window `context` is in (its own allocation when it has none).
void cbdeWindowSize(Gtk::Widget& context, int& width, int& height);

}  // namespace quorvane
