// The uploader view over the real staging controller and a scripted photo
// service: the card for one staged photo, the grid for several, the cover
// rule between stored and staged photos, Mark as Primary with its rollback,
// and the removal dialog of a stored photo.
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/views/cases/components/photo_card.h"
#include "app/views/cases/components/photo_tile.h"
#include "app/views/image_uploader/image_uploader_view.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "platform/ui/reorderable_items.h"
#include "tests/app/providers/photo/fake_photo_gallery.h"
#include "tests/app/views/cases/components/photo_views_fixture.h"

using namespace quorvane;
using namespace quorvane::phototest;

namespace {

class PrimaryGallery : public quorvane::testing::ScriptedPhotoGallery {
public:
    platform::Future<PhotoModel> markPhotoAsPrimary(std::string id) override {
        marked.push_back(id);
        if (fail) return platform::makeFailedFuture<PhotoModel>(std::runtime_error("refused"));
        PhotoModel p{.id = id};
        p.isPrimary = true;
        return platform::makeReadyFuture(p);
    }
    std::vector<std::string> marked;
    bool fail = false;
};

PhotoModel storedPhoto(const std::string& id, bool primary) {
    PhotoModel p{.id = id};
    p.isPrimary = primary;
    p.body = quorvane::testing::splitJpeg(40, 30);
    return p;
}

class ImageUploaderTest : public PhotoViewsTest {
protected:
    void openUploader(bool caseLayout, std::vector<PhotoModel> stored) {
        gallery = std::make_shared<PrimaryGallery>();
        open(
            [this, caseLayout, stored](platform::ProviderContainer& c) {
                ImageUploaderView::Params p;
                p.isCaseLayout = caseLayout;
                p.existingPhotos = stored;
                p.onRemoveExistingPhoto = [this](const PhotoModel& photo) { removed.push_back(photo.id); };
                p.onExistingPhotoChanged = [this](const PhotoModel& photo) { changes.push_back(photo.isPrimary); };
                uploader = Gtk::make_managed<ImageUploaderView>(c, p);
                return uploader;
            },
            false, {galleryRepositoryProvider.overrideWithValue(std::shared_ptr<GalleryRepository>(gallery))}, 900, 900);
    }
    std::shared_ptr<PrimaryGallery> gallery;
    ImageUploaderView* uploader = nullptr;
    std::vector<std::string> removed;
    std::vector<bool> changes;
};

TEST_F(ImageUploaderTest, OneStagedPhotoShowsTheCardAndTwoTheGridWithItsHint) {
    openUploader(true, {});
    EXPECT_EQ(find<Gtk::Label>("image-uploader-count")->get_text(), "Images (0)");
    EXPECT_TRUE(hasLabel(find("image-uploader-drop-zone"), "Drag photos here, or click to browse"));
    ASSERT_NE(find("enhance-upload-hint"), nullptr) << "previews are available here";
    EXPECT_TRUE(hasLabel(find("enhance-upload-hint"),
                         "Photos of monitors are cleaned and screened for burned-in names. Check them anyway."));
    stageJpegs(1);
    ASSERT_TRUE(until([&] { return find<PhotoCard>("photo-card-0") != nullptr; }));
    EXPECT_EQ(find("photo-grid-hint"), nullptr);
    EXPECT_EQ(find("photo-tile-0"), nullptr);
    EXPECT_TRUE(hasLabel(find("image-uploader-drop-zone"), "Drag more photos here, or click to add"));
    shot("uploader-one-card");
    stageJpegs(1);
    ASSERT_TRUE(until([&] { return find("photo-tile-1") != nullptr; }));
    EXPECT_EQ(find("photo-card-0"), nullptr);
    EXPECT_NE(find("photo-grid-hint"), nullptr);
    EXPECT_EQ(uploader->grid()->columns(), 3);
    EXPECT_EQ(find<Gtk::Label>("image-uploader-count")->get_text(), "Images (2)");
    shot("uploader-grid");
}

TEST_F(ImageUploaderTest, AStagedPhotoAtTheCoverIndexIsNotTheCoverWhileAStoredOneIs) {
    openUploader(true, {storedPhoto("s1", false), storedPhoto("s2", true)});
    stageJpegs(2);
    ASSERT_TRUE(until([&] { return find<PhotoTile>("photo-tile-0") != nullptr; }));
    EXPECT_EQ(state().primaryFileIndex, 0);
    EXPECT_FALSE(find<PhotoTile>("photo-tile-0")->isCover());
    auto* cover = find<ImageBox>("image-box-stored-1");
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->params().isCover);
    EXPECT_EQ(accessibleName(*find<ImageBox>("image-box-stored-0")), "Case photo 1 of 4");
    EXPECT_EQ(accessibleName(find<PhotoTile>("photo-tile-0")->button()), "Case photo 3 of 4, no stage tagged");
    shot("uploader-stored-cover");
}

TEST_F(ImageUploaderTest, InTheArticleGridTheStagedCoverStillOffersMarkAsPrimary) {
    openUploader(false, {storedPhoto("s1", true)});
    stageJpegs(1);
    ASSERT_TRUE(until([&] { return find<ImageBox>("image-box-staged-0") != nullptr; }));
    auto* staged = find<ImageBox>("image-box-staged-0");
    EXPECT_FALSE(staged->params().isCover);
    const auto options = staged->options();
    EXPECT_EQ(options, (std::vector<ImageOption>{ImageOption::view, ImageOption::markPrimary, ImageOption::remove}));
    EXPECT_EQ(find<ImageBox>("image-box-stored-0")->options(),
              (std::vector<ImageOption>{ImageOption::view, ImageOption::remove}));
    EXPECT_EQ(accessibleName(*find<ImageBox>("image-box-stored-0")), "Photo 1 of 1");
    EXPECT_NE(find("image-uploader-add"), nullptr);
}

TEST_F(ImageUploaderTest, MarkAsPrimaryRefusedRollsBackWithItsSnackbar) {
    openUploader(true, {storedPhoto("s1", false)});
    gallery->fail = true;
    auto marking = uploader->markStoredAsPrimary(storedPhoto("s1", false));
    ASSERT_TRUE(until([&] { return marking.isReady(); }));
    EXPECT_EQ(gallery->marked, std::vector<std::string>{"s1"});
    EXPECT_EQ(changes, (std::vector<bool>{true, false})) << "marked at once, then back";
    EXPECT_FALSE(host->currentMessage().empty());

    gallery->fail = false;
    changes.clear();
    auto again = uploader->markStoredAsPrimary(storedPhoto("s1", false));
    ASSERT_TRUE(until([&] { return again.isReady(); }));
    EXPECT_EQ(changes, (std::vector<bool>{true, true}));
}

TEST_F(ImageUploaderTest, CancellingTheStoredPhotoDialogChangesNothing) {
    openUploader(true, {storedPhoto("s1", false)});
    auto asking = uploader->deleteStored(storedPhoto("s1", false));
    ASSERT_TRUE(until([&] { return find(CDialog::kCancelName) != nullptr; }));
    EXPECT_TRUE(hasLabel(window.get(), "Remove this photo?"));
    EXPECT_TRUE(hasLabel(window.get(), "It will be deleted from the case when you save."));
    shot("uploader-remove-dialog");
    click(CDialog::kCancelName);
    ASSERT_TRUE(until([&] { return asking.isReady(); }));
    EXPECT_TRUE(removed.empty());

    auto confirming = uploader->deleteStored(storedPhoto("s1", false));
    ASSERT_TRUE(until([&] { return find(CDialog::kConfirmName) != nullptr; }));
    click(CDialog::kConfirmName);
    ASSERT_TRUE(until([&] { return confirming.isReady(); }));
    EXPECT_EQ(removed, std::vector<std::string>{"s1"});
}

TEST_F(ImageUploaderTest, DraggingTheGridReordersTheStagedPhotos) {
    openUploader(true, {});
    stageJpegs(4);
    ASSERT_TRUE(until([&] { return find("photo-tile-3") != nullptr; }));
    std::vector<std::string> before;
    for (const auto& f : state().files) before.push_back(f->path);
    auto* grid = uploader->grid();
    ASSERT_TRUE(grid->pickUp(before[3]));
    Gtk::Widget* target = grid->itemWidget(before[0]);
    int x = 0, y = 0;
    target->translate_coordinates(*grid, 5, 5, x, y);
    grid->dragTo(x, y);
    grid->drop();
    settle();
    EXPECT_EQ(state().files[0]->path, before[3]);
    EXPECT_EQ(state().files[1]->path, before[0]);
}

}  // namespace
