// A stored case's photos in the application's window, the app wired as the
// start-up wires it, against the local backend program: the demo member
// signs in on the login page, opens "/dev/case-photos", pages the carousel
// by keyboard, opens a photo, annotates it and saves; the backend then holds
// an image comment whose photo's parent is the comment. The names assistive
// technology reads are checked on the way.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/views/annotation/annotation_view.h"
#include "app/views/annotation/image_annotation_view.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/cases/components/case_images_view.h"
#include "app/views/cases/components/enhanceable_case_image.h"
#include "app/views/photo/case_photos_dev_page.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "devserver/server/demo_seed.h"
#include "platform/ui/carousel/carousel.h"
#include "platform/ui/zoomable_image_viewer.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/devserver/devserver_session.h"
#include "tests/platform/ui/input_events.h"
#include "tests/platform/ui/pointer_events.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using viewtest::accessibleName;

class CasePhotosJourneyTest : public ProgramJourneyTest {
protected:
    void key(guint keyval) {
        quorvane::testing::sendKeyEvent(GTK_WIDGET(window->gobj()), keyval, GdkModifierType(0));
        viewtest::settle(loop, 2);
    }
    void shot(const std::string& name) {
        viewtest::paintFrames(*window, loop, 2);
        viewtest::screenshotIfAsked(*window, name);
    }
};

TEST_F(CasePhotosJourneyTest, SignInPageTheCarouselOpenAPhotoAnnotateAndSaveAnImageComment) {
    wireAsTheStartUp();
    openTheApp(1280, 860);
    ASSERT_NO_FATAL_FAILURE(signInToTheProgram());

    AppRouter::authenticatedRouterConfig(*container)->go("/dev/case-photos");
    ASSERT_TRUE(waitFor([&] { return onScreen("case-photos-dev-page") != nullptr; }));
    auto* page = dynamic_cast<CasePhotosDevPage*>(onScreen("case-photos-dev-page"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(std::string(CasePhotosDevPage::kCaseId), devserver::demoId("case", "case-photos-demo"));
    CaseImagesView* images = page->imagesView();
    ASSERT_TRUE(waitFor([&] { return onScreen("case-images-carousel") != nullptr; }));
    ASSERT_EQ(images->params().photos.size(), 3u);
    // The cover is the second photo: the carousel opens on it, badge and all.
    EXPECT_EQ(images->currentIndex(), 1);
    auto* strip = viewtest::findAll(images->carousel(), "carousel-pages").at(0);
    EXPECT_EQ(accessibleName(*strip), "Case photo 2 of 3");
    EXPECT_EQ(accessibleName(*onScreen("case-images-thumb-0")), "Case photo 1 of 3");
    EXPECT_NE(onScreen("case-photo-primary-badge"), nullptr);
    EXPECT_EQ(accessibleName(*onScreen("case-photo-options-menu")), "Photo options");
    // The first photo is still being enhanced, the second's enhanced
    // version is missing, the third is plain.
    EXPECT_TRUE(images->pageImage(0)->polling());
    ASSERT_TRUE(waitFor([&] {
        return images->pageImage(1)->enhancedLoad() == EnhanceableCaseImage::EnhancedLoad::failed;
    }));
    EXPECT_EQ(images->pageImage(2)->toggleChip().get_visible(), false);
    viewtest::shotLightAndDark(*window, loop, "case-photos-journey-carousel");

    // Paged by keyboard, then opened with Enter.
    strip->grab_focus();
    key(GDK_KEY_Right);
    EXPECT_EQ(images->currentIndex(), 2);
    EXPECT_EQ(accessibleName(*strip), "Case photo 3 of 3");
    key(GDK_KEY_Home);
    EXPECT_EQ(images->currentIndex(), 0);
    key(GDK_KEY_End);
    EXPECT_EQ(images->currentIndex(), 2);
    key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] {
        auto* viewer = dynamic_cast<AnnotationView*>(onScreen("annotation-view"));
        return viewer && !viewer->loadingShown();
    }));
    auto* viewer = dynamic_cast<AnnotationView*>(onScreen("annotation-view"));
    EXPECT_EQ(viewer->currentIndex(), 2);
    EXPECT_EQ(viewer->counter().get_text(), "3 / 3");
    EXPECT_EQ(accessibleName(viewer->annotateButton()), "Annotate");
    shot("case-photos-journey-viewer");

    viewer->annotateButton().clicked();
    ASSERT_TRUE(waitFor([&] {
        auto* editor = dynamic_cast<ImageAnnotationView*>(onScreen("image-annotation-view"));
        // A pad is drawn on once it has its place, which a loaded machine
        // may take several frames to give it.
        return editor && editor->measuredSize().has_value() && editor->lastPad() &&
               editor->lastPad()->get_mapped() && editor->lastPad()->get_allocated_width() > 1 &&
               editor->lastPad()->get_allocated_height() > 1;
    }));
    viewtest::settle(loop, 3);
    auto* editor = dynamic_cast<ImageAnnotationView*>(onScreen("image-annotation-view"));
    GdkWindow* pad = editor->lastPad()->get_window()->gobj();
    quorvane::testing::sendButtonEvent(pad, GDK_BUTTON_PRESS, 30, 30);
    quorvane::testing::sendDragMotion(pad, 120, 90);
    quorvane::testing::sendButtonEvent(pad, GDK_BUTTON_RELEASE, 120, 90);
    ASSERT_TRUE(waitFor([&] { return editor->saveButton().get_visible(); }));
    editor->saveButton().clicked();
    ASSERT_TRUE(waitFor([&] { return onScreen("image-annotation-view") == nullptr && viewer->annotatedShown(); }));
    EXPECT_EQ(accessibleName(*viewer->annotatedViewer()), "Case photo 3 of 3, annotated");
    viewer->field()->setText("Marked the margin");
    viewtest::settle(loop, 2);
    viewtest::shotLightAndDark(*window, loop, "case-photos-journey-annotated");
    const std::string commentId = viewer->commentId();
    ASSERT_TRUE(viewer->saveButton().get_visible());
    viewer->saveButton().clicked();
    ASSERT_TRUE(waitFor([&] { return onScreen("annotation-view") == nullptr; }));
    ASSERT_NE(onScreen("case-photos-dev-page"), nullptr);

    const std::string bearer = devserver_session::signIn(port);
    auto comment = devserver_session::call(port, bearer, "GET", "/comments/" + commentId);
    if (comment.is_object() && comment.contains("data")) comment = comment["data"];
    EXPECT_EQ(comment.value("commentType", ""), "image");
    EXPECT_EQ(comment.value("commentText", ""), "Marked the margin");
    EXPECT_EQ(comment.value("postableId", ""), CasePhotosDevPage::kCaseId);
    auto photos = devserver_session::call(port, bearer, "GET", "/photos/parent/" + commentId);
    if (photos.is_object() && photos.contains("data")) photos = photos["data"];
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0].value("parentId", ""), commentId);
}

}  // namespace
