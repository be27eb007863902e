#include "app/views/spaces/widgets/simple_member_list.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <initializer_list>
#include <map>

#include "app/config/router/records/users.h"
#include "app/models/user/user_model.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/user/credential_pills.h"
#include "app/views/shared/user/position_pill.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/spaces/controller/spaces_mutations.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "app/views/spaces/widgets/spaces_styles.h"
#include "app/utils/unicode_text.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/state_views.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/ui_styles.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {

namespace {

const char* const kMemberListCss =
    ".member-list-header { font-weight: 700; font-size: 15px; }\n"
    ".member-row { padding: 6px 8px; border-radius: 10px; }\n"
    ".member-row-name { font-weight: 500; }\n"
    ".member-row-muted { color: @on_surface_variant; font-size: 12px; }\n"
    ".member-verified { color: @primary; }\n"
    ".member-role-line { font-size: 11px; font-weight: 700; }\n"
    ".member-role-line.owner, .member-role-line.setup-admin { color: @primary; }\n"
    ".member-role-line.admin { color: @secondary; }\n"
    ".member-role-line.member { color: @tertiary; }\n"
    ".member-role-line.viewer { color: @outline; }\n"
    ".member-action-remove { color: @error; }\n";

void ensureMemberListStyles() {
    static bool done = false;
    if (done) return;
    ensureSpacesStyles();
    done = platform::addStylesAboveTheme(kMemberListCss);
}

void memberListSnackbar(Gtk::Widget& near, const std::string& text, bool error = false) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(near);
    if (!host) host = platform::SnackbarHost::root();
    if (!host) return;
    platform::SnackbarOptions options;
    options.message = text;
    (void)error;
    host->showSnackbar(std::move(options));
}

const char* memberRoleToneClass(MemberRoleTone tone) {
    switch (tone) {
        case MemberRoleTone::owner: return "owner";
        case MemberRoleTone::setupAdmin: return "setup-admin";
        case MemberRoleTone::admin: return "admin";
        case MemberRoleTone::member: return "member";
        case MemberRoleTone::viewer: return "viewer";
    }
    return "member";
}

const char* memberRoleToneIcon(MemberRoleTone tone) {
    switch (tone) {
        case MemberRoleTone::owner: return "star";
        case MemberRoleTone::setupAdmin: return "build_circle_outlined";
        case MemberRoleTone::admin: return "admin_panel_settings";
        case MemberRoleTone::member: return "person";
        case MemberRoleTone::viewer: return "visibility";
    }
    return "person";
}

const char* memberActionIcon(MemberRoleAction action) {
    switch (action) {
        case MemberRoleAction::makeAdmin: return "security-high-symbolic";
        case MemberRoleAction::removeAdmin: return "security-low-symbolic";
        case MemberRoleAction::removeFromSpace: return "list-remove-symbolic";
    }
    return "";
}

const char* memberActionId(MemberRoleAction action) {
    switch (action) {
        case MemberRoleAction::makeAdmin: return "make-admin";
        case MemberRoleAction::removeAdmin: return "remove-admin";
        case MemberRoleAction::removeFromSpace: return "remove-from-space";
    }
    return "";
}

void memberListClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
}

// One member's row: a flat button that opens the profile, and the menu.
// Its parts are made once; a row reused for another member only takes new
// texts (the avatar and the pills are made anew).
class SpaceMemberListRow : public Gtk::Box {
public:
    SpaceMemberListRow() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
        get_style_context()->add_class("member-row");
        open_.set_relief(Gtk::RELIEF_NONE);
        open_.set_hexpand(true);
        open_.add(content_);
        content_.pack_start(avatar_, Gtk::PACK_SHRINK);
        texts_.set_valign(Gtk::ALIGN_CENTER);
        name_.set_name("member-row-name");
        name_.get_style_context()->add_class("member-row-name");
        name_.set_ellipsize(Pango::ELLIPSIZE_END);
        name_.set_halign(Gtk::ALIGN_START);
        nameLine_.pack_start(name_, Gtk::PACK_SHRINK);
        badge_.set_name("member-row-verified");
        badge_.get_style_context()->add_class("member-verified");
        badge_.set_tooltip_text("Licensed dentist");
        a11y::setName(badge_, "Licensed dentist");
        nameLine_.pack_start(badge_, Gtk::PACK_SHRINK);
        texts_.pack_start(nameLine_, Gtk::PACK_SHRINK);
        role_.set_name("member-row-role");
        role_.get_style_context()->add_class("member-role-line");
        roleText_.get_style_context()->add_class("member-role-line");
        role_.pack_start(roleIcon_, Gtk::PACK_SHRINK);
        role_.pack_start(roleText_, Gtk::PACK_SHRINK);
        texts_.pack_start(role_, Gtk::PACK_SHRINK);
        secondary_.set_name("member-row-secondary");
        secondary_.get_style_context()->add_class("member-row-muted");
        secondary_.set_ellipsize(Pango::ELLIPSIZE_END);
        secondary_.set_halign(Gtk::ALIGN_START);
        texts_.pack_start(secondary_, Gtk::PACK_SHRINK);
        pills_.set_name("member-row-pills");
        texts_.pack_start(pills_, Gtk::PACK_SHRINK);
        content_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
        pack_start(open_, Gtk::PACK_EXPAND_WIDGET);
        pack_end(trailing_, Gtk::PACK_SHRINK);
        // Shown per member, whatever shows the list.
        for (Gtk::Widget* optional : std::initializer_list<Gtk::Widget*>{&badge_, &role_, &secondary_, &pills_})
            optional->set_no_show_all(true);
        roleIcon_.show();
        roleText_.show();
        show_all();
        open_.signal_clicked().connect([this] {
            if (userId_.empty()) return;
            platform::Router* router = platform::routerOf(*this);
            if (!router) return;
            PublicProfilePageRoute route;
            route.uid = userId_;
            route.push(*router).ignore();
        });
    }
    void setRoleTone(const char* tone) {
        for (const char* t : {"owner", "setup-admin", "admin", "member", "viewer"}) {
            role_.get_style_context()->remove_class(t);
            roleText_.get_style_context()->remove_class(t);
        }
        role_.get_style_context()->add_class(tone);
        roleText_.get_style_context()->add_class(tone);
    }
    Gtk::Button& opener() { return open_; }
    std::string userId_;
    platform::ProviderSubscription lookup_;

    Gtk::Button open_;
    Gtk::Box content_{Gtk::ORIENTATION_HORIZONTAL, 10};
    Gtk::Box avatar_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Box nameLine_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Label name_;
    MIcon badge_{"verified", 16};
    Gtk::Box role_{Gtk::ORIENTATION_HORIZONTAL, 4};
    MIcon roleIcon_{"person", 14};
    Gtk::Label roleText_;
    Gtk::Label secondary_;
    Gtk::Box pills_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Box trailing_{Gtk::ORIENTATION_HORIZONTAL, 0};
};

}  // namespace

// ---------------------------------------------------------------------------
// MemberRoleMenu

MemberRoleMenu::MemberRoleMenu(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), container_(container), params_(std::move(params)) {
    ensureMemberListStyles();
    set_name("member-actions-" + params_.userId);
    // Seen only while it offers something.
    set_no_show_all(true);
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, currentUIDAsyncProvider,
                                     [this, alive](const platform::AsyncValue<std::string>& value) {
                                         if (!alive) return;
                                         const std::string* uid = value.valueOrNull();
                                         offer(uid ? std::optional<std::string>(*uid) : std::nullopt);
                                     });
}

MemberRoleMenu::~MemberRoleMenu() { lifetime_.end(); }

void MemberRoleMenu::offer(const std::optional<std::string>& signedIn) {
    std::vector<MemberRoleAction> next =
        memberRoleActionsFor(params_.role, params_.userId, params_.space, params_.ancestorAdmin, signedIn);
    if (next == offered_ && (button_ != nullptr) == !next.empty()) return;
    offered_ = std::move(next);
    if (button_) {
        gtk_widget_destroy(GTK_WIDGET(button_->gobj()));
        button_ = nullptr;
    }
    if (offered_.empty()) {
        hide();
        return;
    }
    button_ = Gtk::make_managed<Gtk::Button>();
    button_->set_name("member-actions-button-" + params_.userId);
    button_->set_relief(Gtk::RELIEF_NONE);
    button_->set_tooltip_text("Member actions");
    a11y::setName(*button_, "Member actions");
    button_->add(*Gtk::make_managed<MIcon>("more_vert", 20));
    auto alive = lifetime_.token();
    button_->signal_clicked().connect([this, alive] {
        if (!alive || !button_) return;
        std::vector<platform::MenuItem> items;
        for (MemberRoleAction a : offered_) {
            platform::MenuItem item;
            item.id = memberActionId(a);
            item.label = std::string(memberRoleActionLabel(a));
            item.destructive = a == MemberRoleAction::removeFromSpace;
            item.name = std::string("member-action-") + memberActionId(a);
            item.icon = memberActionIcon(a);
            items.push_back(std::move(item));
        }
        auto picking = platform::showPopoverMenu(*button_, std::move(items));
        picking.onResult([this, alive](const std::optional<std::string>* picked, std::exception_ptr) {
            if (!alive || !picked || !*picked) return;
            for (MemberRoleAction a : offered_)
                if (**picked == memberActionId(a)) perform(a).ignore();
        });
        picking.ignore();
    });
    pack_start(*button_, Gtk::PACK_SHRINK);
    button_->show_all();
    show();
}

platform::Future<void> MemberRoleMenu::perform(MemberRoleAction action) {
    if (action == MemberRoleAction::removeFromSpace) return remove();
    return changeRole(action);
}

platform::Future<void> MemberRoleMenu::changeRole(MemberRoleAction action) {
    auto alive = lifetime_.token();
    const std::string name = params_.name;
    const std::string spaceName = params_.space.name;
    CDialog dialog;
    dialog.type = DialogType::confirmation;
    dialog.closesWithContext = true;
    dialog.confirmLabel = std::string(memberRoleActionLabel(action));
    if (action == MemberRoleAction::makeAdmin) {
        dialog.title = "Make " + name + " an admin?";
        dialog.content = "Admins can approve join requests, invite and remove members, and manage " + spaceName + ".";
    } else {
        dialog.title = "Remove admin?";
        dialog.content = name + " will stay a member of " + spaceName + " but will no longer be able to manage it.";
    }
    auto asking = dialog.show(*this);
    const bool yes = co_await std::move(asking);
    if (!yes || !alive) co_return;
    platform::ProviderContainer* c = &container_;
    platform::ProviderSubscription holding = platform::listen(*c, spacesMutationsProvider, [](const auto*, const auto&) {});
    std::string message;
    try {
        auto changing = platform::notifier(*c, spacesMutationsProvider)
                            ->changeMemberRole(params_.space.id, params_.userId,
                                               std::string(*memberRoleActionRole(action)));
        const std::optional<std::string> refusal = co_await std::move(changing);
        if (refusal) message = *refusal;
        else if (action == MemberRoleAction::makeAdmin) message = name + " is now an admin.";
        else message = name + " is no longer an admin.";
    } catch (...) {
        message = "Could not change the role. Please try again.";
    }
    holding.close();
    if (!alive) co_return;
    memberListSnackbar(*this, message);
}

platform::Future<void> MemberRoleMenu::remove() {
    auto alive = lifetime_.token();
    const std::string name = params_.name;
    const std::string spaceName = params_.space.name;
    CDialog dialog;
    dialog.type = DialogType::deleteConfirmation;
    dialog.closesWithContext = true;
    dialog.confirmLabel = std::string("Remove");
    dialog.title = "Remove " + name + " from " + spaceName + "?";
    dialog.content = removeConfirmBody(name, spaceName);
    auto asking = dialog.show(*this);
    const bool yes = co_await std::move(asking);
    if (!yes || !alive) co_return;
    platform::ProviderContainer* c = &container_;
    platform::ProviderSubscription holding = platform::listen(*c, spacesMutationsProvider, [](const auto*, const auto&) {});
    bool removed = false;
    try {
        auto removing = platform::notifier(*c, spacesMutationsProvider)->removeMember(params_.space.id, params_.userId);
        removed = co_await std::move(removing);
    } catch (...) {
        removed = false;
    }
    holding.close();
    if (!alive) co_return;
    memberListSnackbar(*this, removed ? name + " was removed from " + spaceName + "."
                                      : "Could not remove " + name + ". Please try again.",
                       !removed);
}

// ---------------------------------------------------------------------------
// SimpleMemberList

SimpleMemberList::SimpleMemberList(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), container_(container), params_(std::move(params)) {
    ensureMemberListStyles();
    set_name("simple-member-list");
    set_margin_start(16);
    set_margin_end(16);
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(
        *this, container_, spaceDetailMembersProvider(params_.spaceId),
        [this, alive](const platform::AsyncValue<std::vector<EnrichedSpaceMember>>& value) {
            if (!alive) return;
            const auto* rows = value.valueOrNull();
            if (rows && !(value.hasError() && !value.isLoading())) {
                showRows(*rows);
                return;
            }
            shown_.reset();
            virtual_ = nullptr;
            memberListClear(*this);
            if (value.hasError()) {
                ErrorStateView::Params p;
                p.title = "Couldn't load members";
                p.error = value.error();
                p.icon = "error_outline";
                p.retryLabel = "Retry";
                p.onRetry = [this, alive] {
                    if (alive) platform::invalidate(container_, spaceDetailMembersProvider(params_.spaceId));
                };
                auto* error = Gtk::make_managed<ErrorStateView>(std::move(p));
                error->set_name("member-list-error");
                pack_start(*error, Gtk::PACK_SHRINK);
            } else {
                auto* spinner = Gtk::make_managed<Gtk::Spinner>();
                spinner->set_name("member-list-loading");
                spinner->set_halign(Gtk::ALIGN_CENTER);
                spinner->start();
                pack_start(*spinner, Gtk::PACK_SHRINK);
            }
            show_all();
        });
}

SimpleMemberList::~SimpleMemberList() { lifetime_.end(); }

void SimpleMemberList::showRows(const std::vector<EnrichedSpaceMember>& received) {
    if (shown_ && *shown_ == received) return;
    shown_ = received;
    rows_ = sortedForDisplay(received);
    virtual_ = nullptr;
    memberListClear(*this);
    auto* header = Gtk::make_managed<Gtk::Label>("Members (" + std::to_string(received.size()) + ")");
    header->set_name("member-list-header");
    header->set_halign(Gtk::ALIGN_START);
    header->get_style_context()->add_class("member-list-header");
    pack_start(*header, Gtk::PACK_SHRINK);
    if (rows_.empty()) {
        MEmptyState::Params p;
        p.title = "No members found";
        p.message = "This space doesn't have any active members yet.";
        p.icon = "people";
        auto* empty = Gtk::make_managed<MEmptyState>(std::move(p));
        empty->set_name("member-list-empty");
        pack_start(*empty, Gtk::PACK_SHRINK);
    } else if (rows_.size() <= kInPlaceLimit) {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        column->set_name("member-list-rows");
        for (const EnrichedSpaceMember& m : rows_) {
            Gtk::Widget* row = buildRow();
            bindRow(*row, m);
            column->pack_start(*row, Gtk::PACK_SHRINK);
        }
        pack_start(*column, Gtk::PACK_SHRINK);
    } else {
        auto byKey = std::make_shared<std::map<std::string, std::size_t>>();
        std::vector<std::string> keys;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            keys.push_back(std::to_string(i) + ":" + rows_[i].userId);
            (*byKey)[keys.back()] = i;
        }
        auto alive = lifetime_.token();
        platform::VirtualList::RowBuilder builder;
        builder.typeOf = [](const std::string&) { return 0; };
        builder.create = [this, alive](int) -> Gtk::Widget* { return alive ? buildRow() : nullptr; };
        builder.bind = [this, alive, byKey](Gtk::Widget& row, const std::string& key) {
            if (!alive) return;
            auto found = byKey->find(key);
            if (found != byKey->end() && found->second < rows_.size()) bindRow(row, rows_[found->second]);
        };
        builder.estimatedHeight = [](int) { return 56.0; };
        builder.accessibleName = [this, byKey](const std::string& key) -> std::string {
            auto found = byKey->find(key);
            if (found == byKey->end() || found->second >= rows_.size()) return {};
            return memberRowIdentity(rows_[found->second], std::nullopt).name;
        };
        platform::VirtualList::Options options;
        options.accessibleName = "Members";
        virtual_ = platform::VirtualList::create(std::move(builder), options);
        auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroll->set_name("member-list-scroll");
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroll->set_size_request(-1, kScrollHeight);
        scroll->add(virtual_->widget());
        pack_start(*scroll, Gtk::PACK_SHRINK);
        virtual_->setKeys(std::move(keys));
    }
    show_all();
}

Gtk::Widget* SimpleMemberList::buildRow() { return Gtk::make_managed<SpaceMemberListRow>(); }

void SimpleMemberList::bindRow(Gtk::Widget& widget, const EnrichedSpaceMember& member) {
    auto* row = dynamic_cast<SpaceMemberListRow*>(&widget);
    if (!row) return;
    row->userId_ = member.userId;
    row->set_name("member-row-" + member.userId);
    row->lookup_.close();
    auto fill = [this, row, member](const std::optional<UserModel>& looked) {
        const MemberRowIdentity id = memberRowIdentity(member, looked);
        memberListClear(row->avatar_);
        CachedImageParams image;
        image.imageUrl = id.photoUrl;
        image.photo = id.photo;
        image.radius = 20;
        image.tier = ImageTier::thumb;
        image.avatarSeed = member.userId;
        image.avatarInitials = id.initials;
        image.excludeFromSemantics = true;
        auto* avatar = Gtk::make_managed<CachedImage>(std::move(image));
        row->avatar_.pack_start(*avatar, Gtk::PACK_SHRINK);
        avatar->show_all();

        row->name_.set_text(id.name);
        std::string accessible = id.name;
        row->badge_.set_visible(member.isLicensedDentist);
        if (member.isLicensedDentist) accessible += ", Licensed dentist";
        row->role_.set_visible(params_.showRoleLine);
        if (params_.showRoleLine) {
            const MemberRoleLine line =
                memberRoleLine(member.role, member.userId, params_.organizationOwned, params_.setupAdminOwnerId);
            row->setRoleTone(memberRoleToneClass(line.tone));
            row->roleIcon_.setIcon(memberRoleToneIcon(line.tone));
            row->roleText_.set_text(line.text);
            accessible += ", " + line.text;
        }
        const std::string secondary = memberSecondaryLine(member, id.position, params_.organizationOwned);
        row->secondary_.set_text(secondary);
        row->secondary_.set_visible(!secondary.empty());
        if (!secondary.empty()) accessible += ", " + secondary;

        std::optional<std::string> title;
        if (member.spaceRelationship) title = member.spaceRelationship->title;
        const bool titled = title && !text::isBlank(*title);
        if (!row->pills_.get_children().empty()) memberListClear(row->pills_);
        if (titled) row->pills_.pack_start(*Gtk::make_managed<PositionPill>(title), Gtk::PACK_SHRINK);
        if (member.isQuorvaneTeam) {
            CredentialPills::Params cp;
            cp.quorvaneTeam = true;
            cp.compact = true;
            row->pills_.pack_start(*Gtk::make_managed<CredentialPills>(cp), Gtk::PACK_SHRINK);
        }
        row->pills_.set_visible(titled || member.isQuorvaneTeam);
        for (Gtk::Widget* pill : row->pills_.get_children()) pill->show_all();
        a11y::setName(row->opener(), accessible);

        if (!row->trailing_.get_children().empty()) memberListClear(row->trailing_);
        if (params_.space) {
            MemberRoleMenu::Params mp;
            mp.space = *params_.space;
            mp.userId = member.userId;
            mp.role = member.role;
            mp.name = id.name;
            mp.ancestorAdmin = params_.ancestorAdmin;
            row->trailing_.pack_start(*Gtk::make_managed<MemberRoleMenu>(container_, std::move(mp)), Gtk::PACK_SHRINK);
        }
    };
    if (memberHasOwnName(member)) {
        fill(std::nullopt);
        return;
    }
    fill(platform::read(container_, userByIdProvider(member.userId)));
    auto alive = lifetime_.token();
    row->lookup_ = platform::listen(container_, userByIdProvider(member.userId),
                                    [alive, fill](const auto*, const std::optional<UserModel>& next) {
                                        if (alive) fill(next);
                                    });
}

// ---------------------------------------------------------------------------
// SpaceMembersSection

SpaceMembersSection::SpaceMembersSection(platform::ProviderContainer& container, SpaceModel space, bool manage,
                                         std::string viewerId, bool organizationOwned)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      space_(std::move(space)),
      manage_(manage),
      organizationOwned_(organizationOwned) {
    set_name("space-members-section");
    if (!space_.parentSpaceId || viewerId.empty()) {
        build(false);
        return;
    }
    platform::ProviderBinding::watch(*this, container_, userSpacesProvider(viewerId),
                                     [this](const platform::AsyncValue<std::vector<SpaceModel>>& value) {
                                         const auto* mine = value.valueOrNull();
                                         build(mine ? isAncestorSpaceAdmin(space_, *mine) : false);
                                     });
}

void SpaceMembersSection::build(bool ancestorAdmin) {
    if (ancestorAdmin_ == ancestorAdmin) return;
    ancestorAdmin_ = ancestorAdmin;
    memberListClear(*this);
    SimpleMemberList::Params p;
    p.spaceId = space_.id;
    if (manage_ || ancestorAdmin) p.space = space_;
    p.ancestorAdmin = ancestorAdmin;
    p.organizationOwned = organizationOwned_;
    list_ = Gtk::make_managed<SimpleMemberList>(container_, std::move(p));
    pack_start(*list_, Gtk::PACK_SHRINK);
    show_all();
}

}  // namespace quorvane
