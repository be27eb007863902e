// The chips, segments, slider and counted fields as GTK's own theme draws
// them, light and dark, to PNGs under QUORVANE_SCREENSHOT_DIR.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/settings.h>

#include <string>

#include "platform/ui/counted_text.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/value_slider.h"
#include "tests/app/views/view_test_support.h"
#include "ui_test_support.h"

namespace {

// 0xRRGGBB of one window pixel.
unsigned pixel(Gtk::Window& window, int x, int y) {
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(gtk_widget_get_window(GTK_WIDGET(window.gobj())), x, y, 1, 1);
    if (!pb) return 0;
    const guchar* p = gdk_pixbuf_get_pixels(pb);
    const unsigned rgb = (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
    g_object_unref(pb);
    return rgb;
}

int brightness(unsigned rgb) { return int((rgb >> 16) & 0xff) + int((rgb >> 8) & 0xff) + int(rgb & 0xff); }

class SelectionGallery : public UiTest {
protected:
    void build() {
        content->set_border_width(16);
        content->set_spacing(12);
        auto add = [&](Gtk::Widget* w) { content->pack_start(*w, Gtk::PACK_SHRINK); };
        add(Gtk::make_managed<platform::FilterChips>(platform::FilterChips::Params{
            .options = {{"1", "Week 1"}, {"2", "Week 2"}, {"3", "Week 3"}, {"4", "Week 4"}, {"5", "Last"},
                        {"full", "Last Full Week"}},
            .selected = {"2", "5"}}));
        choice = Gtk::make_managed<platform::ChoiceChips>(platform::ChoiceChips::Params{
            .options = {{"nice_to_have", "Nice to have", "emblem-favorite-symbolic"},
                        {"daily_use", "Would use daily", "x-office-calendar-symbolic"},
                        {"critical", "Can't use app without it", "dialog-warning-symbolic"}},
            .selected = std::string("daily_use"),
            .allowClear = true});
        add(choice);
        auto* menus = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        menu = Gtk::make_managed<platform::MenuChip>(platform::MenuChip::Params{
            .label = "Hygienist", .options = {{"d", "Dentist"}, {"h", "Hygienist"}}, .chosen = std::string("h")});
        menus->pack_start(*menu, Gtk::PACK_SHRINK);
        menus->pack_start(*Gtk::make_managed<platform::MenuChip>(platform::MenuChip::Params{
                              .label = "State", .options = {{"AL", "AL"}, {"AK", "AK"}}}),
                          Gtk::PACK_SHRINK);
        add(menus);
        auto* segmented = Gtk::make_managed<platform::SegmentedControl>(platform::SegmentedControl::Params{
            .segments = {{"map", "Map", "mark-location-symbolic"}, {"list", "List", "view-list-symbolic"}},
            .selected = "map"});
        segmented->set_halign(Gtk::ALIGN_START);
        add(segmented);
        add(Gtk::make_managed<platform::ValueSlider>(
            platform::ValueSlider::Params{.min = 0, .max = 10, .value = 4, .divisions = 10}));
        add(Gtk::make_managed<platform::CountedEntry>(platform::CountedTextParams{
            .maxLength = 40, .unit = platform::LengthUnit::utf16, .text = "Find cases by diagnosis \xF0\x9F\xA6\xB7"}));
        add(Gtk::make_managed<platform::CountedTextView>(platform::CountedTextParams{
            .maxLength = 4000, .text = "Visible to admins only.\nSecond line."}));
        window->resize(520, 560);
        content->show_all();
        pump();
    }

    void setDark(bool dark) {
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
        pump();
        window->queue_draw();
        pump();
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS gdk_window_process_all_updates(); G_GNUC_END_IGNORE_DEPRECATIONS
        pump();
    }

    platform::ChoiceChips* choice = nullptr;
    platform::MenuChip* menu = nullptr;
};

TEST_F(SelectionGallery, DrawsEveryControlLightAndDark) {
    build();
    int backgrounds[2] = {0, 0};
    for (bool dark : {false, true}) {
        setDark(dark);
        const char* mode = dark ? "dark" : "light";
        quorvane::viewtest::screenshotIfAsked(*window, std::string("selection-controls-") + mode);
        backgrounds[dark] = brightness(pixel(*window, 2, window->get_allocated_height() - 2));
        // A chosen chip is drawn unlike an unchosen one.
        auto at = [&](Gtk::Widget& w) {
            int x = 0, y = 0;
            w.translate_coordinates(*window, 3, w.get_allocated_height() / 2, x, y);
            return pixel(*window, x, y);
        };
        EXPECT_NE(at(*choice->chip("daily_use")), at(*choice->chip("critical"))) << mode;
        menu->clicked();
        pump();
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS gdk_window_process_all_updates(); G_GNUC_END_IGNORE_DEPRECATIONS
        pump();
        quorvane::viewtest::screenshotIfAsked(*window, std::string("selection-menu-chip-") + mode);
        EXPECT_EQ(host->layerCount(), 1);
        key(GDK_KEY_Escape);
    }
    EXPECT_GT(backgrounds[0], backgrounds[1]) << "the dark theme is darker";
    setDark(false);
}

}  // namespace
