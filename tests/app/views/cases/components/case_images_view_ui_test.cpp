// The case images view in a window: the loading box that gives up after 15
// virtual seconds, the empty box, one photo and three with the cover second
// (its thumbnail's border and dot, its page's "Primary" badge and where it
// sits), the photo options menu, and the view's height.
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/views/cases/components/case_images_view.h"
#include "app/views/cases/components/enhanceable_case_image.h"
#include "app/views/shared/images/image_canvas.h"
#include "platform/ui/carousel/carousel.h"
#include "tests/app/views/cases/components/case_images_fixture.h"

namespace quorvane::caseimagestest {
namespace {

struct HeightCase {
    double extra, windowHeight, windowWidth, expected;
};

TEST(CaseCarouselHeight, ClampsThreeQuartersOfTheWidthBetween240AndSixTenthsOfTheHeight) {
    const std::vector<HeightCase> cases = {
        {18, 900, 1440, 558},  // several photos in the default window
        {0, 600, 900, 360},    // one photo in the smallest window
        {0, 900, 720, 540},    // the width decides
        {0, 900, 200, 240},    // never below 240
        {0, 300, 1000, 240},   // a short window still gives 240
        {18, 300, 100, 258},   // both bounds meet at 240
        {0, 1000, 400, 300},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(caseCarouselHeight(c.extra, c.windowHeight, c.windowWidth), c.expected)
            << c.extra << " " << c.windowHeight << " " << c.windowWidth;
}

class CaseImagesViewTest : public CaseImagesTest {
protected:
    CaseImagesView& openImages(CaseImagesView::Params params, int width = 1000, int height = 800) {
        open([params] { return Gtk::make_managed<CaseImagesView>(params); }, width, height);
        return *dynamic_cast<CaseImagesView*>(view);
    }
    std::vector<PhotoModel> three() { return {withBytes(0), withBytes(1), withBytes(2)}; }
    // Where the photo under `page` is drawn, in `in`'s coordinates.
    std::optional<Gdk::Rectangle> photoArea(Gtk::Widget& page, Gtk::Widget& in) {
        std::function<ImageCanvas*(Gtk::Widget*)> canvasUnder = [&](Gtk::Widget* w) -> ImageCanvas* {
            if (auto* c = dynamic_cast<ImageCanvas*>(w); c && c->get_visible() && c->image()) return c;
            if (auto* box = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : box->get_children())
                    if (child->get_visible())
                        if (ImageCanvas* c = canvasUnder(child)) return c;
            return nullptr;
        };
        ImageCanvas* canvas = canvasUnder(&page);
        if (!canvas || !canvas->drawnArea()) return std::nullopt;
        const Gdk::Rectangle drawn = *canvas->drawnArea();
        int x = 0, y = 0;
        canvas->translate_coordinates(in, drawn.get_x(), drawn.get_y(), x, y);
        return Gdk::Rectangle(x, y, drawn.get_width(), drawn.get_height());
    }
    // How far `w` stands in from the top right corner of the photo under
    // `page`; none while no photo shows.
    std::optional<std::pair<int, int>> insetFromPhotoCorner(Gtk::Widget& w, Gtk::Widget& page) {
        Gtk::Widget* top = w.get_toplevel();
        const auto photo = photoArea(page, *top);
        if (!photo) return std::nullopt;
        int x = 0, y = 0;
        w.translate_coordinates(*top, 0, 0, x, y);
        return std::make_pair(photo->get_x() + photo->get_width() - (x + w.get_allocated_width()), y - photo->get_y());
    }
    // The badge's distance from the right edge of its page's photo.
    int badgeRightInset() {
        auto* badge = find("case-photo-primary-badge");
        Gtk::Widget* frame = badge ? badge->get_parent() : nullptr;
        if (!badge || !frame) return -1;
        const auto inset = insetFromPhotoCorner(*badge, *frame);
        return inset ? inset->first : -1;
    }
    bool badgeOnPage(CaseImagesView& images, int page) {
        auto all = viewtest::findAll(images.carousel(), "case-photo-primary-badge", false);
        if (all.size() != 1u) return false;
        return all[0]->is_ancestor(images.carousel()->pageWidget(static_cast<std::size_t>(page)));
    }
};

TEST_F(CaseImagesViewTest, LoadingGivesUpAfterFifteenSecondsAndPhotosArrivingLaterStartAtTheCover) {
    CaseImagesView& images = openImages({.caseId = "case-1", .ownerId = "owner-1"});
    ASSERT_NE(find("case-images-loading"), nullptr);
    EXPECT_TRUE(hasLabel(find("case-images-loading"), "Loading images..."));
    EXPECT_TRUE(until([&] { return find("case-images-loading")->get_allocated_height() == 300; }));
    shot("case-images-loading");
    advance(std::chrono::milliseconds(14900));
    EXPECT_NE(find("case-images-loading"), nullptr);
    EXPECT_FALSE(images.timedOut());
    advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(images.timedOut());
    EXPECT_EQ(find("case-images-loading"), nullptr);
    ASSERT_NE(find("case-images-empty"), nullptr);
    EXPECT_TRUE(hasLabel(find("case-images-empty"), "No images on this case"));
    EXPECT_TRUE(until([&] { return find("case-images-empty")->get_allocated_height() == 200; }));
    shot("case-images-empty");

    images.setParams({.caseId = "case-1", .ownerId = "owner-1", .photos = three(), .coverIndex = 2, .detailsFetched = true});
    viewtest::settle(loop);
    EXPECT_EQ(find("case-images-empty"), nullptr);
    ASSERT_NE(find("case-images-carousel"), nullptr);
    EXPECT_EQ(images.currentIndex(), 2);
    EXPECT_EQ(images.carousel()->currentPage(), 2u);
    EXPECT_FALSE(images.timedOut());
}

TEST_F(CaseImagesViewTest, DetailsFetchedWithoutPhotosAreEmptyAtOnce) {
    CaseImagesView& images = openImages({.caseId = "case-1", .detailsFetched = true});
    EXPECT_EQ(find("case-images-loading"), nullptr);
    ASSERT_NE(find("case-images-empty"), nullptr);
    EXPECT_FALSE(images.waitingForPhotos());
    // Nothing waits: no timer turns anything later.
    advance(std::chrono::seconds(20));
    EXPECT_NE(find("case-images-empty"), nullptr);
    EXPECT_FALSE(images.timedOut());
}

TEST_F(CaseImagesViewTest, OnePhotoHasNoThumbnailsDotsOrWrapAndTheHeightWithoutExtra) {
    CaseImagesView& images = openImages({.caseId = "case-1", .photos = {withBytes(0)}, .detailsFetched = true});
    ASSERT_NE(find("case-images-carousel"), nullptr);
    EXPECT_EQ(find("case-images-thumbnails"), nullptr);
    EXPECT_EQ(find("case-images-dots"), nullptr);
    EXPECT_FALSE(images.carousel()->options().wrapAround);
    EXPECT_FALSE(images.carousel()->options().dots);
    auto expected = [&] {
        return static_cast<int>(
            std::lround(caseCarouselHeight(0, window->get_allocated_height(), window->get_allocated_width())));
    };
    EXPECT_TRUE(until([&] { return find("case-images-carousel")->get_allocated_height() == expected(); }));
    EXPECT_EQ(find("case-images-carousel")->get_allocated_height(), expected());
    // One page: the badge of the only (cover) photo, the page named for it.
    EXPECT_TRUE(badgeOnPage(images, 0));
    EXPECT_EQ(accessibleName(images.carousel()->pageWidget(0)), "Case photo 1 of 1");
}

TEST_F(CaseImagesViewTest, ThreePhotosWithTheCoverSecondOpenOnItWithItsBorderDotAndBadge) {
    auto photos = three();
    photos[1].caption = "  Buccal view ";
    CaseImagesView& images = openImages({.caseId = "case-1", .photos = photos, .coverIndex = 1, .detailsFetched = true});
    ASSERT_NE(images.carousel(), nullptr);
    EXPECT_TRUE(images.carousel()->options().wrapAround);
    EXPECT_EQ(images.carousel()->currentPage(), 1u);
    EXPECT_EQ(images.currentIndex(), 1);
    for (int i = 0; i < 3; ++i) {
        auto* thumb = find<Gtk::Button>("case-images-thumb-" + std::to_string(i));
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(thumb->get_style_context()->has_class("current"), i == 1) << i;
        EXPECT_EQ(viewtest::findAll(thumb, "case-images-thumb-cover-dot").size(), i == 1 ? 1u : 0u) << i;
    }
    EXPECT_EQ(accessibleName(*find("case-images-thumb-1")), "Case photo 2 of 3, Buccal view");
    EXPECT_EQ(count("case-images-dot-0") + count("case-images-dot-1") + count("case-images-dot-2"), 3);
    EXPECT_TRUE(badgeOnPage(images, 1));
    ASSERT_TRUE(until([&] { return badgeRightInset() >= 0 && find("case-photo-primary-badge")->get_mapped(); }));
    EXPECT_EQ(badgeRightInset(), 20);
    auto expected = [&] {
        return static_cast<int>(
            std::lround(caseCarouselHeight(18, window->get_allocated_height(), window->get_allocated_width())));
    };
    EXPECT_TRUE(until([&] { return find("case-images-carousel")->get_allocated_height() == expected(); }));
    EXPECT_EQ(find("case-images-carousel")->get_allocated_height(), expected());
    shot("case-images-three");

    // A thumbnail moves the carousel; the border follows.
    find<Gtk::Button>("case-images-thumb-2")->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(images.currentIndex(), 2);
    EXPECT_TRUE(find<Gtk::Button>("case-images-thumb-2")->get_style_context()->has_class("current"));
    EXPECT_FALSE(find<Gtk::Button>("case-images-thumb-1")->get_style_context()->has_class("current"));
    // The badge stays on the cover's page.
    EXPECT_TRUE(badgeOnPage(images, 1));
}

TEST_F(CaseImagesViewTest, WithTheOptionsButtonTheBadgeSits59PixelsInAndExportRunsWithThePhotoOnScreen) {
    std::vector<std::string> exported;
    auto photos = three();
    CaseImagesView& images = openImages({.caseId = "case-1",
                                         .photos = photos,
                                         .coverIndex = 1,
                                         .detailsFetched = true,
                                         .photoOptionsAction = [&](const PhotoModel& p) { exported.push_back(p.id); }});
    auto* button = find<Gtk::Button>("case-photo-options-menu");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->get_tooltip_text(), "Photo options");
    ASSERT_TRUE(until([&] { return find("case-photo-primary-badge")->get_mapped(); }));
    EXPECT_EQ(badgeRightInset(), 59);
    shot("case-images-options");

    find<Gtk::Button>("case-images-thumb-2")->clicked();
    viewtest::settle(loop);
    button->clicked();
    viewtest::settle(loop);
    auto* item = find<Gtk::Button>("case-photo-export-menu-item");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(accessibleName(*item), "Export card…");
    EXPECT_TRUE(until([&] { return item->get_allocated_height() >= 48; }));
    shot("case-images-options-menu");
    item->clicked();
    viewtest::settle(loop);
    ASSERT_EQ(exported, (std::vector<std::string>{photos[2].id}));
    EXPECT_EQ(find("case-photo-export-menu-item"), nullptr);

    // A shorter list: the action gets the last photo, not one past the end.
    images.setParams({.caseId = "case-1",
                      .photos = {photos[0], photos[1]},
                      .coverIndex = 1,
                      .detailsFetched = true,
                      .photoOptionsAction = [&](const PhotoModel& p) { exported.push_back(p.id); }});
    viewtest::settle(loop);
    images.runPhotoOptions();
    EXPECT_EQ(exported.back(), photos[1].id);
}

// In the default window a photo is narrower than its page: the badge and
// the options button stand on the photo's corner, not the page's.
TEST_F(CaseImagesViewTest, AtTheDefaultWindowSizeTheBadgeAndTheOptionsStandOnThePhotosCorner) {
    CaseImagesView& images = openImages({.caseId = "case-1",
                                         .photos = three(),
                                         .coverIndex = 1,
                                         .detailsFetched = true,
                                         .photoOptionsAction = [](const PhotoModel&) {}},
                                        1440, 900);
    auto* badge = find("case-photo-primary-badge");
    auto* button = find("case-photo-options-menu");
    ASSERT_NE(badge, nullptr);
    ASSERT_NE(button, nullptr);
    Gtk::Widget* page = badge->get_parent();
    ASSERT_TRUE(until([&] { return badge->get_mapped() && photoArea(*page, *window) && badgeRightInset() == 59; }))
        << badgeRightInset();
    const auto photo = *photoArea(*page, *window);
    EXPECT_LT(photo.get_width() + 100, page->get_allocated_width()) << "the photo is narrower than its page";
    EXPECT_EQ(insetFromPhotoCorner(*badge, *page)->second, 20);
    const auto options = insetFromPhotoCorner(*button, *page);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->first, 8);
    EXPECT_EQ(options->second, 8);
    shot("case-images-1440");

    // Another page: the button follows to that photo's corner.
    find<Gtk::Button>("case-images-thumb-2")->clicked();
    viewtest::settle(loop);
    ASSERT_EQ(images.currentIndex(), 2);
    Gtk::Widget& third = images.carousel()->pageWidget(2);
    ASSERT_TRUE(until([&] {
        const auto at = insetFromPhotoCorner(*button, third);
        return at && at->first == 8 && at->second == 8;
    }));
}

TEST_F(CaseImagesViewTest, KeysPageTheCarouselAndTabReachesTheThumbnailsAndTheOptions) {
    CaseImagesView& images = openImages({.caseId = "case-1",
                                         .photos = three(),
                                         .coverIndex = 1,
                                         .detailsFetched = true,
                                         .photoOptionsAction = [](const PhotoModel&) {}});
    auto all = viewtest::findAll(images.carousel(), "carousel-pages");
    ASSERT_EQ(all.size(), 1u);
    all[0]->grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_Right);
    EXPECT_EQ(images.currentIndex(), 2);
    viewtest::sendKey(*window, loop, GDK_KEY_Right);
    EXPECT_EQ(images.currentIndex(), 0);  // wraps
    viewtest::sendKey(*window, loop, GDK_KEY_End);
    EXPECT_EQ(images.currentIndex(), 2);
    EXPECT_TRUE(find<Gtk::Button>("case-images-thumb-2")->get_style_context()->has_class("current"));
    std::vector<std::string> focused;
    for (int i = 0; i < 12; ++i) {
        viewtest::sendKey(*window, loop, GDK_KEY_Tab);
        if (Gtk::Widget* f = window->get_focus()) focused.push_back(f->get_name());
    }
    auto seen = [&](const std::string& name) { return std::find(focused.begin(), focused.end(), name) != focused.end(); };
    EXPECT_TRUE(seen("case-photo-options-menu"));
    EXPECT_TRUE(seen("case-images-thumb-0"));
    EXPECT_TRUE(seen("case-images-thumb-2"));
}

}  // namespace
}  // namespace quorvane::caseimagestest
