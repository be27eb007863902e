// Renders every design-system component in each of its states, in the light
// and the dark theme, to PNGs under <build>/screenshots for a person to look at.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include "app/config/theme/theme_style.h"
#include "app/widgets/quorvane/app_shimmer.h"
#include "app/widgets/quorvane/m_avatar.h"
#include "app/widgets/quorvane/m_badge.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_overlays.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_rows.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/quorvane/m_text_field.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

using namespace quorvane;

namespace {

Gtk::Box* column(int spacing = 12) {
    auto* b = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing);
    b->set_margin_start(16);
    b->set_margin_end(16);
    b->set_margin_top(16);
    b->set_margin_bottom(16);
    return b;
}

Gtk::Box* row(std::vector<Gtk::Widget*> children, int spacing = 8) {
    auto* b = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, spacing);
    for (auto* c : children) {
        c->set_valign(Gtk::ALIGN_CENTER);
        b->pack_start(*c, Gtk::PACK_SHRINK);
    }
    return b;
}

Gtk::Label* caption(const std::string& t) {
    auto* l = Gtk::make_managed<Gtk::Label>(t);
    l->get_style_context()->add_class("text-label-medium");
    l->set_xalign(0);
    return l;
}

MButton* button(std::string label, MButtonVariant v, bool enabled = true, bool loading = false,
                std::optional<std::string> icon = std::nullopt, MButtonSize size = MButtonSize::regular,
                bool expand = false) {
    std::function<void()> on;
    if (enabled) on = [] {};
    return Gtk::make_managed<MButton>(MButton::Params{.label = std::move(label),
                                                      .onPressed = on,
                                                      .variant = v,
                                                      .size = size,
                                                      .icon = std::move(icon),
                                                      .loading = loading,
                                                      .expand = expand});
}

Gtk::Widget* buttons() {
    auto* c = column();
    const std::pair<MButtonVariant, const char*> variants[] = {{MButtonVariant::primary, "Primary"},
                                                              {MButtonVariant::secondary, "Secondary"},
                                                              {MButtonVariant::tertiary, "Tertiary"},
                                                              {MButtonVariant::destructive, "Delete"}};
    for (const auto& [v, name] : variants) {
        c->pack_start(*caption(name), Gtk::PACK_SHRINK);
        c->pack_start(*row({button(name, v), button(name, v, false), button(name, v, true, true),
                            button(name, v, true, false, std::string("add"))}),
                      Gtk::PACK_SHRINK);
    }
    c->pack_start(*caption("Hovered, pressed (primary, secondary, delete)"), Gtk::PACK_SHRINK);
    for (MButtonVariant v : {MButtonVariant::primary, MButtonVariant::secondary, MButtonVariant::destructive}) {
        auto* hover = button("Hover", v);
        hover->set_state_flags(Gtk::STATE_FLAG_PRELIGHT, false);
        auto* press = button("Press", v);
        press->set_state_flags(Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE, false);
        c->pack_start(*row({hover, press}), Gtk::PACK_SHRINK);
    }
    c->pack_start(*caption("Large, expanded, long label"), Gtk::PACK_SHRINK);
    c->pack_start(*button("Continue", MButtonVariant::primary, true, false, std::nullopt, MButtonSize::large, true),
                  Gtk::PACK_SHRINK);
    // A column capped at 200: the expanded button takes its width and cuts its label.
    auto* narrow = Gtk::make_managed<MPageWidth>(
        200, button("A label far too long for this narrow column", MButtonVariant::secondary, true, false, std::nullopt,
                    MButtonSize::regular, true));
    c->pack_start(*narrow, Gtk::PACK_SHRINK);
    c->pack_start(*caption("Icon buttons: plain, selected, disabled"), Gtk::PACK_SHRINK);
    c->pack_start(*row({Gtk::make_managed<MIconButton>(
                            MIconButton::Params{.icon = "bookmark_border", .tooltip = "Save", .onPressed = [] {}}),
                        Gtk::make_managed<MIconButton>(MIconButton::Params{
                            .icon = "bookmark", .tooltip = "Saved", .onPressed = [] {}, .selected = true}),
                        Gtk::make_managed<MIconButton>(MIconButton::Params{.icon = "share", .tooltip = "Share"})}),
                  Gtk::PACK_SHRINK);
    return c;
}

Gtk::Label* body(const std::string& t) {
    auto* l = Gtk::make_managed<Gtk::Label>(t);
    l->get_style_context()->add_class("text-body-medium");
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->set_max_width_chars(1);
    return l;
}

Gtk::Widget* cards() {
    auto* c = column();
    c->pack_start(*Gtk::make_managed<MCard>(MCard::Params{.child = body("Surface card")}), Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<MCard>(MCard::Params{.child = body("Inset card"), .tone = MCardTone::inset}),
                  Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<MCard>(MCard::Params{.child = body("Selected card"), .tone = MCardTone::selected}),
                  Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<MCard>(MCard::Params{.child = body("Tappable card"), .onTap = [] {}}),
                  Gtk::PACK_SHRINK);
    // Clipped: a full-bleed block is cut to the rounded corners.
    auto* bleed = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* strip = Gtk::make_managed<SkeletonShape>(10, 60, 0);
    strip->set_hexpand(true);
    bleed->pack_start(*strip, Gtk::PACK_SHRINK);
    bleed->pack_start(*body("Clipped card: the strip above follows the corners"), Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<MCard>(MCard::Params{.child = bleed, .padding = EdgeInsets::all(0), .clip = true}),
                  Gtk::PACK_SHRINK);
    return c;
}

Gtk::Widget* chipsAndBadges() {
    auto* c = column();
    c->pack_start(*caption("Chips: read-only, unselected, selected"), Gtk::PACK_SHRINK);
    c->pack_start(*row({Gtk::make_managed<MChip>(MChip::Params{.label = "Endodontics"}),
                        Gtk::make_managed<MChip>(MChip::Params{.label = "Implants", .onSelected = [](bool) {}}),
                        Gtk::make_managed<MChip>(
                            MChip::Params{.label = "Orthodontics", .selected = true, .onSelected = [](bool) {}})}),
                  Gtk::PACK_SHRINK);
    c->pack_start(*caption("Badges"), Gtk::PACK_SHRINK);
    std::vector<Gtk::Widget*> badges;
    const std::pair<MBadgeTone, const char*> tones[] = {{MBadgeTone::neutral, "Neutral"}, {MBadgeTone::primary, "Primary"},
                                                        {MBadgeTone::success, "Approved"}, {MBadgeTone::warning, "Pending"},
                                                        {MBadgeTone::error, "Rejected"},  {MBadgeTone::ai, "AI"}};
    for (const auto& [t, name] : tones)
        badges.push_back(Gtk::make_managed<MBadge>(MBadge::Params{.label = name, .tone = t}));
    c->pack_start(*row(badges, 6), Gtk::PACK_SHRINK);
    c->pack_start(*row({Gtk::make_managed<MBadge>(MBadge::Params{
                            .label = "Verified", .tone = MBadgeTone::success, .icon = std::string("check")}),
                        MBadge::count(3), MBadge::count(120), Gtk::make_managed<SampleBadge>()}),
                  Gtk::PACK_SHRINK);
    c->pack_start(*caption("Icon tiles: accent, neutral, destructive"), Gtk::PACK_SHRINK);
    c->pack_start(*row({Gtk::make_managed<MIconTile>("person", MIconTileTone::accent),
                        Gtk::make_managed<MIconTile>("settings", MIconTileTone::neutral),
                        Gtk::make_managed<MIconTile>("delete", MIconTileTone::destructive, 36)}),
                  Gtk::PACK_SHRINK);
    c->pack_start(*caption("Page width 300 in a 528 column"), Gtk::PACK_SHRINK);
    c->pack_start(
        *Gtk::make_managed<MPageWidth>(300, Gtk::make_managed<MCard>(MCard::Params{.child = body("Capped at 300 px")})),
        Gtk::PACK_SHRINK);
    return c;
}

Gtk::Widget* states() {
    auto* c = column(4);
    c->pack_start(
        *Gtk::make_managed<MEmptyState>(MEmptyState::Params{.title = "No cases yet",
                                                            .message = std::string("Cases you share appear here."),
                                                            .icon = std::string("folder_open"),
                                                            .actionLabel = std::string("Share a case"),
                                                            .onAction = [] {},
                                                            .secondaryLabel = std::string("Learn more"),
                                                            .onSecondary = [] {}}),
        Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<MCard>(MCard::Params{.child = Gtk::make_managed<MEmptyState>(MEmptyState::Params{
                                                              .title = "Nothing saved",
                                                              .message = std::string("Compact inside a card."),
                                                              .icon = std::string("bookmark_border"),
                                                              .compact = true})}),
                  Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<MErrorState>(MErrorState::Params{
                      .title = "Couldn't load your spaces",
                      .message = std::string("Check your connection and try again."),
                      .onRetry = [] {},
                      .secondaryAction =
                          MButton::Params{.label = "Back", .onPressed = [] {}, .variant = MButtonVariant::tertiary},
                      .icon = "cloud_off_outlined"}),
                  Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<MErrorState>(
                      MErrorState::Params{.title = "Retry without an action is disabled", .compact = true}),
                  Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<MInlineError>("Couldn't save your changes. Please try again.", [] {}),
                  Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<MLoadingState>("Loading colleagues", 4), Gtk::PACK_SHRINK);
    auto* image = Gtk::make_managed<FeedImageShimmer>();
    image->set_size_request(-1, 80);
    c->pack_start(*image, Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<AppTextShimmer>(), Gtk::PACK_SHRINK);
    return c;
}

Gtk::Widget* rows() {
    auto* c = column(8);
    c->pack_start(
        *Gtk::make_managed<MSectionHeader>(
            "Colleagues", MButton::Params{.label = "See all", .onPressed = [] {}, .variant = MButtonVariant::tertiary},
            EdgeInsets::all(0)),
        Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<MListRow>(MListRow::Params{
                      .title = "Dr. Ana Ruiz",
                      .subtitle = std::string("Endodontist · Austin"),
                      .leading = Gtk::make_managed<MAvatar>(MAvatar::Params{.name = "Dr. Ana Ruiz", .verified = true}),
                      .onTap = [] {},
                      .showChevron = true}),
                  Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<MListRow>(MListRow::Params{
                      .title = "Dense row with a trailing badge", .trailing = MBadge::count(7), .dense = true}),
                  Gtk::PACK_SHRINK);
    std::vector<Gtk::Widget*> grouped = {
        Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{.icon = "person",
                                                           .label = "Profile",
                                                           .subtitle = std::string("Name, photo, handle"),
                                                           .onTap = [] {},
                                                           .showChevron = true}),
        Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{.icon = "group_add",
                                                           .label = "Requests",
                                                           .value = std::string("Colleagues"),
                                                           .pendingCount = 120,
                                                           .onTap = [] {},
                                                           .showChevron = true}),
        Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{.icon = "notifications",
                                                           .label = "Notifications",
                                                           .trailing = Gtk::make_managed<Gtk::Switch>(),
                                                           .tone = MIconTileTone::neutral}),
        Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
            .icon = "logout", .label = "Sign out", .onTap = [] {}, .tone = MIconTileTone::destructive}),
    };
    c->pack_start(*Gtk::make_managed<MGroupedSection>(std::string("Account"), grouped,
                                                      std::string("Changes apply on every device.")),
                  Gtk::PACK_SHRINK);
    return c;
}

Gtk::Widget* fields() {
    auto* c = column(12);
    c->pack_start(*Gtk::make_managed<MTextField>(
                      MTextField::Params{.label = "Full name", .hint = std::string("As on your licence")}),
                  Gtk::PACK_SHRINK);
    c->pack_start(
        *Gtk::make_managed<MTextField>(MTextField::Params{.label = "E-mail",
                                                          .initialValue = std::string("ana@example.com"),
                                                          .helper = std::string("We never show it to other members."),
                                                          .required = true,
                                                          .maxLength = 80}),
        Gtk::PACK_SHRINK);
    c->pack_start(
        *Gtk::make_managed<MTextField>(MTextField::Params{.label = "NPI",
                                                          .initialValue = std::string("12345"),
                                                          .errorText = std::string("NPI must be exactly 10 digits")}),
        Gtk::PACK_SHRINK);
    c->pack_start(*Gtk::make_managed<MTextField>(MTextField::Params{.label = "Practice",
                                                                    .initialValue = std::string("Smile Center"),
                                                                    .enabled = false,
                                                                    .prefixIcon = std::string("search")}),
                  Gtk::PACK_SHRINK);
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    c->pack_start(*quorvaneFilledInputDecoration(*c, "Professional type", std::string("Choose one")).wrap(*entry),
                  Gtk::PACK_SHRINK);
    return c;
}

Glib::RefPtr<Gdk::Pixbuf> photo() {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 64, 64);
    auto cr = Cairo::Context::create(surface);
    auto g = Cairo::LinearGradient::create(0, 0, 64, 64);
    g->add_color_stop_rgb(0, 0.9, 0.5, 0.2);
    g->add_color_stop_rgb(1, 0.2, 0.4, 0.8);
    cr->set_source(g);
    cr->paint();
    return Glib::wrap(gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, 64, 64));
}

Gtk::Widget* avatars() {
    auto* c = column(12);
    std::vector<Gtk::Widget*> sizes;
    for (double s : {24.0, 32.0, 40.0, 56.0})
        sizes.push_back(
            Gtk::make_managed<MAvatar>(MAvatar::Params{.name = "Ana Ruiz", .size = s, .verified = s >= 40}));
    c->pack_start(*row(sizes, 12), Gtk::PACK_SHRINK);
    auto* withPhoto = Gtk::make_managed<MAvatar>(MAvatar::Params{.name = "Ben Okafor", .size = 56, .verified = true});
    withPhoto->setImage(photo());
    c->pack_start(*row({Gtk::make_managed<MAvatar>(MAvatar::Params{.name = "", .size = 40}),
                        Gtk::make_managed<MAvatar>(MAvatar::Params{.name = "Élodie", .size = 40}), withPhoto,
                        Gtk::make_managed<MVeskaAvatar>()},
                       12),
                  Gtk::PACK_SHRINK);
    return c;
}

// A page under the overlays, with a toast, and separately a sheet and the dialog.
Gtk::Widget* overlay(int which) {
    auto* host = Gtk::make_managed<platform::OverlayHost>();
    auto* snackbars = Gtk::make_managed<platform::SnackbarHost>();
    auto* page = column();
    page->pack_start(*body("A page under the overlay. Lorem ipsum dolor sit amet, consectetur adipiscing elit."),
                     Gtk::PACK_SHRINK);
    page->set_size_request(-1, 360);
    snackbars->add(*page);
    host->add(*snackbars);
    host->show_all();
    if (which == 0) {
        showMToast(*page, "Case shared with Endo study club", MToastTone::success);
    } else if (which == 1) {
        showMToast(*page, "Couldn't send. Check your connection.", MToastTone::error, std::string("Retry"), [] {});
    } else if (which == 2) {
        showMSheet(*page, [](MSheetHandle&) -> Gtk::Widget* { return body("Copy link, save a copy, open with…"); },
                   "Share case").ignore();
    } else {
        showMConfirmDialog(*page).ignore();
    }
    return host;
}

void freezeShimmers(Gtk::Widget& root) {
    for (auto* s : uitest::descendantsOf<AppShimmer>(root)) {
        s->setAnimated(false);
        s->setPhase(0.5);
    }
}

struct Page {
    const char* name;
    std::function<Gtk::Widget*()> build;
};

}  // namespace

TEST(Gallery, EveryComponentInEveryStateInBothThemes) {
    uitest::ensureGtk();
    platform::TestEventLoop loop;  // toast timers
    const Page pages[] = {
        {"buttons", buttons}, {"cards", cards},   {"chips-badges", chipsAndBadges},
        {"states", states},   {"rows", rows},     {"fields", fields},
        {"avatars", avatars}, {"toast", [] { return overlay(0); }},
        {"toast-action", [] { return overlay(1); }}, {"sheet", [] { return overlay(2); }},
        {"dialog", [] { return overlay(3); }},
    };
    const std::string dir = uitest::screenshotDir();
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        ThemeStyle::instance().apply(b, false);
        const char* mode = b == Brightness::dark ? "dark" : "light";
        for (const auto& p : pages) {
            Gtk::Widget* w = p.build();
            freezeShimmers(*w);
            const std::string path = dir + "/gallery-" + p.name + "-" + mode + ".png";
            auto [width, height] = uitest::renderToPng(*w, path, 560);
            EXPECT_GT(height, 40) << path;
            // The page background of the theme shows in the corner.
            const unsigned corner = uitest::pixelAt(path, 1, 1);
            const std::string name = p.name;
            if (name.rfind("toast", 0) != 0 && name != "sheet" && name != "dialog") {
                EXPECT_EQ(corner, b == Brightness::dark ? 0xFF13110Du : 0xFFFAF8F3u) << path;
            }
        }
    }
    ThemeStyle::instance().apply(Brightness::light, false);
    loop.runUntilIdle();
}
