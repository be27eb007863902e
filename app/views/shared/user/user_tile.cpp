#include "app/views/shared/user/user_tile.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <cctype>

#include "app/config/router/records/main.h"
#include "app/providers/organization/organization_by_id.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/profile/utils/profile_headline.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

Gtk::Label* userTileLabel(const std::string& cssClass) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_halign(Gtk::ALIGN_START);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->get_style_context()->add_class(cssClass);
    label->set_no_show_all(true);
    return label;
}

}  // namespace

std::string organizationRoleLabel(OrganizationRoleType role) {
    std::string wire(role.value());
    std::string out;
    bool start = true;
    for (char c : wire) {
        if (c == '_') {
            out += ' ';
            start = true;
            continue;
        }
        out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        start = false;
    }
    return out;
}

std::optional<std::string> schoolLabel(const std::vector<DentalSchoolModel>& schools, const std::string& id) {
    for (const auto& s : schools)
        if (s.id == id) return s.shortName && !s.shortName->empty() ? *s.shortName : s.name;
    return std::nullopt;
}

UserTile::UserTile(UserModel member, int height, Gtk::Widget* trailing)
    : Glib::ObjectBase("QuorvaneUserTile"), member_(std::move(member)) {
    get_style_context()->add_class("user-tile");
    set_name("user_tile_" + member_.id.value_or(""));
    set_size_request(-1, height);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_margin_start(12);
    row->set_margin_end(12);
    CachedImageParams avatar = memberAvatarParams(member_, std::max(12, height / 2 - 8));
    row->pack_start(*Gtk::make_managed<CachedImage>(std::move(avatar)), Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    column->set_valign(Gtk::ALIGN_CENTER);
    name_ = userTileLabel("user-tile-name");
    name_->set_text(member_.displayName());
    name_->set_lines(2);
    name_->set_line_wrap(true);
    name_->set_no_show_all(false);
    subtitle_ = userTileLabel("dim-label");
    membership_ = userTileLabel("user-tile-membership");
    column->pack_start(*name_, Gtk::PACK_SHRINK);
    column->pack_start(*subtitle_, Gtk::PACK_SHRINK);
    column->pack_start(*membership_, Gtk::PACK_SHRINK);
    row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    Gtk::Widget* end = trailing ? trailing : Gtk::make_managed<MIcon>("chevron_right", 20);
    end->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*end, Gtk::PACK_SHRINK);
    add(*row);
    a11y::setRole(*this, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(*this, member_.displayName());
    set_can_focus(true);
    signal_button_release_event().connect([this](GdkEventButton* e) {
        if (e->button != 1) return false;
        activate();
        return true;
    });
    signal_key_press_event().connect([this](GdkEventKey* e) {
        if (e->keyval != GDK_KEY_Return && e->keyval != GDK_KEY_space) return false;
        activate();
        return true;
    });
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { refreshLines(); });
    signal_map().connect([this] {
        if (!watching_) refreshLines();
    });
    refreshLines();
}

UserTile::~UserTile() { lifetime_.end(); }

void UserTile::refreshLines() {
    platform::ProviderContainer* c = platform::ProviderScope::of(*this);
    const std::string practice = member_.practiceName.value_or("");
    const bool wantsSchool = practice.find_first_not_of(" \t\n") == std::string::npos && member_.dentalSchoolId &&
                             !member_.dentalSchoolId->empty();
    std::optional<OrganizationMembershipModel> membership = member_.primaryOrganization();
    if (!membership && !member_.organizationMemberships.empty()) membership = member_.organizationMemberships.front();
    if (c && !watching_) {
        watching_ = true;
        auto alive = lifetime_.token();
        if (wantsSchool)
            platform::ProviderBinding::keep(*this, platform::listen(*c, dentalSchoolsSeamProvider, [this, alive](const auto*, const auto& v) {
                                                if (!alive) return;
                                                schools_ = v;
                                                refreshLines();
                                            }));
        if (wantsSchool) schools_ = platform::read(*c, dentalSchoolsSeamProvider);
        if (membership) {
            const auto provider = organizationByIdProvider(membership->organizationId);
            platform::ProviderBinding::keep(*this, platform::listen(*c, provider, [this, alive](const auto*, const auto& v) {
                                                if (!alive) return;
                                                organization_ = organizationOrNone(v);
                                                refreshLines();
                                            }));
            organization_ = organizationOrNone(platform::read(*c, provider));
        }
    }
    std::optional<std::string> school;
    if (wantsSchool && schools_) school = schoolLabel(*schools_, *member_.dentalSchoolId);
    const auto headline = userRowHeadline(member_, school);
    subtitle_->set_text(headline.value_or(""));
    subtitle_->set_visible(headline.has_value());
    if (membership && organization_) {
        membership_->set_text(organizationRoleLabel(membership->roleType) + " at " + organization_->name);
        membership_->set_visible(true);
    } else {
        membership_->set_visible(false);
    }
}

void UserTile::activate() {
    if (!member_.id) return;
    if (platform::ProviderContainer* c = platform::ProviderScope::of(*this))
        platform::notifier(*c, allUsersControllerProvider)->loadSingleUser(*member_.id).ignore();
    if (platform::Router* r = platform::routerOf(*this)) {
        PublicProfilePageRoute route;
        route.uid = *member_.id;
        route.push(*r).ignore();
    }
}

std::string UserTile::nameText() const { return name_->get_text(); }
std::optional<std::string> UserTile::subtitleText() const {
    return subtitle_->get_visible() ? std::optional<std::string>(subtitle_->get_text()) : std::nullopt;
}
std::optional<std::string> UserTile::membershipText() const {
    return membership_->get_visible() ? std::optional<std::string>(membership_->get_text()) : std::nullopt;
}

ConnectRequestActions::ConnectRequestActions(std::function<void()> onAccept, std::function<void()> onDecline)
    : Glib::ObjectBase("QuorvaneConnectRequestActions"), Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    set_homogeneous(true);
    auto make = [](const std::string& text, const char* cssClass, std::function<void()> action) {
        auto* button = Gtk::make_managed<Gtk::Button>(text);
        button->set_name(std::string("connect_request_") + (text == "Accept" ? "accept" : "decline"));
        button->get_style_context()->add_class(cssClass);
        button->get_style_context()->add_class("pill");
        button->set_size_request(-1, 48);
        a11y::setRole(*button, ATK_ROLE_PUSH_BUTTON);
        a11y::setName(*button, text);
        button->signal_clicked().connect([action] {
            if (action) action();
        });
        return button;
    };
    accept_ = make("Accept", "suggested-action", std::move(onAccept));
    decline_ = make("Decline", "outlined", std::move(onDecline));
    pack_start(*accept_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*decline_, Gtk::PACK_EXPAND_WIDGET);
}

platform::Future<void> runRelationshipAction(Gtk::Widget& context, platform::ProviderContainer& container,
                                             RelationshipAction action, std::string failureText) {
    if (!context.get_mapped()) co_return;
    platform::SnackbarHost* host = platform::SnackbarHost::of(context);
    auto controller = platform::notifier(container, userRelationshipsControllerProvider);
    bool failed = false;
    try {
        auto runF = action(*controller);
        co_await std::move(runF);
    } catch (...) {
        failed = true;
    }
    if (failed && host) {
        host->hideCurrentSnackbar();
        platform::SnackbarOptions options;
        options.message = failureText;
        host->showSnackbar(std::move(options));
    }
}

void openDirectMessage(Gtk::Widget& context, platform::ProviderContainer& container, const UserModel& currentUser,
                       const std::string& otherUserId) {
    const auto rooms = platform::read(container, chatRoomsSeamProvider);
    std::optional<std::string> roomId;
    const std::string me = currentUser.id.value_or("");
    if (rooms)
        for (const auto& room : *rooms) {
            if (room.type != ChatType::oneToOne) continue;
            const auto has = [&](const std::string& id) {
                return std::find(room.memberIds.begin(), room.memberIds.end(), id) != room.memberIds.end();
            };
            if (has(otherUserId) && has(me)) {
                roomId = room.id;
                break;
            }
        }
    if (!context.get_mapped()) return;
    platform::Router* r = platform::routerOf(context);
    if (!r) return;
    if (roomId) {
        MessagesPageRoute route;
        route.chatId = *roomId;
        route.push(*r).ignore();
        return;
    }
    CreateChatRoute route;
    route.uid = otherUserId;
    route.push(*r).ignore();
}

}  // namespace quorvane
