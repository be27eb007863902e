#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/utils/extensions/text_ext.h"
#include "app/utils/gtk_window_manager.h"
#include "app/utils/read_provider.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;

namespace {

// The highlight attributes over a label's text: (start, end, foreground).
std::vector<std::tuple<int, int, unsigned>> highlights(Gtk::Label& label) {
    std::vector<std::tuple<int, int, unsigned>> out;
    PangoAttrList* attrs = gtk_label_get_attributes(label.gobj());
    if (!attrs) return out;
    GSList* all = pango_attr_list_get_attributes(attrs);
    for (GSList* l = all; l; l = l->next) {
        auto* a = static_cast<PangoAttribute*>(l->data);
        if (a->klass->type == PANGO_ATTR_FOREGROUND) {
            const PangoColor c = reinterpret_cast<PangoAttrColor*>(a)->color;
            out.emplace_back(a->start_index, a->end_index, ((c.red >> 8) << 16) | ((c.green >> 8) << 8) | (c.blue >> 8));
        }
        pango_attribute_destroy(a);
    }
    g_slist_free(all);
    return out;
}

}  // namespace

TEST(HighlightStringLabel, MarksEachMatchAndKeepsTheLabelsSettings) {
    uitest::ensureGtk();
    Gtk::Label label("Implant case: implant plan");
    label.set_line_wrap(true);
    label.set_lines(2);
    label.set_ellipsize(Pango::ELLIPSIZE_END);
    label.set_xalign(0.25);
    label.get_style_context()->add_class("text-body-medium");
    Gtk::Label* out = HighlightString::highlightString(label, "IMPLANT");
    ASSERT_NE(out, &label);
    EXPECT_EQ(out->get_text(), label.get_text());
    EXPECT_TRUE(out->get_line_wrap());
    EXPECT_EQ(out->get_lines(), 2);
    EXPECT_EQ(out->get_ellipsize(), Pango::ELLIPSIZE_END);
    EXPECT_FLOAT_EQ(out->get_xalign(), 0.25f);
    EXPECT_TRUE(out->get_style_context()->has_class("text-body-medium"));
    const auto h = highlights(*out);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0], std::make_tuple(0, 7, 0xFFFFFFu));  // white without a theme context
    EXPECT_EQ(std::get<0>(h[1]), 14);
    EXPECT_EQ(std::get<1>(h[1]), 21);

    // With a context: on-primary text.
    Gtk::Label* themed = HighlightString::highlightString(label, "plan", &label);
    const auto t = highlights(*themed);
    ASSERT_EQ(t.size(), 3u);  // inside both "implant"s and in "plan"
    EXPECT_EQ(std::get<2>(t[0]), 0xFFFFFFu);  // on-primary of the light theme
    delete out;
    delete themed;

    EXPECT_EQ(HighlightString::highlightString(label, ""), &label);
    Gtk::Label markup;
    markup.set_markup("<b>Implant</b>");
    EXPECT_EQ(HighlightString::highlightString(markup, "Implant"), &markup);
}

TEST(GtkWindowManager, SizesMovesAndReportsARealWindow) {
    uitest::ensureGtk();
    platform::TestEventLoop loop;
    Gtk::Window window;
    GtkWindowManager wm(window.gobj());
    (void)wm.waitUntilReadyToShow({{1000, 700}, false, {900, 600}, false});
    (void)wm.setMinimumSize({900, 600});
    (void)wm.setSize({1000, 700});
    (void)wm.setPosition({40, 30});
    (void)wm.show();
    for (int i = 0; i < 20; ++i) uitest::pumpGtk();
    auto bounds = wm.getBounds();
    loop.runUntilIdle();
    EXPECT_EQ(bounds.get().width, 1000);
    EXPECT_EQ(bounds.get().height, 700);
    auto displays = wm.displays();
    ASSERT_FALSE(displays.get().empty());
    EXPECT_GT(displays.get()[0].width, 0);
    EXPECT_FALSE(wm.isMinimized().get());
    EXPECT_FALSE(wm.isFullScreen().get());
}

TEST(ReadProvider, ReadsOnce) {
    platform::TestEventLoop loop;
    platform::ProviderContainer c;
    int builds = 0;
    platform::Provider<int> answer("answer", [&](platform::Ref) { return ++builds; });
    EXPECT_EQ(readProvider(c, answer), 1);
}
