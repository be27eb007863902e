// Annotate captures the editor's canvas at the window's scale: run once as
// it comes and once more with GDK_SCALE=2, the PNG twice as many pixels
// across as the canvas is wide then.
#include <cstdlib>

#include "app/views/annotation/annotation_controller.h"
#include "app/views/annotation/image_annotation_view.h"
#include "platform/ui/image_decode.h"
#include "tests/app/views/annotation/annotation_viewer_fixture.h"

namespace quorvane::viewertest {
namespace {

TEST_F(AnnotationViewerTest, TheDrawingIsCapturedAtTheWindowsScale) {
    AnnotationView& v = openViewer(photos(1), 0);
    v.annotateButton().clicked();
    ImageAnnotationView* editor = nullptr;
    ASSERT_TRUE(until([&] {
        editor = find<ImageAnnotationView>("image-annotation-view");
        return editor && editor->measuredSize().has_value();
    }));
    Gtk::Widget* canvas = findShownWidgetNamed(kAnnotatedImageKey);
    ASSERT_NE(canvas, nullptr);
    const int scale = canvas->get_scale_factor();
    const char* asked = std::getenv("GDK_SCALE");
    EXPECT_EQ(scale, asked ? std::atoi(asked) : 1);
    const int width = canvas->get_allocated_width();
    const int height = canvas->get_allocated_height();
    auto saving = editor->handleSave();
    ASSERT_TRUE(until([&] { return v.annotatedShown(); }));
    const auto state = platform::read(*container, annotationControllerProvider);
    ASSERT_TRUE(state.valueOrNull() && *state.valueOrNull());
    const std::vector<std::uint8_t>& png = **state.valueOrNull();
    ASSERT_TRUE(isPng(png));
    platform::PixbufPtr pixels = platform::decodeImageBytes(png);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(gdk_pixbuf_get_width(pixels.get()), width * scale);
    EXPECT_EQ(gdk_pixbuf_get_height(pixels.get()), height * scale);
    // The editor closed itself; the viewer shows the drawing.
    EXPECT_EQ(find("image-annotation-view"), nullptr);
}

}  // namespace
}  // namespace quorvane::viewertest
