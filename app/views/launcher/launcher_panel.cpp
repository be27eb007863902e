#include "app/views/launcher/launcher_panel.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <pangomm/layout.h>

#include "app/utils/unicode_text.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/event_loop.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"

namespace quorvane {

namespace {

constexpr const char* kPanelCss =
    ".launcher-panel { background-color: @surface; border-radius: 16px;"
    " box-shadow: 0 4px 16px alpha(black, 0.25); }\n"
    ".launcher-hero { background-color: alpha(@primary, 0.06); border: 1px solid alpha(@primary, 0.12);"
    " border-radius: 16px; padding: 16px; }\n"
    ".launcher-hero.compact { border-radius: 12px; }\n"
    ".launcher-muted { color: @on_surface_variant; }\n"
    ".launcher-accent { color: @primary; }\n"
    ".launcher-on-surface { color: @on_surface; }\n"
    ".launcher-esc { color: @on_surface_variant; border: 1px solid alpha(@on_surface_variant, 0.4);"
    " border-radius: 4px; padding: 2px 6px; font-size: 11px; letter-spacing: 0.5px; }\n"
    ".launcher-divider { background-color: alpha(@primary, 0.12); min-height: 1px; }\n"
    "button.launcher-flat { padding: 0; border: none; background: none; box-shadow: none; min-height: 0;"
    " min-width: 0; }\n"
    ".launcher-pill-box { background-color: @surface; border: 1px solid alpha(@primary, 0.12);"
    " border-radius: 999px; padding: 4px 10px; min-height: 20px; }\n"
    ".launcher-chip { background-color: @surface; border: 1px solid alpha(@primary, 0.12);"
    " border-radius: 999px; padding: 0 12px; min-height: 36px; }\n"
    ".launcher-tile { border: 1px solid alpha(@primary, 0.12); border-radius: 12px; padding: 10px; }\n"
    ".launcher-card { background-color: @surface; border: 1px solid alpha(@primary, 0.12);"
    " border-radius: 10px; padding: 8px 12px; min-height: 40px; }\n"
    ".launcher-row { border-top: 1px solid alpha(@primary, 0.12); padding: 4px 0; min-height: 40px; }\n"
    ".launcher-composer { background-color: @surface; border: 1px solid alpha(@primary, 0.12);"
    " border-radius: 12px; padding: 12px; }\n"
    ".launcher-composer textview, .launcher-composer textview text { background-color: transparent;"
    " color: @on_surface; }\n"
    ".launcher-send { background-color: @primary; border-radius: 16px; min-width: 32px; min-height: 32px; }\n"
    ".launcher-send.empty { background-color: alpha(@primary, 0.35); }\n"
    ".launcher-send label { color: @on_primary; }\n"
    ".launcher-mark-button { background-color: @primary; border-radius: 999px; }\n"
    ".launcher-section { font-size: 11px; font-weight: 600; letter-spacing: 1.1px; }\n";

void ensurePanelStyles() { installScreenStyleOnce("launcher-panel", kPanelCss); }

void addClass(Gtk::Widget& w, const char* cls) { w.get_style_context()->add_class(cls); }

Gtk::Label* label(const std::string& text, const char* cls, const std::string& markupAttrs = "") {
    auto* l = Gtk::make_managed<Gtk::Label>();
    if (markupAttrs.empty())
        l->set_text(text);
    else
        l->set_markup("<span " + markupAttrs + ">" + Glib::Markup::escape_text(text) + "</span>");
    l->set_xalign(0);
    if (cls) addClass(*l, cls);
    return l;
}

void oneLine(Gtk::Label& l) {
    l.set_ellipsize(Pango::ELLIPSIZE_END);
    l.set_single_line_mode(true);
}

// A button drawn by its content alone.
Gtk::Button* flatButton(Gtk::Widget& content, const std::string& key, const std::string& accessibleName,
                        std::function<void()> onTap) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    addClass(*b, "launcher-flat");
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_name(key);
    b->add(content);
    if (!accessibleName.empty()) a11y::setName(*b, accessibleName);
    b->signal_clicked().connect([onTap] {
        if (onTap) onTap();
    });
    return b;
}

Gtk::Box* row(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, spacing); }
Gtk::Box* column(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing); }

Gtk::Widget* gap(int h) {
    auto* g = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    g->set_size_request(-1, h);
    return g;
}

}  // namespace

// ---------------------------------------------------------------------------
// Fitting and room

std::vector<LauncherChip> fittingChips(const std::vector<LauncherChip>& chips, double available,
                                       const std::function<double(const std::string&)>& labelWidth) {
    std::vector<LauncherChip> out;
    double total = 0;
    for (std::size_t i = 0; i < chips.size(); ++i) {
        const double w = labelWidth(chips[i].label);
        if (i == 0) {
            total = w;
            out.push_back(chips[i]);
            continue;
        }
        total += 8 + w;
        if (total > available) break;
        out.push_back(chips[i]);
    }
    return out;
}

double chipWidthFor(Gtk::Widget& widget, const std::string& text) {
    // The widget's Pango context carries the window's font and text scale.
    Glib::RefPtr<Pango::Layout> layout = widget.create_pango_layout(text);
    Pango::FontDescription font = widget.get_pango_context()->get_font_description();
    font.set_weight(Pango::WEIGHT_MEDIUM);
    layout->set_font_description(font);
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    return w + 44 + 2;
}

int sheetMaxRecent(double windowHeight, double bottomViewInset) {
    const double room = windowHeight - bottomViewInset;
    if (room >= 760) return 2;
    if (room >= 660) return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// History

std::string LauncherHistoryBlock::resumeLabel(const VeskaSessionSummary& s) {
    if (s.updatedAgo) return "Continue: " + s.title + ". Updated " + *s.updatedAgo + ".";
    return "Continue: " + s.title;
}

std::string LauncherHistoryBlock::rowLabel(const VeskaSessionSummary& s) {
    if (s.updatedAgo) return "Open: " + s.title + ", updated " + *s.updatedAgo;
    return "Open: " + s.title;
}

LauncherHistoryBlock::LauncherHistoryBlock(const LauncherStyle&, const std::vector<VeskaSessionSummary>& summaries,
                                           std::function<void(const VeskaSessionSummary&)> onOpen,
                                           std::function<void()> onSeeAll, int maxRecent)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensurePanelStyles();
    set_name("launcher-history");
    if (summaries.empty()) return;
    const VeskaSessionSummary first = summaries.front();

    auto* card = row(10);
    addClass(*card, "launcher-card");
    card->pack_start(*Gtk::make_managed<MIcon>("chat_bubble_outline", 20), Gtk::PACK_SHRINK);
    auto* texts = column(0);
    auto* title = label(first.title, "launcher-on-surface", "weight=\"600\"");
    oneLine(*title);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    if (first.updatedAgo) {
        auto* ago = label("Updated " + *first.updatedAgo, "launcher-muted", "size=\"small\"");
        oneLine(*ago);
        texts->pack_start(*ago, Gtk::PACK_SHRINK);
    }
    texts->set_valign(Gtk::ALIGN_CENTER);
    card->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = Gtk::make_managed<MIcon>("chevron_right", 16);
    addClass(*chevron, "launcher-muted");
    card->pack_start(*chevron, Gtk::PACK_SHRINK);
    auto* resume = flatButton(*card, "launcher_history_resume", resumeLabel(first), [onOpen, first] { onOpen(first); });
    pack_start(*resume, Gtk::PACK_SHRINK);
    pack_start(*gap(8), Gtk::PACK_SHRINK);

    auto* header = row(0);
    auto* recent = label("RECENT", "launcher-muted");
    addClass(*recent, "launcher-section");
    recent->set_name("launcher_history_recent_label");
    a11y::setRole(*recent, ATK_ROLE_HEADING);
    header->pack_start(*recent, Gtk::PACK_EXPAND_WIDGET);
    auto* seeAllText = label("See all", "launcher-accent", "weight=\"600\"");
    seeAllText->set_margin_start(8);
    seeAllText->set_margin_end(8);
    auto* seeAll = flatButton(*seeAllText, "launcher_history_see_all", "See all conversations", onSeeAll);
    seeAll->set_size_request(48, 48);
    header->pack_end(*seeAll, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    const int further = std::max(0, maxRecent);
    for (std::size_t i = 1; i < summaries.size() && static_cast<int>(i) <= further; ++i) {
        const VeskaSessionSummary s = summaries[i];
        auto* r = row(8);
        addClass(*r, "launcher-row");
        auto* t = label(s.title, "launcher-on-surface", "size=\"small\"");
        oneLine(*t);
        r->pack_start(*t, Gtk::PACK_EXPAND_WIDGET);
        if (s.updatedAgo) r->pack_end(*label(*s.updatedAgo, "launcher-muted", "size=\"small\""), Gtk::PACK_SHRINK);
        pack_start(*flatButton(*r, recentRowKey(s.id), rowLabel(s), [onOpen, s] { onOpen(s); }), Gtk::PACK_SHRINK);
    }
    show_all_children();
}

// ---------------------------------------------------------------------------
// Composer

LauncherComposer::LauncherComposer(const std::string& hint, bool autofocus, bool enterSends,
                                   std::function<void()> onSend)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), enterSends_(enterSends), onSend_(std::move(onSend)) {
    ensurePanelStyles();
    // A box draws the field's border and fill; the overlay puts the hint on it.
    auto* outline = Gtk::make_managed<Gtk::Box>();
    addClass(*outline, "launcher-composer");
    auto* frame = Gtk::make_managed<Gtk::Overlay>();
    outline->pack_start(*frame, Gtk::PACK_EXPAND_WIDGET);
    field_ = Gtk::make_managed<Gtk::TextView>();
    field_->set_name("launcher_hero_composer");
    field_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    field_->set_accepts_tab(false);
    a11y::setName(*field_, hint);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    // One to three lines.
    scroller->set_min_content_height(20);
    scroller->set_max_content_height(60);
    scroller->add(*field_);
    frame->add(*scroller);
    auto* hintText = label(hint, "launcher-muted");
    oneLine(*hintText);
    hintText->set_valign(Gtk::ALIGN_START);
    hintLabel_ = hintText;
    frame->add_overlay(*hintText);
    frame->set_overlay_pass_through(*hintText, true);
    pack_start(*outline, Gtk::PACK_EXPAND_WIDGET);

    auto* arrow = Gtk::make_managed<MIcon>("arrow_upward", 18);
    send_ = Gtk::make_managed<Gtk::Button>();
    send_->set_name("launcher_hero_send");
    send_->set_relief(Gtk::RELIEF_NONE);
    addClass(*send_, "launcher-flat");
    auto* circle = Gtk::make_managed<Gtk::Box>();
    addClass(*circle, "launcher-send");
    circle->set_halign(Gtk::ALIGN_CENTER);
    circle->set_valign(Gtk::ALIGN_CENTER);
    arrow->set_halign(Gtk::ALIGN_CENTER);
    circle->set_center_widget(*arrow);
    send_->add(*circle);
    send_->set_size_request(48, 48);
    send_->set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(*send_, "Send to Veska");
    send_->signal_clicked().connect([this] {
        if (hasText_ && onSend_) onSend_();
    });
    pack_start(*send_, Gtk::PACK_SHRINK);

    field_->get_buffer()->signal_changed().connect([this] { textChanged(); });
    field_->signal_key_press_event().connect(sigc::mem_fun(*this, &LauncherComposer::onKey), false);
    // An input method's composition in progress.
    g_signal_connect(field_->gobj(), "preedit-changed", G_CALLBACK(+[](GtkTextView*, gchar* text, gpointer self) {
                         static_cast<LauncherComposer*>(self)->preedit_ = text ? text : "";
                     }),
                     this);
    show_all_children();
    hasText_ = false;
    send_->set_sensitive(false);
    send_->set_can_focus(false);
    circle->get_style_context()->add_class("empty");
    if (autofocus) {
        field_->signal_map().connect([this] { field_->grab_focus(); });
    }
}

std::string LauncherComposer::text() const { return field_->get_buffer()->get_text(); }

void LauncherComposer::clear() { field_->get_buffer()->set_text(""); }

void LauncherComposer::textChanged() {
    const std::string t = text();
    hintLabel_->set_visible(t.empty());
    const bool has = !text::isBlank(t);
    if (has == hasText_) return;
    hasText_ = has;
    send_->set_sensitive(has);
    // Without text the button is skipped by the keyboard.
    send_->set_can_focus(has);
    if (auto* circle = send_->get_child()) {
        if (has)
            circle->get_style_context()->remove_class("empty");
        else
            circle->get_style_context()->add_class("empty");
    }
    if (onHasTextChanged) onHasTextChanged(has);
}

bool LauncherComposer::onKey(GdkEventKey* event) {
    if (!enterSends_) return false;
    if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter) return false;
    const unsigned mods = GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_CONTROL_MASK | GDK_META_MASK | GDK_SUPER_MASK;
    if (event->state & mods) return false;  // Shift+Enter: a new line
    // An input method composing takes its Enter itself.
    if (composing()) return false;
    if (hasText_ && onSend_) onSend_();
    return true;
}

// ---------------------------------------------------------------------------
// Hero card

LauncherHeroCard::LauncherHeroCard(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), params_(std::move(params)) {
    ensurePanelStyles();
    set_name("launcher-hero-card");
    addClass(*this, "launcher-hero");
    if (params_.compact) addClass(*this, "compact");
    build();
}

void LauncherHeroCard::setSessions(std::vector<VeskaSessionSummary> sessions) {
    if (sessions == params_.sessions) return;
    params_.sessions = std::move(sessions);
    build();
}

void LauncherHeroCard::ask(const std::string& raw) {
    const std::string t = text::trim(raw);
    if (t.empty()) return;
    LauncherSelection s{LauncherAction::askVeska, t, std::nullopt, false, !detached_};
    if (params_.onSelect) params_.onSelect(s);
}

void LauncherHeroCard::build() {
    const bool hadFocus = composer_ && composer_->field().has_focus();
    if (composer_) keptText_ = composer_->text();
    for (Gtk::Widget* c : get_children()) platform::discardChild(*this, *c);
    composer_ = nullptr;

    const LauncherContext ctx = detached_ ? launcherContextFor("/") : params_.context;
    const bool history = !params_.sessions.empty();
    const auto& st = params_.style;

    // Header: the round mark and the headline.
    auto* header = row(12);
    const int markButton = params_.compact ? 36 : 44;
    auto* markBox = Gtk::make_managed<Gtk::Box>();
    addClass(*markBox, "launcher-mark-button");
    markBox->set_size_request(markButton, markButton);
    auto* mark = Gtk::make_managed<LauncherMark>(st.onAccent, 22);
    markBox->set_center_widget(*mark);
    auto* markTap = flatButton(*markBox, launcherItemKey(LauncherAction::askVeska), "Ask Veska",
                               [this] { params_.onSelect(LauncherSelection::plainAssistant()); });
    a11y::setDescription(*markTap, "Draft, summarize and share");
    markTap->set_valign(Gtk::ALIGN_START);
    header->pack_start(*markTap, Gtk::PACK_SHRINK);
    auto* titles = column(2);
    titles->pack_start(*label("Veska", "launcher-accent", "size=\"small\" weight=\"600\" letter_spacing=\"1400\""),
                       Gtk::PACK_SHRINK);
    auto* headline = label(history ? ctx.continueHeadline : ctx.headline, "launcher-on-surface",
                           params_.compact ? "size=\"15000\" weight=\"600\"" : "size=\"18000\" weight=\"600\"");
    headline->set_name("launcher_hero_headline");
    headline->set_line_wrap(true);
    headline->set_lines(2);
    headline->set_ellipsize(Pango::ELLIPSIZE_END);
    a11y::setRole(*headline, ATK_ROLE_HEADING);
    titles->pack_start(*headline, Gtk::PACK_SHRINK);
    header->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*header, Gtk::PACK_SHRINK);

    if (!detached_ && ctx.contextLabel) {
        pack_start(*gap(8), Gtk::PACK_SHRINK);
        auto* pill = row(6);
        addClass(*pill, "launcher-pill-box");
        auto* icon = Gtk::make_managed<MIcon>(ctx.contextIcon.value_or("link"), 16);
        addClass(*icon, "launcher-accent");
        pill->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* text = label(*ctx.contextLabel, "launcher-on-surface");
        oneLine(*text);
        pill->pack_start(*text, Gtk::PACK_SHRINK);
        auto* close = Gtk::make_managed<MIcon>("close", 14);
        addClass(*close, "launcher-muted");
        pill->pack_start(*close, Gtk::PACK_SHRINK);
        auto* tap = flatButton(*pill, "launcher_hero_context_pill",
                               "Attached: " + *ctx.contextLabel + ". Activate to detach.", [this] {
                                   detached_ = true;
                                   // Not inside the press of the pill, which goes away.
                                   Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
                                       if (alive) build();
                                   });
                               });
        tap->set_halign(Gtk::ALIGN_START);
        pack_start(*tap, Gtk::PACK_SHRINK);
    }

    auto openSession = [this](const VeskaSessionSummary& s) {
        params_.onSelect({LauncherAction::askVeska, std::nullopt, s.id, false, false});
    };
    auto seeAll = [this] { params_.onSelect(LauncherSelection::history()); };
    if (history) {
        pack_start(*gap(12), Gtk::PACK_SHRINK);
        pack_start(*Gtk::make_managed<LauncherHistoryBlock>(st, params_.sessions, openSession, seeAll,
                                                            params_.maxRecent),
                   Gtk::PACK_SHRINK);
        pack_start(*gap(8), Gtk::PACK_SHRINK);
    } else {
        pack_start(*gap(10), Gtk::PACK_SHRINK);
        auto* support = label(ctx.supportText, "launcher-muted");
        support->set_name("launcher_hero_support");
        support->set_line_wrap(true);
        support->set_lines(3);
        support->set_ellipsize(Pango::ELLIPSIZE_END);
        support->set_max_width_chars(1);
        pack_start(*support, Gtk::PACK_SHRINK);
        auto* linkText = label("Your Veska conversations", "launcher-accent", "weight=\"500\"");
        auto* link = flatButton(*linkText, "launcher_hero_history_link", "", seeAll);
        link->set_size_request(48, 48);
        link->set_halign(Gtk::ALIGN_START);
        pack_start(*link, Gtk::PACK_SHRINK);
        pack_start(*gap(4), Gtk::PACK_SHRINK);
    }

    // The suggested prompts: wrapping, or one line beside the history.
    if (!ctx.chips.empty()) {
        std::vector<LauncherChip> chips = ctx.chips;
        if (history)
            chips = fittingChips(chips, params_.width,
                                 [this](const std::string& l) { return chipWidthFor(*this, l); });
        auto* flow = Gtk::make_managed<Gtk::FlowBox>();
        flow->set_name("launcher-chip-row");
        flow->set_selection_mode(Gtk::SELECTION_NONE);
        flow->set_column_spacing(8);
        flow->set_row_spacing(0);
        flow->set_homogeneous(false);
        // Chips keep their own width.
        flow->set_halign(Gtk::ALIGN_START);
        flow->set_max_children_per_line(history ? static_cast<guint>(chips.size()) : 8);
        for (const LauncherChip& chip : chips) {
            auto* c = row(6);
            addClass(*c, "launcher-chip");
            auto* icon = Gtk::make_managed<MIcon>(chip.icon, 14);
            addClass(*icon, "launcher-accent");
            c->pack_start(*icon, Gtk::PACK_SHRINK);
            auto* t = label(chip.label, "launcher-on-surface", "weight=\"500\"");
            oneLine(*t);
            c->pack_start(*t, Gtk::PACK_SHRINK);
            c->set_valign(Gtk::ALIGN_CENTER);
            auto* tap = flatButton(*c, "launcher_hero_chip_" + chip.prompt, chip.prompt,
                                   [this, prompt = chip.prompt] { ask(prompt); });
            a11y::setDescription(*tap, "Starts a new conversation with Veska");
            tap->set_size_request(-1, 48);
            flow->add(*tap);
        }
        pack_start(*flow, Gtk::PACK_SHRINK);
    }

    pack_start(*gap(8), Gtk::PACK_SHRINK);
    composer_ = Gtk::make_managed<LauncherComposer>(ctx.composerHint, params_.compact, params_.compact, [this] {
        const std::string t = composer_->text();
        composer_->clear();
        ask(t);
    });
    if (!keptText_.empty()) composer_->field().get_buffer()->set_text(keptText_);
    pack_start(*composer_, Gtk::PACK_SHRINK);
    show_all_children();
    if (hadFocus) composer_->field().grab_focus();
}

// ---------------------------------------------------------------------------
// Tiles

LauncherSecondaryTiles::LauncherSecondaryTiles(const LauncherStyle&, std::function<void(LauncherAction)> onPick,
                                               bool compact, const std::optional<std::string>& shortcutLabel)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    ensurePanelStyles();
    auto* head = label("SOMETHING ELSE", "launcher-muted");
    addClass(*head, "launcher-section");
    head->set_name("launcher_secondary_label");
    a11y::setRole(*head, ATK_ROLE_HEADING);
    pack_start(*head, Gtk::PACK_SHRINK);
    auto* tiles = row(compact ? 8 : 12);
    tiles->set_homogeneous(true);
    for (LauncherAction a : {LauncherAction::requestFeature, LauncherAction::reportBug}) {
        const LauncherActionInfo& info = launcherActionInfo(a);
        const std::optional<std::string> hint = a == LauncherAction::reportBug ? shortcutLabel : std::nullopt;
        Gtk::Box* body = compact ? row(8) : column(6);
        addClass(*body, "launcher-tile");
        body->set_size_request(-1, compact ? 48 : 76);
        auto* icon = Gtk::make_managed<MIcon>(info.icon, compact ? 16 : 20);
        addClass(*icon, "launcher-accent");
        body->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* texts = column(2);
        auto* title = label(info.title, "launcher-on-surface", "weight=\"600\"");
        if (compact) {
            oneLine(*title);
            texts->pack_start(*title, Gtk::PACK_SHRINK);
            if (hint) {
                auto* h = label(*hint, "launcher-muted", "size=\"7500\"");
                h->set_name("launcher-tile-hint");
                texts->pack_start(*h, Gtk::PACK_SHRINK);
            }
            texts->set_valign(Gtk::ALIGN_CENTER);
            body->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        } else {
            title->set_justify(Gtk::JUSTIFY_CENTER);
            title->set_xalign(0.5);
            title->set_line_wrap(true);
            title->set_lines(2);
            texts->pack_start(*title, Gtk::PACK_SHRINK);
            auto* sub = label(info.subtitle, "launcher-muted", "size=\"small\"");
            sub->set_name("launcher-tile-subtitle");
            sub->set_xalign(0.5);
            sub->set_justify(Gtk::JUSTIFY_CENTER);
            sub->set_line_wrap(true);
            sub->set_lines(2);
            texts->pack_start(*sub, Gtk::PACK_SHRINK);
            icon->set_halign(Gtk::ALIGN_CENTER);
            body->pack_start(*texts, Gtk::PACK_SHRINK);
        }
        auto* tap = flatButton(*body, launcherItemKey(a), info.title, [onPick, a] { onPick(a); });
        a11y::setDescription(*tap, info.subtitle);
        tiles->pack_start(*tap, Gtk::PACK_EXPAND_WIDGET);
    }
    pack_start(*tiles, Gtk::PACK_SHRINK);
    show_all_children();
}

namespace {

std::function<void(LauncherAction)> tilePick(const LauncherSelect& onSelect) {
    return [onSelect](LauncherAction a) { onSelect({a, std::nullopt, std::nullopt, false, true}); };
}

}  // namespace

// ---------------------------------------------------------------------------
// Popover and sheet

LauncherPopoverPanel::LauncherPopoverPanel(const LauncherPanelParams& p) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensurePanelStyles();
    set_name("launcher-popover-panel");
    addClass(*this, "launcher-panel");
    const double width = std::min(380.0, std::max(0.0, p.windowWidth - 16 - 24));
    set_size_request(static_cast<int>(width), -1);
    // At most its width, at the right like the button below it.
    set_halign(Gtk::ALIGN_END);

    auto* header = row(4);
    header->set_margin_start(16);
    header->set_margin_top(10);
    header->set_margin_end(8);
    header->set_margin_bottom(2);
    auto* title = label("Veska", "launcher-on-surface", "weight=\"600\"");
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    auto* esc = label("esc", "launcher-esc");
    esc->set_name("floating_launcher_esc_chip");
    esc->set_valign(Gtk::ALIGN_CENTER);
    a11y::exclude(*esc);
    header->pack_start(*esc, Gtk::PACK_SHRINK);
    auto* closeIcon = Gtk::make_managed<MIcon>("close", 18);
    addClass(*closeIcon, "launcher-muted");
    auto* close = flatButton(*closeIcon, "floating_launcher_close", "Close", p.onClose);
    close->set_tooltip_text("Close");
    close->set_size_request(40, 40);
    header->pack_start(*close, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    auto* body = column(0);
    body->set_margin_start(12);
    body->set_margin_top(2);
    body->set_margin_end(12);
    body->set_margin_bottom(12);
    LauncherHeroCard::Params hp{p.style, p.context, p.sessions, p.onSelect, true, 2, width - 24 - 34};
    hero_ = Gtk::make_managed<LauncherHeroCard>(hp);
    body->pack_start(*hero_, Gtk::PACK_SHRINK);
    body->pack_start(*gap(12), Gtk::PACK_SHRINK);
    auto* divider = Gtk::make_managed<Gtk::Box>();
    addClass(*divider, "launcher-divider");
    divider->set_size_request(-1, 1);
    body->pack_start(*divider, Gtk::PACK_SHRINK);
    body->pack_start(*gap(12), Gtk::PACK_SHRINK);
    body->pack_start(*Gtk::make_managed<LauncherSecondaryTiles>(p.style, tilePick(p.onSelect), true, p.shortcutLabel),
                     Gtk::PACK_SHRINK);
    pack_start(*body, Gtk::PACK_SHRINK);
    show_all_children();
}

LauncherSheetBody::LauncherSheetBody(const LauncherPanelParams& p) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensurePanelStyles();
    set_name("launcher-sheet-body");
    const bool keyboard = p.bottomViewInset > 0;
    const double width = std::min(480.0, p.windowWidth);
    set_size_request(static_cast<int>(std::max(0.0, width - 32)), -1);
    set_halign(Gtk::ALIGN_CENTER);
    set_margin_start(16);
    set_margin_end(16);
    set_margin_top(4);
    set_margin_bottom(12 + static_cast<int>(p.bottomViewInset));
    LauncherHeroCard::Params hp{p.style, p.context, p.sessions, p.onSelect, false,
                                sheetMaxRecent(p.windowHeight, p.bottomViewInset), width - 32 - 34};
    hero_ = Gtk::make_managed<LauncherHeroCard>(hp);
    pack_start(*hero_, Gtk::PACK_SHRINK);
    if (!keyboard) {
        pack_start(*gap(16), Gtk::PACK_SHRINK);
        pack_start(*Gtk::make_managed<LauncherSecondaryTiles>(p.style, tilePick(p.onSelect), false, std::nullopt),
                   Gtk::PACK_SHRINK);
    }
    show_all_children();
}

// ---------------------------------------------------------------------------
// Sessions

LauncherSessions::LauncherSessions(std::shared_ptr<LauncherAssistant> assistant, Builder builder, Update update)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), assistant_(std::move(assistant)), update_(std::move(update)) {
    Gtk::Widget* body = builder(VeskaSessionSummary::fromSessions(assistant_->sessions()));
    pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
    body->show();
    stop_ = assistant_->listen([this] { update_(VeskaSessionSummary::fromSessions(assistant_->sessions())); });
    // One reload per opening, once the panel has been drawn.
    platform::addPostFrameCallback([this, alive = lifetime_.token()] {
        if (alive) assistant_->refreshSessions();
    });
}

LauncherSessions::~LauncherSessions() {
    lifetime_.end();
    if (stop_) stop_();
}

}  // namespace quorvane
