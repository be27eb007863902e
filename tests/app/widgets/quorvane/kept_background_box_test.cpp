// A box that keeps its theme background: the same pixels as the theme's own
// drawing of a plain box, its blurred shadow drawn once for as long as its
// size and look stay.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/widgets/quorvane/kept_background_box.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;

namespace {

constexpr int kPad = 24;

class KeptBackground : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        css_ = Gtk::CssProvider::create();
        css_->load_from_data(
            ".kept-look { background-color: #f4f1ea; border: 1px solid #c9c2b5; border-radius: 12px; "
            "padding: 12px 16px; box-shadow: 0 4px 12px alpha(black, 0.18); }\n"
            ".kept-look.kept-dark { background-color: #2a2622; box-shadow: 0 4px 12px alpha(black, 0.6); }\n");
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css_,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 5);
    }
    void TearDown() override { Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), css_); }

    static void dress(Gtk::Box& box) {
        box.get_style_context()->add_class("kept-look");
        box.pack_start(*Gtk::make_managed<Gtk::Label>("You have a pending invitation"), Gtk::PACK_SHRINK);
        box.set_margin_top(kPad);
        box.set_margin_bottom(kPad);
        box.set_margin_start(kPad);
        box.set_margin_end(kPad);
    }

    // The widget drawn with its shadow, `kPad` of room on every side.
    static std::vector<std::uint32_t> pixels(Gtk::Widget& w) { return uitest::drawnPixels(w, kPad); }

    // Pixels whose channels differ by more than rounding.
    static int differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        if (a.size() != b.size()) return -1;
        int n = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((a[i] >> shift) & 0xff) - int((b[i] >> shift) & 0xff)) > 2) {
                    ++n;
                    break;
                }
        return n;
    }

    static void settle() {
        while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    }

    Glib::RefPtr<Gtk::CssProvider> css_;
};

}  // namespace

TEST_F(KeptBackground, PaintsWhatThePlainBoxPaintsAndBlursItsShadowOnceUntilSizeOrLookChange) {
    Gtk::OffscreenWindow window;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* kept = Gtk::make_managed<KeptBackgroundBox>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* plain = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    for (Gtk::Box* b : {static_cast<Gtk::Box*>(kept), plain}) {
        dress(*b);
        b->set_size_request(320, 60);
        column->pack_start(*b, Gtk::PACK_SHRINK);
    }
    window.add(*column);
    window.show_all();
    settle();
    ASSERT_EQ(kept->get_allocated_width(), plain->get_allocated_width());
    ASSERT_EQ(kept->get_allocated_height(), plain->get_allocated_height());

    const auto first = pixels(*kept);
    EXPECT_EQ(differing(first, pixels(*plain)), 0);
    // The shadow is there, past the card's edge.
    const int width = kept->get_allocated_width() + 2 * kPad;
    const int belowCard = kPad + kept->get_allocated_height() - kPad + 6;
    EXPECT_NE(first[static_cast<std::size_t>(belowCard * width + width / 2)] >> 24, 0u) << "no shadow under the card";
    // The window's own frame drew it too, on a surface of its kind.
    const int made = kept->backgroundsMade();
    EXPECT_GE(made, 1);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(differing(pixels(*kept), first), 0);
    EXPECT_EQ(kept->backgroundsMade(), made);

    // Another look: drawn again, as the theme now draws it.
    for (Gtk::Box* b : {static_cast<Gtk::Box*>(kept), plain}) b->get_style_context()->add_class("kept-dark");
    settle();
    const auto dark = pixels(*kept);
    EXPECT_EQ(differing(dark, pixels(*plain)), 0);
    EXPECT_GT(differing(dark, first), 0);
    const int madeDark = kept->backgroundsMade();
    EXPECT_GT(madeDark, made);
    for (int frame = 0; frame < 3; ++frame) pixels(*kept);
    EXPECT_EQ(kept->backgroundsMade(), madeDark);

    // Another size: drawn again.
    const int narrower = kept->get_allocated_width();
    for (Gtk::Box* b : {static_cast<Gtk::Box*>(kept), plain}) b->set_size_request(360, 72);
    window.check_resize();
    settle();
    ASSERT_GT(kept->get_allocated_width(), narrower);
    EXPECT_EQ(differing(pixels(*kept), pixels(*plain)), 0);
    EXPECT_GT(kept->backgroundsMade(), madeDark);
}
