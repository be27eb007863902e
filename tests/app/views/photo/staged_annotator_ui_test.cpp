#include <gtest/gtest.h>

#include <gtkmm/label.h>

#include "app/utils/semantic_labels.h"
#include "app/views/annotation/image_annotation_view.h"
#include "app/views/photo/staged_photo_annotator.h"
#include "app/views/photo/uploader_controller.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/photo/uploader_test_doubles.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/image/image_fixtures.h"

using quorvane::ImageAnnotationView;
using quorvane::PickedFile;

namespace {

class StagedAnnotatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        quorvane::viewtest::startGtk();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(quorvane::imagingCapabilityProbeProvider.overrideWithValue(
            quorvane::ImagingCapabilityAnswer::off));
        o.overrides.push_back(quorvane::uploaderServicesProvider.overrideWithValue(doubles.services()));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        keep = platform::listen(*container, quorvane::uploaderControllerProvider,
                                [](const quorvane::UploaderState*, const quorvane::UploaderState&) {});
        platform::RouterConfig cfg;
        cfg.routes = {platform::GoRoute{
            .path = "/", .builder = [this](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                home = Gtk::make_managed<Gtk::Label>("staging");
                return home;
            }}};
        router = platform::Router::create(cfg);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(640, 560);
        host = Gtk::make_managed<platform::SnackbarHost>();
        window->add(*host);
        host->add(*platform::createNavigator(router));
        window->show_all();
        quorvane::viewtest::runUntil(loop, [&] { return home != nullptr; });
        const auto jpeg = quorvane::testing::splitJpeg(400, 300);
        std::vector<PickedFile> files;
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"})
            files.push_back(PickedFile::inMemory(std::string("/picked/") + n, jpeg, std::string("image/jpeg")));
        auto staged = controller()->uploadMedia(false, std::move(files));
        quorvane::viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        keep.close();
        container.reset();
        quorvane::viewtest::settle(loop);
    }
    std::shared_ptr<quorvane::UploaderController> controller() {
        return platform::notifier(*container, quorvane::uploaderControllerProvider);
    }
    ImageAnnotationView* openEditor() {
        quorvane::viewtest::runUntil(loop, [&] {
            auto found = quorvane::viewtest::findAll(window.get(), "image-annotation-view");
            return !found.empty() && dynamic_cast<ImageAnnotationView*>(found[0])->measuredSize().has_value();
        });
        auto found = quorvane::viewtest::findAll(window.get(), "image-annotation-view");
        return found.empty() ? nullptr : dynamic_cast<ImageAnnotationView*>(found[0]);
    }

    platform::TestEventLoop loop;
    quorvane::testing::StagingDoubles doubles{loop};
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription keep;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* host = nullptr;
    Gtk::Widget* home = nullptr;
};

TEST(StagedAnnotatorLabel, NamesThePlaceAmongTheStagedPhotos) {
    EXPECT_EQ(quorvane::stagedAnnotatorLabel(1, 3, std::nullopt, std::string("ignored")), "Photo 2 of 3");
    EXPECT_EQ(quorvane::stagedAnnotatorLabel(1, 3, 2, std::nullopt), quorvane::casePhotoSemanticLabel(std::nullopt, 3, 5));
}

TEST_F(StagedAnnotatorTest, TwoQuickTapsOpenOneEditorAndASavedDrawingClosesIt) {
    auto first = quorvane::openStagedPhotoAnnotator(*home, *container, 1);
    auto second = quorvane::openStagedPhotoAnnotator(*home, *container, 1);
    EXPECT_TRUE(second.isReady()) << "the second tap is ignored";
    ImageAnnotationView* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(ImageAnnotationView::mountedCount(), 1);
    EXPECT_EQ(editor->get_accessible()->get_name(), "");  // the label sits on the canvas
    auto canvas = quorvane::viewtest::findAll(editor, quorvane::kAnnotatedImageKey);
    ASSERT_EQ(canvas.size(), 1u);
    EXPECT_EQ(canvas[0]->get_accessible()->get_name(), "Photo 2 of 3");
    auto third = quorvane::openStagedPhotoAnnotator(*home, *container, 0);
    EXPECT_TRUE(third.isReady()) << "an editor is open already";

    editor->lastPad()->penDown(10, 10);
    editor->lastPad()->penMove(40, 30);
    // The photo moves while the member draws: it is still the one replaced.
    controller()->reorderFile(1, 0);
    auto save = editor->handleSave();
    quorvane::viewtest::settle(loop, 2);
    ASSERT_EQ(doubles.composites.size(), 1u);
    EXPECT_TRUE(controller()->state().isLoading);
    doubles.composites[0]->promise.setValue(std::optional<quorvane::ImageBytes>(quorvane::ImageBytes{'o', 'k'}));
    quorvane::viewtest::runUntil(loop, [&] { return first.isReady(); });
    EXPECT_TRUE(first.isReady()) << "the editor page closed";
    EXPECT_EQ(ImageAnnotationView::mountedCount(), 0);
    EXPECT_EQ(controller()->state().files[0]->name().rfind("annotated_", 0), 0u);
    EXPECT_EQ(controller()->state().files[1]->name(), "a.jpg");
}

TEST_F(StagedAnnotatorTest, APhotoRemovedWhileDrawingCannotBeSaved) {
    auto opened = quorvane::openStagedPhotoAnnotator(*home, *container, 2);
    ImageAnnotationView* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->lastPad()->penDown(10, 10);
    controller()->removeFile(controller()->state().files[2]);
    auto save = editor->handleSave();
    quorvane::viewtest::settle(loop, 3);
    EXPECT_TRUE(doubles.composites.empty());
    EXPECT_EQ(host->currentMessage(), "Couldn't save the drawing. Try again.");
    EXPECT_FALSE(opened.isReady()) << "the editor stays open with its drawing";
    EXPECT_TRUE(editor->hasMarks());
    quorvane::viewtest::paintFrames(*window, loop, 3);
    quorvane::viewtest::screenshotIfAsked(*window, "annotation-save-failed");
    EXPECT_EQ(controller()->state().files.size(), 2u);
}

}  // namespace
