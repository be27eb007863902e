#include "app/views/map/map_card.h"

#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <cmath>

#include "app/views/map/widgets/map_marker.h"
#include "app/views/spaces/share/refer_to_practice_button.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

Gtk::Label* cardLabel(const std::string& text, const char* styleClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (styleClass) l->get_style_context()->add_class(styleClass);
    return l;
}

Gtk::Box* placeholderBar(int w, int h) {
    auto* bar = Gtk::make_managed<Gtk::Box>();
    bar->set_size_request(w, h);
    bar->set_halign(Gtk::ALIGN_START);
    bar->get_style_context()->add_class("map-card-bar");
    return bar;
}

std::string joinDot(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a && b) return *a + " · " + *b;
    return a ? *a : b.value_or("");
}

}  // namespace

void mapSurfaceShape(Gtk::Widget& widget) { widget.get_style_context()->add_class("map-surface"); }

std::string mapDistanceText(double miles) {
    if (!(miles >= 0.5)) return "under a mile away";
    const long long n = std::llround(miles);
    if (n <= 1) return "1 mile away";
    return std::to_string(n) + " miles away";
}

std::string mapCardHeading(const MapPinDetail& d) {
    if (d.kind != MapCardKind::cluster) return d.title;
    const std::int64_t n = d.count.value_or(static_cast<std::int64_t>(d.items.size()));
    return mapLayerCountNoun(d.layer, n) + " here";
}

std::optional<std::string> mapCardSubtitle(const MapPinDetail& d) {
    switch (d.kind) {
        case MapCardKind::pin: {
            std::optional<std::string> distance;
            if (d.distanceMiles) distance = mapDistanceText(*d.distanceMiles);
            if (!d.subtitle && !distance) return std::nullopt;
            return joinDot(d.subtitle, distance);
        }
        case MapCardKind::cluster:
            if (!d.hasMore) return std::nullopt;
            return "The nearest " + std::to_string(d.items.size());
        case MapCardKind::metro:
            if (!d.count) return "Fewer than " + std::to_string(d.fewerThan.value_or(3)) + " colleagues you follow";
            return (*d.count == 1 ? std::string("1 colleague") : std::to_string(*d.count) + " colleagues") +
                   " you follow";
    }
    return std::nullopt;
}

std::string mapActionLabel(MapActionType type) {
    switch (type) {
        case MapActionType::openSpace: return "Open space";
        case MapActionType::viewJob: return "View job";
        case MapActionType::referPatient: return "Refer to this practice";
        case MapActionType::manageMeeting: return "Manage meeting";
        case MapActionType::inviteColleague: return "Invite a colleague";
        case MapActionType::findPeople: return "Find people";
    }
    return "";
}

MapCard::MapCard(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), params_(std::move(params)),
      body_(Gtk::ORIENTATION_VERTICAL, 8) {
    mapSurfaceShape(*this);
    a11y::setKey(*this, "map-card");
    set_size_request(-1, -1);
    body_.set_margin_start(16);
    body_.set_margin_top(4);
    body_.set_margin_end(4);
    body_.set_margin_bottom(12);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, mapPinDetailProvider(params_.ref),
                                     [this, alive](const platform::AsyncValue<MapPinDetail>& v) {
                                         if (alive) show(v);
                                     });
    show_all();
}

MapCard::~MapCard() { lifetime_.end(); }

Gtk::Widget* MapCard::closeButton() {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_size_request(48, 48);
    b->set_valign(Gtk::ALIGN_START);
    b->add(*Gtk::make_managed<MIcon>(params_.back ? "arrow_back_rounded" : "close_rounded", 20));
    const std::string tip = params_.back ? "Back to the list" : "Close";
    b->set_tooltip_text(tip);
    a11y::setName(*b, tip);
    a11y::setKey(*b, "map-card-close");
    auto alive = lifetime_.token();
    b->signal_clicked().connect([this, alive] {
        if (alive && params_.onClose) params_.onClose();
    });
    return b;
}

void MapCard::focusAfterFrame(Gtk::Widget& target) {
    target.set_can_focus(true);
    focusTarget_ = &target;
    if (!focusWanted_) return;
    focusWanted_ = false;
    auto alive = lifetime_.token();
    platform::addPostFrameCallback(platform::Task([this, alive] {
        if (alive && focusTarget_ && focusTarget_->get_mapped()) focusTarget_->grab_focus();
    }));
}

void MapCard::show(const platform::AsyncValue<MapPinDetail>& value) {
    // The focus in the card goes to the new state's first element, not to
    // nowhere with the old one.
    if (focusTarget_) {
        auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
        Gtk::Widget* focus = top ? top->get_focus() : nullptr;
        if (focus && (focus == this || focus->is_ancestor(*this))) focusWanted_ = true;
    }
    focusTarget_ = nullptr;
    for (Gtk::Widget* c : body_.get_children()) gtk_widget_destroy(GTK_WIDGET(c->gobj()));
    auto* first = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    body_.pack_start(*first, Gtk::PACK_SHRINK);
    if (const MapPinDetail* detail = value.valueOrNull(); detail && !value.hasError()) {
        shown_ = "content";
        showContent(*detail);
        return;
    }
    if (value.hasError()) {
        shown_ = "failed";
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* text = cardLabel("Could not load the details.", nullptr);
        a11y::setLiveRegion(*text);
        column->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        auto* retry = Gtk::make_managed<Gtk::Button>("Retry");
        retry->set_relief(Gtk::RELIEF_NONE);
        retry->set_size_request(48, 48);
        a11y::setKey(*retry, "map-card-retry");
        auto alive = lifetime_.token();
        retry->signal_clicked().connect([this, alive] {
            if (alive) container_.invalidate(mapPinDetailProvider(params_.ref).def());
        });
        column->pack_start(*retry, Gtk::PACK_SHRINK);
        first->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
        first->pack_end(*closeButton(), Gtk::PACK_SHRINK);
        body_.show_all();
        focusAfterFrame(*retry);
        return;
    }
    shown_ = "skeleton";
    auto* bars = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    bars->set_margin_top(12);
    bars->pack_start(*placeholderBar(180, 16), Gtk::PACK_SHRINK);
    auto* second = placeholderBar(120, 12);
    second->set_margin_top(8);
    bars->pack_start(*second, Gtk::PACK_SHRINK);
    auto* third = placeholderBar(220, 40);
    third->set_margin_top(16);
    bars->pack_start(*third, Gtk::PACK_SHRINK);
    a11y::setKey(*first, "map-card-skeleton");
    a11y::merge(*bars, "Loading details");
    a11y::setLiveRegion(*bars);
    first->pack_start(*bars, Gtk::PACK_EXPAND_WIDGET);
    first->pack_end(*closeButton(), Gtk::PACK_SHRINK);
    body_.show_all();
    focusAfterFrame(*bars);
}

void MapCard::showContent(const MapPinDetail& d) {
    auto* first = dynamic_cast<Gtk::Box*>(body_.get_children().front());
    std::optional<MapAction> referral;
    std::vector<MapAction> buttons;
    for (const MapAction& a : d.actions) {
        if (a.type == MapActionType::referPatient && !referral) referral = a;
        else if (a.type != MapActionType::referPatient) buttons.push_back(a);
    }
    first->pack_start(*Gtk::make_managed<MapBadge>(d.layer, 40, 20), Gtk::PACK_SHRINK);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    header->set_margin_top(12);
    std::string upper(mapLayerLabel(d.layer));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    header->pack_start(*cardLabel(upper, "map-card-layer"), Gtk::PACK_SHRINK);
    auto* title = cardLabel(mapCardHeading(d), "map-card-title");
    a11y::setKey(*title, "map-card-title");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    header->pack_start(*title, Gtk::PACK_SHRINK);
    if (auto sub = mapCardSubtitle(d)) {
        auto* subtitle = cardLabel(*sub, "map-dim");
        a11y::setKey(*subtitle, "map-card-subtitle");
        header->pack_start(*subtitle, Gtk::PACK_SHRINK);
    }
    first->pack_start(*header, Gtk::PACK_EXPAND_WIDGET);
    first->pack_end(*closeButton(), Gtk::PACK_SHRINK);
    if (d.inMyReferralNetwork) {
        auto* badge = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        badge->pack_start(*Gtk::make_managed<MIcon>("share_outlined", 16), Gtk::PACK_SHRINK);
        badge->pack_start(*cardLabel("In your referral network", "map-card-referral"), Gtk::PACK_SHRINK);
        a11y::setKey(*badge, "map-card-referral-badge");
        body_.pack_start(*badge, Gtk::PACK_SHRINK);
    }
    for (const std::string& fact : d.facts) body_.pack_start(*cardLabel(fact), Gtk::PACK_SHRINK);
    if (d.kind == MapCardKind::metro && d.mayKnow.value_or(0) > 0) {
        auto* may = cardLabel(std::to_string(*d.mayKnow) + " more you may know");
        a11y::setKey(*may, "map-card-may-know");
        body_.pack_start(*may, Gtk::PACK_SHRINK);
    }
    auto alive = lifetime_.token();
    if (d.kind == MapCardKind::cluster) {
        for (const MapCardItem& item : d.items) {
            auto* row = Gtk::make_managed<Gtk::Button>();
            row->set_relief(Gtk::RELIEF_NONE);
            row->set_size_request(-1, 48);
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            auto* t = cardLabel(item.title);
            t->set_line_wrap(false);
            t->set_ellipsize(Pango::ELLIPSIZE_END);
            texts->pack_start(*t, Gtk::PACK_SHRINK);
            std::optional<std::string> distance;
            if (item.distanceMiles) distance = mapDistanceText(*item.distanceMiles);
            const std::string second = joinDot(item.subtitle, distance);
            if (!second.empty()) {
                auto* s = cardLabel(second, "map-dim");
                s->set_line_wrap(false);
                s->set_ellipsize(Pango::ELLIPSIZE_END);
                texts->pack_start(*s, Gtk::PACK_SHRINK);
            }
            line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
            line->pack_end(*Gtk::make_managed<MIcon>("chevron_right_rounded", 20), Gtk::PACK_SHRINK);
            row->add(*line);
            a11y::merge(*row, second.empty() ? item.title : item.title + ", " + second);
            const std::string key = item.key;
            row->signal_clicked().connect([this, alive, key] {
                if (alive && params_.onOpenItem) params_.onOpenItem(key);
            });
            body_.pack_start(*row, Gtk::PACK_SHRINK);
        }
    }
    if (!buttons.empty()) {
        auto* flow = Gtk::make_managed<Gtk::FlowBox>();
        flow->set_selection_mode(Gtk::SELECTION_NONE);
        flow->set_row_spacing(8);
        flow->set_column_spacing(8);
        flow->set_homogeneous(false);
        flow->set_max_children_per_line(6);
        bool firstButton = true;
        for (const MapAction& action : buttons) {
            auto* b = Gtk::make_managed<Gtk::Button>(mapActionLabel(action.type));
            b->set_size_request(48, 48);
            b->get_style_context()->add_class(firstButton ? "suggested-action" : "map-action-outlined");
            firstButton = false;
            a11y::setKey(*b, "map-action-" + std::string(mapActionWire(action.type)));
            const MapPinDetail detail = d;
            b->signal_clicked().connect([this, alive, detail, action] {
                if (alive && params_.onAction) params_.onAction(detail, action);
            });
            flow->add(*b);
            if (auto* child = b->get_parent()) child->set_can_focus(false);
        }
        body_.pack_start(*flow, Gtk::PACK_SHRINK);
    }
    if (referral) {
        ReferToPracticeButton::Params p;
        p.practiceName = d.title;
        p.referralFormUrl = referral->url;
        p.label = kReferToPracticeLabel;
        p.key = "space-refer-to-practice";
        auto* refer = Gtk::make_managed<ReferToPracticeButton>(p);
        const MapPinDetail detail = d;
        const MapAction action = *referral;
        // A release over its button records the tap; the press stays the button's.
        for (Gtk::Widget* child : refer->get_children())
            if (auto* button = dynamic_cast<Gtk::Button*>(child))
                button->signal_button_release_event().connect(
                    [this, alive, detail, action](GdkEventButton*) {
                        if (alive && params_.onAction) params_.onAction(detail, action);
                        return false;
                    },
                    false);
        body_.pack_start(*refer, Gtk::PACK_SHRINK);
    }
    a11y::setLiveRegion(body_);
    body_.show_all();
    focusAfterFrame(*header);
}

}  // namespace quorvane
