// The case photo viewer in a window over the real comments controller: the
// counter, Annotate and Save posting the captured drawing, the photo being
// viewed attached without a drawing, the retry that only attaches, a
// patient-data refusal under the field, and Save withheld without a member.
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include "app/views/annotation/annotation_controller.h"
#include "app/views/annotation/image_annotation_view.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "platform/ui/carousel/carousel.h"
#include "platform/ui/zoomable_image_viewer.h"
#include "tests/app/views/annotation/annotation_viewer_fixture.h"
#include "tests/platform/ui/input_events.h"
#include "tests/platform/ui/pointer_events.h"

namespace quorvane::viewertest {
namespace {

using viewtest::accessibleName;

class AnnotationViewTest : public AnnotationViewerTest {
protected:
    void type(AnnotationView& v, const std::string& text) {
        v.field()->setText(text);
        settle();
    }
    // Opens the editor, draws one stroke and saves it.
    void annotateOnce(AnnotationView& v) {
        v.annotateButton().clicked();
        // A pad is drawn on once it has its place, which a loaded machine
        // may take several frames to give it.
        ASSERT_TRUE(waitLong([&] {
            auto* editor = find<ImageAnnotationView>("image-annotation-view");
            return editor && editor->measuredSize().has_value() && editor->lastPad() &&
                   editor->lastPad()->get_mapped() && editor->lastPad()->get_allocated_width() > 1 &&
                   editor->lastPad()->get_allocated_height() > 1;
        }));
        viewtest::settle(loop, 3);
        auto* editor = find<ImageAnnotationView>("image-annotation-view");
        GdkWindow* pad = editor->lastPad()->get_window()->gobj();
        testing::sendButtonEvent(pad, GDK_BUTTON_PRESS, 20, 20);
        testing::sendDragMotion(pad, 80, 60);
        testing::sendButtonEvent(pad, GDK_BUTTON_RELEASE, 80, 60);
        ASSERT_TRUE(waitLong([&] { return editor->saveButton().get_visible(); }));
        shot("photo-viewer-editor");
        editor->saveButton().clicked();
        ASSERT_TRUE(waitLong([&] { return find("image-annotation-view") == nullptr && v.annotatedShown(); }));
    }
    // The same as until, for up to about twenty seconds on a busy machine.
    template <class P>
    bool waitLong(P done) {
        for (int i = 0; i < 10 && !done(); ++i) until(done);
        return done();
    }
    void confirmDialog(const std::string& title) {
        ASSERT_TRUE(until([&] { return find(CDialog::kName) != nullptr; })) << title;
        std::vector<std::string> texts;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (auto* l = dynamic_cast<Gtk::Label*>(w)) texts.push_back(l->get_text());
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(find(CDialog::kName));
        EXPECT_NE(std::find(texts.begin(), texts.end(), title), texts.end()) << title;
        find<Gtk::Button>(CDialog::kConfirmName)->clicked();
        ASSERT_TRUE(until([&] { return find(CDialog::kName) == nullptr; }));
    }
};

TEST_F(AnnotationViewTest, TheCounterFollowsThePagerAndOnePhotoHasNone) {
    AnnotationView& v = openViewer(photos(3), 0);
    EXPECT_TRUE(v.counter().get_mapped());
    EXPECT_EQ(v.counter().get_text(), "1 / 3");
    v.pager()->next();
    settle();
    EXPECT_EQ(v.currentIndex(), 1);
    EXPECT_EQ(v.counter().get_text(), "2 / 3");
    EXPECT_EQ(accessibleName(v.pager()->pageWidget(1)), "Case photo 2 of 3");
    EXPECT_EQ(accessibleName(v.annotateButton()), "Annotate");
    shot("photo-viewer-three");
}

TEST_F(AnnotationViewTest, OnePhotoHasNoCounter) {
    AnnotationView& one = openViewer(photos(1), 0);
    EXPECT_FALSE(one.counter().get_mapped());
    EXPECT_EQ(one.currentIndex(), 0);
}

TEST_F(AnnotationViewTest, AnnotateThenSavePostsTheCapturedPngOnTheCase) {
    AnnotationView& v = openViewer(photos(3), 1);
    EXPECT_FALSE(v.saveButton().get_visible());
    ASSERT_NO_FATAL_FAILURE(annotateOnce(v));
    EXPECT_FALSE(v.pager()->get_visible());
    EXPECT_FALSE(v.counter().get_mapped());
    EXPECT_EQ(accessibleName(*v.annotatedViewer()), "Case photo 2 of 3, annotated");
    ASSERT_TRUE(v.saveButton().get_visible());
    shot("photo-viewer-annotated");
    const std::string id = v.commentId();
    v.saveButton().clicked();
    ASSERT_TRUE(waitLong([&] { return viewer() == nullptr; }));
    ASSERT_EQ(comments->created.size(), 1u);
    const Comment& posted = comments->created[0];
    EXPECT_EQ(posted.id, id);
    EXPECT_EQ(posted.commentType, CommentType::image);
    EXPECT_EQ(posted.creatorId, kMember);
    EXPECT_EQ(posted.postableId, kCase);
    EXPECT_EQ(posted.commentText.value_or(""), "");
    ASSERT_EQ(gallery->uploads.size(), 1u);
    EXPECT_EQ(gallery->uploads[0].parentId.value_or(""), id);
    ASSERT_TRUE(gallery->uploads[0].body.has_value());
    EXPECT_TRUE(isPng(*gallery->uploads[0].body));
    EXPECT_NE(find("home-page"), nullptr);
}

TEST_F(AnnotationViewTest, WithoutADrawingTheDecodedBytesOfThePhotoViewedAreAttached) {
    auto shown = photos(3);
    AnnotationView& v = openViewer(shown, 0);
    v.pager()->next();
    settle();
    type(v, "Margins look open here");
    ASSERT_TRUE(v.saveButton().get_visible());
    v.saveButton().clicked();
    ASSERT_TRUE(waitLong([&] { return viewer() == nullptr; }));
    ASSERT_EQ(comments->created.size(), 1u);
    EXPECT_EQ(comments->created[0].commentType, CommentType::image);
    EXPECT_EQ(comments->created[0].commentText.value_or(""), "Margins look open here");
    ASSERT_EQ(gallery->uploads.size(), 1u);
    EXPECT_EQ(gallery->uploads[0].body, shown[1].body);
}

TEST_F(AnnotationViewTest, AStoredPhotoWithoutDecoderBytesIsAttachedFromItsSignedUrl) {
    AnnotationView& v = openViewer({stored(0, "original")}, 0);
    type(v, "See the distal margin");
    v.saveButton().clicked();
    ASSERT_TRUE(waitLong([&] { return viewer() == nullptr; }));
    ASSERT_EQ(comments->created.size(), 1u);
    EXPECT_EQ(comments->created[0].commentType, CommentType::image);
    ASSERT_EQ(gallery->uploads.size(), 1u);
    EXPECT_EQ(*gallery->uploads[0].body, served);
    // Fetched without the member's credentials.
    for (const auto& r : storage.requests())
        if (r.path == "/bucket/original.jpg") EXPECT_EQ(r.headers.count("Authorization"), 0u);
}

TEST_F(AnnotationViewTest, WhenNoImageCanBeHadTheCommentIsPostedAsAPlainOne) {
    AnnotationView& v = openViewer({stored(0, "gone")}, 0);
    type(v, "Nothing to see");
    v.saveButton().clicked();
    ASSERT_TRUE(waitLong([&] { return viewer() == nullptr; }));
    ASSERT_EQ(comments->created.size(), 1u);
    EXPECT_EQ(comments->created[0].commentType, CommentType::general);
    EXPECT_TRUE(gallery->uploads.empty());
}

TEST_F(AnnotationViewTest, PostedWithoutImageThenSaveOnlyAttachesToTheSameComment) {
    gallery->uploadAnswers = {false};
    comments->deleteAnswer = false;
    AnnotationView& v = openViewer(photos(2), 0);
    ASSERT_NO_FATAL_FAILURE(annotateOnce(v));
    type(v, "Watch the contact point");
    const std::string id = v.commentId();
    v.saveButton().clicked();
    ASSERT_NO_FATAL_FAILURE(confirmDialog(AnnotationView::kNotAttachedTitle));
    ASSERT_NE(viewer(), nullptr);
    EXPECT_EQ(v.pendingCommentId(), std::optional<std::string>(id));
    EXPECT_TRUE(v.annotatedShown());
    ASSERT_EQ(comments->created.size(), 1u);
    ASSERT_EQ(gallery->uploads.size(), 1u);

    v.saveButton().clicked();
    ASSERT_TRUE(waitLong([&] { return viewer() == nullptr; }));
    EXPECT_EQ(comments->created.size(), 1u);  // the text is not sent again
    ASSERT_EQ(gallery->uploads.size(), 2u);
    EXPECT_EQ(gallery->uploads[1].parentId.value_or(""), id);
    EXPECT_TRUE(isPng(*gallery->uploads[1].body));
}

TEST_F(AnnotationViewTest, AFailedAttachKeepsTheDrawingAndSaysSo) {
    gallery->uploadAnswers = {false, false};
    comments->deleteAnswer = false;
    AnnotationView& v = openViewer(photos(1), 0);
    ASSERT_NO_FATAL_FAILURE(annotateOnce(v));
    v.saveButton().clicked();
    ASSERT_NO_FATAL_FAILURE(confirmDialog(AnnotationView::kNotAttachedTitle));
    v.saveButton().clicked();
    ASSERT_NO_FATAL_FAILURE(confirmDialog(AnnotationView::kAttachFailedTitle));
    EXPECT_TRUE(v.annotatedShown());
    EXPECT_TRUE(v.pendingCommentId().has_value());
    EXPECT_FALSE(v.saving());
}

TEST_F(AnnotationViewTest, AFailedPostKeepsEverythingAndSaysSo) {
    comments->createAnswer = false;
    AnnotationView& v = openViewer(photos(1), 0);
    type(v, "Lost?");
    v.saveButton().clicked();
    ASSERT_NO_FATAL_FAILURE(confirmDialog(AnnotationView::kPostFailedTitle));
    EXPECT_EQ(v.field()->text(), "Lost?");
    EXPECT_FALSE(v.pendingCommentId().has_value());
    EXPECT_TRUE(v.saveButton().get_sensitive());
}

TEST_F(AnnotationViewTest, ARefusalShowsItsMessageUnderTheFieldUntilTheMemberTypes) {
    comments->refusal = PhiRefusal("message", "This may name a patient. Remove it and try again.", {"name"});
    AnnotationView& v = openViewer(photos(1), 0);
    type(v, "Mrs Example's crown");
    v.saveButton().clicked();
    ASSERT_TRUE(until([&] { return v.errorText().has_value(); }));
    EXPECT_EQ(*v.errorText(), "This may name a patient. Remove it and try again.");
    auto* error = find<Gtk::Label>("annotation-view-comment-error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->get_text(), *v.errorText());
    EXPECT_FALSE(v.saving());
    shot("photo-viewer-refusal");
    type(v, "Mrs Example's crown!");
    EXPECT_FALSE(v.errorText().has_value());
    EXPECT_EQ(find("annotation-view-comment-error"), nullptr);
}

TEST_F(AnnotationViewTest, SaveIsNotOfferedWhileTheMemberIsUnknown) {
    AnnotationView& v = openViewer(photos(1), 0, false);
    type(v, "Who am I?");
    EXPECT_FALSE(v.saveButton().get_visible());
    auto saving = v.save();
    settle();
    EXPECT_TRUE(comments->created.empty());
}

TEST_F(AnnotationViewTest, TabReachesAnnotateTheFieldAndSave) {
    AnnotationView& v = openViewer(photos(2), 0);
    type(v, "Tab order");
    // From the bar's action onwards, in order.
    // No window manager on the test display focuses the window.
    GdkEvent* e = gdk_event_new(GDK_FOCUS_CHANGE);
    e->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window->gobj()))));
    e->focus_change.in = TRUE;
    gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(e);
    gdk_event_free(e);
    v.annotateButton().grab_focus();
    settle();
    std::vector<Gtk::Widget*> focused{window->get_focus()};

    for (int i = 0; i < 16 && window->get_focus() != &v.saveButton(); ++i) {
        testing::sendKeyEvent(GTK_WIDGET(window->gobj()), GDK_KEY_Tab);
        settle();
        if (Gtk::Widget* f = window->get_focus()) focused.push_back(f);
    }


    auto seen = [&](Gtk::Widget* w) {
        return std::any_of(focused.begin(), focused.end(), [&](Gtk::Widget* f) { return f == w || f->is_ancestor(*w); });
    };
    EXPECT_TRUE(seen(&v.annotateButton()));
    EXPECT_TRUE(seen(&v.saveButton()));
    EXPECT_TRUE(seen(&v.field()->input()));
}

}  // namespace
}  // namespace quorvane::viewertest
