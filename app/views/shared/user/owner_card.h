#pragma once
// The small "who" line of posts, cases, polls and chats: a round avatar,
// the member's name and a meta line of position and caller text. Resolves
// a member from an id through the user caches, shimmers while the member
// loads, has cards of its own for the assistant and for no owner, and opens
// the member's public profile when tapped. The two author headers of the
// post tiles are built on it.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/models/enums/post_kind.h"
#include "app/models/user/user_model.h"
#include "app/utils/edge_insets.h"
#include "platform/async/event_loop.h"
#include "platform/time/date_time.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

class CachedImage;

inline constexpr const char* kAssistantMemberId = "d47428a4-e32a-45ae-b5c2-49257e32186a";

enum class OwnerCardKind { member, assistant, anonymous, placeholder };

struct OwnerCardChoice {
    OwnerCardKind kind = OwnerCardKind::anonymous;
    std::optional<UserModel> member;
    // The identity key of the member card ("owner_card_direct_" + id, ...).
    std::string key;
    // Counted as a lookup of the users cache (hit or miss).
    bool lookup = false;
    // The member is to be fetched after the frame.
    bool fetch = false;
};

// First match wins: the given record, the assistant's id, the signed-in
// member, no id, else the users cache.
OwnerCardChoice chooseOwnerCard(const std::optional<UserModel>& user, const std::optional<std::string>& uid,
                                const std::optional<std::string>& currentUid,
                                const std::optional<UserModel>& currentUser, const std::optional<UserModel>& cached);

// The card's process-wide cache counters and the 5-second metrics line.
struct OwnerCardMetrics {
    std::int64_t hits = 0;
    std::int64_t misses = 0;
    std::optional<platform::MonoTime> lastLine;
    static OwnerCardMetrics& shared();
    // "[OwnerCard] 📊 CACHE METRICS: 66.7% hit rate (3 total lookups: 2 hits, 1 misses)"
    std::string line() const;
    // The line when at least 5 s passed since the last one (or none was written).
    std::optional<std::string> lineIfDue(platform::MonoTime now);
};

// "3d", "5h", "now" or "12m" from the whole time since `createdAt`.
std::string timeSinceShort(const platform::DateTime& createdAt, const platform::DateTime& now);

class OwnerCard : public Gtk::EventBox {
public:
    struct Params {
        std::optional<UserModel> user;
        std::optional<std::string> uid;
        bool allowNavigation = true;
        EdgeInsets padding = EdgeInsets::all(6);
        double radius = 16;
        double titleFontSize = 13;
        double positionFontSize = 10;
        std::string highlightText;
        std::optional<std::string> meta;
        // Shown after `meta` as a short date, formatted only when a member's
        // card shows it (most cards of a page wait for their member first).
        std::optional<platform::DateTime> metaDate;
    };
    explicit OwnerCard(Params params);
    ~OwnerCard() override;

    OwnerCardKind shownKind() const { return shownKind_; }
    // The identity key of the card on show.
    const std::string& cardKey() const { return cardKey_; }
    std::string nameText() const;
    std::string metaText() const;
    // Opens the profile as a tap would; false when this card does not navigate.
    bool activate();
    // Shows another member in this card (a kept tile shown for another post).
    void setParams(Params params);

private:
    void rebuild();
    void watchSources();
    void watchMember();
    void showCard(const OwnerCardChoice& choice);
    Gtk::Widget* memberCard(const UserModel& member);
    // The member card on show made to show `member`: its avatar, name and
    // meta lines given the member's.
    void rebindMemberCard(const UserModel& member);
    std::string memberMeta(const UserModel& member) const;
    Gtk::Widget* fixedCard(const std::string& asset, const std::string& name, const std::string& meta, bool aiBadge);
    Gtk::Widget* placeholderCard();
    void setContent(Gtk::Widget* content);

    Params params_;
    std::optional<std::string> currentUid_;
    std::optional<UserModel> currentUser_;
    std::optional<UserModel> cached_;
    bool watching_ = false;
    bool fetchAsked_ = false;
    OwnerCardKind shownKind_ = OwnerCardKind::placeholder;
    std::string cardKey_;
    std::optional<std::string> navigateTo_;
    Gtk::Widget* content_ = nullptr;
    Gtk::Label* name_ = nullptr;
    Gtk::Label* meta_ = nullptr;
    // The parts of the member card on show (none for the other cards).
    Gtk::Box* memberRow_ = nullptr;
    Gtk::Box* memberColumn_ = nullptr;
    CachedImage* avatar_ = nullptr;
    // The member's own entry in the users cache, closed when the card shows another.
    platform::ProviderSubscription memberWatch_;
    platform::WidgetLifetime lifetime_;
};

class PostableAuthorHeader : public Gtk::Box {
public:
    struct Params {
        std::string ownerId;
        PostKind kind = PostKind::cases;
        std::optional<platform::DateTime> createdAt;
        std::string highlightText;
        double horizontalPadding = 0;
        bool stacked = false;
    };
    explicit PostableAuthorHeader(Params params);
    // The same header for another post.
    void setParams(const Params& params);
    OwnerCard* card() const { return card_; }
    // The icon of the kind's chip.
    static std::string kindIcon(PostKind kind);

private:
    static OwnerCard::Params cardParams(const Params& params);
    OwnerCard* card_ = nullptr;
    Gtk::Widget* chip_ = nullptr;
};

class TextPostAuthorHeader : public Gtk::Box {
public:
    struct Params {
        std::string ownerId;
        platform::DateTime createdAt;
        std::optional<platform::DateTime> editedAt;
    };
    explicit TextPostAuthorHeader(Params params);
    // The same header for another post.
    void setParams(const Params& params);
    OwnerCard* card() const { return card_; }
    std::string timeText() const;
    bool showsEdited() const { return edited_; }

private:
    OwnerCard* card_ = nullptr;
    Gtk::Label* time_ = nullptr;
    Gtk::Widget* pencil_ = nullptr;
    bool edited_ = false;
};

}  // namespace quorvane
