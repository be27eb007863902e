// The card on screen and as a file: a canvas on a scale-2 display shows the
// card scaled to fit, and its capture is a PNG of exactly the preset's size
// with the card's own pixels; a key nothing carries fails as the renderer
// says; image bytes decode, or give nothing.
#include <gtest/gtest.h>

#include <glib.h>

#include "app/views/cases/export/case_export_canvas.h"
#include "app/views/cases/export/case_export_renderer.h"
#include "platform/image/image_codec.h"
#include "tests/platform/image/image_fixtures.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

// Before GTK opens the display: the screen doubles every pixel.
const bool kScaleTwo = [] {
    g_setenv("GDK_SCALE", "2", TRUE);
    return true;
}();

class CaseExportCaptureTest : public UiTest {
protected:
    template <class T>
    T value(platform::Future<T> f) {
        loop.runUntilIdle();
        pump();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
};

CaseExportCard titleCard(CaseExportTheme theme) {
    CaseExportCard card;
    card.title = "Crown";
    card.clinicianLine = "Dana Reyes";
    card.theme = theme;
    return card;
}

TEST_F(CaseExportCaptureTest, EachPresetsPngHasExactlyItsSizeOnAScaleTwoDisplay) {
    ASSERT_TRUE(kScaleTwo);
    ASSERT_EQ(window->get_scale_factor(), 2);
    struct Case {
        CaseExportPreset preset;
        int width, height;
    };
    const Case cases[] = {{CaseExportPreset::portrait45, 1080, 1350},
                          {CaseExportPreset::square, 1080, 1080},
                          {CaseExportPreset::story916, 1080, 1920}};
    for (const Case& c : cases) {
        for (CaseExportTheme theme : {CaseExportTheme::light, CaseExportTheme::dark}) {
            auto* canvas = Gtk::make_managed<CaseExportCanvas>("export-card-boundary", c.preset, titleCard(theme));
            canvas->set_size_request(216, 270);
            content->pack_start(*canvas, Gtk::PACK_SHRINK);
            window->show_all();
            pump();
            const std::vector<std::uint8_t> png = value(CaseExportRenderer::capture("export-card-boundary"));
            ASSERT_GT(png.size(), 8u);
            EXPECT_EQ(std::string(png.begin(), png.begin() + 4), "\x89PNG");
            const auto header = platform::image::readHeader(png);
            ASSERT_TRUE(header.has_value());
            EXPECT_EQ(header->width, c.width);
            EXPECT_EQ(header->height, c.height);
            // The file is the card's own pixels: its ground in the corner.
            const CaseExportImage back = value(CaseExportRenderer::decodeImage(png));
            ASSERT_TRUE(back);
            const auto* p = reinterpret_cast<const std::uint32_t*>(back->get_data());
            EXPECT_EQ(*p, CaseExportPalette::of(theme).background);
            // On screen it is shown scaled to fit, in its proportions.
            const CaseExportRect shown = canvas->shownRect();
            EXPECT_NEAR(shown.width / shown.height, double(c.width) / c.height, 0.01);
            EXPECT_LE(shown.width, canvas->get_allocated_width() + 0.01);
            EXPECT_LE(shown.height, canvas->get_allocated_height() + 0.01);
            gtk_widget_destroy(GTK_WIDGET(canvas->gobj()));
            pump();
        }
    }
}

TEST_F(CaseExportCaptureTest, AKeyNothingCarriesOnScreenFails) {
    auto missing = CaseExportRenderer::capture("export-card-nowhere");
    loop.runUntilIdle();
    ASSERT_TRUE(missing.isReady());
    try {
        missing.get();
        ADD_FAILURE() << "captured nothing";
    } catch (const CaseExportRenderException& e) {
        EXPECT_EQ(e.message(), "Export card boundary is not mounted.");
        EXPECT_EQ(std::string(e.what()), "CaseExportRenderException: Export card boundary is not mounted.");
    }
    // Made but never in a window: not mounted either; in one and taken out again: gone.
    CaseExportCanvas loose("export-card-loose", CaseExportPreset::square, titleCard(CaseExportTheme::light));
    auto notShown = CaseExportRenderer::capture("export-card-loose");
    loop.runUntilIdle();
    EXPECT_TRUE(notShown.hasError());
    auto* canvas = Gtk::make_managed<CaseExportCanvas>("export-card-gone", CaseExportPreset::square,
                                                       titleCard(CaseExportTheme::light));
    content->pack_start(*canvas, Gtk::PACK_SHRINK);
    window->show_all();
    pump();
    EXPECT_EQ(CaseExportCanvas::mounted("export-card-gone"), canvas);
    gtk_widget_destroy(GTK_WIDGET(canvas->gobj()));
    pump();
    EXPECT_EQ(CaseExportCanvas::mounted("export-card-gone"), nullptr);
}

TEST_F(CaseExportCaptureTest, DecodingGivesTheImageOrNothing) {
    const CaseExportImage photo = value(CaseExportRenderer::decodeImage(quorvane::testing::splitJpeg(64, 32)));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->get_width(), 64);
    EXPECT_EQ(photo->get_height(), 32);
    EXPECT_FALSE(value(CaseExportRenderer::decodeImage({1, 2, 3, 4})));
    EXPECT_FALSE(value(CaseExportRenderer::decodeImage({})));
    // A straight-alpha PNG comes back premultiplied, as cairo draws it.
    CaseExportImage half = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 2, 2);
    {
        auto cr = Cairo::Context::create(half);
        cr->set_source_rgba(1, 0, 0, 0.5);
        cr->paint();
    }
    const CaseExportImage back = value(CaseExportRenderer::decodeImage(CaseExportRenderer::encodePng(half)));
    ASSERT_TRUE(back);
    const std::uint32_t px = *reinterpret_cast<const std::uint32_t*>(back->get_data());
    EXPECT_NEAR(int(px >> 24), 128, 1);
    EXPECT_NEAR(int((px >> 16) & 0xFF), 128, 1);
}

}  // namespace
}  // namespace quorvane
