// The design-system gallery: its gate, its two layouts, the contrast checks
// and the chip selection.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include "app/config/theme/app_theme.h"
#include "app/config/theme/theme_style.h"
#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/views/design_system/design_system_gallery_page.h"
#include "app/widgets/quorvane/m_chip.h"
#include "platform/async/test_event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

namespace quorvane {
namespace {

TEST(ContrastRatio, Table) {
    struct Case {
        Color a, b;
        double expected;
    };
    for (const Case& c : {Case{0xFF000000, 0xFFFFFFFF, 21.0}, Case{0xFFFFFFFF, 0xFF000000, 21.0},
                          Case{0xFF777777, 0xFF777777, 1.0}, Case{0xFF777777, 0xFFFFFFFF, 4.48},
                          Case{0xFF3727BF, 0xFFFFFFFF, 9.52}, Case{0x00000000, 0xFFFFFFFF, 21.0}}) {
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.expected, 0.01) << c.a.hex() << " " << c.b.hex();
    }
}

TEST(ScopedThemeCss, EverySelectorIsScopedAndNoNamedColourIsLeft) {
    const std::string css = "@define-color primary #3727bf;\n@define-color accent @primary;\n"
                            "/* buttons */ button.m-button, .card:hover { color: alpha(@accent, 0.5); }\n"
                            "label { color: @unknown_name; }\n";
    const std::string out = scopedThemeCss(css, "dark-scope");
    EXPECT_EQ(out,
              ".dark-scope button.m-button, .dark-scope .card:hover, .dark-scope.card:hover { color: alpha(#3727bf, "
              "0.5); }\n"
              ".dark-scope label { color: @unknown_name; }\n");
    // The real sheets come through without a reference to a colour they define.
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        const std::string scoped = scopedThemeCss(ThemeStyle::css(b), "s");
        EXPECT_EQ(scoped.find("@primary"), std::string::npos);
        EXPECT_EQ(scoped.find("@define-color"), std::string::npos);
    }
}

class GalleryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        uitest::ensureGtk();
    }
    platform::TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
    }
    Gtk::Widget* showScaffold(int width) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 800);
        auto* scaffold = makeDesignSystemGalleryScaffold();
        window->add(*scaffold);
        window->show_all();
        viewtest::runUntil(loop, [&] { return window->get_allocated_width() == width && shownLayout() != nullptr; });
        viewtest::settle(loop);
        return scaffold;
    }
    Gtk::Widget* shownLayout() {
        for (const char* name : {"gallery.sideBySide", "gallery.tabs"}) {
            auto found = viewtest::findAll(window.get(), name);
            if (!found.empty()) return found.front();
        }
        return nullptr;
    }
    Gtk::Widget* find(const std::string& name) {
        auto found = viewtest::findAll(window.get(), name);
        return found.empty() ? nullptr : found.front();
    }
};

TEST_F(GalleryTest, SideBySideFromNineHundredAndTabsBelow) {
    showScaffold(900);
    ASSERT_NE(shownLayout(), nullptr);
    EXPECT_EQ(shownLayout()->get_name(), "gallery.sideBySide");
    EXPECT_NE(find("gallery.pane.light"), nullptr);
    EXPECT_NE(find("gallery.pane.dark"), nullptr);
    auto titles = uitest::labelTexts(*shownLayout());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Light theme"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Dark theme"), titles.end());
    uitest::pumpGtk();
    viewtest::screenshotIfAsked(*window, "design_system_gallery_900");
    window.reset();

    showScaffold(899);
    ASSERT_NE(shownLayout(), nullptr);
    EXPECT_EQ(shownLayout()->get_name(), "gallery.tabs");
    auto* light = find("gallery.tab.light");
    auto* dark = find("gallery.tab.dark");
    ASSERT_NE(light, nullptr);
    ASSERT_NE(dark, nullptr);
    EXPECT_NE(find("gallery.pane.light"), nullptr);
    EXPECT_EQ(find("gallery.pane.dark"), nullptr);  // behind its tab
    dynamic_cast<Gtk::Button*>(dark)->clicked();
    viewtest::settle(loop);
    EXPECT_NE(find("gallery.pane.dark"), nullptr);
    EXPECT_EQ(find("gallery.pane.light"), nullptr);
}

TEST_F(GalleryTest, InDarkModeTheLightPaneStillShowsTheLightTheme) {
    ThemeStyle::instance().apply(Brightness::dark, false);
    showScaffold(1000);
    auto* pane = find("gallery.pane.light");
    ASSERT_NE(pane, nullptr);
    auto titles = uitest::labelTexts(*pane);
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), "Light theme");
    // The pane's ratios are the light theme's: ink on paper.
    const ThemeData& light = AppTheme::light();
    char expected[16];
    std::snprintf(expected, sizeof expected, "%.1f",
                  contrastRatio(light.colorScheme.onSurface, light.scaffoldBackgroundColor));
    auto ink = viewtest::findAll(pane, "gallery.ink.onSurface (ink)");
    ASSERT_EQ(ink.size(), 1u);
    auto inkTexts = uitest::labelTexts(*ink.front());
    ASSERT_FALSE(inkTexts.empty());
    EXPECT_EQ(inkTexts.back().rfind(expected, 0), 0u) << inkTexts.back();
    // The decorative hairline never fails.
    auto hairline = viewtest::findAll(pane, "gallery.ink.outline (hairline, decorative)");
    ASSERT_EQ(hairline.size(), 1u);
    EXPECT_EQ(viewtest::findAll(hairline.front(), "gallery.ratios.pass").size(), 1u);
    ThemeStyle::instance().apply(Brightness::light, false);
}

TEST_F(GalleryTest, ChipsSelectAndDeselectButTheReadOnlyOneNeverChanges) {
    showScaffold(1000);
    auto pane = viewtest::findAll(window.get(), "gallery.pane.light").front();
    auto chip = [&](const std::string& label) {
        auto found = viewtest::findAll(pane, "gallery.chip." + label);
        return found.empty() ? nullptr : dynamic_cast<MChip*>(found.front());
    };
    ASSERT_NE(chip("Endodontics"), nullptr);
    EXPECT_TRUE(chip("Endodontics")->params().selected);
    EXPECT_FALSE(chip("Ortho")->params().selected);
    chip("Endodontics")->activate();
    viewtest::settle(loop);
    for (const char* l : {"Endodontics", "Prosthodontics", "Ortho"}) EXPECT_FALSE(chip(l)->params().selected) << l;
    chip("Ortho")->activate();
    viewtest::settle(loop);
    EXPECT_TRUE(chip("Ortho")->params().selected);
    chip("CBCT")->activate();
    viewtest::settle(loop);
    EXPECT_FALSE(chip("CBCT")->params().selected);
    EXPECT_FALSE(chip("CBCT")->params().onSelected);
}

TEST_F(GalleryTest, ANonAdministratorGetsTheRefusal) {
    platform::ProviderContainer container(
        platform::ProviderContainer::Options{.overrides = {isQuorvaneAdminProvider.overrideWithValue(false)}});
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1000, 700);
    platform::ProviderScope::attach(*window, container);
    auto* page = Gtk::make_managed<DesignSystemGalleryPage>();
    window->add(*page);
    window->show_all();
    viewtest::settle(loop);
    auto texts = uitest::labelTexts(*page);
    EXPECT_NE(std::find(texts.begin(), texts.end(), DesignSystemGalleryPage::kDeniedMessage), texts.end());
    EXPECT_EQ(find("design-system-gallery"), nullptr);
    window.reset();
    viewtest::settle(loop, 2);
}

}  // namespace
}  // namespace quorvane
