#include "app/views/shared/user/owner_card.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <cmath>
#include <cstdio>

#include "app/config/root/logger.h"
#include "app/config/router/records/main.h"
#include "app/providers/user/user_lookups.h"
#include "app/providers/user/visible_users_tracker.h"
#include "app/utils/date_utils.h"
#include "app/utils/extensions/text_ext.h"
#include "app/views/shared/images/cached_image.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/app_shimmer.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

Gtk::Label* ownerCardLabel(const std::string& text, double size, bool dim) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_halign(Gtk::ALIGN_START);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_lines(1);
    label->set_single_line_mode(true);
    auto attrs = Pango::AttrList();
    auto attr = Pango::Attribute::create_attr_size_absolute(static_cast<int>(size * PANGO_SCALE));
    attrs.insert(attr);
    label->set_attributes(attrs);
    if (dim) label->get_style_context()->add_class("dim-label");
    return label;
}

}  // namespace

OwnerCardChoice chooseOwnerCard(const std::optional<UserModel>& user, const std::optional<std::string>& uid,
                                const std::optional<std::string>& currentUid,
                                const std::optional<UserModel>& currentUser, const std::optional<UserModel>& cached) {
    OwnerCardChoice c;
    if (user) {
        c.kind = OwnerCardKind::member;
        c.member = user;
        c.key = "owner_card_direct_" + user->id.value_or("");
        return c;
    }
    if (uid && *uid == kAssistantMemberId) {
        c.kind = OwnerCardKind::assistant;
        return c;
    }
    if (uid && currentUid && *uid == *currentUid) {
        if (!currentUser) {
            c.kind = OwnerCardKind::placeholder;
            return c;
        }
        c.kind = OwnerCardKind::member;
        c.member = currentUser;
        c.key = "owner_card_current_" + *uid;
        return c;
    }
    if (!uid) {
        c.kind = OwnerCardKind::anonymous;
        return c;
    }
    c.lookup = true;
    if (cached) {
        c.kind = OwnerCardKind::member;
        c.member = cached;
        c.key = "owner_card_user_" + *uid;
        return c;
    }
    c.kind = OwnerCardKind::placeholder;
    c.fetch = true;
    return c;
}

OwnerCardMetrics& OwnerCardMetrics::shared() {
    static OwnerCardMetrics metrics;
    return metrics;
}

std::string OwnerCardMetrics::line() const {
    const std::int64_t total = hits + misses;
    std::string rate = "0";
    if (total > 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(hits) / static_cast<double>(total) * 100.0);
        rate = buf;
    }
    return "[OwnerCard] 📊 CACHE METRICS: " + rate + "% hit rate (" + std::to_string(total) +
           " total lookups: " + std::to_string(hits) + " hits, " + std::to_string(misses) + " misses)";
}

std::optional<std::string> OwnerCardMetrics::lineIfDue(platform::MonoTime now) {
    if (lastLine && now - *lastLine < std::chrono::seconds(5)) return std::nullopt;
    lastLine = now;
    return line();
}

std::string timeSinceShort(const platform::DateTime& createdAt, const platform::DateTime& now) {
    const auto diff = std::chrono::duration_cast<std::chrono::seconds>(now.toWallTime() - createdAt.toWallTime());
    const auto s = diff.count();
    if (s >= 86400) return std::to_string(s / 86400) + "d";
    if (s >= 3600) return std::to_string(s / 3600) + "h";
    if (s < 60) return "now";
    return std::to_string(s / 60) + "m";
}

OwnerCard::OwnerCard(Params params)
    : Glib::ObjectBase("QuorvaneOwnerCard"), params_(std::move(params)) {
    get_style_context()->add_class("owner-card");
    set_visible_window(false);
    if (params_.uid) set_name("owner_card_" + *params_.uid);
    set_margin_start(static_cast<int>(params_.padding.left));
    set_margin_top(static_cast<int>(params_.padding.top));
    set_margin_end(static_cast<int>(params_.padding.right));
    set_margin_bottom(static_cast<int>(params_.padding.bottom));
    signal_button_release_event().connect([this](GdkEventButton* e) {
        if (e->button != 1) return false;
        return activate();
    });
    // The scope is found once the card is in the tree (or at the latest when shown).
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        if (!watching_ && platform::ProviderScope::of(*this)) rebuild();
    });
    signal_map().connect([this] {
        if (!watching_ && platform::ProviderScope::of(*this)) rebuild();
    });
    rebuild();
}

OwnerCard::~OwnerCard() {
    lifetime_.end();
    memberWatch_.close();
}

void OwnerCard::setParams(Params params) {
    const auto idOf = [](const std::optional<UserModel>& u) { return u ? u->id : std::optional<std::string>(); };
    const bool sameMember = params.uid == params_.uid && idOf(params.user) == idOf(params_.user) &&
                            params.user.has_value() == params_.user.has_value();
    if (sameMember && !params.user && params.meta == params_.meta && params.metaDate == params_.metaDate &&
        params.highlightText == params_.highlightText)
        return;
    params_ = std::move(params);
    if (params_.uid) set_name("owner_card_" + *params_.uid);
    if (!sameMember) {
        memberWatch_.close();
        cached_.reset();
        fetchAsked_ = false;
        if (watching_) watchMember();
    }
    rebuild();
}

void OwnerCard::watchSources() {
    if (watching_) return;
    platform::ProviderContainer* c = platform::ProviderScope::of(*this);
    if (!c) return;
    watching_ = true;
    auto alive = lifetime_.token();
    // Only what this card's choice can reach is watched.
    if (params_.user || !params_.uid || *params_.uid == kAssistantMemberId) return;
    platform::ProviderBinding::keep(*this, platform::listen(*c, currentUserIdProvider,
                                                            [this, alive](const auto*, const auto& v) {
                                                                currentUid_ = v;
                                                                if (alive && content_) rebuild();
                                                            }));
    currentUid_ = platform::read(*c, currentUserIdProvider);
    platform::ProviderBinding::keep(*this, platform::listen(*c, currentUserProvider,
                                                            [this, alive](const auto*, const auto& v) {
                                                                currentUser_ = v;
                                                                if (alive && content_) rebuild();
                                                            }));
    currentUser_ = platform::read(*c, currentUserProvider);
    watchMember();
}

void OwnerCard::watchMember() {
    platform::ProviderContainer* c = platform::ProviderScope::of(*this);
    if (!c || params_.user || !params_.uid || *params_.uid == kAssistantMemberId || currentUid_ == params_.uid) return;
    auto alive = lifetime_.token();
    memberWatch_ = platform::listen(*c, userByIdProvider(*params_.uid), [this, alive](const auto*, const auto& v) {
        if (!alive) return;
        cached_ = v;
        if (content_) rebuild();
    });
    cached_ = platform::read(*c, userByIdProvider(*params_.uid));
}

void OwnerCard::rebuild() {
    watchSources();
    OwnerCardChoice choice = chooseOwnerCard(params_.user, params_.uid, currentUid_, currentUser_, cached_);
    if (choice.lookup && watching_) {
        auto& metrics = OwnerCardMetrics::shared();
        if (choice.member) {
            ++metrics.hits;
        } else {
            ++metrics.misses;
            // Counted always, formatted only for a reader: a feed builds thousands of these.
            if (Logger::enabled())
                debugPrint("[OwnerCard] 🔴 Cache MISS for user: " + *params_.uid + " (total misses: " +
                           std::to_string(metrics.misses) + ")");
        }
        if (Logger::enabled())
            if (auto line = metrics.lineIfDue(platform::EventLoop::current().now())) debugPrint(*line);
    }
    if (choice.fetch && watching_ && !fetchAsked_) {
        fetchAsked_ = true;
        auto alive = lifetime_.token();
        const std::string id = *params_.uid;
        platform::addPostFrameCallback([this, alive, id] {
            if (!alive) return;
            if (platform::ProviderContainer* c = platform::ProviderScope::of(*this))
                platform::notifier(*c, visibleUsersTrackerProvider)->addVisibleUsers({id});
        });
    }
    showCard(choice);
}

void OwnerCard::setContent(Gtk::Widget* content) {
    if (content_) platform::discardChild(*this, *content_);
    content_ = content;
    add(*content_);
    content_->show_all();
}

std::string OwnerCard::memberMeta(const UserModel& member) const {
    std::string meta;
    if (auto position = member.shownPositionLabel(); position && !position->empty()) meta = *position;
    std::optional<std::string> shown = params_.meta;
    if (params_.metaDate) {
        const platform::LoopClock clock(platform::EventLoop::current());
        const std::string date = formatShortDate(*params_.metaDate, clock);
        shown = shown && !shown->empty() ? *shown + " · " + date : date;
    }
    if (shown && !shown->empty()) meta += (meta.empty() ? "" : " · ") + *shown;
    return meta;
}

Gtk::Widget* OwnerCard::memberCard(const UserModel& member) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    CachedImageParams avatar = memberAvatarParams(member, params_.radius);
    avatar_ = Gtk::make_managed<CachedImage>(std::move(avatar));
    row->pack_start(*avatar_, Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
    column->set_valign(Gtk::ALIGN_CENTER);
    Gtk::Label* name = ownerCardLabel(member.displayName(), params_.titleFontSize, false);
    name_ = name;
    if (!params_.highlightText.empty()) name = HighlightString::highlightString(*name, params_.highlightText, this);
    column->pack_start(*name, Gtk::PACK_SHRINK);
    const std::string meta = memberMeta(member);
    meta_ = nullptr;
    if (!meta.empty()) {
        meta_ = ownerCardLabel(meta, params_.positionFontSize, true);
        column->pack_start(*meta_, Gtk::PACK_SHRINK);
    }
    row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    a11y::setName(*this, member.displayName() + (meta.empty() ? "" : ", " + meta));
    // A highlighted name is a label of its own: such a card is made anew.
    memberRow_ = params_.highlightText.empty() ? row : nullptr;
    memberColumn_ = column;
    return row;
}

void OwnerCard::rebindMemberCard(const UserModel& member) {
    avatar_->setParams(memberAvatarParams(member, params_.radius));
    name_->set_text(member.displayName());
    const std::string meta = memberMeta(member);
    if (meta.empty()) {
        delete meta_;
        meta_ = nullptr;
    } else if (meta_) {
        meta_->set_text(meta);
    } else {
        meta_ = ownerCardLabel(meta, params_.positionFontSize, true);
        memberColumn_->pack_start(*meta_, Gtk::PACK_SHRINK);
        meta_->show();
    }
    a11y::setName(*this, member.displayName() + (meta.empty() ? "" : ", " + meta));
}

Gtk::Widget* OwnerCard::fixedCard(const std::string& asset, const std::string& name, const std::string& meta,
                                  bool aiBadge) {
    memberRow_ = memberColumn_ = nullptr;
    avatar_ = nullptr;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    CachedImageParams avatar;
    avatar.fallbackAsset = asset;
    avatar.radius = params_.radius;
    avatar.excludeFromSemantics = true;
    row->pack_start(*Gtk::make_managed<CachedImage>(std::move(avatar)), Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* nameRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    name_ = ownerCardLabel(name, params_.titleFontSize, false);
    nameRow->pack_start(*name_, Gtk::PACK_SHRINK);
    if (aiBadge) {
        auto* badge = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 2);
        badge->set_name("owner_card_ai_badge");
        badge->get_style_context()->add_class("m-chip");
        badge->pack_start(*Gtk::make_managed<MIcon>("auto_awesome", 10), Gtk::PACK_SHRINK);
        badge->pack_start(*ownerCardLabel("AI", 9, false), Gtk::PACK_SHRINK);
        nameRow->pack_start(*badge, Gtk::PACK_SHRINK);
    }
    column->pack_start(*nameRow, Gtk::PACK_SHRINK);
    meta_ = ownerCardLabel(meta, params_.positionFontSize, true);
    column->pack_start(*meta_, Gtk::PACK_SHRINK);
    row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    a11y::setName(*this, name + ", " + meta);
    return row;
}

Gtk::Widget* OwnerCard::placeholderCard() {
    memberRow_ = memberColumn_ = nullptr;
    avatar_ = nullptr;
    name_ = meta_ = nullptr;
    return Gtk::make_managed<MemberRowShimmer>(static_cast<int>(2 * params_.radius), params_.radius);
}

void OwnerCard::showCard(const OwnerCardChoice& choice) {
    const std::string previousKey = cardKey_;
    const OwnerCardKind previousKind = shownKind_;
    shownKind_ = choice.kind;
    cardKey_ = choice.key;
    navigateTo_.reset();
    if (content_ && previousKind == choice.kind && previousKey == choice.key && choice.kind != OwnerCardKind::member)
        return;
    Gtk::Widget* content = nullptr;
    switch (choice.kind) {
    case OwnerCardKind::member:
        // A card showing a member shows the next one in the widgets it has
        // (a highlighted name is a label of its own, made anew).
        if (previousKind == OwnerCardKind::member && memberRow_ && content_ == memberRow_ &&
            params_.highlightText.empty()) {
            rebindMemberCard(*choice.member);
            content_->set_name(choice.key);
            if (params_.allowNavigation && choice.member->id) navigateTo_ = *choice.member->id;
            return;
        }
        content = memberCard(*choice.member);
        content->set_name(choice.key);
        if (params_.allowNavigation && choice.member->id) navigateTo_ = *choice.member->id;
        break;
    case OwnerCardKind::assistant:
        content = fixedCard("assets/images/veska.png", "Veska", "AI Dental Assistant", true);
        break;
    case OwnerCardKind::anonymous:
        content = fixedCard(kDefaultProfileAsset, "Anonymous", "No Position", false);
        break;
    case OwnerCardKind::placeholder:
        content = placeholderCard();
        break;
    }
    setContent(content);
}

bool OwnerCard::activate() {
    if (!navigateTo_) return false;
    if (platform::Router* r = platform::routerOf(*this)) {
        PublicProfilePageRoute route;
        route.uid = *navigateTo_;
        route.push(*r).ignore();
    }
    return true;
}

std::string OwnerCard::nameText() const { return name_ ? name_->get_text() : ""; }
std::string OwnerCard::metaText() const { return meta_ ? meta_->get_text() : ""; }

std::string PostableAuthorHeader::kindIcon(PostKind kind) {
    switch (static_cast<PostKind::Value>(kind)) {
    case PostKind::cases:
        return "medical_services";
    case PostKind::articles:
        return "article";
    case PostKind::text:
        return "format_quote";
    case PostKind::promoted:
        return "star_outline";
    case PostKind::poll:
        return "poll";
    }
    return "article";
}

namespace {

Gtk::Widget* ownerKindChip(const std::string& icon) {
    auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    chip->set_name("owner_card_kind_chip");
    chip->get_style_context()->add_class("m-chip");
    chip->set_valign(Gtk::ALIGN_CENTER);
    auto* mark = Gtk::make_managed<MIcon>(icon, 14);
    mark->set_name(icon);
    chip->pack_start(*mark, Gtk::PACK_SHRINK);
    return chip;
}

}  // namespace

OwnerCard::Params PostableAuthorHeader::cardParams(const Params& params) {
    OwnerCard::Params card;
    card.uid = params.ownerId;
    card.highlightText = params.highlightText;
    card.metaDate = params.createdAt;
    return card;
}

PostableAuthorHeader::PostableAuthorHeader(Params params)
    : Glib::ObjectBase("QuorvanePostableAuthorHeader"), Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, params.stacked ? 4 : 8) {
    card_ = Gtk::make_managed<OwnerCard>(cardParams(params));
    set_margin_start(static_cast<int>(params.horizontalPadding));
    set_margin_end(static_cast<int>(params.horizontalPadding));
    pack_start(*card_, Gtk::PACK_EXPAND_WIDGET);
    chip_ = ownerKindChip(kindIcon(params.kind));
    pack_start(*chip_, Gtk::PACK_SHRINK);
}

void PostableAuthorHeader::setParams(const Params& params) {
    set_spacing(params.stacked ? 4 : 8);
    card_->setParams(cardParams(params));
    const std::string icon = kindIcon(params.kind);
    for (Gtk::Widget* mark : static_cast<Gtk::Box*>(chip_)->get_children()) {
        if (mark->get_name() == icon) continue;
        static_cast<MIcon*>(mark)->setIcon(icon);
        mark->set_name(icon);
    }
}

TextPostAuthorHeader::TextPostAuthorHeader(Params params)
    : Glib::ObjectBase("QuorvaneTextPostAuthorHeader"), Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
    OwnerCard::Params card;
    card.uid = params.ownerId;
    card_ = Gtk::make_managed<OwnerCard>(std::move(card));
    pack_start(*card_, Gtk::PACK_EXPAND_WIDGET);
    const platform::LoopClock clock(platform::EventLoop::current());
    time_ = ownerCardLabel(timeSinceShort(params.createdAt, clock.now()), 11, true);
    pack_start(*time_, Gtk::PACK_SHRINK);
    if (params.editedAt) {
        edited_ = true;
        pencil_ = Gtk::make_managed<MIcon>("edit", 12);
        pencil_->set_name("text_post_edited");
        pack_start(*pencil_, Gtk::PACK_SHRINK);
    }
    pack_start(*ownerKindChip("format_quote"), Gtk::PACK_SHRINK);
}

void TextPostAuthorHeader::setParams(const Params& params) {
    OwnerCard::Params card;
    card.uid = params.ownerId;
    card_->setParams(std::move(card));
    const platform::LoopClock clock(platform::EventLoop::current());
    time_->set_text(timeSinceShort(params.createdAt, clock.now()));
    edited_ = params.editedAt.has_value();
    if (edited_ && !pencil_) {
        pencil_ = Gtk::make_managed<MIcon>("edit", 12);
        pencil_->set_name("text_post_edited");
        pack_start(*pencil_, Gtk::PACK_SHRINK);
        reorder_child(*pencil_, 2);
        pencil_->show_all();
    } else if (!edited_ && pencil_) {
        delete pencil_;
        pencil_ = nullptr;
    }
}

std::string TextPostAuthorHeader::timeText() const { return time_->get_text(); }

}  // namespace quorvane
