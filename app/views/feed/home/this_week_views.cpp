#include "app/views/feed/home/this_week_views.h"

#include <nlohmann/json.hpp>

#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/levelbar.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "app/config/router/records/cases.h"
#include "app/config/router/records/feature_locations.h"
#include "app/config/router/records/main.h"
#include "app/models/enums/user_goal.h"
#include "app/providers/map/map_network_gate.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/product_events/product_events_providers.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/feed/home/home_card_views.h"
#include "app/views/onboarding/pms_handoff_link.h"
#include "app/views/settings/credentials/bulk/ce_drop_zone.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/shared_screens.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

void ensureThisWeekStyles() {
    installScreenStyleOnce("home-this-week",
        ".this-week-tile { border: 1px solid alpha(currentColor, 0.16); border-radius: 12px; padding: 8px; }\n"
        ".this-week-badge { color: @tertiary; font-weight: bold; font-size: smaller; }\n"
        ".this-week-icon { background-color: @primary_container; border-radius: 10px; }\n"
        ".this-week-dot { background-color: @primary; border-radius: 4px; min-width: 8px; min-height: 8px; }\n"
        ".for-you-tile { background-color: @surface_container_highest; border-radius: 12px; padding: 8px; }\n"
        ".home-muted { opacity: 0.7; font-size: smaller; }\n"
        // Plain buttons take the base theme's ink, dark in the dark theme too.
        "button.this-week-tile, button.for-you-tile, button.home-row { color: @on_surface; }\n"
        "levelbar.this-week-progress trough { background-color: alpha(@on_surface, 0.12); border: none; }\n"
        "levelbar.this-week-progress block.filled { background-color: @primary; border: none; }\n");
}

void thisWeekEvent(platform::ProviderContainer* c, const std::string& name, const nlohmann::ordered_json& props) {
    if (!c) return;
    try {
        if (auto client = platform::read(*c, productEventsClientProvider)) client->track(name, props);
    } catch (...) {
    }
}

void thisWeekNavigate(Gtk::Widget& from, const std::string& location, bool push) {
    platform::Router* r = platform::routerOf(from);
    if (!r) return;
    if (push)
        r->push(location).ignore();
    else
        r->go(location);
}

// The pieces keep themselves out of their host's show_all; shown, they show
// what they hold.
void showHomePiece(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) child->show_all();
    box.show();
}

void clearHomeChildren(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
}

Gtk::Label* homeLabel(const std::string& text, bool muted, const char* name = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    if (muted) l->get_style_context()->add_class("home-muted");
    if (name) l->set_name(name);
    return l;
}

// A rounded square in the primary container colour with the icon, and a
// dot at its corner when asked.
Gtk::Widget* thisWeekTileIcon(const std::string& icon, bool dot) {
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->set_size_request(44, 44);
    box->get_style_context()->add_class("this-week-icon");
    auto* image = Gtk::make_managed<MIcon>(icon, 24);
    image->set_halign(Gtk::ALIGN_CENTER);
    image->set_valign(Gtk::ALIGN_CENTER);
    box->pack_start(*image, Gtk::PACK_EXPAND_WIDGET);
    overlay->add(*box);
    if (dot) {
        auto* d = Gtk::make_managed<Gtk::Box>();
        d->set_name("this-week-dot");
        d->get_style_context()->add_class("this-week-dot");
        d->set_halign(Gtk::ALIGN_END);
        d->set_valign(Gtk::ALIGN_START);
        overlay->add_overlay(*d);
    }
    a11y::exclude(*overlay);
    return overlay;
}

}  // namespace

ThisWeekTile::ThisWeekTile(Params params) {
    ensureThisWeekStyles();
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("this-week-tile");
    set_size_request(params.width, -1);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    if (params.leading) top->pack_start(*params.leading, Gtk::PACK_SHRINK);
    if (params.badge) {
        auto* badge = Gtk::make_managed<Gtk::Label>(*params.badge);
        badge->set_name("this-week-badge");
        badge->get_style_context()->add_class("this-week-badge");
        badge->set_valign(Gtk::ALIGN_START);
        top->pack_end(*badge, Gtk::PACK_SHRINK);
    }
    box->pack_start(*top, Gtk::PACK_SHRINK);
    box->pack_start(*homeLabel(params.title, false, "this-week-tile-title"), Gtk::PACK_SHRINK);
    box->pack_start(*homeLabel(params.subtitle, true, "this-week-tile-subtitle"), Gtk::PACK_SHRINK);
    add(*box);
    label_ = params.label.value_or(params.title + ". " + params.subtitle);
    a11y::setName(*this, label_);
    if (params.onTap) signal_clicked().connect(std::move(params.onTap));
    show_all();
}

Gtk::Widget* makeRenewalRing(const std::optional<CredentialReadiness>& readiness) {
    const double value = thisWeekRenewalProgress(readiness);
    const int required = readiness ? readiness->required : 0;
    const std::string centre =
        required > 0 ? std::to_string(readiness->satisfied) + "/" + std::to_string(required) : std::string();
    auto* area = Gtk::make_managed<Gtk::DrawingArea>();
    area->set_name("this-week-renewal-ring");
    area->set_size_request(44, 44);
    area->signal_draw().connect([area, value, centre](const Cairo::RefPtr<Cairo::Context>& cr) {
        auto style = area->get_style_context();
        Gdk::RGBA track, fill;
        if (!style->lookup_color("outline_variant", track)) track.set_rgba(0.5, 0.5, 0.5, 0.3);
        if (!style->lookup_color("primary", fill)) fill = style->get_color(area->get_state_flags());
        const double cx = 22, cy = 22, r = 22 - 2.5;
        cr->set_line_width(5);
        cr->set_line_cap(Cairo::LINE_CAP_ROUND);
        cr->set_source_rgba(track.get_red(), track.get_green(), track.get_blue(), track.get_alpha());
        cr->arc(cx, cy, r, 0, 2 * M_PI);
        cr->stroke();
        if (value > 0) {
            cr->set_source_rgba(fill.get_red(), fill.get_green(), fill.get_blue(), fill.get_alpha());
            cr->arc(cx, cy, r, -M_PI / 2, -M_PI / 2 + 2 * M_PI * value);
            cr->stroke();
        }
        if (!centre.empty()) {
            auto layout = area->create_pango_layout(centre);
            Pango::FontDescription font = style->get_font(area->get_state_flags());
            font.set_weight(Pango::WEIGHT_SEMIBOLD);
            font.set_size(8 * PANGO_SCALE);
            layout->set_font_description(font);
            int w = 0, h = 0;
            layout->get_pixel_size(w, h);
            const Gdk::RGBA ink = style->get_color(area->get_state_flags());
            cr->set_source_rgba(ink.get_red(), ink.get_green(), ink.get_blue(), ink.get_alpha());
            cr->move_to(cx - w / 2.0, cy - h / 2.0);
            layout->show_in_cairo_context(cr);
        }
        return true;
    });
    a11y::exclude(*area);
    return area;
}

// ---------------------------------------------------------------------------

ThisWeekCard::ThisWeekCard(std::function<void()> openCases, bool showHeader, platform::ProviderContainer* container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), openCases_(std::move(openCases)), showHeader_(showHeader) {
    ensureThisWeekStyles();
    set_name("home.thisWeek");
    a11y::setName(*this, "This week");
    set_no_show_all(true);
    if (container) start(*container);
}

ThisWeekCard::~ThisWeekCard() { lifetime_.end(); }

void ThisWeekCard::on_map() {
    Gtk::Box::on_map();
    if (container_) return;
    if (auto* c = platform::ProviderScope::of(*this)) start(*c);
}

void ThisWeekCard::start(platform::ProviderContainer& container) {
    container_ = &container;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, ceFrontDoorEnabledProvider, [this, alive](bool on) {
        if (!alive) return;
        ceFrontDoor_ = on;
        render();
    });
    platform::ProviderBinding::watch(*this, container, thisWeekRowsProvider,
                                     [this, alive](const std::vector<ThisWeekRow>& rows) {
                                         if (!alive) return;
                                         rows_ = rows;
                                         if (thisWeekRowsHold(rows_, "ce") && !watchingReadiness_) {
                                             watchingReadiness_ = true;
                                             platform::ProviderBinding::watch(
                                                 *this, *container_, vaultReadinessProvider, [this, alive](const auto& v) {
                                                     if (!alive) return;
                                                     readiness_.reset();
                                                     if (!v.hasError() && v.valueOrNull()) readiness_ = *v.valueOrNull();
                                                     render();
                                                 });
                                         }
                                         render();
                                     });
}

void ThisWeekCard::setShowHeader(bool show) {
    if (show == showHeader_) return;
    showHeader_ = show;
    render();
}

void ThisWeekCard::open(const std::string& id) {
    thisWeekEvent(container_, "this_week_row_tapped", {{"row", id}});
    if (id == "ce" || id == "credentials") {
        thisWeekNavigate(*this, FeatureLocations::credentials(), true);
    } else if (id == "cases") {
        if (openCases_) openCases_();
    } else if (id == "jobs") {
        thisWeekNavigate(*this, FeatureLocations::jobs(), true);
    } else if (id == "messages") {
        MainPageRoute r;
        r.tab = "messages";
        thisWeekNavigate(*this, r.location(), false);
    } else if (id == "mentorship") {
        std::optional<UserModel> member;
        if (container_) member = platform::read(*container_, currentUserProvider);
        thisWeekNavigate(*this, member ? peopleLocationFor(*member) : std::string("/?tab=colleagues"), true);
    }
}

void ThisWeekCard::render() {
    if (!container_) return;
    clearHomeChildren(*this);
    if (rows_.empty()) {
        hide();
        return;
    }
    auto alive = lifetime_.token();
    set_margin_top(showHeader_ ? 8 : 4);
    if (showHeader_) {
        auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        head->set_name("home.thisWeek.header");
        auto* title = homeLabel("This week", false);
        title->get_style_context()->add_class("home-card-title");
        head->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
        head->pack_end(*homeLabel(thisWeekHeadingDate(platform::read(*container_, thisWeekNowProvider)), true,
                                  "home.thisWeek.date"),
                       Gtk::PACK_SHRINK);
        pack_start(*head, Gtk::PACK_SHRINK);
    }
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_homogeneous(false);
    for (const ThisWeekRow& r : rows_) {
        const ThisWeekTileText text = thisWeekTileText(r, readiness_);
        ThisWeekTile::Params p;
        p.title = text.title;
        p.subtitle = text.subtitle;
        p.label = text.label;
        const std::string id = r.id;
        p.onTap = [this, alive, id] {
            if (alive) open(id);
        };
        if (id == "ce") {
            p.leading = makeRenewalRing(readiness_);
            p.badge = thisWeekRenewalBadge(readiness_);
        } else if (id == "credentials") {
            p.leading = thisWeekTileIcon("badge_outlined", false);
        } else if (id == "cases") {
            p.leading = thisWeekTileIcon("forum_outlined", false);
        } else if (id == "jobs") {
            p.leading = thisWeekTileIcon("work_outline", false);
        } else if (id == "messages") {
            p.leading = thisWeekTileIcon("chat_bubble_outline", true);
        } else {
            p.leading = thisWeekTileIcon("people_outline", false);
        }
        auto* tile = Gtk::make_managed<ThisWeekTile>(std::move(p));
        tile->set_name(thisWeekRowKey(id));
        row->pack_start(*tile, Gtk::PACK_SHRINK);
        if (id == "ce" && ceFrontDoor_) {
            ThisWeekTile::Params add;
            add.leading = thisWeekTileIcon("upload_rounded", false);
            add.title = "Add CE";
            add.subtitle = "Drop or browse";
            // The tile is the zone's content: files dropped on it start a
            // capture, and a tap opens the file dialog.
            CeDropZone::Params zoneParams;
            zoneParams.source = "this_week";
            zoneParams.container = container_;
            zoneParams.onOpen = [this, alive] {
                if (alive) thisWeekEvent(container_, "this_week_row_tapped", {{"row", "ce"}});
            };
            zoneParams.builder = [add = std::move(add)](CeDropZone::Open openZone) mutable -> Gtk::Widget* {
                add.onTap = std::move(openZone);
                auto* addTile = Gtk::make_managed<ThisWeekTile>(std::move(add));
                addTile->set_name("home.thisWeek.addCe.tile");
                return addTile;
            };
            auto* zone = Gtk::make_managed<CeDropZone>(std::move(zoneParams));
            zone->set_name("home.thisWeek.addCe");
            row->pack_start(*zone, Gtk::PACK_SHRINK);
        }
    }
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_name("home.thisWeek.row");
    scroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroll->set_propagate_natural_height(true);
    scroll->add(*row);
    pack_start(*scroll, Gtk::PACK_SHRINK);
    showHomePiece(*this);
    if (!viewed_) {
        viewed_ = true;
        platform::ProviderContainer* c = container_;
        const std::size_t n = rows_.size();
        platform::addPostFrameCallback([alive, c, n] {
            if (alive) recordThisWeekViewed(*c, n);
        });
    }
}

// ---------------------------------------------------------------------------

ThisWeekPanel::ThisWeekPanel(platform::ProviderContainer* container) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6) {
    ensureThisWeekStyles();
    set_name("home.thisWeek.panel");
    a11y::setName(*this, "This week");
    set_no_show_all(true);
    set_border_width(12);
    if (container) start(*container);
}

ThisWeekPanel::~ThisWeekPanel() { lifetime_.end(); }

void ThisWeekPanel::on_map() {
    Gtk::Box::on_map();
    if (container_) return;
    if (auto* c = platform::ProviderScope::of(*this)) start(*c);
}

void ThisWeekPanel::start(platform::ProviderContainer& container) {
    container_ = &container;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, thisWeekRowsProvider,
                                     [this, alive](const std::vector<ThisWeekRow>& rows) {
                                         if (!alive) return;
                                         const bool hasCe = thisWeekRowsHold(rows, "ce");
                                         if (hasCe && !hasCe_) {
                                             hasCe_ = true;
                                             platform::ProviderBinding::watch(
                                                 *this, *container_, vaultReadinessProvider, [this, alive](const auto& v) {
                                                     if (!alive) return;
                                                     readiness_.reset();
                                                     if (!v.hasError() && v.valueOrNull()) readiness_ = *v.valueOrNull();
                                                     render();
                                                 });
                                         }
                                         hasCe_ = hasCe;
                                         render();
                                     });
}

void ThisWeekPanel::render() {
    clearHomeChildren(*this);
    shown_ = hasCe_ && readiness_.has_value();
    if (!shown_) {
        hide();
        return;
    }
    const ThisWeekPanelLines lines = thisWeekPanelLines(*readiness_);
    auto* title = homeLabel("This week", false, "home.thisWeek.panel.title");
    title->get_style_context()->add_class("home-card-title");
    pack_start(*title, Gtk::PACK_SHRINK);
    if (lines.renews) pack_start(*homeLabel(*lines.renews, true, "home.thisWeek.panel.renews"), Gtk::PACK_SHRINK);
    if (lines.progress) {
        auto* bar = Gtk::make_managed<Gtk::LevelBar>();
        bar->set_name("home.thisWeek.panel.progress");
        bar->get_style_context()->add_class("this-week-progress");
        bar->set_min_value(0);
        bar->set_max_value(1);
        bar->set_value(*lines.progress);
        pack_start(*bar, Gtk::PACK_SHRINK);
        pack_start(*homeLabel(*lines.done, true, "home.thisWeek.panel.done"), Gtk::PACK_SHRINK);
        if (lines.hours) pack_start(*homeLabel(*lines.hours, true, "home.thisWeek.panel.hours"), Gtk::PACK_SHRINK);
    }
    for (std::size_t i = 0; i < lines.gaps.size(); ++i) {
        auto* gap = Gtk::make_managed<Gtk::Button>();
        gap->set_name("home.thisWeek.panel.gap." + std::to_string(i));
        gap->set_relief(Gtk::RELIEF_NONE);
        gap->get_style_context()->add_class("home-row");
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        line->pack_start(*Gtk::make_managed<MIcon>("radio_button_unchecked", 16), Gtk::PACK_SHRINK);
        line->pack_start(*homeLabel(lines.gaps[i], false), Gtk::PACK_EXPAND_WIDGET);
        auto* add = Gtk::make_managed<Gtk::Label>("Add");
        add->get_style_context()->add_class("accent");
        line->pack_end(*add, Gtk::PACK_SHRINK);
        gap->add(*line);
        a11y::setName(*gap, lines.gaps[i] + ". Add");
        gap->signal_clicked().connect([gap] { thisWeekNavigate(*gap, FeatureLocations::credentials(), true); });
        pack_start(*gap, Gtk::PACK_SHRINK);
    }
    auto* more = Gtk::make_managed<Gtk::Button>(lines.button);
    more->set_name("home.thisWeek.panel.open");
    more->set_relief(Gtk::RELIEF_NONE);
    more->set_halign(Gtk::ALIGN_START);
    more->signal_clicked().connect([more] { thisWeekNavigate(*more, FeatureLocations::credentials(), true); });
    pack_start(*more, Gtk::PACK_SHRINK);
    showHomePiece(*this);
}

// ---------------------------------------------------------------------------

ForYouStrip::ForYouStrip(platform::ProviderContainer* container) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    ensureThisWeekStyles();
    set_name("for-you-strip");
    a11y::setName(*this, "For you");
    set_no_show_all(true);
    if (container) start(*container);
}

ForYouStrip::~ForYouStrip() { lifetime_.end(); }

void ForYouStrip::on_map() {
    Gtk::Box::on_map();
    if (container_) return;
    if (auto* c = platform::ProviderScope::of(*this)) start(*c);
}

void ForYouStrip::start(platform::ProviderContainer& container) {
    container_ = &container;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, forYouCardsProvider, [this, alive](const std::vector<ForYouCard>& c) {
        if (!alive || c == cards_) return;
        cards_ = c;
        render();
    });
    render();
}

void ForYouStrip::render() {
    clearHomeChildren(*this);
    if (cards_.empty()) {
        hide();
        return;
    }
    std::optional<UserModel> member;
    if (container_) member = platform::read(*container_, currentUserProvider);
    const bool byResidency = member && peopleQueryFor(*member) && peopleQueryFor(*member)->attribute == NetworkAttribute::residency;
    std::optional<std::string> pmsName;
    if (container_) pmsName = pmsHandoffName(platform::read(*container_, pmsHandoffNameProvider));
    auto alive = lifetime_.token();
    std::vector<Gtk::Widget*> tiles;
    for (ForYouCard card : cards_) {
        const ForYouContent content = forYouContentFor(card, byResidency, pmsName);
        auto* tile = Gtk::make_managed<Gtk::Overlay>();
        tile->set_name(std::string("for-you-") + forYouCardId(card));
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_name(std::string("for-you-") + forYouCardId(card) + ".open");
        button->set_relief(Gtk::RELIEF_NONE);
        button->get_style_context()->add_class("for-you-tile");
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        body->pack_start(*Gtk::make_managed<MIcon>(content.icon, 24), Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* title = homeLabel(content.title, false);
        title->set_lines(2);
        title->set_line_wrap(true);
        texts->pack_start(*title, Gtk::PACK_SHRINK);
        texts->pack_start(*homeLabel(content.subtitle, true), Gtk::PACK_SHRINK);
        body->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        body->set_margin_end(40);
        button->add(*body);
        a11y::setName(*button, content.title + ". " + content.subtitle);
        button->signal_clicked().connect([this, alive, card] {
            if (alive) open(card);
        });
        tile->add(*button);
        auto* close = Gtk::make_managed<Gtk::Button>();
        close->set_name(std::string("for-you-") + forYouCardId(card) + ".dismiss");
        close->set_relief(Gtk::RELIEF_NONE);
        close->add(*Gtk::make_managed<MIcon>("close_rounded", 16));
        close->set_size_request(48, 48);
        close->set_halign(Gtk::ALIGN_END);
        close->set_valign(Gtk::ALIGN_START);
        close->set_tooltip_text("Dismiss " + content.title);
        a11y::setName(*close, "Dismiss " + content.title);
        close->signal_clicked().connect([this, alive, card] {
            if (alive) dismiss(card);
        });
        tile->add_overlay(*close);
        tiles.push_back(tile);
    }
    auto* layout = Gtk::make_managed<ForYouStripLayout>(std::move(tiles));
    pack_start(*layout, Gtk::PACK_SHRINK);
    showHomePiece(*this);
}

void ForYouStrip::open(ForYouCard card) {
    switch (card) {
        case ForYouCard::license: thisWeekNavigate(*this, FeatureLocations::credentials(), true); break;
        case ForYouCard::secondOpinion: thisWeekNavigate(*this, CreateCasePageRoute{}.location(), true); break;
        case ForYouCard::people: {
            std::optional<UserModel> member;
            if (container_) member = platform::read(*container_, currentUserProvider);
            thisWeekNavigate(*this, member ? peopleLocationFor(*member) : std::string("/?tab=colleagues"), true);
            break;
        }
        case ForYouCard::jobs: thisWeekNavigate(*this, FeatureLocations::jobs(), true); break;
        case ForYouCard::boardPrep: thisWeekNavigate(*this, "/me/progress", false); break;
        case ForYouCard::studyClub: thisWeekNavigate(*this, "/?tab=spaces", false); break;
        case ForYouCard::referrals: thisWeekNavigate(*this, "/?tab=colleagues", false); break;
        case ForYouCard::pmsHandoff:
            if (container_)
                if (auto open = platform::read(*container_, pmsHandoffOpenProvider)) open(PmsHandoffReason::card);
            break;
    }
}

void ForYouStrip::dismiss(ForYouCard card) {
    if (container_) platform::notifier(*container_, forYouDismissedProvider)->add(forYouCardId(card));
}

// ---------------------------------------------------------------------------

bool ceHomeActionVisible(const std::vector<std::string>& goals, bool hasStateLicense, bool licensedDentist) {
    for (const auto& g : goals)
        if (g == "ce_license" || g == "my_certificates") return true;
    if (licensedDentist) return true;
    return hasStateLicense;
}

HomeCasesLink::HomeCasesLink(platform::ProviderContainer* container) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    ensureThisWeekStyles();
    set_name("home-cases-link");
    set_no_show_all(true);
    if (container) start(*container);
}

// Most windows are wide enough never to show the link: it is made the
// first time it shows.
void HomeCasesLink::buildLink() {
    if (!get_children().empty()) return;
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("home-cases-link-button");
    button->set_relief(Gtk::RELIEF_NONE);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    line->pack_start(*Gtk::make_managed<MIcon>("folder_outlined", 24), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*homeLabel("My cases", false), Gtk::PACK_SHRINK);
    texts->pack_start(*homeLabel("Personal, favorite and featured", true), Gtk::PACK_SHRINK);
    line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    line->pack_end(*Gtk::make_managed<MIcon>("chevron_right_rounded", 24), Gtk::PACK_SHRINK);
    button->add(*line);
    a11y::setName(*button, "My cases. Personal, favorite and featured");
    button->signal_clicked().connect([button] {
        MainPageRoute r;
        r.tab = "personal";
        thisWeekNavigate(*button, r.location(), false);
    });
    pack_start(*button, Gtk::PACK_SHRINK);
    button->show_all();
}

HomeCasesLink::~HomeCasesLink() { lifetime_.end(); }

void HomeCasesLink::on_map() {
    Gtk::Box::on_map();
    if (container_) return;
    if (auto* c = platform::ProviderScope::of(*this)) start(*c);
}

void HomeCasesLink::start(platform::ProviderContainer& container) {
    container_ = &container;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, mapNetworkEnabledProvider, [this, alive](bool on) {
        if (!alive) return;
        mapOn_ = on;
        refresh();
    });
}

void HomeCasesLink::setNarrow(bool narrow) {
    narrow_ = narrow;
    refresh();
}

void HomeCasesLink::refresh() {
    const bool shown = mapOn_ && narrow_;
    if (shown) buildLink();
    set_visible(shown);
}

CeAddHomeAction::CeAddHomeAction(platform::ProviderContainer* container) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("home.addCeCertificate");
    set_no_show_all(true);
    if (container) start(*container);
}

// Made the first time the action shows: many members never see it.
void CeAddHomeAction::buildZone() {
    if (zone_) return;
    CeDropZone::Params zoneParams;
    zoneParams.source = "home";
    zoneParams.container = container_;
    zone_ = Gtk::make_managed<CeDropZone>(std::move(zoneParams));
    zone_->set_margin_top(12);
    pack_start(*zone_, Gtk::PACK_SHRINK);
}

CeAddHomeAction::~CeAddHomeAction() { lifetime_.end(); }

void CeAddHomeAction::on_map() {
    Gtk::Box::on_map();
    if (container_) return;
    if (auto* c = platform::ProviderScope::of(*this)) start(*c);
}

void CeAddHomeAction::start(platform::ProviderContainer& container) {
    container_ = &container;
    auto alive = lifetime_.token();
    const auto again = [this, alive](const auto&) {
        if (alive) refresh();
    };
    platform::ProviderBinding::watch(*this, container, ceFrontDoorEnabledProvider, again);
    platform::ProviderBinding::watch(*this, container, thisWeekRowsProvider, again);
    platform::ProviderBinding::watch(*this, container, currentUserProvider, again);
}

void CeAddHomeAction::refresh() {
    shown_ = false;
    if (container_ && platform::read(*container_, ceFrontDoorEnabledProvider) &&
        !thisWeekRowsHold(platform::read(*container_, thisWeekRowsProvider), "ce")) {
        const auto member = platform::read(*container_, currentUserProvider);
        std::vector<std::string> goals;
        bool licensed = false;
        if (member) {
            goals = UserGoal::tokensFrom(nlohmann::ordered_json(member->goals));
            licensed = member->licensedDentist.value_or(false);
        }
        if (ceHomeActionVisible(goals, false, licensed)) {
            shown_ = true;
        } else if (!watchingCredentials_) {
            // The credentials are asked for only when goals and flag leave it open.
            watchingCredentials_ = true;
            auto alive = lifetime_.token();
            platform::ProviderBinding::watch(*this, *container_, vaultCredentialsProvider, [this, alive](const auto& v) {
                if (!alive) return;
                stateLicense_ = false;
                if (!v.hasError() && v.valueOrNull())
                    for (const auto& c : *v.valueOrNull())
                        if (c.kind == "state_license") stateLicense_ = true;
                refresh();
            });
            return;
        } else {
            shown_ = ceHomeActionVisible(goals, stateLicense_, licensed);
        }
    }
    if (shown_) buildZone();
    set_visible(shown_);
}

Gtk::Widget* makeSpaceUnavailableScreen() {
    DeadEndScreen::Params p;
    p.icon = "lock_outlined";
    p.title = "Space not available";
    p.message =
        "This space is private or no longer exists. If you were invited, open the invite link, or ask a member to add "
        "you.";
    p.actionLabel = "Browse spaces";
    auto self = std::make_shared<Gtk::Widget*>(nullptr);
    p.onAction = [self] {
        if (*self) thisWeekNavigate(**self, "/?tab=spaces", false);
    };
    auto* screen = Gtk::make_managed<DeadEndScreen>(std::move(p));
    screen->set_name("space-unavailable-screen");
    *self = screen;
    return screen;
}

}  // namespace quorvane
