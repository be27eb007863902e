#include "app/views/spaces/widgets/space_member_sections.h"

#include <glibmm/main.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/expander.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/models/user/member_list.h"
#include "app/providers/organization/organization_by_id.h"
#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/providers/spaces/space_by_id.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/utils/system_accounts.h"
#include "app/utils/unicode_text.h"
#include "app/views/chat/controller/search_users.h"
#include "app/views/spaces/detail/space_detail_rules.h"
#include "app/views/spaces/controller/members_controller.h"
#include "app/views/spaces/controller/spaces_controller.h"
#include "app/views/spaces/controller/spaces_mutations.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/views/spaces/widgets/simple_member_list.h"
#include "app/views/spaces/widgets/space_invites_body.h"
#include "app/views/spaces/widgets/spaces_styles.h"
#include "app/views/spaces/widgets/transfer_ownership_dialog.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/permission_aware.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/ui_styles.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

const char* const kMemberSectionsCss =
    ".join-requests-card { border: 1px solid @outline_variant; border-radius: 12px; padding: 10px 12px; }\n"
    ".join-requests-heading { font-weight: 700; }\n"
    ".join-request-name { font-weight: 500; }\n"
    ".join-request-approve { color: @primary; }\n"
    ".join-request-decline { color: @error; }\n"
    ".member-management-title { font-weight: 700; }\n"
    ".member-management-icon { color: @primary; }\n"
    ".add-members-picked { border-radius: 999px; padding: 2px 8px; background-color: alpha(@primary, 0.12); }\n"
    ".add-members-tile.picked { background-color: alpha(@primary, 0.1); border-radius: 8px; }\n"
    ".add-members-none { color: @on_surface_variant; }\n";

void ensureMemberSectionStyles() {
    static bool done = false;
    if (done) return;
    ensureSpacesStyles();
    done = platform::addStylesAboveTheme(kMemberSectionsCss);
}

void memberSectionSnackbar(Gtk::Widget& near, const std::string& text) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(near);
    if (!host) host = platform::SnackbarHost::root();
    if (!host) return;
    platform::SnackbarOptions options;
    options.message = text;
    host->showSnackbar(std::move(options));
}

void memberSectionClear(Gtk::Container& box) {
    for (Gtk::Widget* child : box.get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
}

Gtk::Button* memberSectionIconButton(const std::string& icon, const std::string& tooltip, const char* cssClass) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_tooltip_text(tooltip);
    a11y::setName(*b, tooltip);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 22);
    if (cssClass) glyph->get_style_context()->add_class(cssClass);
    b->add(*glyph);
    return b;
}

std::vector<UserModel> loadedUsers(platform::ProviderContainer& c) {
    const auto all = platform::read(c, allUsersControllerProvider);
    std::vector<UserModel> out;
    if (const MemberList* list = all.valueOrNull())
        for (const UserModel& u : *list) out.push_back(u);
    return out;
}

// The followers, then the followed users, among the loaded users; each once.
std::vector<UserModel> followCandidates(platform::ProviderContainer& c) {
    const std::optional<UserModel> me = platform::read(c, currentUserProvider);
    if (!me) return {};
    const std::vector<UserModel> users = withoutSystemAccounts(loadedUsers(c));
    const std::vector<std::string> followers = me->followerUIDs();
    const std::vector<std::string> following = me->followingUIDs();
    const std::set<std::string> followerSet(followers.begin(), followers.end());
    const std::set<std::string> followingSet(following.begin(), following.end());
    std::vector<UserModel> out;
    std::set<std::string> seen;
    for (const auto* wanted : {&followerSet, &followingSet}) {
        for (const UserModel& u : users) {
            if (!u.id || !wanted->count(*u.id) || seen.count(*u.id)) continue;
            seen.insert(*u.id);
            out.push_back(u);
        }
    }
    return out;
}

bool memberPicked(const MembersState& state, const UserModel& user) {
    return std::any_of(state.members.begin(), state.members.end(),
                       [&](const UserModel& m) { return m.id == user.id; });
}

// The picking sheet: the strip of picked people, the search, the candidates.
class AddMembersBottomSheet : public Gtk::Box {
public:
    AddMembersBottomSheet(platform::ProviderContainer& container, std::function<void()> close)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), close_(std::move(close)) {
        ensureMemberSectionStyles();
        set_name("add-members-sheet");
        set_margin_start(16);
        set_margin_end(16);
        set_margin_bottom(12);
        set_size_request(420, 520);

        auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* title = Gtk::make_managed<Gtk::Label>("Add Members");
        title->get_style_context()->add_class("member-management-title");
        header->pack_start(*title, Gtk::PACK_SHRINK);
        auto* closeButton = memberSectionIconButton("close", "Close", nullptr);
        closeButton->set_name("add-members-close");
        closeButton->signal_clicked().connect([this] { finish(); });
        header->pack_end(*closeButton, Gtk::PACK_SHRINK);
        pack_start(*header, Gtk::PACK_SHRINK);

        // SelectedUsersView
        auto* label = Gtk::make_managed<Gtk::Label>("Members:");
        label->set_halign(Gtk::ALIGN_START);
        pack_start(*label, Gtk::PACK_SHRINK);
        selected_.set_name("add-members-selected");
        selected_.set_selection_mode(Gtk::SELECTION_NONE);
        selected_.set_max_children_per_line(8);
        pack_start(selected_, Gtk::PACK_SHRINK);

        search_.set_name("add-members-search");
        search_.set_placeholder_text("Search Members");
        search_.set_icon_from_icon_name("edit-find-symbolic", Gtk::ENTRY_ICON_PRIMARY);
        a11y::setName(search_, "Search Members");
        search_.signal_changed().connect([this] {
            const std::string text = search_.get_text();
            if (text.empty()) search_.unset_icon(Gtk::ENTRY_ICON_SECONDARY);
            else {
                search_.set_icon_from_icon_name("edit-clear-symbolic", Gtk::ENTRY_ICON_SECONDARY);
                search_.set_icon_tooltip_text("Clear search", Gtk::ENTRY_ICON_SECONDARY);
            }
            platform::notifier(container_, searchUsersProvider)->search(text::toLower(text::trim(text)));
        });
        search_.signal_icon_release().connect([this](Gtk::EntryIconPosition pos, const GdkEventButton*) {
            if (pos == Gtk::ENTRY_ICON_SECONDARY) search_.set_text("");
        });
        pack_start(search_, Gtk::PACK_SHRINK);

        heading_.set_name("add-members-heading");
        heading_.set_halign(Gtk::ALIGN_START);
        pack_start(heading_, Gtk::PACK_SHRINK);
        auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        candidates_.set_name("add-members-candidates");
        scroll->add(candidates_);
        pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);

        MButton::Params back;
        back.label = "Go Back";
        back.expand = true;
        back.key = "add-members-go-back";
        back.onPressed = [this] { finish(); };
        pack_start(*Gtk::make_managed<MButton>(std::move(back)), Gtk::PACK_SHRINK);

        // The candidates and the picked chips are drawn again on the next
        // turn: a pick comes from one of them, still inside its own signal.
        auto refresh = [this](const auto&) { scheduleRender(); };
        platform::ProviderBinding::watch(*this, container_, membersControllerProvider, refresh);
        platform::ProviderBinding::watch(*this, container_, searchUsersProvider, refresh);
        platform::ProviderBinding::watch(*this, container_, allUsersControllerProvider, refresh);
        platform::ProviderBinding::watch(*this, container_, currentUserProvider, refresh);
    }

private:
    void finish() {
        if (auto c = std::move(close_)) c();
    }
    void toggle(const UserModel& user) { platform::notifier(container_, membersControllerProvider)->toggleMember(user); }

    void scheduleRender() {
        if (renderQueued_) return;
        renderQueued_ = true;
        platform::EventLoop::current().post(lifetime_.guard([this] {
            renderQueued_ = false;
            render();
        }));
    }

    void render() {
        const MembersState picked = platform::read(container_, membersControllerProvider);
        memberSectionClear(selected_);
        if (picked.members.empty()) {
            MEmptyState::Params p;
            p.title = "You haven't added any members yet";
            selected_.add(*Gtk::make_managed<MEmptyState>(std::move(p)));
        }
        for (const UserModel& u : picked.members) {
            auto* chip = Gtk::make_managed<Gtk::Button>();
            chip->set_name("add-members-picked-" + u.id.value_or(""));
            chip->get_style_context()->add_class("add-members-picked");
            chip->set_relief(Gtk::RELIEF_NONE);
            chip->set_tooltip_text("Remove " + u.displayName());
            a11y::setName(*chip, "Remove " + u.displayName());
            auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
            inner->pack_start(*Gtk::make_managed<Gtk::Label>(u.displayName()), Gtk::PACK_SHRINK);
            inner->pack_start(*Gtk::make_managed<MIcon>("close", 14), Gtk::PACK_SHRINK);
            chip->add(*inner);
            chip->signal_clicked().connect([this, u] { toggle(u); });
            selected_.add(*chip);
        }
        selected_.show_all();

        const UserSearchState search = platform::read(container_, searchUsersProvider);
        const bool querying = !search.query.empty();
        const std::vector<UserModel> list = querying ? search.users : followCandidates(container_);
        heading_.set_text(std::string(querying ? "Search Result (" : "Follower/Following (") +
                          std::to_string(list.size()) + ")");
        memberSectionClear(candidates_);
        if (list.empty()) {
            auto* none = Gtk::make_managed<Gtk::Label>(querying ? "No users found" : "No followers or following found");
            none->set_name("add-members-none");
            none->get_style_context()->add_class("add-members-none");
            none->set_margin_top(24);
            candidates_.pack_start(*none, Gtk::PACK_SHRINK);
        }
        for (const UserModel& u : list) {
            const bool on = memberPicked(picked, u);
            auto* tile = Gtk::make_managed<Gtk::CheckButton>();
            tile->set_name("add-members-candidate-" + u.id.value_or(""));
            tile->get_style_context()->add_class("add-members-tile");
            if (on) tile->get_style_context()->add_class("picked");
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            auto* name = Gtk::make_managed<Gtk::Label>(u.displayName());
            name->set_halign(Gtk::ALIGN_START);
            texts->pack_start(*name, Gtk::PACK_SHRINK);
            if (auto pos = u.jobPositionLabel()) {
                auto* sub = Gtk::make_managed<Gtk::Label>(*pos);
                sub->set_halign(Gtk::ALIGN_START);
                sub->get_style_context()->add_class("spaces-muted");
                texts->pack_start(*sub, Gtk::PACK_SHRINK);
            }
            tile->add(*texts);
            tile->set_active(on);
            tile->signal_toggled().connect([this, u] { toggle(u); });
            candidates_.pack_start(*tile, Gtk::PACK_SHRINK);
        }
        candidates_.show_all();
    }

    platform::ProviderContainer& container_;
    std::function<void()> close_;
    Gtk::FlowBox selected_;
    Gtk::Entry search_;
    Gtk::Label heading_;
    Gtk::Box candidates_{Gtk::ORIENTATION_VERTICAL, 2};
    bool renderQueued_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Join requests

JoinRequestTile::JoinRequestTile(platform::ProviderContainer& container, std::string spaceId,
                                 SpaceJoinRequestModel request)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8),
      container_(container),
      spaceId_(std::move(spaceId)),
      request_(std::move(request)) {
    set_name("join-request-" + request_.id);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* name = Gtk::make_managed<Gtk::Label>(request_.requesterName());
    name->set_name("join-request-name");
    name->get_style_context()->add_class("join-request-name");
    name->set_halign(Gtk::ALIGN_START);
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    if (request_.message && !request_.message->empty()) {
        auto* message = Gtk::make_managed<Gtk::Label>(*request_.message);
        message->set_name("join-request-message");
        message->get_style_context()->add_class("spaces-muted");
        message->set_halign(Gtk::ALIGN_START);
        message->set_xalign(0);
        message->set_line_wrap(true);
        message->set_lines(2);
        message->set_ellipsize(Pango::ELLIPSIZE_END);
        texts->pack_start(*message, Gtk::PACK_SHRINK);
    }
    pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    pack_end(trailing_, Gtk::PACK_SHRINK);
    showTrailing();
}

JoinRequestTile::~JoinRequestTile() { lifetime_.end(); }

void JoinRequestTile::showTrailing() {
    memberSectionClear(trailing_);
    if (busy_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("join-request-busy");
        spinner->start();
        trailing_.pack_start(*spinner, Gtk::PACK_SHRINK);
    } else {
        auto alive = lifetime_.token();
        auto* approve = memberSectionIconButton("check_circle_outline", "Approve", "join-request-approve");
        approve->set_name("join-request-approve-" + request_.id);
        approve->signal_clicked().connect([this, alive] {
            if (alive) resolve(true).ignore();
        });
        auto* decline = memberSectionIconButton("cancel_outlined", "Decline", "join-request-decline");
        decline->set_name("join-request-decline-" + request_.id);
        decline->signal_clicked().connect([this, alive] {
            if (alive) resolve(false).ignore();
        });
        trailing_.pack_start(*approve, Gtk::PACK_SHRINK);
        trailing_.pack_start(*decline, Gtk::PACK_SHRINK);
    }
    trailing_.show_all();
}

platform::Future<void> JoinRequestTile::resolve(bool approve) {
    if (busy_) co_return;
    busy_ = true;
    showTrailing();
    auto alive = lifetime_.token();
    const std::string name = request_.requesterName();
    platform::ProviderContainer* c = &container_;
    platform::ProviderSubscription holding = platform::listen(*c, spacesMutationsProvider, [](const auto*, const auto&) {});
    bool ok = false;
    try {
        auto resolving = platform::notifier(*c, spacesMutationsProvider)->resolveJoinRequest(spaceId_, request_.id, approve);
        ok = co_await std::move(resolving);
    } catch (...) {
        ok = false;
    }
    holding.close();
    if (!alive) co_return;
    busy_ = false;
    showTrailing();
    if (!ok) memberSectionSnackbar(*this, "Could not resolve the request. Please try again.");
    else memberSectionSnackbar(*this, approve ? name + " added to the space" : std::string("Request declined"));
}

JoinRequestsSection::JoinRequestsSection(platform::ProviderContainer& container, std::string spaceId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), container_(container), spaceId_(std::move(spaceId)) {
    ensureMemberSectionStyles();
    set_name("join-requests-section");
    set_margin_start(16);
    set_margin_end(16);
    set_no_show_all(true);
    platform::ProviderBinding::watch(
        *this, container_, spaceJoinRequestsProvider(spaceId_),
        [this](const platform::AsyncValue<std::vector<SpaceJoinRequestModel>>& value) {
            const auto* requests = value.valueOrNull();
            if (value.isLoading() && requests) return;  // a refresh keeps the rows until it answers
            memberSectionClear(*this);
            if (!requests || value.hasError() || requests->empty()) {
                hide();
                return;
            }
            auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
            card->get_style_context()->add_class("join-requests-card");
            auto* heading = Gtk::make_managed<Gtk::Label>("Join requests \u00b7 " + std::to_string(requests->size()));
            heading->set_name("join-requests-heading");
            heading->get_style_context()->add_class("join-requests-heading");
            heading->set_halign(Gtk::ALIGN_START);
            card->pack_start(*heading, Gtk::PACK_SHRINK);
            for (const SpaceJoinRequestModel& r : *requests)
                card->pack_start(*Gtk::make_managed<JoinRequestTile>(container_, spaceId_, r), Gtk::PACK_SHRINK);
            pack_start(*card, Gtk::PACK_SHRINK);
            card->show_all();
            show();
        });
}

// ---------------------------------------------------------------------------
// Administrators

AdminManagementSection::AdminManagementSection(platform::ProviderContainer& container, std::string spaceId,
                                               std::vector<SpaceMemberModel> members)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      container_(container),
      spaceId_(std::move(spaceId)),
      members_(std::move(members)) {
    ensureMemberSectionStyles();
    set_name("admin-management-section");
    set_margin_start(16);
    set_margin_end(16);

    auto* managed = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    managed->set_name("member-management");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<MIcon>("people", 20);
    icon->get_style_context()->add_class("member-management-icon");
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>("Member Management");
    title->get_style_context()->add_class("member-management-title");
    header->pack_start(*title, Gtk::PACK_SHRINK);
    MButton::Params add;
    add.label = "ADD MEMBERS";
    add.icon = "add_circle";
    add.variant = MButtonVariant::tertiary;
    add.key = "admin-add-members";
    auto alive = lifetime_.token();
    add.onPressed = [this, alive] {
        if (alive) showAddMembersSheet().ignore();
    };
    header->pack_end(*Gtk::make_managed<MButton>(std::move(add)), Gtk::PACK_SHRINK);
    managed->pack_start(*header, Gtk::PACK_SHRINK);
    managed->pack_start(*administratorsTile(true), Gtk::PACK_SHRINK);

    PermissionAwareWidget::Params gate;
    gate.spaceId = spaceId_;
    gate.permission = "assignAdmins";
    gate.child = managed;
    gate.fallback = administratorsTile(false);
    pack_start(*Gtk::make_managed<PermissionAwareWidget>(std::move(gate), &container_), Gtk::PACK_SHRINK);
}

AdminManagementSection::~AdminManagementSection() { lifetime_.end(); }

std::string AdminManagementSection::sinceText(const platform::DateTime& joinedAt) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", joinedAt.year(), joinedAt.month(), joinedAt.day());
    return buffer;
}

Gtk::Widget* AdminManagementSection::administratorsTile(bool withNames) {
    std::vector<SpaceMemberModel> admins;
    for (const SpaceMemberModel& m : members_)
        if (m.role == SpaceRole::admin) admins.push_back(m);
    auto* expander = Gtk::make_managed<Gtk::Expander>("Space Administrators (" + std::to_string(admins.size()) + ")");
    expander->set_name(withNames ? "space-administrators" : "space-administrators-read-only");
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    for (const SpaceMemberModel& m : admins) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_name("space-administrator-" + m.userId);
        row->pack_start(*Gtk::make_managed<MIcon>("admin_panel_settings", 18), Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* who = Gtk::make_managed<Gtk::Label>("Admin: " + m.userId);
        who->set_name("space-administrator-name");
        who->set_halign(Gtk::ALIGN_START);
        texts->pack_start(*who, Gtk::PACK_SHRINK);
        auto* since = Gtk::make_managed<Gtk::Label>("Since: " + sinceText(m.joinedAt));
        since->get_style_context()->add_class("spaces-muted");
        since->set_halign(Gtk::ALIGN_START);
        texts->pack_start(*since, Gtk::PACK_SHRINK);
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        if (withNames) {
            const std::string id = m.userId;
            platform::ProviderBinding::watch(*who, container_, userByIdProvider(id),
                                             [who, id](const std::optional<UserModel>& user) {
                                                 who->set_text("Admin: " + (user ? user->displayName() : id));
                                             });
            auto* lock = Gtk::make_managed<MIcon>("lock", 16);
            lock->set_tooltip_text("Admin");
            a11y::setName(*lock, "Admin");
            row->pack_end(*lock, Gtk::PACK_SHRINK);
        }
        rows->pack_start(*row, Gtk::PACK_SHRINK);
    }
    expander->add(*rows);
    return expander;
}

platform::Future<void> AdminManagementSection::showAddMembersSheet() {
    auto flow = addExistingMembersFlow(*this, lifetime_.token(), container_, spaceId_, {}, members_,
                                       "AdminManagement.addMembers");
    co_await std::move(flow);
}

namespace {

// An icon and a bold title at the start of `row`.
Gtk::Label* memberHeadingInto(Gtk::Box& row, const std::string& iconName, const std::string& text,
                              const std::string& name) {
    auto* icon = Gtk::make_managed<MIcon>(iconName, 20);
    icon->get_style_context()->add_class("member-management-icon");
    row.pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>(text);
    title->set_name(name);
    title->get_style_context()->add_class("member-management-title");
    row.pack_start(*title, Gtk::PACK_SHRINK);
    return title;
}

// The sheet's own header over the picker: "Add Members to " and the name,
// one line, with "Close".
Gtk::Widget* addExistingUsersSheet(platform::ProviderContainer& c, const std::string& spaceName,
                                   std::function<void()> close) {
    auto* picker = Gtk::make_managed<AddMembersBottomSheet>(c, close);
    if (spaceName.empty()) return picker;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_name("add-existing-user-sheet");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    head->set_margin_start(16);
    head->set_margin_end(8);
    head->set_margin_top(8);
    auto* title = Gtk::make_managed<Gtk::Label>("Add Members to " + spaceName);
    title->set_name("add-existing-user-title");
    title->get_style_context()->add_class("add-existing-user-title");
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->set_single_line_mode(true);
    title->set_xalign(0);
    head->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    auto* closeButton = Gtk::make_managed<Gtk::Button>();
    closeButton->set_name("add-existing-user-close");
    closeButton->set_relief(Gtk::RELIEF_NONE);
    closeButton->set_tooltip_text("Close");
    a11y::setName(*closeButton, "Close");
    closeButton->add(*Gtk::make_managed<MIcon>("close", 20));
    closeButton->signal_clicked().connect(close);
    head->pack_end(*closeButton, Gtk::PACK_SHRINK);
    column->pack_start(*head, Gtk::PACK_SHRINK);
    column->pack_start(*picker, Gtk::PACK_EXPAND_WIDGET);
    return column;
}

}  // namespace

platform::Future<void> addExistingMembersFlow(Gtk::Widget& from, platform::WidgetLifetime::Token alive,
                                              platform::ProviderContainer& container, std::string spaceId,
                                              std::string spaceName, std::vector<SpaceMemberModel> members,
                                              std::string logContext) {
    platform::ProviderContainer* c = &container;
    Gtk::Widget* near = &from;
    // The selection and the writes are kept for the whole flow: both are
    // dropped as soon as nothing listens to them.
    platform::ProviderSubscription keepSelection =
        platform::listen(*c, membersControllerProvider, [](const auto*, const auto&) {});
    platform::ProviderSubscription keepSearch = platform::listen(*c, searchUsersProvider, [](const auto*, const auto&) {});

    std::set<std::string> current;
    for (const SpaceMemberModel& m : members)
        if (m.isActive) current.insert(m.userId);
    std::vector<UserModel> known;
    for (const UserModel& u : loadedUsers(*c))
        if (u.id && current.count(*u.id)) known.push_back(u);
    Glib::signal_idle().connect_once([c, known, alive] {
        if (alive) platform::notifier(*c, membersControllerProvider)->setMembers(known);
    });

    platform::DialogOptions options;
    options.title = spaceName.empty() ? std::string("Add Members") : "Add Members to " + spaceName;
    auto sheet = platform::showBottomSheet<bool>(
        from,
        [c, spaceName](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            return addExistingUsersSheet(*c, spaceName, [weak] {
                if (auto h = weak.lock()) h->close(true);
            });
        },
        options);
    auto closed = co_await std::move(sheet);
    (void)closed;

    const MembersState state = platform::read(*c, membersControllerProvider);
    std::set<std::string> before;
    for (const UserModel& u : state.previousMembers)
        if (u.id) before.insert(*u.id);
    // Active members stay out even when the sheet closed before they were picked.
    std::vector<std::string> fresh;
    for (const UserModel& u : state.members)
        if (u.id && !before.count(*u.id) && !current.count(*u.id) &&
            std::find(fresh.begin(), fresh.end(), *u.id) == fresh.end())
            fresh.push_back(*u.id);
    keepSelection.close();
    keepSearch.close();
    if (fresh.empty() || !alive) co_return;

    int added = 0;
    int failed = 0;
    std::exception_ptr error;
    try {
        // The space it was opened for, fetched when the loaded list lacks it.
        if (!platform::read(*c, spaceByIdProvider(spaceId))) {
            auto fetching = platform::readFuture(*c, spaceDetailProvider(spaceId));
            const SpaceModel fetched = co_await std::move(fetching);
            (void)fetched;
        }
        platform::ProviderSubscription keepWrites =
            platform::listen(*c, spacesMutationsProvider, [](const auto*, const auto&) {});
        auto writes = platform::notifier(*c, spacesMutationsProvider);
        for (const std::string& id : fresh) {
            auto adding = writes->addMember(spaceId, id);
            const bool ok = co_await std::move(adding);
            ok ? ++added : ++failed;
        }
        keepWrites.close();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) logUiError(error, logContext);
    if (!alive) co_return;
    if (error) {
        memberSectionSnackbar(*near, userMessageFor(error, "Couldn't add members. Please try again."));
        co_return;
    }
    if (added > 0) memberSectionSnackbar(*near, "Added " + std::to_string(added) + " new member(s)");
    if (failed > 0)
        memberSectionSnackbar(*near, "Could not add " + std::to_string(failed) + " member(s). Please try again.");
}

// ---------------------------------------------------------------------------
// The administration page's members tab

AdminSpaceMembersTab::AdminSpaceMembersTab(platform::ProviderContainer& container, SpaceModel space)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), container_(container), space_(std::move(space)) {
    ensureMemberSectionStyles();
    set_margin_top(12);
    addHeader();
    if (space_.canManageSpace()) pack_start(*Gtk::make_managed<JoinRequestsSection>(container_, space_.id), Gtk::PACK_SHRINK);
    listHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*listHolder_, Gtk::PACK_SHRINK);
    // The setup-admin label waits for the administrator check only where it
    // can matter; elsewhere the list is built once.
    if (setupAdminOwnerId(space_, platform::AsyncValue<bool>::data(true)) && !space_.isQuorvaneAdmin) {
        showMemberList(std::nullopt);
        platform::ProviderBinding::watch(*listHolder_, container_, isQuorvaneAdminProvider,
                                         [this](const platform::AsyncValue<bool>& isAdmin) {
                                             showMemberList(setupAdminOwnerId(space_, isAdmin));
                                         });
    } else {
        showMemberList(setupAdminOwnerId(space_, platform::AsyncValue<bool>::loading()));
    }
    if (space_.canManageSpace()) addInvitations();
}

bool AdminSpaceMembersTab::canTransferOwnership(const SpaceModel& space, const platform::AsyncValue<bool>& isAdmin) {
    if (space.currentUserRole && *space.currentUserRole == SpaceRole::owner) return true;
    if (space.isQuorvaneAdmin) return true;
    const bool* yes = isAdmin.hasError() ? nullptr : isAdmin.valueOrNull();
    return yes && *yes;
}

std::optional<std::string> AdminSpaceMembersTab::setupAdminOwnerId(const SpaceModel& space,
                                                                   const platform::AsyncValue<bool>& isAdmin) {
    static const std::set<std::string> kRootTemplates{"dental_school", "dso", "org_root", "specialty_association"};
    if (!space.templateId || !kRootTemplates.count(*space.templateId)) return std::nullopt;
    if (!space.currentUserRole || *space.currentUserRole != SpaceRole::owner) return std::nullopt;
    if (space.isQuorvaneAdmin) return space.ownerId;
    const bool* yes = isAdmin.hasError() ? nullptr : isAdmin.valueOrNull();
    if (yes && *yes) return space.ownerId;
    return std::nullopt;
}

SpaceInviteTarget AdminSpaceMembersTab::inviteTarget(bool bulk) const {
    SpaceInviteTarget t = SpaceBulkInviteEntry::target(container_, space_, bulk);
    // The school context here follows the dental-school flag alone: a course
    // gets no school of its own, a school without a loaded organization its
    // own name.
    const bool school = isDentalSchoolSpace(space_);
    if (!school) {
        t.schoolExternalId.reset();
        t.schoolName.reset();
    } else if (!t.schoolName) {
        t.schoolName = space_.name;
    }
    t.school = bulk ? school || t.course : school;
    return t;
}

void AdminSpaceMembersTab::addHeader() {
    auto* header = Gtk::make_managed<Gtk::FlowBox>();
    header->set_name("admin-members-header");
    header->set_selection_mode(Gtk::SELECTION_NONE);
    header->set_homogeneous(false);
    header->set_max_children_per_line(8);
    header->set_column_spacing(8);
    header->set_row_spacing(4);
    header->set_margin_start(16);
    header->set_margin_end(16);
    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    memberHeadingInto(*heading, "people", "Member Management", "admin-members-title");
    header->add(*heading);

    auto alive = lifetime_.token();
    auto button = [&](std::string label, std::string icon, MButtonVariant variant, std::string key,
                      std::function<void()> onPressed) {
        MButton::Params p;
        p.label = std::move(label);
        p.icon = std::move(icon);
        p.variant = variant;
        p.key = std::move(key);
        p.onPressed = std::move(onPressed);
        auto* b = Gtk::make_managed<MButton>(std::move(p));
        header->add(*b);
        return b;
    };
    button("ADD EXISTING USER", "person_search", MButtonVariant::tertiary, "admin-add-existing-user", [this, alive] {
        if (alive) addExistingUsers().ignore();
    });
    const SpaceInviteDialogs dialogs = platform::read(container_, spaceInviteDialogsProvider);
    std::function<void()> manual;
    if (dialogs.manual)
        manual = [this, alive, open = dialogs.manual] {
            if (alive) open(*this, inviteTarget(false));
        };
    button("Invite by Email", "mail", MButtonVariant::secondary, "admin-invite-by-email", std::move(manual));
    std::function<void()> bulk;
    if (dialogs.bulk)
        bulk = [this, alive, open = dialogs.bulk] {
            if (alive) open(*this, inviteTarget(true));
        };
    button("Bulk invite", "group_add", MButtonVariant::tertiary, "admin-bulk-invite", std::move(bulk));
    auto* transfer = button("TRANSFER OWNERSHIP", "key", MButtonVariant::tertiary, "admin-transfer-ownership",
                            [this, alive] {
                                if (alive) transferOwnership().ignore();
                            });
    // Its flow-box cell is what takes room.
    Gtk::Widget* cell = transfer->get_parent();
    cell->set_no_show_all(true);
    cell->hide();
    const auto place = [cell, transfer, space = space_](const platform::AsyncValue<bool>& isAdmin) {
        const bool shown = canTransferOwnership(space, isAdmin);
        cell->set_visible(shown);
        transfer->set_visible(shown);
    };
    if (canTransferOwnership(space_, platform::AsyncValue<bool>::loading())) place(platform::AsyncValue<bool>::loading());
    else platform::ProviderBinding::watch(*header, container_, isQuorvaneAdminProvider, place);
    // The organization behind a school is fetched for the invitation dialogs.
    if (isDentalSchoolSpace(space_) && space_.ownerOrganizationId)
        platform::ProviderBinding::watch(*header, container_, organizationByIdProvider(*space_.ownerOrganizationId),
                                         [](const auto&) {});
    pack_start(*header, Gtk::PACK_SHRINK);
}

void AdminSpaceMembersTab::showMemberList(std::optional<std::string> setupAdminOwnerId) {
    if (shownSetupAdmin_ && *shownSetupAdmin_ == setupAdminOwnerId) return;
    shownSetupAdmin_ = setupAdminOwnerId;
    for (Gtk::Widget* child : listHolder_->get_children()) platform::discardChild(*listHolder_, *child);
    SimpleMemberList::Params p;
    p.spaceId = space_.id;
    if (space_.canManageSpace()) p.space = space_;
    p.showRoleLine = true;
    p.setupAdminOwnerId = std::move(setupAdminOwnerId);
    p.organizationOwned = space_.ownerOrganizationId.has_value();
    auto* list = Gtk::make_managed<SimpleMemberList>(container_, std::move(p));
    listHolder_->pack_start(*list, Gtk::PACK_SHRINK);
    list->show_all();
}

platform::Future<void> AdminSpaceMembersTab::addExistingUsers() {
    auto flow = addExistingMembersFlow(*this, lifetime_.token(), container_, space_.id, space_.name, space_.members,
                                       "AdminSpaceDetail.addMembers");
    co_await std::move(flow);
}

// The space's invitations under their heading, resolved ones on request.
void AdminSpaceMembersTab::addInvitations() {
    auto* divider = Gtk::make_managed<Gtk::Separator>();
    divider->set_margin_top(12);
    pack_start(*divider, Gtk::PACK_SHRINK);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    head->set_name("admin-invites-heading");
    head->set_margin_start(16);
    head->set_margin_end(16);
    Gtk::Label* title = memberHeadingInto(*head, "outgoing_mail", "Pending Invites", "admin-invites-title");
    auto* toggle = Gtk::make_managed<Gtk::Switch>();
    toggle->set_name("invites-show-resolved");
    toggle->set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(*toggle, "Show resolved");
    auto* toggleLabel = Gtk::make_managed<Gtk::Label>("Show resolved");
    head->pack_end(*toggle, Gtk::PACK_SHRINK);
    head->pack_end(*toggleLabel, Gtk::PACK_SHRINK);
    pack_start(*head, Gtk::PACK_SHRINK);
    auto* body = Gtk::make_managed<SpaceInvitesBody>(container_, space_.id, space_.name, false);
    body->set_margin_start(16);
    body->set_margin_end(16);
    pack_start(*body, Gtk::PACK_SHRINK);
    toggle->property_active().signal_changed().connect([toggle, body, title] {
        const bool resolved = toggle->get_active();
        title->set_text(resolved ? "All Invites" : "Pending Invites");
        body->setShowResolved(resolved);
    });
}

AdminSpaceMembersTab::~AdminSpaceMembersTab() { lifetime_.end(); }

platform::Future<void> AdminSpaceMembersTab::transferOwnership() {
    auto alive = lifetime_.token();
    // The messenger is taken before any wait: the outcome is told there even
    // when this tab has gone by the time the transfer answers.
    platform::SnackbarHost* near = platform::SnackbarHost::of(*this);
    if (!near) near = platform::SnackbarHost::root();
    const platform::WidgetWatch messenger = near ? platform::WidgetWatch(*near) : platform::WidgetWatch();
    platform::ProviderContainer* c = &container_;
    const std::string spaceId = space_.id;
    std::vector<EnrichedSpaceMember> members;
    try {
        auto loading = platform::readFuture(*c, spaceDetailMembersProvider(spaceId));
        members = co_await std::move(loading);
    } catch (...) {
        members.clear();
    }
    if (!alive) co_return;
    TransferOwnershipDialog dialog;
    dialog.candidates = TransferOwnershipDialog::candidatesFrom(members);
    dialog.organizationOwned = space_.ownerOrganizationId.has_value();
    auto asking = dialog.show(*this);
    const std::optional<std::string> chosen = co_await std::move(asking);
    if (!chosen || !alive) co_return;
    platform::ProviderSubscription keep = platform::listen(*c, spacesControllerProvider, [](const auto*, const auto&) {});
    bool ok = true;
    try {
        auto moving = platform::notifier(*c, spacesControllerProvider)->transferOwnership(spaceId, *chosen);
        co_await std::move(moving);
    } catch (...) {
        ok = false;
    }
    keep.close();
    auto* host = dynamic_cast<platform::SnackbarHost*>(messenger.get());
    if (!host) co_return;
    platform::SnackbarOptions options;
    options.message = ok ? "Ownership transferred." : "Could not transfer ownership. Try again.";
    options.duration = std::chrono::seconds(4);
    host->showSnackbar(std::move(options));
}

}  // namespace quorvane
