// The gallery page with a scripted photo service (columns by the window's
// width, the moving frame, "Update Changes" and a refused save) and the
// photo detail sheet over the real staging controller.
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/views/cases/components/photo_card.h"
#include "app/views/galleries/gallery_page.h"
#include "app/views/galleries/photo_detail_sheet.h"
#include "app/views/shared/images/cached_image.h"
#include "tests/app/providers/photo/fake_photo_gallery.h"
#include "tests/app/views/cases/components/photo_views_fixture.h"

using namespace quorvane;
using namespace quorvane::phototest;

namespace {

class OrderGallery : public quorvane::testing::ScriptedPhotoGallery {
public:
    platform::Future<std::vector<PhotoModel>> reorderPhotos(std::string parent, std::vector<PhotoOrder> orders) override {
        parents.push_back(parent);
        sent = orders;
        return pending.future();
    }
    std::vector<std::string> parents;
    std::vector<PhotoOrder> sent;
    platform::Promise<std::vector<PhotoModel>> pending;
};

std::vector<PhotoModel> galleryPhotos(int n) {
    std::vector<PhotoModel> out;
    for (int i = 0; i < n; ++i) {
        PhotoModel p{.id = "g" + std::to_string(i)};
        p.body = quorvane::testing::splitJpeg(32, 24);
        p.caption = i == 0 ? std::optional<std::string>("occlusal") : std::nullopt;
        out.push_back(p);
    }
    return out;
}

TEST(GalleryColumns, FollowTheWidthAndTheFrameFollowsMoves) {
    for (auto [width, columns] : std::vector<std::pair<int, int>>{{699, 3}, {700, 5}, {999, 5}, {1000, 8}, {1280, 8},
                                                                  {1299, 8}, {1300, 12}})
        EXPECT_EQ(galleryColumnsForWidth(width), columns) << width;
    struct Move {
        int h, from, to, after;
    };
    for (const Move& m : std::vector<Move>{{0, 0, 2, 2}, {1, 3, 0, 2}, {1, 0, 3, 0}, {2, 0, 1, 2}, {-1, 0, 3, -1},
                                           {3, 1, 3, 2}, {0, 2, 0, 1}})
        EXPECT_EQ(highlightAfterMove(m.h, m.from, m.to), m.after) << m.h << " " << m.from << "->" << m.to;
}

class GalleryPageTest : public PhotoViewsTest {
protected:
    void openGallery(int width, bool reorderable = true, PostKind kind = PostKind::cases, int highlighted = 1) {
        fake = std::make_shared<OrderGallery>();
        open(
            [this, reorderable, kind, highlighted](platform::ProviderContainer& c) {
                GalleryPage::Params p;
                p.photos = galleryPhotos(5);
                p.title = kind == PostKind::cases ? "Case Gallery" : "Article Gallery";
                p.reorderable = reorderable;
                p.parentId = "case-1";
                p.postKind = kind;
                p.highlightedIndex = highlighted;
                page = Gtk::make_managed<GalleryPage>(c, p);
                return page;
            },
            false, {galleryRepositoryProvider.overrideWithValue(std::shared_ptr<GalleryRepository>(fake))}, width, 700);
        settle();
    }
    std::shared_ptr<OrderGallery> fake;
    GalleryPage* page = nullptr;
};

TEST_F(GalleryPageTest, AWindowOf699PixelsShowsThreeColumns) {
    openGallery(699);
    ASSERT_TRUE(until([&] { return page->grid().columns() == 3; }));
    shot("gallery-699");
}

TEST_F(GalleryPageTest, AWindowOf1280PixelsShowsEightColumns) {
    openGallery(1280);
    ASSERT_TRUE(until([&] { return page->grid().columns() == 8; }));
    // Every cell is a square holding its decoded photo.
    auto images = [&] {
        std::vector<CachedImage*> out;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            if (auto* image = dynamic_cast<CachedImage*>(&w)) out.push_back(image);
            if (auto* c = dynamic_cast<Gtk::Container*>(&w))
                for (Gtk::Widget* child : c->get_children()) walk(*child);
        };
        walk(page->grid());
        return out;
    };
    ASSERT_TRUE(until([&] {
        auto all = images();
        return all.size() == 5 && std::all_of(all.begin(), all.end(), [](CachedImage* i) {
                   return i->shownSource() == CachedImageSource::bytes && i->canvas() != nullptr;
               });
    })) << images().size() << " images";
    Gtk::Widget* cell = page->grid().itemWidget("g0");
    ASSERT_NE(cell, nullptr);
    EXPECT_NEAR(cell->get_allocated_width(), cell->get_allocated_height(), 2);
    shot("gallery-1280");
}

TEST_F(GalleryPageTest, AWindowOf1300PixelsShowsTwelveColumns) {
    openGallery(1300);
    ASSERT_TRUE(until([&] { return page->grid().columns() == 12; }));
}

TEST_F(GalleryPageTest, MovingAwayAndBackHidesUpdateChangesAndTheFrameFollows) {
    openGallery(900);
    EXPECT_TRUE(hasLabel(page, kGallerySubtitle));
    EXPECT_FALSE(page->updateButton().get_visible());
    EXPECT_TRUE(find("gallery-cell-1")->get_style_context()->has_class("highlighted"));
    EXPECT_EQ(accessibleName(*find("gallery-cell-0")), "Case photo 1 of 5, occlusal");
    page->move(3, 0);
    EXPECT_EQ(page->highlighted(), 2);
    EXPECT_TRUE(page->updateButton().get_visible());
    EXPECT_TRUE(find("gallery-cell-2")->get_style_context()->has_class("highlighted"));
    EXPECT_EQ(page->working()[0].id, "g3");
    page->move(0, 3);
    EXPECT_FALSE(page->updateButton().get_visible()) << "back in the given order";
    EXPECT_EQ(page->highlighted(), 1);
}

TEST_F(GalleryPageTest, AnEmptyAnswerKeepsThePageTheOrderAndTheAction) {
    openGallery(900);
    page->move(0, 2);
    click("gallery-update-changes");
    EXPECT_TRUE(page->saving());
    EXPECT_FALSE(page->updateButton().get_sensitive());
    ASSERT_EQ(fake->parents, std::vector<std::string>{"case-1"});
    ASSERT_EQ(fake->sent.size(), 5u);
    EXPECT_EQ(fake->sent[0].photoId, "g1");
    EXPECT_EQ(fake->sent[2].photoId, "g0");
    EXPECT_EQ(fake->sent[2].displayOrder, 2);
    shot("gallery-saving");
    fake->pending.setValue({});
    settle();
    EXPECT_FALSE(page->saving());
    EXPECT_EQ(host->currentMessage(), kGalleryReorderFailedText);
    EXPECT_TRUE(page->updateButton().get_visible());
    EXPECT_TRUE(page->updateButton().get_sensitive());
    EXPECT_EQ(page->working()[2].id, "g0");
    EXPECT_NE(find("gallery-page"), nullptr);
}

TEST_F(GalleryPageTest, AViewerWhoIsNotTheOwnerGetsNoSubtitleActionOrDragging) {
    openGallery(900, false, PostKind::articles, 0);
    EXPECT_FALSE(hasLabel(page, kGallerySubtitle));
    EXPECT_FALSE(page->grid().reorderable());
    EXPECT_FALSE(page->grid().pickUp("g0"));
    page->move(0, 1);
    EXPECT_EQ(page->working()[0].id, "g0");
    EXPECT_FALSE(page->updateButton().get_visible());
    EXPECT_EQ(accessibleName(*find("gallery-cell-1")), "Photo 2 of 5");
}

class PhotoDetailSheetTest : public PhotoViewsTest {
protected:
    void SetUp() override {
        open([this](platform::ProviderContainer&) {
            anchor = Gtk::make_managed<Gtk::Box>();
            anchor->set_size_request(400, 400);
            return anchor;
        }, false, {}, 900, 800);
    }
    Gtk::Box* anchor = nullptr;
};

TEST_F(PhotoDetailSheetTest, TitledWithTheOffsetCountAndShowingWhatMovesIntoItsPlace) {
    stageJpegs(4);
    auto closed = showPhotoDetailSheet(*anchor, *container, std::nullopt, 1, 3);
    settle();
    auto* title = find<Gtk::Label>("photo-detail-sheet-title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->get_text(), "Photo 5 of 7");
    auto* sheet = find<PhotoDetailSheet>("photo-detail-sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_LE(sheet->get_allocated_height(), 800 * 9 / 10);
    const std::string second = state().files[1]->path;
    const std::string third = state().files[2]->path;
    EXPECT_EQ(sheet->shownPath(), second);
    EXPECT_NE(find("sheet-" + second), nullptr);
    EXPECT_NE(find<PhotoCard>("photo-card-1"), nullptr);
    shot("photo-detail-sheet");
    controller()->removeFile(state().files[0]);
    settle();
    EXPECT_EQ(sheet->shownPath(), third) << "the photo now at its place";
    EXPECT_EQ(title->get_text(), "Photo 5 of 6");
    EXPECT_FALSE(closed.isReady());
    click("photo-detail-sheet-done");
    ASSERT_TRUE(until([&] { return closed.isReady(); }));
}

TEST_F(PhotoDetailSheetTest, ClosesItselfWhenItsPhotoGoes) {
    stageJpegs(2);
    auto closed = showPhotoDetailSheet(*anchor, *container, std::nullopt, 1);
    settle();
    ASSERT_NE(find("photo-detail-sheet"), nullptr);
    EXPECT_EQ(find<Gtk::Label>("photo-detail-sheet-title")->get_text(), "Photo 2 of 2");
    controller()->removeFile(state().files[1]);
    loop.pumpFrame();
    ASSERT_TRUE(until([&] { return closed.isReady(); }));
    EXPECT_EQ(find("photo-detail-sheet"), nullptr);
}

}  // namespace
