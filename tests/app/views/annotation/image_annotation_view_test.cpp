#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/views/annotation/image_annotation_view.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/image/image_fixtures.h"
#include "tests/platform/ui/pointer_events.h"

using quorvane::AnnotationDrawing;
using quorvane::ImageAnnotationView;
using quorvane::PickedFile;

namespace {

class ImageAnnotationViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        quorvane::viewtest::startGtk();
        photoPath = std::filesystem::temp_directory_path() / ("annotate-" + std::to_string(::getpid()) + ".jpg");
        const auto jpeg = quorvane::testing::splitJpeg(800, 600);
        std::ofstream(photoPath, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                         static_cast<std::streamsize>(jpeg.size()));
    }
    void TearDown() override {
        view.reset();
        window.reset();
        quorvane::viewtest::settle(loop);
        std::filesystem::remove(photoPath);
    }
    void open(PickedFile file) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(640, 560);
        view = std::make_unique<ImageAnnotationView>(
            std::move(file), "Photo 2 of 3", [this](AnnotationDrawing d) {
                saved.push_back(std::move(d));
                pendingSave = platform::Promise<void>();
                return pendingSave.future();
            });
        window->add(*view);
        window->show_all();
        quorvane::viewtest::runUntil(loop, [&] { return view->measuredSize().has_value() || failedToLoad(); });
    }
    bool failedToLoad() {
        auto errors = quorvane::viewtest::findAll(view.get(), "annotate-load-error", false);
        return !errors.empty() && errors[0]->get_visible();
    }
    void drawOnPad(std::vector<std::pair<double, double>> points) {
        // A pad made by a colour change is drawn on once it has its place,
        // which a loaded machine may take several frames to give it.
        ASSERT_TRUE(quorvane::viewtest::runUntil(loop, [&] {
            auto* pad = view->lastPad();
            return pad->get_mapped() && pad->get_allocated_width() > 1 && pad->get_allocated_height() > 1;
        }));
        quorvane::viewtest::settle(loop, 3);
        GdkWindow* target = view->lastPad()->get_window()->gobj();
        quorvane::testing::sendButtonEvent(target, GDK_BUTTON_PRESS, points[0].first, points[0].second);
        for (std::size_t i = 1; i < points.size(); ++i)
            quorvane::testing::sendDragMotion(target, points[i].first, points[i].second);
        quorvane::testing::sendButtonEvent(target, GDK_BUTTON_RELEASE, points.back().first, points.back().second);
        quorvane::viewtest::settle(loop, 2);
    }

    platform::TestEventLoop loop;
    std::filesystem::path photoPath;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<ImageAnnotationView> view;
    std::vector<AnnotationDrawing> saved;
    platform::Promise<void> pendingSave;
};

TEST(PenColorStrip, PicksTheColourAtRoundedTwentiethsClamped) {
    struct Case {
        double y;
        int index;
    };
    for (const Case c : {Case{-30, 0}, Case{0, 0}, Case{9.9, 0}, Case{10, 1}, Case{41, 2}, Case{149, 7}, Case{150, 8},
                         Case{400, 8}})
        EXPECT_EQ(quorvane::penColorIndexAt(c.y), c.index) << c.y;
    EXPECT_EQ(quorvane::kPenColors[8], 0xFFFFFFu);
    EXPECT_EQ(quorvane::kPenColors[0], 0x000000u);
    EXPECT_TRUE(quorvane::penIconIsDark(0xFFEB3B)) << "yellow takes a black pen mark";
    EXPECT_FALSE(quorvane::penIconIsDark(0xF44336));
}

TEST_F(ImageAnnotationViewTest, LayersFollowTheColourAndUndoPeelsThemOff) {
    open(PickedFile::onDisk(photoPath.string()));
    ASSERT_TRUE(view->measuredSize().has_value());
    EXPECT_GT(view->measuredSize()->first, 100);
    EXPECT_NEAR(view->measuredSize()->first / view->measuredSize()->second, 800.0 / 600.0, 0.02);
    EXPECT_FALSE(view->saveButton().get_visible()) << "no Save before the first mark";
    EXPECT_FALSE(view->undoButton().get_sensitive());

    view->updateSignatureController(0x2196F3);
    EXPECT_EQ(view->layerCount(), 1u) << "a colour picked before drawing replaces the empty layer";
    view->updateSignatureController(0xF44336);

    drawOnPad({{20, 20}, {60, 40}, {120, 80}});
    EXPECT_TRUE(view->hasMarks());
    EXPECT_TRUE(view->saveButton().get_visible());
    EXPECT_TRUE(view->undoButton().get_sensitive());
    drawOnPad({{200, 50}});
    ASSERT_EQ(view->lastPad()->strokes().size(), 2u) << "every pen-down begins a stroke";
    EXPECT_EQ(view->lastPad()->strokes()[0].size(), 3u);
    quorvane::viewtest::screenshotIfAsked(*window, "annotation-red-strokes");

    view->updateSignatureController(0x2196F3);
    EXPECT_EQ(view->layerCount(), 2u);
    view->undo();
    EXPECT_EQ(view->layerCount(), 1u) << "the empty blue layer goes";
    EXPECT_EQ(view->lastLayerColor(), 0xF44336u);
    EXPECT_EQ(view->lastPad()->strokes().size(), 2u) << "the red strokes stay";
    // Ctrl+Z is Undo too.
    quorvane::viewtest::sendKey(*window, loop, GDK_KEY_z, GDK_CONTROL_MASK);
    EXPECT_FALSE(view->hasMarks());
    EXPECT_FALSE(view->saveButton().get_visible());
}

TEST_F(ImageAnnotationViewTest, DraggingOnTheStripPicksAndATapDoesNot) {
    open(PickedFile::onDisk(photoPath.string()));
    auto& picker = view->picker();
    picker.penButton().clicked();
    quorvane::viewtest::settle(loop, 3);
    ASSERT_TRUE(picker.stripOpen());
    GdkWindow* strip = picker.strip().get_window()->gobj();
    const int ox = 0, oy = 0;  // the strip has a window of its own
    quorvane::testing::sendButtonEvent(strip, GDK_BUTTON_PRESS, ox + 7, oy + 100);
    quorvane::testing::sendButtonEvent(strip, GDK_BUTTON_RELEASE, ox + 7, oy + 100);
    quorvane::viewtest::settle(loop, 2);
    EXPECT_EQ(picker.selectedColor(), quorvane::kDefaultPenColor) << "a tap picks nothing";
    quorvane::testing::sendButtonEvent(strip, GDK_BUTTON_PRESS, ox + 7, oy + 100);
    quorvane::testing::sendDragMotion(strip, ox + 7, oy + 100);
    EXPECT_EQ(picker.selectedColor(), quorvane::kPenColors[5]);
    quorvane::testing::sendDragMotion(strip, ox + 7, oy + 170);
    quorvane::testing::sendButtonEvent(strip, GDK_BUTTON_RELEASE, ox + 7, oy + 170);
    quorvane::viewtest::settle(loop, 2);
    EXPECT_EQ(picker.selectedColor(), 0xFFFFFFu) << "below the strip picks white";
    EXPECT_EQ(view->lastLayerColor(), 0xFFFFFFu);
    EXPECT_EQ(view->layerCount(), 1u) << "empty layers replace one another while dragging";
    quorvane::viewtest::screenshotIfAsked(*window, "annotation-strip-open");
}

TEST_F(ImageAnnotationViewTest, SaveHandsTheStrokesAndTheMeasuredSizeOnceAtATime) {
    open(PickedFile::onDisk(photoPath.string()));
    drawOnPad({{10, 10}, {50, 10}});
    auto first = view->handleSave();
    auto second = view->handleSave();
    quorvane::viewtest::settle(loop, 2);
    ASSERT_EQ(saved.size(), 1u) << "Save is ignored while saving";
    EXPECT_TRUE(second.isReady());
    EXPECT_TRUE(view->saving());
    EXPECT_FALSE(view->saveButton().get_sensitive());
    EXPECT_EQ(view->saveButton().get_tooltip_text(), "Saving annotations");
    EXPECT_EQ(saved[0].canvasWidth, view->measuredSize()->first);
    EXPECT_EQ(saved[0].canvasHeight, view->measuredSize()->second);
    ASSERT_EQ(saved[0].layers.size(), 1u);
    ASSERT_EQ(saved[0].layers[0].strokes.size(), 1u);
    EXPECT_EQ(saved[0].layers[0].strokes[0].size(), 2u);
    EXPECT_EQ(saved[0].layers[0].strokes[0][1].x, 50);
    pendingSave.setError(std::make_exception_ptr(std::runtime_error("no")));
    quorvane::viewtest::settle(loop, 2);
    ASSERT_TRUE(first.isReady());
    EXPECT_TRUE(first.hasError()) << "a failure reaches the caller of Save";
    EXPECT_FALSE(view->saving());
    EXPECT_EQ(view->saveButton().get_tooltip_text(), "Save annotations");
    EXPECT_TRUE(view->hasMarks()) << "the drawing stays";
}

TEST_F(ImageAnnotationViewTest, APhotoThatDoesNotLoadShowsTheErrorAndCannotBeSaved) {
    open(PickedFile::inMemory("/picked/broken.jpg", {'n', 'o'}, std::nullopt));
    EXPECT_TRUE(failedToLoad());
    EXPECT_FALSE(view->measuredSize().has_value());
    EXPECT_FALSE(view->saveButton().get_visible()) << "nothing drawn, nothing to save";
    auto f = view->handleSave();
    quorvane::viewtest::settle(loop, 2);
    EXPECT_TRUE(saved.empty());
    quorvane::viewtest::screenshotIfAsked(*window, "annotation-load-error");
}

}  // namespace
