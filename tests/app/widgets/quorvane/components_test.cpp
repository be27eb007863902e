#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/entry.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/linkbutton.h>
#include <gtkmm/main.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/popover.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scale.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/switch.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/volumebutton.h>

#include <functional>
#include <tuple>
#include <vector>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/app_shimmer.h"
#include "app/widgets/quorvane/m_avatar.h"
#include "app/widgets/quorvane/m_badge.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_rows.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/quorvane/m_text_field.h"
#include "platform/ui/selection_controls.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

using namespace quorvane;
using uitest::accessibleOf;

namespace {
class Components : public ::testing::Test {
protected:
    void SetUp() override { uitest::ensureGtk(); }
};
}  // namespace

TEST_F(Components, ButtonWithoutActionOrLoadingIgnoresPresses) {
    int presses = 0;
    MButton none({.label = "Save"});
    MButton loading({.label = "Save", .onPressed = [&] { ++presses; }, .loading = true});
    MButton live({.label = "Save", .onPressed = [&] { ++presses; }});
    none.clicked();
    loading.clicked();
    EXPECT_EQ(presses, 0);
    live.clicked();
    EXPECT_EQ(presses, 1);

    auto a = accessibleOf(none);
    EXPECT_EQ(a.role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_FALSE(a.enabled);
    EXPECT_EQ(a.name, "Save");
    auto l = accessibleOf(loading);
    EXPECT_FALSE(l.enabled);
    EXPECT_EQ(l.name, "Save, loading");
    EXPECT_FALSE(uitest::descendantsOf<Gtk::Spinner>(loading).empty());
    EXPECT_TRUE(accessibleOf(live).enabled);
    // The content is left out, so the button is announced once.
    for (auto* label : uitest::descendantsOf<Gtk::Label>(live)) EXPECT_TRUE(accessibleOf(*label).excluded);
}

TEST_F(Components, ButtonSizesAndExpand) {
    MButton regular({.label = "A", .onPressed = [] {}});
    MButton large({.label = "A", .onPressed = [] {}, .size = MButtonSize::large});
    MButton tertiary({.label = "A", .onPressed = [] {}, .variant = MButtonVariant::tertiary});
    for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&regular), static_cast<Gtk::Widget*>(&large),
                           static_cast<Gtk::Widget*>(&tertiary)})
        w->show();
    int minW = 0, natW = 0, minH = 0, natH = 0;
    regular.get_preferred_height(minH, natH);
    EXPECT_GE(minH, 48);
    large.get_preferred_height(minH, natH);
    EXPECT_GE(minH, 56);
    regular.get_preferred_width(minW, natW);
    EXPECT_GE(minW, 64);
    tertiary.get_preferred_width(minW, natW);
    EXPECT_GE(minW, 48);

    // Expanded in a narrow column: the column's width, the label cut short.
    Gtk::OffscreenWindow w;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
    column.set_size_request(160, -1);
    auto* b = Gtk::make_managed<MButton>(MButton::Params{
        .label = "A very long label that cannot fit in the column at all", .onPressed = [] {}, .expand = true});
    column.pack_start(*b, Gtk::PACK_SHRINK);
    w.add(column);
    w.show_all();
    uitest::pumpGtk();
    EXPECT_EQ(b->get_allocated_width(), 160);
    auto labels = uitest::descendantsOf<Gtk::Label>(*b);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_TRUE(labels[0]->get_layout()->is_ellipsized());
    EXPECT_EQ(labels[0]->get_layout()->get_line_count(), 1);
}

TEST_F(Components, IconButton) {
    int presses = 0;
    MIconButton b({.icon = "bookmark", .tooltip = "Save post", .onPressed = [&] { ++presses; }, .selected = true});
    b.clicked();
    EXPECT_EQ(presses, 1);
    auto a = accessibleOf(b);
    EXPECT_EQ(a.name, "Save post");
    EXPECT_TRUE(a.selected);
    EXPECT_EQ(b.get_tooltip_text(), "Save post");
    int minW = 0, natW = 0;
    b.show();
    b.get_preferred_width(minW, natW);
    EXPECT_GE(minW, 48);
}

TEST_F(Components, CountBadge) {
    struct Case {
        unsigned n;
        const char* shown;
        const char* announced;
    };
    const Case cases[] = {{3, "3", "3 unread"}, {99, "99", "99 unread"}, {100, "99+", "100 unread"},
                          {120, "99+", "120 unread"}, {0, "0", "0 unread"}};
    for (const auto& c : cases) {
        MBadge* badge = MBadge::count(c.n);
        EXPECT_EQ(uitest::labelTexts(*badge), std::vector<std::string>{c.shown});
        EXPECT_EQ(accessibleOf(*badge).name, c.announced);
        EXPECT_EQ(badge->params().tone, MBadgeTone::primary);
        delete badge;
    }
    MBadge labelled({.label = "AI", .tone = MBadgeTone::ai, .semanticLabel = std::string("Assistant")});
    EXPECT_EQ(accessibleOf(labelled).name, "Assistant");
}

TEST_F(Components, CardSelectionAndTaps) {
    int taps = 0;
    MCard selected({.child = Gtk::make_managed<Gtk::Label>("x"),
                    .tone = MCardTone::selected,
                    .semanticLabel = std::string("Plan A")});
    MCard plain({.child = Gtk::make_managed<Gtk::Label>("x")});
    MCard tappable({.child = Gtk::make_managed<Gtk::Label>("x"), .onTap = [&] { ++taps; }});
    auto s = accessibleOf(selected);
    EXPECT_TRUE(s.selected);
    EXPECT_TRUE(s.selectable);
    EXPECT_EQ(s.name, "Plan A");
    EXPECT_EQ(s.role, ATK_ROLE_PANEL);
    auto p = accessibleOf(plain);
    EXPECT_FALSE(p.selected);
    EXPECT_FALSE(p.selectable);  // no selected flag at all
    EXPECT_NE(p.role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_FALSE(plain.get_can_focus());
    plain.activate();
    EXPECT_EQ(accessibleOf(tappable).role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_TRUE(tappable.get_can_focus());
    tappable.activate();
    EXPECT_EQ(taps, 1);
}

TEST_F(Components, ChipsReportTheOppositeAndKeepNoState) {
    std::vector<bool> calls;
    MChip selectable({.label = "Implants", .selected = false, .onSelected = [&](bool v) { calls.push_back(v); }});
    MChip chosen({.label = "Ortho", .selected = true, .onSelected = [&](bool v) { calls.push_back(v); }});
    MChip readOnly({.label = "Endo"});
    selectable.activate();
    selectable.activate();
    chosen.activate();
    readOnly.activate();
    EXPECT_EQ(calls, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(readOnly.get_can_focus());
    EXPECT_TRUE(accessibleOf(chosen).selected);
    EXPECT_FALSE(accessibleOf(selectable).selected);
    int minH = 0, natH = 0;
    selectable.show();
    readOnly.show();
    selectable.get_preferred_height(minH, natH);
    EXPECT_GE(minH, 48);
    readOnly.get_preferred_height(minH, natH);
    EXPECT_LT(minH, 48);
}

TEST_F(Components, PageWidthCentresACappedColumn) {
    struct Case {
        int parent;
        int expected;
        int x;
    };
    for (const Case& c : {Case{1440, 840, 300}, Case{600, 600, 0}}) {
        Gtk::OffscreenWindow w;
        auto* child = Gtk::make_managed<Gtk::Label>("content");
        MPageWidth cap(840, child);
        cap.set_size_request(c.parent, 200);
        w.add(cap);
        w.show_all();
        uitest::pumpGtk();
        EXPECT_EQ(child->get_allocated_width(), c.expected);
        EXPECT_EQ(child->get_allocation().get_x() - cap.get_allocation().get_x(), c.x);
    }
}

TEST_F(Components, EmptyStateActions) {
    MEmptyState::Params bad{.title = "Nothing here", .onAction = [] {}};
    EXPECT_THROW(MEmptyState::check(bad), std::invalid_argument);
    MEmptyState::Params badSecondary{.title = "Nothing here", .onSecondary = [] {}};
    EXPECT_THROW(MEmptyState::check(badSecondary), std::invalid_argument);

    MEmptyState labelOnly({.title = "No cases", .message = std::string("Add one"), .actionLabel = std::string("Add")});
    EXPECT_EQ(labelOnly.actionButton(), nullptr);
    EXPECT_TRUE(uitest::descendantsOf<MButton>(labelOnly).empty());

    MEmptyState secondaryOnly(
        {.title = "No cases", .secondaryLabel = std::string("Go back"), .onSecondary = [] {}});
    EXPECT_EQ(secondaryOnly.actionButton(), nullptr);
    ASSERT_NE(secondaryOnly.secondaryButton(), nullptr);
    EXPECT_EQ(secondaryOnly.secondaryButton()->params().variant, MButtonVariant::tertiary);

    MEmptyState both({.title = "No cases",
                      .actionLabel = std::string("Add"),
                      .onAction = [] {},
                      .actionKey = "add-case",
                      .secondaryLabel = std::string("Later"),
                      .onSecondary = [] {}});
    ASSERT_NE(both.actionButton(), nullptr);
    EXPECT_EQ(both.actionButton()->get_name(), "add-case");
    EXPECT_EQ(both.actionButton()->params().variant, MButtonVariant::primary);
    bool heading = false;
    uitest::forEachDescendant(both, [&](Gtk::Widget& w) {
        if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && l->get_text() == "No cases")
            heading = accessibleOf(*l).role == ATK_ROLE_HEADING;
    });
    EXPECT_TRUE(heading);
}

TEST_F(Components, ErrorStateMessageAndRetry) {
    MErrorState::setUserMessageResolver([](std::exception_ptr) { return std::optional<std::string>("Check your connection and try again."); });
    const auto failure = std::make_exception_ptr(std::runtime_error("timeout"));
    MErrorState none({.title = "Couldn't load your spaces"});
    MErrorState fromError({.title = "Couldn't load your spaces", .error = failure});
    MErrorState given({.title = "Couldn't load your spaces", .message = std::string("Mine"), .error = failure});
    EXPECT_EQ(none.shownMessage(), std::nullopt);
    EXPECT_EQ(fromError.shownMessage(), std::optional<std::string>("Check your connection and try again."));
    EXPECT_EQ(given.shownMessage(), std::optional<std::string>("Mine"));
    ASSERT_NE(none.retryButton(), nullptr);
    EXPECT_FALSE(accessibleOf(*none.retryButton()).enabled);
    EXPECT_EQ(none.retryButton()->params().variant, MButtonVariant::secondary);
    EXPECT_TRUE(accessibleOf(none).liveRegion);
    int retries = 0;
    MErrorState retry({.title = "x", .onRetry = [&] { ++retries; }});
    retry.retryButton()->clicked();
    EXPECT_EQ(retries, 1);
    MErrorState::setUserMessageResolver(nullptr);
}

TEST_F(Components, InlineErrorAndLoadingState) {
    MInlineError plain("Couldn't save");
    EXPECT_EQ(plain.retryButton(), nullptr);
    EXPECT_TRUE(accessibleOf(plain).liveRegion);
    MInlineError withRetry("Couldn't save", [] {});
    ASSERT_NE(withRetry.retryButton(), nullptr);
    EXPECT_EQ(withRetry.retryButton()->params().label, "Retry");

    MLoadingState four("Loading colleagues", 4);
    EXPECT_EQ(four.secondBarWidths(), (std::vector<int>{220, 120, 220, 120}));
    auto a = accessibleOf(four);
    EXPECT_EQ(a.name, "Loading colleagues");
    EXPECT_TRUE(a.liveRegion);
    MLoadingState none("Loading", 0);
    EXPECT_EQ(accessibleOf(none).name, "Loading");
    int minH = 0, natH = 0;
    none.show();
    none.get_preferred_height(minH, natH);
    EXPECT_EQ(natH, 0);
}

TEST_F(Components, GroupedRowLabelsAndEnds) {
    MGroupedRow::Params p{.icon = "group", .label = "Requests", .subtitle = std::string("From colleagues"),
                          .value = std::string("On"), .pendingCount = 120, .onTap = [] {}, .showChevron = true};
    EXPECT_EQ(MGroupedRow::semanticLabelOf(p), "Requests, From colleagues, On, 120 waiting");
    MGroupedRow row(p);
    EXPECT_TRUE(row.showsCount());
    EXPECT_TRUE(row.showsChevron());
    auto texts = uitest::labelTexts(row);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "99+"), texts.end());
    EXPECT_EQ(accessibleOf(row).name, "Requests, From colleagues, On, 120 waiting");
    EXPECT_EQ(accessibleOf(row).role, ATK_ROLE_PUSH_BUTTON);

    MGroupedRow zero({.icon = "group", .label = "Requests", .pendingCount = 0});
    EXPECT_FALSE(zero.showsCount());
    EXPECT_EQ(accessibleOf(zero).name, "Requests");

    MGroupedRow noAction({.icon = "group", .label = "Requests", .showChevron = true});
    EXPECT_FALSE(noAction.showsChevron());

    MGroupedRow trailing({.icon = "notifications",
                          .label = "Alerts",
                          .value = std::string("On"),
                          .pendingCount = 3,
                          .trailing = Gtk::make_managed<Gtk::Switch>(),
                          .onTap = [] {},
                          .showChevron = true});
    EXPECT_FALSE(trailing.showsCount());
    EXPECT_FALSE(trailing.showsChevron());
    EXPECT_FALSE(trailing.showsValue());
}

TEST_F(Components, ListRowChevronWheneverAskedWithoutTrailing) {
    MListRow untappable({.title = "Ana", .showChevron = true});
    EXPECT_TRUE(untappable.showsChevron());
    MListRow withTrailing({.title = "Ana", .trailing = Gtk::make_managed<Gtk::Label>("x"), .showChevron = true});
    EXPECT_FALSE(withTrailing.showsChevron());
    int taps = 0;
    MListRow tappable({.title = "Ana", .subtitle = std::string("Endodontist"), .onTap = [&] { ++taps; }});
    tappable.activate();
    EXPECT_EQ(taps, 1);
    auto a = accessibleOf(tappable);
    EXPECT_EQ(a.role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(a.name, "Ana, Endodontist");
    EXPECT_FALSE(a.selected);
    int minH = 0, natH = 0;
    MListRow dense({.title = "Ana", .dense = true});
    dense.show();
    untappable.show();
    dense.get_preferred_height(minH, natH);
    EXPECT_GE(minH, 48);
    untappable.get_preferred_height(minH, natH);
    EXPECT_GE(minH, 56);
}

TEST_F(Components, TextField) {
    auto buffer = Gtk::EntryBuffer::create("from controller");
    MTextField both({.label = "Name", .controller = buffer, .initialValue = std::string("ignored")});
    EXPECT_EQ(both.text(), "from controller");

    MTextField required({.label = "E-mail", .required = true});
    EXPECT_EQ(accessibleOf(required.entry()).name, "E-mail, required");
    EXPECT_EQ(required.labelLine().get_text(), "E-mail  Required");
    EXPECT_TRUE(accessibleOf(required.labelLine()).excluded);

    MTextField disabled({.label = "NPI", .errorText = std::string("NPI must be exactly 10 digits"), .enabled = false});
    EXPECT_FALSE(disabled.entry().get_sensitive());
    EXPECT_TRUE(disabled.labelLine().get_style_context()->has_class("disabled"));
    ASSERT_NE(disabled.errorLine(), nullptr);
    EXPECT_TRUE(accessibleOf(*disabled.errorLine()).liveRegion);
    EXPECT_EQ(accessibleOf(*disabled.errorLine()).name, "NPI must be exactly 10 digits");

    std::vector<std::string> changes, submits;
    MTextField live({.label = "Search",
                     .onChanged = [&](const std::string& t) { changes.push_back(t); },
                     .onSubmitted = [&](const std::string& t) { submits.push_back(t); }});
    live.entry().set_text("crown");
    live.entry().activate();
    EXPECT_EQ(changes.back(), "crown");
    EXPECT_EQ(submits, std::vector<std::string>{"crown"});
}

TEST_F(Components, AvatarInitials) {
    struct Case {
        const char* name;
        const char* initials;
    };
    const Case cases[] = {
        {"", "?"},
        {"   ", "?"},
        {"Dr. Prof.", "?"},
        {"Dr. Ana Maria Ruiz", "AR"},
        {"ana", "A"},
        {"Élodie Durand", "ÉD"},
        {"👩‍⚕️ Smith", "👩‍⚕️S"},
        {"  ana   de la  cruz ", "AC"},
    };
    for (const auto& c : cases) EXPECT_EQ(MAvatar::initialsFor(c.name), c.initials) << c.name;
}

TEST_F(Components, AvatarMarkAndSemantics) {
    EXPECT_DOUBLE_EQ(MAvatar::verifiedMarkDiameter(24), 12);
    EXPECT_DOUBLE_EQ(MAvatar::verifiedMarkDiameter(35), 12);
    EXPECT_NEAR(MAvatar::verifiedMarkDiameter(56), 19.04, 1e-9);
    EXPECT_DOUBLE_EQ(MAvatar::verifiedMarkDiameter(71), 24);
    EXPECT_DOUBLE_EQ(MAvatar::verifiedMarkDiameter(120), 24);

    MAvatar verified({.name = "Ana Ruiz", .size = 40, .verified = true});
    auto a = accessibleOf(verified);
    EXPECT_EQ(a.role, ATK_ROLE_IMAGE);
    EXPECT_EQ(a.name, "Ana Ruiz, verified");
    MAvatar hidden({.name = "Ana Ruiz", .size = 40, .excludeSemantics = true});
    EXPECT_TRUE(accessibleOf(hidden).excluded);
    // A failed photo shows the initials.
    verified.setImage(Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 4, 4));
    EXPECT_TRUE(verified.showsImage());
    verified.imageFailed();
    EXPECT_FALSE(verified.showsImage());
    MVeskaAvatar veska;
    EXPECT_EQ(accessibleOf(veska).name, "Veska");
    EXPECT_EQ(accessibleOf(veska).role, ATK_ROLE_IMAGE);
}

TEST_F(Components, IconTilesAreDecorative) {
    MIconTile tile("settings", MIconTileTone::neutral, 36);
    EXPECT_TRUE(accessibleOf(tile).excluded);
    int minW = 0, natW = 0;
    tile.show();
    tile.get_preferred_width(minW, natW);
    EXPECT_EQ(minW, 36);
    SampleBadge sample;
    EXPECT_EQ(uitest::labelTexts(sample), std::vector<std::string>{"SAMPLE"});
}

// Assistive technology keeps the nodes it has seen and asks them for their
// states on every walk: a named entry's node that outlives its entry says
// it is defunct, rather than answering no set at all.
TEST_F(Components, ANamedEntrysNodeThatOutlivesItsEntryReportsItDefunct) {
    auto* entry = new Gtk::Entry();
    a11y::setName(*entry, "Search");
    AtkObject* node = ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(GTK_WIDGET(entry->gobj()))));
    delete entry;
    AtkStateSet* set = atk_object_ref_state_set(node);
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(atk_state_set_contains_state(set, ATK_STATE_DEFUNCT));
    g_object_unref(set);
    g_object_unref(node);
}

// Nodes of the toolkit's own controls that outlive their widget (a screen
// reader's cache keeps them) answer a defunct set; the toolkit's own would
// answer none or fail inside.
TEST_F(Components, ReleasedNodesOfTheToolkitsOwnControlsReportThemDefunct) {
    a11y::guardReleasedNodes();
    const std::vector<std::pair<const char*, std::function<Gtk::Widget*()>>> made = {
        {"text view", [] { return new Gtk::TextView(); }},
        {"entry", [] { return new Gtk::Entry(); }},
        {"popover", [] { return new Gtk::Popover(); }},
        {"label", [] { return new Gtk::Label("Saved"); }},
        {"button", [] { return new Gtk::Button("Send"); }},
        {"toggle button", [] { return new Gtk::ToggleButton("Bold"); }},
        {"check button", [] { return new Gtk::CheckButton("Remember"); }},
        {"radio button", [] { return new Gtk::RadioButton("One"); }},
        {"link button", [] { return new Gtk::LinkButton("https://example.org", "Terms"); }},
        {"menu button", [] { return new Gtk::MenuButton(); }},
        {"scale button", [] { return new Gtk::VolumeButton(); }},
        {"check menu item", [] { return new Gtk::CheckMenuItem("Show"); }},
        {"spin button", [] { return new Gtk::SpinButton(); }},
        {"search entry", [] { return new Gtk::SearchEntry(); }},
        {"expander", [] { return new Gtk::Expander("More"); }},
    };
    for (const auto& [what, make] : made) {
        SCOPED_TRACE(what);
        Gtk::Widget* w = make();
        AtkObject* node = ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(w->gobj())));
        delete w;
        AtkStateSet* set = atk_object_ref_state_set(node);
        ASSERT_NE(set, nullptr);
        EXPECT_TRUE(atk_state_set_contains_state(set, ATK_STATE_DEFUNCT));
        g_object_unref(set);
        g_object_unref(node);
    }
}

// A control named for assistive technology is still announced as what it
// is: a switch as a toggle, a check button as a check box.
TEST_F(Components, ANamedControlKeepsTheToolkitsRole) {
    a11y::guardReleasedNodes();
    const std::vector<std::tuple<const char*, std::function<Gtk::Widget*()>, AtkRole>> made = {
        {"switch", [] { return Gtk::make_managed<Gtk::Switch>(); }, ATK_ROLE_TOGGLE_BUTTON},
        {"check button", [] { return Gtk::make_managed<Gtk::CheckButton>("Remember"); }, ATK_ROLE_CHECK_BOX},
        {"toggle button", [] { return Gtk::make_managed<Gtk::ToggleButton>("Bold"); }, ATK_ROLE_TOGGLE_BUTTON},
        {"scale", [] { return Gtk::make_managed<Gtk::Scale>(); }, ATK_ROLE_SLIDER},
        {"button", [] { return Gtk::make_managed<Gtk::Button>("Send"); }, ATK_ROLE_PUSH_BUTTON},
        {"entry", [] { return Gtk::make_managed<Gtk::Entry>(); }, ATK_ROLE_TEXT},
        {"text view", [] { return Gtk::make_managed<Gtk::TextView>(); }, ATK_ROLE_TEXT},
    };
    for (const auto& [what, make, role] : made) {
        SCOPED_TRACE(what);
        // The first of its kind named and one made after.
        for (int round = 0; round < 2; ++round) {
            Gtk::Box holder;
            Gtk::Widget* w = make();
            holder.pack_start(*w);
            a11y::setName(*w, "Named");
            AtkObject* node = gtk_widget_get_accessible(w->gobj());
            EXPECT_EQ(atk_object_get_role(node), role) << atk_role_get_name(atk_object_get_role(node)) << " for "
                                                        << atk_role_get_name(role);
            EXPECT_STREQ(atk_object_get_name(node), "Named");
        }
    }
}

// A selection chip has an accessible of its own before a key or name is
// given: ours derives from it, so the chips made after still say selected.
TEST_F(Components, AKeyedSelectionChipKeepsItsSelectedStateForTheChipsAfterIt) {
    int criticals = 0;
    const guint handler = g_log_set_handler(
        "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer n) { ++*static_cast<int*>(n); }, &criticals);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Gtk::Box holder;
        auto* chip = Gtk::make_managed<platform::SelectableButton>(
            platform::SelectableButton::Params{.label = "Near me", .selected = round != 1});
        holder.pack_start(*chip);
        a11y::setKey(*chip, "jobs-near-me");
        a11y::setName(*chip, "Near me");
        AtkObject* node = gtk_widget_get_accessible(GTK_WIDGET(chip->gobj()));
        AtkStateSet* set = atk_object_ref_state_set(node);
        EXPECT_TRUE(atk_state_set_contains_state(set, ATK_STATE_SELECTABLE));
        EXPECT_EQ(bool(atk_state_set_contains_state(set, ATK_STATE_SELECTED)), round != 1);
        g_object_unref(set);
        EXPECT_EQ(atk_object_get_role(node), ATK_ROLE_TOGGLE_BUTTON);
        EXPECT_STREQ(atk_object_get_accessible_id(node), "jobs-near-me");
        EXPECT_STREQ(atk_object_get_name(node), "Near me");
    }
    g_log_remove_handler("Gtk", handler);
    EXPECT_EQ(criticals, 0);
}

// Entries' released nodes are guarded from the start; a spin button, an
// entry with an accessible of its own, still says its value, named or not,
// and its class is made without the toolkit refusing its accessible.
TEST_F(Components, AGuardedSpinButtonStillSaysItsValue) {
    int criticals = 0;
    const guint handler = g_log_set_handler(
        "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer n) { ++*static_cast<int*>(n); }, &criticals);
    a11y::guardReleasedNodes();
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "as made");
        Gtk::Box holder;
        auto* spin = new Gtk::SpinButton(Gtk::Adjustment::create(3, 0, 10, 1), 1, 0);
        holder.pack_start(*spin);
        if (named) a11y::setName(*spin, "Hours");
        AtkObject* node = ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(GTK_WIDGET(spin->gobj()))));
        EXPECT_EQ(atk_object_get_role(node), ATK_ROLE_SPIN_BUTTON);
        ASSERT_TRUE(ATK_IS_VALUE(node));
        gdouble value = 0;
        gchar* text = nullptr;
        atk_value_get_value_and_text(ATK_VALUE(node), &value, &text);
        g_free(text);
        EXPECT_DOUBLE_EQ(value, 3);
        delete spin;
        AtkStateSet* set = atk_object_ref_state_set(node);
        EXPECT_TRUE(atk_state_set_contains_state(set, ATK_STATE_DEFUNCT));
        g_object_unref(set);
        g_object_unref(node);
    }
    g_log_remove_handler("Gtk", handler);
    EXPECT_EQ(criticals, 0);
}

// A tappable surface is clicked by assistive technology as by the pointer.
TEST_F(Components, ATappableCardsAccessibleClickRunsItsTap) {
    int taps = 0;
    MCard tappable({.child = Gtk::make_managed<Gtk::Label>("x"), .onTap = [&] { ++taps; }});
    MCard plain({.child = Gtk::make_managed<Gtk::Label>("x")});
    AtkObject* node = gtk_widget_get_accessible(GTK_WIDGET(tappable.gobj()));
    ASSERT_TRUE(ATK_IS_ACTION(node));
    ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(node)), 1);
    EXPECT_STREQ(atk_action_get_name(ATK_ACTION(node), 0), "click");
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(node), 0));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(taps, 1);
    AtkObject* still = gtk_widget_get_accessible(GTK_WIDGET(plain.gobj()));
    EXPECT_EQ(ATK_IS_ACTION(still) ? atk_action_get_n_actions(ATK_ACTION(still)) : 0, 0);
}

// A button drawn with an icon font's glyph is read by the words beside the
// glyph, else by its tooltip, never by the glyph's name.
TEST_F(Components, AButtonWithAnIconGlyphIsReadByItsWordsOrItsTooltip) {
    Gtk::Button withWords;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    row->pack_start(*Gtk::make_managed<MIcon>("chat_bubble_outline", 18), Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Label>("Comments"), Gtk::PACK_SHRINK);
    withWords.add(*row);
    Gtk::Button iconOnly;
    iconOnly.add(*Gtk::make_managed<MIcon>("settings", 18));
    iconOnly.set_tooltip_text("Space settings");
    a11y::setDescription(withWords, "");
    a11y::setDescription(iconOnly, "");
    EXPECT_EQ(accessibleOf(withWords).name, "Comments");
    EXPECT_EQ(accessibleOf(iconOnly).name, "Space settings");
}

// An icon drawn for a widget to paint itself covers its square at the
// device's pixels (not a point-sized glyph scaled up), carries that scale,
// and is inked in the colour asked for.
TEST_F(Components, AnIconSurfaceIsDrawnAtTheDevicesPixelsInItsColour) {
    const GdkRGBA ink{0.8, 0.4, 0.2, 1.0};
    auto inked = [](const Cairo::RefPtr<Cairo::ImageSurface>& s, std::uint32_t& opaque, int& opaqueCount) {
        int n = 0;
        for (int y = 0; y < s->get_height(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(s->get_data() + y * s->get_stride());
            for (int x = 0; x < s->get_width(); ++x) {
                n += (row[x] >> 24) != 0;
                if ((row[x] >> 24) == 0xff) {
                    opaque = row[x];
                    ++opaqueCount;
                }
            }
        }
        return n;
    };
    int atOne = 0;
    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        auto s = MIcon::surface("favorite", 16, scale, ink);
        ASSERT_EQ(s->get_width(), 16 * scale);
        ASSERT_EQ(s->get_height(), 16 * scale);
        double sx = 0, sy = 0;
        cairo_surface_get_device_scale(s->cobj(), &sx, &sy);
        EXPECT_EQ(sx, scale);
        EXPECT_EQ(sy, scale);
        std::uint32_t opaque = 0;
        int opaqueCount = 0;
        const int n = inked(s, opaque, opaqueCount);
        if (scale == 1) atOne = n;
        EXPECT_NEAR(double(n) / atOne, scale * scale, 0.25 * scale * scale) << "the glyph fills the larger square";
        ASSERT_GT(opaqueCount, 0);
        EXPECT_EQ(opaque, 0xffcc6633u);
    }
    // The outline of the same heart inks less of the square than the filled one.
    std::uint32_t unused = 0;
    int count = 0;
    EXPECT_LT(inked(MIcon::surface("favorite_border", 16, 1, ink), unused, count), atOne);
}

// A photo's shimmer paints its sweep straight across its box: the same
// pixels, at every step of the sweep, as a shimmer of one shape filling the
// box drawn through that shape's mask.
TEST_F(Components, APhotoShimmerPaintsWhatItsFullBoxShapeWouldShow) {
    Gtk::OffscreenWindow window;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* photo = Gtk::make_managed<FeedImageShimmer>();
    auto* shape = Gtk::make_managed<SkeletonShape>(1, 1, 0);
    shape->set_hexpand(true);
    shape->set_vexpand(true);
    auto* masked = Gtk::make_managed<AppShimmer>(shape);
    for (AppShimmer* s : {static_cast<AppShimmer*>(photo), masked}) {
        s->set_size_request(240, 90);
        s->setAnimated(false);
        column->pack_start(*s, Gtk::PACK_SHRINK);
    }
    window.add(*column);
    window.show_all();
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    ASSERT_EQ(photo->get_allocated_width(), masked->get_allocated_width());
    for (double phase : {0.0, 0.37, 0.5, 0.81}) {
        photo->setPhase(phase);
        masked->setPhase(phase);
        const auto a = uitest::drawnPixels(*photo), b = uitest::drawnPixels(*masked);
        ASSERT_EQ(a.size(), b.size());
        int differ = 0;
        for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
        EXPECT_EQ(differ, 0) << "at phase " << phase;
        EXPECT_NE(a.front(), 0u) << "something is painted";
    }
}

// A member row's skeleton in one widget shimmers the same pixels as the
// row of three shapes in two boxes it stands for.
TEST_F(Components, AMemberRowSkeletonShowsWhatItsRowOfShapesShowed) {
    Gtk::OffscreenWindow window;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* shapes = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    shapes->pack_start(*Gtk::make_managed<SkeletonShape>(32, 32, 16), Gtk::PACK_SHRINK);
    auto* bars = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    bars->set_valign(Gtk::ALIGN_CENTER);
    bars->pack_start(*Gtk::make_managed<SkeletonShape>(96, 10, 4), Gtk::PACK_SHRINK);
    bars->pack_start(*Gtk::make_managed<SkeletonShape>(64, 8, 4), Gtk::PACK_SHRINK);
    shapes->pack_start(*bars, Gtk::PACK_SHRINK);
    auto* rowOfShapes = Gtk::make_managed<AppShimmer>(shapes);
    auto* oneWidget = Gtk::make_managed<AppShimmer>(Gtk::make_managed<SkeletonMemberRow>(32, 16));
    // The shimmer that draws the row's shapes itself, with no child.
    auto* shimmerAlone = Gtk::make_managed<MemberRowShimmer>(32, 16);
    for (AppShimmer* s : {rowOfShapes, oneWidget, static_cast<AppShimmer*>(shimmerAlone)}) {
        s->set_size_request(300, -1);
        s->setAnimated(false);
        column->pack_start(*s, Gtk::PACK_SHRINK);
    }
    window.add(*column);
    window.show_all();
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    ASSERT_EQ(rowOfShapes->get_allocated_height(), oneWidget->get_allocated_height());
    ASSERT_EQ(oneWidget->get_allocated_height(), 32);
    ASSERT_EQ(shimmerAlone->get_allocated_height(), 32);
    EXPECT_EQ(shimmerAlone->get_child(), nullptr);
    for (double phase : {0.0, 0.3, 0.62}) {
        rowOfShapes->setPhase(phase);
        const auto a = uitest::drawnPixels(*rowOfShapes);
        for (AppShimmer* one : {oneWidget, static_cast<AppShimmer*>(shimmerAlone)}) {
            one->setPhase(phase);
            const auto b = uitest::drawnPixels(*one);
            ASSERT_EQ(a.size(), b.size());
            int differ = 0, painted = 0;
            for (std::size_t i = 0; i < a.size(); ++i) {
                differ += a[i] != b[i];
                painted += b[i] != 0;
            }
            EXPECT_EQ(differ, 0) << "at phase " << phase << (one == oneWidget ? " (row widget)" : " (alone)");
            EXPECT_GT(painted, 32 * 32 / 2) << "at phase " << phase;
        }
    }
}
