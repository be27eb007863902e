#include "app/views/cbde/views/cbde_form_frame.h"

#include <gtkmm/window.h>

namespace quorvane {

CbdeFormFrame startSubmissionFlowFrame(int windowWidth, int windowHeight) {
    if (windowWidth < 600) return {true, windowWidth, static_cast<int>(windowHeight * 0.85)};
    return {false, windowWidth >= 1024 ? 640 : 560, -1};
}

CbdeFormFrame caseAssessmentSheetFrame(int windowWidth, int windowHeight) {
    if (windowWidth < 600) return {true, windowWidth, static_cast<int>(windowHeight * 0.95)};
    return {false, windowWidth >= 1024 ? 720 : 600, static_cast<int>(windowHeight * 0.85)};
}

void cbdeWindowSize(Gtk::Widget& context, int& width, int& height) {
    Gtk::Widget* top = context.get_toplevel();
    if (auto* window = dynamic_cast<Gtk::Window*>(top)) {
        window->get_size(width, height);
        return;
    }
    width = (top ? top : &context)->get_allocated_width();
    height = (top ? top : &context)->get_allocated_height();
}

}  // namespace quorvane
