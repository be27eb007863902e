#include "app/views/design_system/design_system_gallery_page.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <set>

#include "app/config/theme/app_theme.h"
#include "app/config/theme/theme_style.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/views/shared/widgets/shared_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_avatar.h"
#include "app/widgets/quorvane/m_badge.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_overlays.h"
#include "app/widgets/quorvane/m_rows.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/quorvane/m_text_field.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/permission_aware.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

double channel(int c) {
    const double s = c / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double luminance(Color c) { return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue()); }

const char* scopeClass(Brightness b) { return b == Brightness::dark ? "gallery-theme-dark" : "gallery-theme-light"; }

// Each pane's theme, installed once for the screen.
void ensureScopedThemes() {
    static bool done = false;
    if (done) return;
    auto screen = Gdk::Screen::get_default();
    if (!screen) return;
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data(scopedThemeCss(ThemeStyle::css(b), scopeClass(b)));
        Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
    done = true;
}


Gtk::Label* text(const std::string& t, const char* styleClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(t);
    l->set_xalign(0);
    if (styleClass) l->get_style_context()->add_class(styleClass);
    return l;
}

Gtk::Box* vbox(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing); }
Gtk::Box* hbox(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, spacing); }

Gtk::FlowBox* wrap(int spacing, bool centred = false) {
    auto* f = Gtk::make_managed<Gtk::FlowBox>();
    f->set_selection_mode(Gtk::SELECTION_NONE);
    f->set_column_spacing(spacing);
    f->set_row_spacing(spacing);
    f->set_homogeneous(false);
    f->set_max_children_per_line(30);
    f->set_halign(centred ? Gtk::ALIGN_CENTER : Gtk::ALIGN_START);
    return f;
}

void addTo(Gtk::FlowBox& f, Gtk::Widget* w) {
    f.add(*w);
    // The flow box's own child wrapper takes no focus: the control inside does.
    if (auto* child = dynamic_cast<Gtk::FlowBoxChild*>(w->get_parent())) child->set_can_focus(false);
}

// A block of colour with an optional border and name.
Gtk::Widget* swatch(Color fill, int w, int h, int radius, std::optional<Color> border, const std::string& name,
                    Color ink) {
    auto* box = vbox(0);
    box->set_size_request(w, h);
    std::string css = "* { background-color: " + fill.css() + "; border-radius: " + std::to_string(radius) + "px;";
    if (border) css += " border: 1px solid " + border->css() + ";";
    css += " }";
    addWidgetCss(*box, css);
    if (!name.empty()) {
        auto* l = Gtk::make_managed<Gtk::Label>(name);
        l->get_style_context()->add_class("text-label-small");
        addWidgetCss(*l, "* { color: " + ink.css() + "; }");
        l->set_valign(Gtk::ALIGN_CENTER);
        l->set_vexpand(true);
        box->pack_start(*l, Gtk::PACK_EXPAND_WIDGET);
    }
    return box;
}

struct InkLine {
    const char* name;
    Color color;
    double minimum;
};

Gtk::Widget* colorSection(const ThemeData& t) {
    const ColorScheme& s = t.colorScheme;
    const Color surfaces[4] = {t.scaffoldBackgroundColor, s.surface, s.surfaceContainer, s.surfaceContainerHigh};
    const char* names[4] = {"paper", "surface", "inset", "high"};
    auto* section = vbox(0);
    auto* row = hbox(0);
    row->set_homogeneous(true);
    for (int i = 0; i < 4; ++i) {
        auto* sw = swatch(surfaces[i], -1, 48, 8, s.outline, names[i], s.onSurface);
        sw->set_margin_end(4);
        row->pack_start(*sw, Gtk::PACK_EXPAND_WIDGET);
    }
    section->pack_start(*row, Gtk::PACK_SHRINK);
    auto* inks = vbox(0);
    inks->set_margin_top(8);
    const AppColors& a = t.appColors;
    const InkLine lines[] = {
        {"onSurface (ink)", s.onSurface, 4.5},
        {"onSurfaceVariant (muted)", s.onSurfaceVariant, 4.5},
        {"primary", s.primary, 4.5},
        {"error", s.error, 4.5},
        {"successText", a.successText, 4.5},
        {"warningText", a.warningText, 4.5},
        {"infoText", a.infoText, 4.5},
        {"aiAccentText", a.aiAccentText, 4.5},
        {"controlBorder", a.controlBorder, 3.0},
        {"outline (hairline, decorative)", s.outline, 0},
    };
    for (const InkLine& line : lines) {
        auto* r = hbox(8);
        r->set_margin_top(2);
        r->set_margin_bottom(2);
        r->set_name(std::string("gallery.ink.") + line.name);
        r->pack_start(*swatch(line.color, 24, 24, 4, std::nullopt, "", s.onSurface), Gtk::PACK_SHRINK);
        auto* name = text(line.name, "text-body-medium");
        addWidgetCss(*name, "* { color: " + s.onSurface.css() + "; }");
        r->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
        std::string ratios;
        bool passes = true;
        for (int i = 0; i < 4; ++i) {
            const double ratio = contrastRatio(line.color, surfaces[i]);
            passes = passes && ratio >= line.minimum;
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.1f", ratio);
            if (i) ratios += "  ";
            ratios += buf;
        }
        auto* ratioLabel = text(ratios, "text-label-small");
        ratioLabel->set_name(passes ? "gallery.ratios.pass" : "gallery.ratios.fail");
        addWidgetCss(*ratioLabel, "* { color: " + (passes ? s.onSurfaceVariant : s.error).css() + "; }");
        r->pack_end(*ratioLabel, Gtk::PACK_SHRINK);
        inks->pack_start(*r, Gtk::PACK_SHRINK);
    }
    section->pack_start(*inks, Gtk::PACK_SHRINK);
    return section;
}

Gtk::Widget* typeSection(const ThemeData& t) {
    auto* section = vbox(0);
    struct Style {
        const char* name;
        const char* cssClass;
        double size;
    };
    const TextTheme& tt = t.textTheme;
    const Style styles[] = {
        {"headlineLarge", "text-headline-large", tt.headlineLarge.size},
        {"headlineSmall", "text-headline-small", tt.headlineSmall.size},
        {"titleLarge", "text-title-large", tt.titleLarge.size},
        {"titleMedium", "text-title-medium", tt.titleMedium.size},
        {"bodyLarge", "text-body-large", tt.bodyLarge.size},
        {"bodyMedium", "text-body-medium", tt.bodyMedium.size},
        {"bodySmall", "text-body-small", tt.bodySmall.size},
        {"labelLarge", "text-label-large", tt.labelLarge.size},
        {"labelSmall", "text-label-small", tt.labelSmall.size},
    };
    for (const Style& s : styles) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "%s %.0f: Class II MOD", s.name, s.size);
        auto* l = text(buf, s.cssClass);
        l->set_margin_top(4);
        l->set_margin_bottom(4);
        l->set_line_wrap(true);
        section->pack_start(*l, Gtk::PACK_SHRINK);
    }
    return section;
}

Gtk::Widget* spacingSection(const ThemeData& t) {
    const ColorScheme& s = t.colorScheme;
    auto* section = vbox(12);
    auto* spaces = hbox(8);
    for (int v : {4, 8, 12, 16, 24, 32, 48}) {
        auto* item = vbox(2);
        item->set_valign(Gtk::ALIGN_END);
        auto* sq = swatch(s.primary, v, v, 0, std::nullopt, "", s.onPrimary);
        sq->set_halign(Gtk::ALIGN_CENTER);
        item->pack_start(*sq, Gtk::PACK_SHRINK);
        auto* l = Gtk::make_managed<Gtk::Label>(std::to_string(v));
        l->get_style_context()->add_class("text-label-small");
        item->pack_start(*l, Gtk::PACK_SHRINK);
        spaces->pack_start(*item, Gtk::PACK_SHRINK);
    }
    section->pack_start(*spaces, Gtk::PACK_SHRINK);
    auto* radii = hbox(8);
    for (int r : {4, 8, 12, 16, 24})
        radii->pack_start(*swatch(s.surfaceContainerHigh, 48, 48, r, s.outline, std::to_string(r), s.onSurface),
                          Gtk::PACK_SHRINK);
    section->pack_start(*radii, Gtk::PACK_SHRINK);
    return section;
}

Gtk::Widget* buttonSection() {
    auto* f = wrap(8, true);
    auto nothing = [] {};
    auto add = [&](MButton::Params p) { addTo(*f, Gtk::make_managed<MButton>(std::move(p))); };
    add({.label = "Share case", .onPressed = nothing, .variant = MButtonVariant::primary});
    add({.label = "Save draft", .onPressed = nothing, .variant = MButtonVariant::secondary});
    add({.label = "Cancel", .onPressed = nothing, .variant = MButtonVariant::tertiary});
    add({.label = "Delete case", .onPressed = nothing, .variant = MButtonVariant::destructive});
    add({.label = "Disabled", .variant = MButtonVariant::primary});
    add({.label = "Sending", .onPressed = nothing, .variant = MButtonVariant::primary, .loading = true});
    add({.label = "Add photos", .onPressed = nothing, .variant = MButtonVariant::primary, .icon = "add"});
    addTo(*f, Gtk::make_managed<MIconButton>(
                  MIconButton::Params{.icon = "more_horiz", .tooltip = "More options", .onPressed = nothing}));
    addTo(*f, Gtk::make_managed<MIconButton>(
                  MIconButton::Params{.icon = "bookmark", .tooltip = "Saved", .onPressed = nothing, .selected = true}));
    return f;
}

Gtk::Widget* inputSection() {
    auto* section = vbox(16);
    section->pack_start(
        *Gtk::make_managed<MTextField>(MTextField::Params{.label = "Case title",
                                                          .hint = "Class II MOD on #30",
                                                          .helper = "No patient names, dates or other identifiers.",
                                                          .required = true}),
        Gtk::PACK_SHRINK);
    section->pack_start(*Gtk::make_managed<MTextField>(MTextField::Params{
                            .label = "NPI", .initialValue = "12345", .errorText = "Enter a 10-digit NPI."}),
                        Gtk::PACK_SHRINK);
    section->pack_start(*Gtk::make_managed<MTextField>(
                            MTextField::Params{.label = "Disabled", .initialValue = "Read only", .enabled = false}),
                        Gtk::PACK_SHRINK);
    return section;
}

Gtk::Widget* cardSection() {
    auto* section = vbox(12);
    auto* content = vbox(0);
    auto* head = hbox(8);
    head->pack_start(*Gtk::make_managed<MAvatar>(MAvatar::Params{
                         .name = "Maya Okafor", .size = 32, .verified = true, .excludeSemantics = true}),
                     Gtk::PACK_SHRINK);
    auto* name = text("Maya Okafor", "text-title-small");
    head->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
    head->pack_start(*Gtk::make_managed<MBadge>(MBadge::Params{.label = "Endodontics", .tone = MBadgeTone::primary}),
                     Gtk::PACK_SHRINK);
    content->pack_start(*head, Gtk::PACK_SHRINK);
    auto* title = text("Retreatment of #19 with a missed MB2", "text-title-medium");
    title->set_margin_top(12);
    title->set_line_wrap(true);
    content->pack_start(*title, Gtk::PACK_SHRINK);
    auto* body = text("CBCT showed an untreated MB2. Re-instrumented to 35/.04.", "text-body-medium");
    body->set_margin_top(4);
    body->set_line_wrap(true);
    content->pack_start(*body, Gtk::PACK_SHRINK);
    section->pack_start(*Gtk::make_managed<MCard>(MCard::Params{.child = content,
                                                                .onTap = [] {},
                                                                .tone = MCardTone::surface,
                                                                .semanticLabel = "Case: Retreatment of #19 with MB2"}),
                        Gtk::PACK_SHRINK);
    section->pack_start(
        *Gtk::make_managed<MCard>(MCard::Params{.child = text("Selected card"), .tone = MCardTone::selected}),
        Gtk::PACK_SHRINK);
    auto* rows = vbox(0);
    rows->pack_start(
        *Gtk::make_managed<MListRow>(MListRow::Params{.title = "Notifications",
                                                      .subtitle = "Comments, mentions and invites",
                                                      .leading = Gtk::make_managed<MIcon>("notifications_outlined", 24),
                                                      .onTap = [] {},
                                                      .showChevron = true}),
        Gtk::PACK_SHRINK);
    rows->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    rows->pack_start(
        *Gtk::make_managed<MListRow>(MListRow::Params{
            .title = "Sign out", .leading = Gtk::make_managed<MIcon>("logout", 24), .onTap = [] {}, .dense = true}),
        Gtk::PACK_SHRINK);
    section->pack_start(*Gtk::make_managed<MCard>(MCard::Params{.child = rows, .padding = EdgeInsets::all(0)}),
                        Gtk::PACK_SHRINK);
    return section;
}

// The one piece of state of the page: which specialty chips are chosen.
class ChipSection : public Gtk::Box {
public:
    ChipSection() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
        set_name("gallery.chips");
        chips_ = wrap(8);
        pack_start(*chips_, Gtk::PACK_SHRINK);
        auto* badges = wrap(8);
        badges->set_margin_top(8);
        addTo(*badges, Gtk::make_managed<MBadge>(MBadge::Params{.label = "Draft", .tone = MBadgeTone::neutral}));
        addTo(*badges, Gtk::make_managed<MBadge>(
                           MBadge::Params{.label = "Verified", .tone = MBadgeTone::success, .icon = "check"}));
        addTo(*badges, Gtk::make_managed<MBadge>(MBadge::Params{.label = "Expires soon", .tone = MBadgeTone::warning}));
        addTo(*badges, Gtk::make_managed<MBadge>(MBadge::Params{.label = "Rejected", .tone = MBadgeTone::error}));
        addTo(*badges, Gtk::make_managed<MBadge>(MBadge::Params{.label = "Veska", .tone = MBadgeTone::ai}));
        addTo(*badges, MBadge::count(3));
        addTo(*badges, MBadge::count(120));
        pack_start(*badges, Gtk::PACK_SHRINK);
        auto* avatars = hbox(8);
        avatars->set_margin_top(12);
        avatars->set_halign(Gtk::ALIGN_CENTER);
        struct Sample {
            const char* name;
            double size;
            bool verified;
        };
        for (const Sample& s : {Sample{"Priya Raman", 24, false}, Sample{"Tomas Lindqvist", 32, false},
                                Sample{"Amara Nwosu", 40, true}, Sample{"Keiko", 56, false}}) {
            auto* a =
                Gtk::make_managed<MAvatar>(MAvatar::Params{.name = s.name, .size = s.size, .verified = s.verified});
            a->set_valign(Gtk::ALIGN_CENTER);
            avatars->pack_start(*a, Gtk::PACK_SHRINK);
        }
        auto* veska = Gtk::make_managed<MVeskaAvatar>();
        veska->set_valign(Gtk::ALIGN_CENTER);
        avatars->pack_start(*veska, Gtk::PACK_SHRINK);
        pack_start(*avatars, Gtk::PACK_SHRINK);
        rebuild();
    }
    const std::set<std::string>& selection() const { return selected_; }

private:
    void rebuild() {
        for (auto* c : chips_->get_children()) chips_->remove(*c);
        for (const char* label : {"Endodontics", "Prosthodontics", "Ortho"}) {
            const std::string l = label;
            auto* chip = Gtk::make_managed<MChip>(
                MChip::Params{.label = l, .selected = selected_.count(l) > 0, .onSelected = [this, l](bool on) {
                                  if (on)
                                      selected_.insert(l);
                                  else
                                      selected_.erase(l);
                                  // After the press has finished with the old chip.
                                  Glib::signal_idle().connect_once([this] { rebuild(); });
                              }});
            chip->set_name("gallery.chip." + l);
            addTo(*chips_, chip);
        }
        auto* readOnly = Gtk::make_managed<MChip>(MChip::Params{.label = "CBCT"});
        readOnly->set_name("gallery.chip.CBCT");
        addTo(*chips_, readOnly);
        chips_->show_all();
    }
    Gtk::FlowBox* chips_ = nullptr;
    std::set<std::string> selected_{"Endodontics"};
};

Gtk::Widget* stateSection() {
    auto* section = vbox(12);
    auto card = [&](Gtk::Widget* child, bool padded) {
        section->pack_start(
            *Gtk::make_managed<MCard>(MCard::Params{.child = child,
                                                    .padding = padded ? EdgeInsets::all(16) : EdgeInsets::all(0),
                                                    .tone = MCardTone::surface}),
            Gtk::PACK_SHRINK);
    };
    card(Gtk::make_managed<MEmptyState>(
             MEmptyState::Params{.title = "No cases yet",
                                 .message = "Cases you share appear here, and in the spaces you post to.",
                                 .icon = "folder_open_outlined",
                                 .actionLabel = "Share a case",
                                 .onAction = [] {},
                                 .compact = true}),
         true);
    card(Gtk::make_managed<MErrorState>(MErrorState::Params{.title = "Couldn't load your spaces",
                                                            .onRetry = [] {},
                                                            .retryLabel = "Retry",
                                                            .icon = "cloud_off_outlined",
                                                            .compact = true}),
         true);
    card(Gtk::make_managed<MInlineError>("Couldn't load affiliations.", [] {}), true);
    card(Gtk::make_managed<MLoadingState>("Loading colleagues", 2), false);
    return section;
}

Gtk::Widget* overlaySection() {
    auto* f = wrap(8);
    // The flow box is on the page, so it finds the window's hosts.
    auto add = [f](const char* label, std::function<void()> action) {
        addTo(*f, Gtk::make_managed<MButton>(MButton::Params{
                      .label = label, .onPressed = std::move(action), .variant = MButtonVariant::secondary}));
    };
    add("Show toast", [f] { showMToast(*f, "Couldn't send message", MToastTone::error, "Retry", [] {}); });
    add("Show dialog", [f] { showMConfirmDialog(*f).ignore(); });
    add("Show sheet", [f] {
        showMSheet(
            *f,
            [](MSheetHandle&) -> Gtk::Widget* {
                auto* rows = vbox(0);
                for (const char* space : {"Endo study club", "Harborview School Clinic"})
                    rows->pack_start(*Gtk::make_managed<MListRow>(MListRow::Params{.title = space, .onTap = [] {}}),
                                     Gtk::PACK_SHRINK);
                rows->show_all();
                return rows;
            },
            "Share to")
            .ignore();
    });
    return f;
}

class Pane : public Gtk::ScrolledWindow {
public:
    explicit Pane(Brightness b) {
        const ThemeData& t = AppTheme::of(b);
        set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        set_name(b == Brightness::dark ? "gallery.pane.dark" : "gallery.pane.light");
        get_style_context()->add_class(scopeClass(b));
        auto* list = vbox(0);
        list->get_style_context()->add_class(scopeClass(b));
        addWidgetCss(*list, "* { background-color: " + t.scaffoldBackgroundColor.css() + "; }");
        list->set_margin_bottom(48);
        auto heading = [&](const std::string& title) {
            list->pack_start(*Gtk::make_managed<MSectionHeader>(title), Gtk::PACK_SHRINK);
        };
        auto section = [&](Gtk::Widget* w) {
            w->set_margin_start(16);
            w->set_margin_end(16);
            list->pack_start(*w, Gtk::PACK_SHRINK);
        };
        heading(b == Brightness::dark ? "Dark theme" : "Light theme");
        section(colorSection(t));
        heading("Type scale");
        section(typeSection(t));
        heading("Spacing and radii");
        section(spacingSection(t));
        heading("Buttons");
        section(buttonSection());
        heading("Inputs");
        section(inputSection());
        heading("Cards and rows");
        section(cardSection());
        heading("Chips, badges and avatars");
        section(Gtk::make_managed<ChipSection>());
        heading("States");
        section(stateSection());
        heading("Overlays");
        section(overlaySection());
        add(*list);
        show_all_children();
    }
};

class GalleryScaffold : public Gtk::Box {
public:
    GalleryScaffold() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
        ensureScopedThemes();
        set_name("design-system-gallery");
        auto* bar =
            Gtk::make_managed<PageBar>("Design system", PageBar::Leading{
                                                            .icon = [] { return std::string("arrow_back"); },
                                                            .tooltip = [] { return std::string("Back"); },
                                                            .visible = [this] { return routerCanGoBack(*this); },
                                                            .onPressed = [this] { routerGoBack(*this); },
                                                        });
        pack_start(*bar, Gtk::PACK_SHRINK);
        stack_.set_vexpand(true);
        pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
        show_all_children();
    }
    bool sideBySide() const { return wide_; }

protected:
    void on_size_allocate(Gtk::Allocation& a) override {
        Gtk::Box::on_size_allocate(a);
        const bool wide = a.get_width() >= DesignSystemGalleryPage::kSideBySideWidth;
        if (built_ && wide == wide_) return;
        wide_ = wide;
        built_ = true;
        // Switched after this allocation; a new child inside one is not laid out.
        Glib::signal_idle().connect_once([this] { layout(); });
    }

private:
    void layout() {
        const std::string name = wide_ ? "wide" : "narrow";
        if (!stack_.get_child_by_name(name)) {
            if (wide_) {
                auto* both = hbox(0);
                both->set_name("gallery.sideBySide");
                both->set_homogeneous(true);
                both->pack_start(*Gtk::make_managed<Pane>(Brightness::light), Gtk::PACK_EXPAND_WIDGET);
                both->pack_start(*Gtk::make_managed<Pane>(Brightness::dark), Gtk::PACK_EXPAND_WIDGET);
                stack_.add(*both, name);
            } else {
                auto* column = vbox(0);
                column->set_name("gallery.tabs");
                auto* panes = Gtk::make_managed<Gtk::Stack>();
                panes->add(*Gtk::make_managed<Pane>(Brightness::light), "light");
                panes->add(*Gtk::make_managed<Pane>(Brightness::dark), "dark");
                panes->set_vexpand(true);
                auto* tabs = Gtk::make_managed<CTabBar>(CTabBar::Params{
                    .tabs = {CTab{.text = "Light", .key = "gallery.tab.light"},
                             CTab{.text = "Dark", .key = "gallery.tab.dark"}},
                    .onSelected = [panes](std::size_t i) { panes->set_visible_child(i == 0 ? "light" : "dark"); }});
                column->pack_start(*tabs, Gtk::PACK_SHRINK);
                column->pack_start(*panes, Gtk::PACK_EXPAND_WIDGET);
                stack_.add(*column, name);
            }
            stack_.get_child_by_name(name)->show_all();
        }
        stack_.set_visible_child(name);
    }
    Gtk::Stack stack_;
    bool wide_ = false;
    bool built_ = false;
};

}  // namespace

double contrastRatio(Color a, Color b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string scopedThemeCss(const std::string& css, const std::string& scope) {
    // Named colours, their references to each other resolved.
    std::map<std::string, std::string> colors;
    static const std::regex kDefine(R"(@define-color\s+([A-Za-z0-9_\-]+)\s+([^;]+);)");
    static const std::regex kRef(R"(@([A-Za-z_][A-Za-z0-9_\-]*))");
    for (auto it = std::sregex_iterator(css.begin(), css.end(), kDefine); it != std::sregex_iterator(); ++it)
        colors[(*it)[1]] = (*it)[2];
    auto resolve = [&](std::string value) {
        for (int pass = 0; pass < 8 && value.find('@') != std::string::npos; ++pass) {
            std::string out;
            auto last = value.cbegin();
            for (auto it = std::sregex_iterator(value.begin(), value.end(), kRef); it != std::sregex_iterator(); ++it) {
                out.append(last, value.cbegin() + it->position());
                auto found = colors.find((*it)[1]);
                out += found != colors.end() ? found->second : it->str();
                last = value.cbegin() + it->position() + it->length();
            }
            out.append(last, value.cend());
            if (out == value) break;
            value = out;
        }
        return value;
    };
    for (auto& [name, value] : colors) value = resolve(value);
    const std::string body = std::regex_replace(css, kDefine, "");
    std::string out;
    std::size_t pos = 0;
    const std::string prefix = "." + scope;
    while (pos < body.size()) {
        const std::size_t open = body.find('{', pos);
        if (open == std::string::npos) break;
        const std::size_t close = body.find('}', open);
        if (close == std::string::npos) break;
        std::string selectors = body.substr(pos, open - pos);
        // Comments before a rule go.
        for (std::size_t c; (c = selectors.find("/*")) != std::string::npos;) {
            const std::size_t e = selectors.find("*/", c);
            selectors.erase(c, e == std::string::npos ? std::string::npos : e + 2 - c);
        }
        std::string scoped;
        std::size_t start = 0;
        while (start <= selectors.size()) {
            const std::size_t comma = selectors.find(',', start);
            const std::string one = platform::asciiTrim(
                std::string_view(selectors).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (!one.empty()) {
                if (!scoped.empty()) scoped += ", ";
                // The scope element itself and what is inside it.
                const bool bare = one[0] == '.' || one[0] == '#' || one[0] == ':';
                scoped += prefix + " " + one;
                if (bare) scoped += ", " + prefix + one;
            }
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (!scoped.empty()) out += scoped + " {" + resolve(body.substr(open + 1, close - open - 1)) + "}\n";
        pos = close + 1;
    }
    return out;
}

DesignSystemGalleryPage::DesignSystemGalleryPage() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("design-system-page");
    auto* gate = Gtk::make_managed<PermissionAwareRoute>(
        PermissionAwareRoute::Params{.permission = "isQuorvaneAdmin",
                                     .page = [] { return makeDesignSystemGalleryScaffold(); },
                                     .deniedMessage = kDeniedMessage});
    pack_start(*gate, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

Gtk::Widget* makeDesignSystemGalleryScaffold() { return Gtk::make_managed<GalleryScaffold>(); }

}  // namespace quorvane
