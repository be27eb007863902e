// The launcher's panel on its own in a window: the hero card's forms, the
// chips, the composer's keys, the history block and the button's states.
#include "launcher_test_support.h"

#include <gtkmm/label.h>
#include <gtkmm/flowbox.h>
#include <nlohmann/json.hpp>

#include "app/views/launcher/launcher_panel.h"
#include "app/widgets/quorvane/accessibility.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::launchertest;

namespace {

class PanelTest : public LauncherTest {
protected:
    void show(Gtk::Widget& w, int width = 420, int height = 800) {
        window = std::make_unique<Gtk::Window>();
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        box->pack_start(w, Gtk::PACK_SHRINK);
        window->add(*box);
        window->set_default_size(width, height);
        window->show_all();
        viewtest::settle(loop);
        giveFocus();
    }
    LauncherPanelParams params(const std::string& location, std::vector<VeskaSessionSummary> sessions = {}) {
        LauncherPanelParams p;
        p.style = LauncherStyle::fromTheme(ColorScheme::light());
        p.context = launcherContextFor(location);
        p.sessions = std::move(sessions);
        p.onSelect = [this](const LauncherSelection& s) { selections.push_back(s); };
        p.onClose = [this] { ++closes; };
        return p;
    }
    std::string text(const std::string& name) {
        auto* l = dynamic_cast<Gtk::Label*>(named(name));
        return l ? std::string(l->get_text()) : std::string("(missing)");
    }
    int chipCount() {
        auto* flow = dynamic_cast<Gtk::FlowBox*>(named("launcher-chip-row"));
        return flow ? static_cast<int>(flow->get_children().size()) : 0;
    }
    Gtk::Button* button(const std::string& name) { return dynamic_cast<Gtk::Button*>(named(name)); }
    std::string accessibleName(Gtk::Widget* w) {
        const char* n = atk_object_get_name(gtk_widget_get_accessible(w->gobj()));
        return n ? n : "";
    }
    // Keys sent to the focused composer, as the display would.
    void type(Gtk::TextView& field, const std::string& t) { field.get_buffer()->set_text(t); }

    std::vector<LauncherSelection> selections;
    int closes = 0;
};

std::vector<VeskaSessionSummary> conversations(int n) {
    std::vector<VeskaSessionSummary> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({"s" + std::to_string(i), "Conversation " + std::to_string(i),
                       i == 1 ? std::optional<std::string>("5 minutes ago") : std::nullopt});
    return out;
}

}  // namespace

TEST_F(PanelTest, PopoverOnACasePageWithoutHistory) {
    auto* panel = Gtk::make_managed<LauncherPopoverPanel>(params("/case/42"));
    show(*panel);
    EXPECT_EQ(text("launcher_hero_headline"), "Ask Veska");
    ASSERT_NE(named("launcher_hero_context_pill"), nullptr);
    EXPECT_EQ(accessibleName(named("launcher_hero_context_pill")), "Attached: This case. Activate to detach.");
    EXPECT_EQ(text("launcher_hero_support"), "Attached so Veska can summarize, draft and share it.");
    EXPECT_NE(named("launcher_hero_history_link"), nullptr);
    EXPECT_EQ(chipCount(), 4);
    EXPECT_NE(named("launcher_hero_chip_Draft a referral"), nullptr);
    EXPECT_NE(named("floating_launcher_esc_chip"), nullptr);
    EXPECT_EQ(text("launcher-tile-hint"), "Cmd/Ctrl+Shift+U");
    EXPECT_EQ(named("launcher-tile-subtitle"), nullptr);
    // The composer has the focus in the popover.
    EXPECT_EQ(window->get_focus(), &panel->hero().composer().field());
    EXPECT_GE(panel->get_allocated_width(), 300);
    EXPECT_LE(panel->get_allocated_width(), 380);

    button("floating_launcher_close")->clicked();
    EXPECT_EQ(closes, 1);
    button(launcherItemKey(LauncherAction::reportBug))->clicked();
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], LauncherSelection::shortcut());
}

TEST_F(PanelTest, DetachingTheCaseSwitchesToTheGeneralContextForGood) {
    auto* panel = Gtk::make_managed<LauncherPopoverPanel>(params("/case/42"));
    show(*panel);
    button("launcher_hero_context_pill")->clicked();
    viewtest::settle(loop);
    EXPECT_TRUE(panel->hero().detached());
    EXPECT_EQ(text("launcher_hero_headline"), "Ask Veska anything");
    EXPECT_EQ(named("launcher_hero_context_pill"), nullptr);
    EXPECT_NE(named("launcher_hero_chip_How should I handle a patient with dental anxiety?"), nullptr);
    button("launcher_hero_chip_How should I handle a patient with dental anxiety?")->clicked();
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].prompt, std::optional<std::string>("How should I handle a patient with dental anxiety?"));
    EXPECT_FALSE(selections[0].useRouteContext);
}

TEST_F(PanelTest, WithHistoryTheChipsAreCutToOneLine) {
    auto* panel = Gtk::make_managed<LauncherPopoverPanel>(params("/", conversations(5)));
    show(*panel);
    EXPECT_EQ(text("launcher_hero_headline"), "Continue with Veska");
    EXPECT_EQ(named("launcher_hero_support"), nullptr);
    EXPECT_EQ(named("launcher_hero_history_link"), nullptr);
    const auto general = launcherContextFor("/").chips;
    const auto fitted = fittingChips(general, 380 - 24 - 34, [&](const std::string& l) { return chipWidthFor(*panel, l); });
    EXPECT_GE(chipCount(), 1);
    EXPECT_LT(chipCount(), 4);
    EXPECT_EQ(chipCount(), static_cast<int>(fitted.size()));
    // Resume card and two rows in the popover.
    EXPECT_NE(named("launcher_history_resume"), nullptr);
    EXPECT_NE(named(LauncherHistoryBlock::recentRowKey("s2")), nullptr);
    EXPECT_NE(named(LauncherHistoryBlock::recentRowKey("s3")), nullptr);
    EXPECT_EQ(named(LauncherHistoryBlock::recentRowKey("s4")), nullptr);
    EXPECT_EQ(accessibleName(named("launcher_history_resume")), "Continue: Conversation 1. Updated 5 minutes ago.");
    EXPECT_EQ(accessibleName(named("launcher_history_row_s2")), "Open: Conversation 2");
    // Resuming does not use the page's case.
    button("launcher_history_resume")->clicked();
    button("launcher_history_see_all")->clicked();
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[0], (LauncherSelection{LauncherAction::askVeska, std::nullopt, std::string("s1"), false, false}));
    EXPECT_EQ(selections[1], LauncherSelection::history());
}

TEST_F(PanelTest, FittingKeepsTheFirstChipAndStopsAtTheFirstThatDoesNotFit) {
    std::vector<LauncherChip> chips{{"a", "a", ""}, {"bb", "bb", ""}, {"c", "c", ""}, {"d", "d", ""}};
    auto widths = [](const std::string& l) { return l == "bb" ? 100.0 : 50.0; };
    EXPECT_EQ(fittingChips(chips, 10, widths).size(), 1u);
    EXPECT_EQ(fittingChips(chips, 158, widths).size(), 2u);
    EXPECT_EQ(fittingChips(chips, 216, widths).size(), 3u);
    EXPECT_EQ(fittingChips(chips, 1000, widths).size(), 4u);
    EXPECT_TRUE(fittingChips({}, 100, widths).empty());
}

TEST_F(PanelTest, EnterSendsShiftEnterAddsALineAndComposingIsLeftAlone) {
    auto* panel = Gtk::make_managed<LauncherPopoverPanel>(params("/case/42"));
    show(*panel);
    Gtk::TextView& field = panel->hero().composer().field();
    ASSERT_EQ(window->get_focus(), &field);
    key(GDK_KEY_Return);
    EXPECT_TRUE(selections.empty());
    type(field, "  What next?  ");
    key(GDK_KEY_Return, GDK_SHIFT_MASK);
    EXPECT_TRUE(selections.empty());
    EXPECT_NE(std::string(field.get_buffer()->get_text()).find('\n'), std::string::npos);
    type(field, "ka");
    g_signal_emit_by_name(field.gobj(), "preedit-changed", "か");
    key(GDK_KEY_Return);
    EXPECT_TRUE(selections.empty());
    g_signal_emit_by_name(field.gobj(), "preedit-changed", "");
    type(field, "  What next?  ");
    key(GDK_KEY_KP_Enter);
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], (LauncherSelection{LauncherAction::askVeska, std::string("What next?"), std::nullopt, false, true}));
    EXPECT_EQ(std::string(field.get_buffer()->get_text()), "");
    // Blank text cannot be sent.
    type(field, "   ");
    EXPECT_FALSE(panel->hero().composer().sendButton().get_sensitive());
    type(field, "Go");
    EXPECT_TRUE(panel->hero().composer().sendButton().get_sensitive());
    panel->hero().composer().sendButton().clicked();
    EXPECT_EQ(selections.size(), 2u);
}

TEST_F(PanelTest, TheSheetShowsSubtitlesAndEnterAddsALine) {
    auto p = params("/");
    p.windowWidth = 500;
    p.windowHeight = 800;
    auto* body = Gtk::make_managed<LauncherSheetBody>(p);
    show(*body, 500);
    EXPECT_NE(named("launcher-tile-subtitle"), nullptr);
    EXPECT_EQ(named("launcher-tile-hint"), nullptr);
    Gtk::TextView& field = body->hero().composer().field();
    field.grab_focus();
    type(field, "Hello");
    key(GDK_KEY_Return);
    EXPECT_TRUE(selections.empty());
    // With the keyboard up the tiles go.
    p.bottomViewInset = 300;
    window.reset();
    auto* raised = Gtk::make_managed<LauncherSheetBody>(p);
    show(*raised, 500);
    EXPECT_EQ(named("launcher-tile-subtitle"), nullptr);
}

TEST_F(PanelTest, RecentRowsBySheetHeight) {
    EXPECT_EQ(sheetMaxRecent(800, 0), 2);
    EXPECT_EQ(sheetMaxRecent(700, 0), 1);
    EXPECT_EQ(sheetMaxRecent(600, 0), 0);
    EXPECT_EQ(sheetMaxRecent(800, 300), 0);
    auto p = params("/", conversations(5));
    p.windowWidth = 500;
    p.windowHeight = 700;
    auto* body = Gtk::make_managed<LauncherSheetBody>(p);
    show(*body, 500, 700);
    EXPECT_NE(named(LauncherHistoryBlock::recentRowKey("s2")), nullptr);
    EXPECT_EQ(named(LauncherHistoryBlock::recentRowKey("s3")), nullptr);
}

TEST_F(PanelTest, OneConversationShowsTheCardAndHeaderButNoRows) {
    LauncherHistoryBlock one(LauncherStyle::fromTheme(ColorScheme::light()), conversations(1), [](auto&) {}, [] {}, 2);
    std::vector<Gtk::Widget*> rows;
    EXPECT_EQ(one.get_children().size(), 3u);  // card, gap, header
    LauncherHistoryBlock none(LauncherStyle::fromTheme(ColorScheme::light()), {}, [](auto&) {}, [] {}, 2);
    EXPECT_TRUE(none.get_children().empty());
    LauncherHistoryBlock negative(LauncherStyle::fromTheme(ColorScheme::light()), conversations(4), [](auto&) {}, [] {}, -1);
    EXPECT_EQ(negative.get_children().size(), 3u);
}

TEST_F(PanelTest, SessionSummariesFromTheList) {
    using Json = nlohmann::ordered_json;
    auto s = VeskaSessionSummary::fromSessions({Json{{"title", "no id"}}, Json{{"id", ""}, {"title", "empty id"}},
                                                Json{{"id", "a"}, {"title", "  "}, {"updatedAt", "not a time"}},
                                                Json{{"id", "b"}, {"title", "Crowns"}}});
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], (VeskaSessionSummary{"a", "Untitled chat", std::nullopt}));
    EXPECT_EQ(s[1], (VeskaSessionSummary{"b", "Crowns", std::nullopt}));
    EXPECT_TRUE((VeskaIntent{std::string("  "), std::nullopt, false}).isEmpty());
    EXPECT_FALSE((VeskaIntent{std::nullopt, std::nullopt, true}).isEmpty());
}

TEST_F(PanelTest, ContextsByLocation) {
    EXPECT_EQ(launcherContextFor("/case/7/edit").contextLabel, std::optional<std::string>("This case"));
    EXPECT_EQ(launcherContextFor("/space/5?from=/chat").headline, "Ask Veska about this space");
    EXPECT_EQ(launcherContextFor("/@dana").contextIcon, std::optional<std::string>("person_outline"));
    EXPECT_EQ(launcherContextFor("/public-profile/u1").composerHint, "Ask about this colleague");
    const auto general = launcherContextFor("/?tab=feed");
    EXPECT_EQ(general.contextLabel, std::nullopt);
    EXPECT_EQ(general.chips.size(), 4u);
    EXPECT_EQ(general.chips[3].prompt, "Explain the differences between composite and amalgam fillings");
}

TEST_F(PanelTest, TheMembersOwnProfileIsNoColleagues) {
    struct Case {
        const char* location;
        const char* headline;
    };
    const std::optional<std::string> id("u1"), handle("Dana_Reyes");
    for (const Case& c : {Case{"/@dana_reyes", "Ask Veska anything"}, Case{"/public-profile/u1", "Ask Veska anything"},
                          Case{"/@marcus_chen", "Ask Veska about this colleague"},
                          Case{"/public-profile/u2", "Ask Veska about this colleague"}}) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(launcherContextFor(c.location, id, handle).headline, c.headline);
    }
}

TEST_F(PanelTest, TheButtonPressesItsMarkAndShrinksAtOnceUnderReducedMotion) {
    LauncherPill::Params p;
    p.style = LauncherStyle::fromTheme(ColorScheme::light());
    p.semanticLabel = "Assistant and feedback";
    auto* pill = Gtk::make_managed<LauncherPill>(p);
    show(*pill);
    EXPECT_EQ(accessibleName(pill), "Assistant and feedback");
    pill->set_state_flags(Gtk::STATE_FLAG_ACTIVE, false);
    EXPECT_TRUE(pill->pressed());
    EXPECT_DOUBLE_EQ(pill->markScale(), 0.88);
    pill->unset_state_flags(Gtk::STATE_FLAG_ACTIVE);
    EXPECT_DOUBLE_EQ(pill->markScale(), 1.0);
    // Reduced motion (the desktop's setting here) changes the size at once.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    pill->update(p.style, true, true);
    EXPECT_EQ(pill->circleDiameter(), 36);
    AtkStateSet* states = atk_object_ref_state_set(gtk_widget_get_accessible(GTK_WIDGET(pill->gobj())));
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_EXPANDED));
    g_object_unref(states);
}

// The pill stands over the scrolling feed: its disc and shadow are drawn once
// per look and painted from that copy in later frames, and a new look, size
// or focus ring is drawn again, as a pill made with it draws.
TEST_F(PanelTest, TheButtonDrawsItsDiscOncePerLook) {
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    const LauncherStyle light = LauncherStyle::fromTheme(ColorScheme::light());
    const LauncherStyle dark = LauncherStyle::fromTheme(ColorScheme::dark());
    ASSERT_FALSE(light == dark);
    auto pillWith = [](const LauncherStyle& style, bool compact) {
        LauncherPill::Params p;
        p.style = style;
        p.compact = compact;
        return Gtk::make_managed<LauncherPill>(p);
    };
    auto* pill = pillWith(light, false);
    auto* darkPill = pillWith(dark, false);
    auto* compactPill = pillWith(dark, true);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 40);
    for (auto* p : {pill, darkPill, compactPill}) row->pack_start(*p, Gtk::PACK_SHRINK);
    show(*row);

    const auto first = uitest::drawnPixels(*pill, 16);
    const int made = pill->discsMade();
    EXPECT_GE(made, 1);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(uitest::drawnPixels(*pill, 16), first);
    EXPECT_EQ(pill->discsMade(), made) << "the disc was drawn again for the same look";
    // The middle of the disc is the accent; the shadow shows below it.
    const int width = pill->get_allocated_width() + 32;
    const Gdk::Rectangle c = pill->circle();
    const int cx = 16 + c.get_x() + c.get_width() / 2;
    // (Off the mark, which stands in the middle.)
    const std::uint32_t disc = first[static_cast<std::size_t>((16 + c.get_y() + 4) * width + cx)];
    EXPECT_EQ((disc >> 16) & 0xff, std::uint32_t(light.accent.red()));
    EXPECT_EQ((disc >> 8) & 0xff, std::uint32_t(light.accent.green()));
    const int below = 16 + c.get_y() + c.get_height() + 2;
    EXPECT_NE(first[static_cast<std::size_t>(below * width + cx)] >> 24, 0u) << "no shadow below the disc";

    struct Step {
        const char* what;
        LauncherStyle style;
        bool compact;
        LauncherPill* madeWith;
    };
    for (const Step& step : {Step{"dark", dark, false, darkPill}, Step{"compact", dark, true, compactPill}}) {
        SCOPED_TRACE(step.what);
        const int before = pill->discsMade();
        pill->update(step.style, false, step.compact);
        // A new size is laid out before the pill can be drawn.
        window->check_resize();
        viewtest::settle(loop);
        const auto shown = uitest::drawnPixels(*pill, 16);
        EXPECT_GT(pill->discsMade(), before);
        EXPECT_EQ(shown, uitest::drawnPixels(*step.madeWith, 16));
        EXPECT_NE(shown, first);
    }

    // The focus ring is part of the look.
    const auto unfocused = uitest::drawnPixels(*pill, 16);
    const int beforeFocus = pill->discsMade();
    // Reached by the keyboard, backwards from the next pill.
    darkPill->grab_focus();
    viewtest::settle(loop);
    key(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    viewtest::settle(loop);
    ASSERT_EQ(window->get_focus(), pill);
    ASSERT_TRUE(pill->focusRingShown());
    EXPECT_NE(uitest::drawnPixels(*pill, 16), unfocused);
    EXPECT_GT(pill->discsMade(), beforeFocus);
}

// The mark's shapes are drawn once per colour and size and painted from that
// copy: the same pixels as drawing them, a new colour drawn again, and a
// pressed (scaled) mark drawn directly.
TEST_F(PanelTest, TheMarkPaintsItsShapesFromOneCopyPerColour) {
    const LauncherStyle light = LauncherStyle::fromTheme(ColorScheme::light());
    auto* mark = Gtk::make_managed<LauncherMark>(light.onAccent, 24);
    show(*mark);
    auto drawnDirectly = [&](Color color) {
        const int w = mark->get_allocated_width(), h = mark->get_allocated_height();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        LauncherMark::paint(Cairo::Context::create(surface), w, h, color);
        surface->flush();
        std::vector<std::uint32_t> out;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride());
            out.insert(out.end(), row, row + w);
        }
        return out;
    };
    const auto first = uitest::drawnPixels(*mark);
    EXPECT_EQ(first, drawnDirectly(light.onAccent));
    const int made = mark->marksMade();
    EXPECT_GE(made, 1);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(uitest::drawnPixels(*mark), first);
    EXPECT_EQ(mark->marksMade(), made);

    mark->setColor(light.accent);
    const auto recoloured = uitest::drawnPixels(*mark);
    EXPECT_EQ(recoloured, drawnDirectly(light.accent));
    EXPECT_NE(recoloured, first);
    EXPECT_GT(mark->marksMade(), made);

    cairo_matrix_t pressed;
    cairo_matrix_init_scale(&pressed, 0.88, 0.88);
    const int beforePressed = mark->marksMade();
    EXPECT_NE(uitest::drawnPixels(*mark, 0, &pressed), recoloured);
    EXPECT_EQ(mark->marksMade(), beforePressed);
}
