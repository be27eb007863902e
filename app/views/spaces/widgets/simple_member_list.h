#pragma once
// A space's members: the header with the count, then up to 50 rows laid out
// in place or, beyond that, a 400-pixel scrolling list built lazily. Each
// row names the member, tells what the member is to the space and, for a
// viewer who may manage it, carries the role menu. A row opens the
// member's public profile.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/space/enriched_space_member.h"
#include "app/models/space/space_model.h"
#include "app/views/spaces/widgets/member_list_rules.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider.h"

namespace platform {
class ProviderContainer;
class VirtualList;
}  // namespace platform

namespace quorvane {

// The vertical-dots menu of one member; nothing at all when it offers
// nothing.
class MemberRoleMenu : public Gtk::Box {
public:
    struct Params {
        SpaceModel space;
        std::string userId;
        std::string role;
        std::string name;
        bool ancestorAdmin = false;
    };
    MemberRoleMenu(platform::ProviderContainer& container, Params params);
    ~MemberRoleMenu() override;

    const std::vector<MemberRoleAction>& offered() const { return offered_; }
    // Confirms, then changes or removes; the snackbar tells how it went.
    platform::Future<void> perform(MemberRoleAction action);

    static std::string removeConfirmBody(const std::string& name, const std::string& spaceName) {
        return memberRemoveConfirmBody(name, spaceName);
    }

private:
    void offer(const std::optional<std::string>& signedIn);
    platform::Future<void> changeRole(MemberRoleAction action);
    platform::Future<void> remove();

    platform::ProviderContainer& container_;
    Params params_;
    std::vector<MemberRoleAction> offered_;
    Gtk::Button* button_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

class SimpleMemberList : public Gtk::Box {
public:
    struct Params {
        std::string spaceId;
        // Given: every row carries a role menu.
        std::optional<SpaceModel> space;
        bool ancestorAdmin = false;
        bool showRoleLine = false;
        std::optional<std::string> setupAdminOwnerId;
        bool organizationOwned = false;
    };
    static constexpr std::size_t kInPlaceLimit = 50;
    static constexpr int kScrollHeight = 400;

    SimpleMemberList(platform::ProviderContainer& container, Params params);
    ~SimpleMemberList() override;

    static std::vector<EnrichedSpaceMember> sortedForDisplay(const std::vector<EnrichedSpaceMember>& rows) {
        return sortMembersForDisplay(rows);
    }

    // Tests: the lazily built list when there are more than 50 rows.
    platform::VirtualList* scrolling() const { return virtual_; }

private:
    void showRows(const std::vector<EnrichedSpaceMember>& rows);
    Gtk::Widget* buildRow();
    void bindRow(Gtk::Widget& row, const EnrichedSpaceMember& member);

    platform::ProviderContainer& container_;
    Params params_;
    std::vector<EnrichedSpaceMember> rows_;
    std::optional<std::vector<EnrichedSpaceMember>> shown_;
    platform::VirtualList* virtual_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// The space page's list: the rows carry their menus when the viewer may
// manage the space or, for a subspace, is owner or admin of an ancestor
// (known once the viewer's spaces are loaded).
class SpaceMembersSection : public Gtk::Box {
public:
    SpaceMembersSection(platform::ProviderContainer& container, SpaceModel space, bool manage, std::string viewerId,
                        bool organizationOwned);
    SimpleMemberList* list() const { return list_; }

private:
    void build(bool ancestorAdmin);

    platform::ProviderContainer& container_;
    SpaceModel space_;
    bool manage_;
    bool organizationOwned_;
    std::optional<bool> ancestorAdmin_;
    SimpleMemberList* list_ = nullptr;
};

}  // namespace quorvane
