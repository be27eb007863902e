#include "app/views/invites/invites_list_page.h"

#include <glibmm/ustring.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>

#include "app/config/router/records/invites.h"
#include "app/config/router/records/spaces.h"
#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/providers/organization/organization_by_id.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/invite/invite_providers.h"
#include "app/repositories/invite/invite_repository.h"
#include "app/utils/date_utils.h"
#include "app/utils/extensions/string_ext.h"
#include "app/utils/unicode_text.h"
#include "app/views/invites/invite_screen_support.h"
#include "app/views/invites/providers/invite_list_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/state_views.h"
#include "platform/async/errors.h"
#include "platform/async/event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/virtual_list.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

namespace {

const InviteContextType kInviteTypesInMenu[] = {InviteContextType::organization, InviteContextType::space,
                                                InviteContextType::practice,     InviteContextType::waitlist,
                                                InviteContextType::event,        InviteContextType::application};

void clearInviteBox(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

Gtk::Label* inviteText(const std::string& text, const char* cssClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    if (cssClass) label->get_style_context()->add_class(cssClass);
    return label;
}

std::string lowered(const std::string& text) { return Glib::ustring(text::trim(text)).lowercase().raw(); }

bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

InviteTabLists prepareInviteTabs(const std::vector<InviteModel>& invites, const std::vector<InviteModel>& waiting,
                                 std::optional<InviteContextType> filter) {
    std::map<std::string, const InviteModel*> byId;
    for (const auto& w : waiting)
        if (w.id) byId.emplace(*w.id, &w);
    std::vector<InviteModel> merged;
    for (const auto& invite : invites) {
        if (filter && invite.contextType != filter) continue;
        auto found = invite.id ? byId.find(*invite.id) : byId.end();
        merged.push_back(found == byId.end() ? invite
                                             : invite.copyWith(found->second->contextName, found->second->inviterName));
    }
    const platform::DateTime floor = platform::DateTime::local(2000, 1, 1);
    std::stable_sort(merged.begin(), merged.end(), [&](const InviteModel& a, const InviteModel& b) {
        return a.sentAt.value_or(floor).isAfter(b.sentAt.value_or(floor));
    });
    InviteTabLists lists;
    for (const auto& invite : merged) {
        if (invite.isPending()) lists.pending.push_back(invite);
        if (invite.status == InviteStatus::accepted || invite.accepted) lists.accepted.push_back(invite);
    }
    lists.all = std::move(merged);
    return lists;
}

bool inviteAddressedTo(const InviteModel& invite, const std::optional<std::string>& memberEmail) {
    const std::string mine = lowered(invite.email.value_or(""));
    return !mine.empty() && mine == lowered(memberEmail.value_or(""));
}

std::string inviteDateText(const platform::DateTime& moment) {
    const platform::DateTime local = moment.toLocal();
    return std::to_string(local.month()) + "/" + std::to_string(local.day()) + "/" + std::to_string(local.year());
}

std::optional<std::string> inviteContextLine(const InviteModel& invite, const std::optional<std::string>& orgName) {
    if (!invite.contextType || !invite.contextId) return std::nullopt;
    const std::string label(inviteContextTypeLabel(*invite.contextType));
    std::optional<std::string> name;
    if (nonEmpty(invite.contextName))
        name = invite.contextName;
    else if (*invite.contextType == InviteContextType::organization || *invite.contextType == InviteContextType::practice)
        name = nonEmpty(orgName) ? orgName : std::nullopt;
    return name ? label + ": " + *name : label + " invite";
}

std::optional<std::string> spaceLocationOfInvite(const InviteModel& invite) {
    if (invite.contextType != InviteContextType::space || !nonEmpty(invite.contextId)) return std::nullopt;
    SpaceDetailPageRoute route;
    route.spaceId = *invite.contextId;
    return route.location();
}

std::string inviteStatusClass(InviteStatus status) {
    switch (status) {
        case InviteStatus::pending: return "invite-status-pending";
        case InviteStatus::accepted: return "invite-status-accepted";
        case InviteStatus::declined: return "invite-status-declined";
        case InviteStatus::expired:
        case InviteStatus::cancelled: return "invite-status-closed";
    }
    return "invite-status-closed";
}

std::string inviteTypeIcon(const std::optional<InviteContextType>& type) {
    if (!type) return "mail_outline";
    switch (*type) {
        case InviteContextType::organization: return "business";
        case InviteContextType::space: return "groups";
        case InviteContextType::practice: return "local_hospital";
        case InviteContextType::waitlist: return "hourglass_empty";
        case InviteContextType::event: return "event";
        case InviteContextType::application: return "app_settings_alt";
    }
    return "mail_outline";
}

InviteCard::InviteCard(Params params) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    const InviteModel& invite = params.invite;
    const platform::Clock& clock = params.clock ? *params.clock : platform::Clock::system();
    const std::string statusClass = inviteStatusClass(invite.status);
    get_style_context()->add_class("invite-card");
    get_style_context()->add_class(statusClass);

    tap_ = Gtk::make_managed<Gtk::Button>();
    tap_->set_name("invite-card-open");
    tap_->set_relief(Gtk::RELIEF_NONE);
    tap_->get_style_context()->add_class("invite-card-body");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* tile = Gtk::make_managed<Gtk::Box>();
    tile->get_style_context()->add_class("invite-type-tile");
    tile->set_size_request(44, 44);
    tile->set_valign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::make_managed<MIcon>(inviteTypeIcon(invite.contextType), 22);
    tile->set_center_widget(*icon);
    row->pack_start(*tile, Gtk::PACK_SHRINK);

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    const std::string email = nonEmpty(invite.email) ? *invite.email : "Unknown";
    auto* address = inviteText(email, "invite-card-email");
    address->set_ellipsize(Pango::ELLIPSIZE_END);
    column->pack_start(*address, Gtk::PACK_SHRINK);
    std::string spoken = email;
    if (auto line = inviteContextLine(invite, params.organizationName)) {
        auto* context = inviteText(*line, "invite-card-context");
        context->set_ellipsize(Pango::ELLIPSIZE_END);
        column->pack_start(*context, Gtk::PACK_SHRINK);
        spoken += ", " + *line;
    }
    auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    if (nonEmpty(invite.roleOnAccept)) {
        auto* role = inviteText("Role: " + StringCasing::snakeToTitleCase(*invite.roleOnAccept), "invite-chip-role");
        chips->pack_start(*role, Gtk::PACK_SHRINK);
    }
    if (invite.expiresAt) {
        const int days = daysUntil(*invite.expiresAt, clock);
        auto* expiry = inviteText(days > 0 ? "Expires in " + std::to_string(days) + " days" : "Expired",
                                  days > 3 ? "invite-chip-expiry" : "invite-chip-expiry-soon");
        expiry->set_name("invite-expiry-chip");
        chips->pack_start(*expiry, Gtk::PACK_SHRINK);
    }
    column->pack_start(*chips, Gtk::PACK_SHRINK);
    row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    row->set_halign(Gtk::ALIGN_FILL);
    row->set_hexpand(true);
    tap_->add(*row);
    a11y::setName(*tap_, spoken);
    if (params.onTap) tap_->signal_clicked().connect(params.onTap);
    pack_start(*tap_, Gtk::PACK_EXPAND_WIDGET);

    if (params.showActions && invite.isActionable(clock) && (params.onAccept || params.onDecline)) {
        auto iconButton = [&](const char* glyph, const char* tooltip, const char* name, const char* css,
                              const std::function<void()>& action) {
            auto* b = Gtk::make_managed<Gtk::Button>();
            b->set_name(name);
            b->set_relief(Gtk::RELIEF_NONE);
            b->get_style_context()->add_class(css);
            b->add(*Gtk::make_managed<MIcon>(glyph, 22));
            b->set_tooltip_text(tooltip);
            a11y::setName(*b, tooltip);
            b->set_valign(Gtk::ALIGN_CENTER);
            b->set_sensitive(!params.busy);
            b->signal_clicked().connect([b, action] {
                // The answer re-renders the card; until then a second press sends nothing.
                b->set_sensitive(false);
                action();
            });
            pack_start(*b, Gtk::PACK_SHRINK);
            return b;
        };
        if (params.onDecline)
            decline_ = iconButton("close", "Decline", "invite-decline", "invite-action-decline", params.onDecline);
        if (params.onAccept)
            accept_ = iconButton("check", "Accept", "invite-accept", "invite-action-accept", params.onAccept);
        // Both wait for the one answer.
        if (accept_ && decline_) {
            Gtk::Button* a = accept_;
            Gtk::Button* d = decline_;
            accept_->signal_clicked().connect([d] { d->set_sensitive(false); });
            decline_->signal_clicked().connect([a] { a->set_sensitive(false); });
        }
    } else {
        auto* badge = inviteText(std::string(inviteStatusLabel(invite.status)), "invite-status-badge");
        badge->set_name("invite-status-badge");
        badge->set_valign(Gtk::ALIGN_CENTER);
        badge->set_margin_end(8);
        pack_start(*badge, Gtk::PACK_SHRINK);
    }
}

InvitesListPage::InvitesListPage(platform::ProviderContainer& container, const platform::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), clock_(clock) {
    set_name("invites-list-page");
    auto* bar = Gtk::make_managed<PageBar>("Invites", PageBar::backOr(*this, "/me"));
    filterButton_ = Gtk::make_managed<Gtk::MenuButton>();
    filterButton_->set_name("invites-filter");
    filterButton_->set_relief(Gtk::RELIEF_NONE);
    filterIcon_ = Gtk::make_managed<MIcon>("filter_list", 22);
    filterButton_->add(*filterIcon_);
    filterButton_->set_tooltip_text("Filter by type");
    a11y::setName(*filterButton_, "Filter by type");
    filterButton_->set_valign(Gtk::ALIGN_CENTER);
    filterButton_->set_margin_end(8);
    bar->pack_end(*filterButton_, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);

    auto* tabRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    tabRow->set_name("invites-tabs");
    tabRow->get_style_context()->add_class("invites-tabs");
    const char* tabNames[] = {"Pending", "Accepted", "All"};
    for (int i = 0; i < 3; ++i) {
        auto* tab = Gtk::make_managed<Gtk::ToggleButton>(tabNames[i]);
        tab->set_name(std::string("invites-tab-") + tabNames[i]);
        tab->get_style_context()->add_class("invites-tab");
        tab->set_relief(Gtk::RELIEF_NONE);
        a11y::setRole(*tab, ATK_ROLE_PAGE_TAB);
        tab->set_active(i == 0);
        tab->signal_clicked().connect([this, i] {
            if (tabs_[i]->get_active() != (tab_ == i)) selectTab(i);
        });
        tabs_[i] = tab;
        tabRow->pack_start(*tab, Gtk::PACK_EXPAND_WIDGET);
    }
    pack_start(*tabRow, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    stack_ = Gtk::make_managed<Gtk::Stack>();
    stack_->set_name("invites-body");
    stack_->set_vexpand(true);
    stack_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    auto* loading = Gtk::make_managed<MLoadingState>("Loading invites", 4);
    loading->set_name("invites-loading");
    stack_->add(*loading, "loading");

    platform::VirtualList::RowBuilder builder;
    builder.typeOf = [](const std::string&) { return 0; };
    builder.create = [](int) -> Gtk::Widget* {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        row->set_margin_bottom(12);
        return row;
    };
    builder.bind = [this](Gtk::Widget& row, const std::string& key) { bindRow(row, key); };
    builder.estimatedHeight = [](int) { return 96.0; };
    builder.accessibleName = [this](const std::string& key) -> std::string {
        auto found = rows_.find(key);
        return found == rows_.end() ? "" : found->second.email.value_or("Unknown");
    };
    platform::VirtualList::Options options;
    options.accessibleName = "Invites";
    list_ = platform::VirtualList::create(std::move(builder), options);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_name("invites-scroller");
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* padded = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    padded->set_margin_start(16);
    padded->set_margin_end(16);
    padded->set_margin_top(16);
    padded->set_margin_bottom(88);
    padded->pack_start(list_->widget(), Gtk::PACK_EXPAND_WIDGET);
    scrolled->add(*Gtk::make_managed<MPageWidth>(840, padded));
    auto alive = lifetime_.token();
    auto* pull = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive] {
        // Ends at once: the list shows the reload itself.
        if (alive) platform::invalidate(container_, invitesDataProvider);
        return platform::makeReadyFuture();
    });
    stack_->add(*pull, "list");
    emptyBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    emptyBox_->set_name("invites-empty");
    stack_->add(*emptyBox_, "empty");
    errorBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    errorBox_->set_name("invites-error");
    stack_->add(*errorBox_, "error");
    overlay->add(*stack_);

    newInvite_ = Gtk::make_managed<Gtk::Button>();
    newInvite_->set_name("invites-new");
    newInvite_->get_style_context()->add_class("invites-fab");
    auto* fabRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    fabRow->pack_start(*Gtk::make_managed<MIcon>("add", 20), Gtk::PACK_SHRINK);
    fabRow->pack_start(*Gtk::make_managed<Gtk::Label>("New invite"), Gtk::PACK_SHRINK);
    newInvite_->add(*fabRow);
    a11y::setName(*newInvite_, "New invite");
    newInvite_->set_halign(Gtk::ALIGN_END);
    newInvite_->set_valign(Gtk::ALIGN_END);
    newInvite_->set_margin_end(24);
    newInvite_->set_margin_bottom(24);
    newInvite_->signal_clicked().connect([this] { openCreate(); });
    overlay->add_overlay(*newInvite_);
    pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);

    rebuildFilterMenu();
    auto onChange = [this, alive](const auto*, const auto&) {
        if (alive) scheduleRender();
    };
    watchAll_ = platform::listen(container_, invitesDataProvider, onChange);
    watchWaiting_ = platform::listen(container_, pendingInviteRecoveryProvider, onChange);
    watchUser_ = platform::listen(container_, currentUserProvider, onChange);
    show_all();
    render();
}

InvitesListPage::~InvitesListPage() {
    watchAll_.close();
    watchWaiting_.close();
    watchUser_.close();
    for (auto& [id, watch] : watchOrgs_) watch.close();
    lifetime_.end();
}

void InvitesListPage::selectTab(int tab) {
    tab_ = std::clamp(tab, 0, 2);
    for (int i = 0; i < 3; ++i)
        if (tabs_[i]->get_active() != (i == tab_)) tabs_[i]->set_active(i == tab_);
    render();
}

void InvitesListPage::setFilter(std::optional<InviteContextType> filter) {
    filter_ = filter;
    auto styles = filterIcon_->get_style_context();
    if (filter_)
        styles->add_class("invites-filter-on");
    else
        styles->remove_class("invites-filter-on");
    rebuildFilterMenu();
    render();
}

void InvitesListPage::rebuildFilterMenu() {
    auto* menu = Gtk::make_managed<Gtk::Menu>();
    menu->set_name("invites-filter-menu");
    auto entry = [&](const std::string& icon, const std::string& label, std::optional<InviteContextType> type,
                     const std::string& name) {
        auto* item = Gtk::make_managed<Gtk::MenuItem>();
        item->set_name(name);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        if (!icon.empty()) row->pack_start(*Gtk::make_managed<MIcon>(icon, 18), Gtk::PACK_SHRINK);
        row->pack_start(*inviteText(label, nullptr), Gtk::PACK_EXPAND_WIDGET);
        const bool current = type == filter_;
        if (current) row->pack_end(*Gtk::make_managed<MIcon>("check", 18), Gtk::PACK_SHRINK);
        item->add(*row);
        a11y::setName(*item, current ? label + ", selected" : label);
        item->signal_activate().connect([this, type] {
            auto alive = lifetime_.token();
            // The menu that asked goes with the old one: changed after the click.
            platform::EventLoop::current().post([this, alive, type] {
                if (alive) setFilter(type);
            });
        });
        menu->append(*item);
    };
    entry("", "All Types", std::nullopt, "invites-filter-all");
    menu->append(*Gtk::make_managed<Gtk::SeparatorMenuItem>());
    for (InviteContextType type : kInviteTypesInMenu)
        entry(inviteTypeIcon(type), std::string(inviteContextTypeLabel(type)), type,
              "invites-filter-" + std::string(inviteContextTypeWire(type)));
    menu->show_all();
    filterButton_->set_popup(*menu);
}

std::optional<std::string> InvitesListPage::memberId() const { return inviteScreenMemberId(container_); }

void InvitesListPage::scheduleRender() {
    if (renderQueued_) return;
    renderQueued_ = true;
    auto alive = lifetime_.token();
    platform::EventLoop::current().post([this, alive] {
        if (!alive) return;
        renderQueued_ = false;
        render();
    });
}

void InvitesListPage::render() {
    const auto value = platform::read(container_, invitesDataProvider);
    if (value.hasError() && !value.valueOrNull()) {
        if (state_ == "error") return;
        state_ = "error";
        shown_.clear();
        clearInviteBox(*errorBox_);
        auto alive = lifetime_.token();
        errorBox_->pack_start(*Gtk::make_managed<ErrorStateView>(ErrorStateView::Params{
                                  .title = "Couldn't load invites",
                                  .error = value.error(),
                                  .onRetry =
                                      [this, alive] {
                                          if (alive) platform::invalidate(container_, invitesDataProvider);
                                      },
                                  .retryLabel = "Retry",
                                  .icon = "error_outline"}),
                              Gtk::PACK_EXPAND_WIDGET);
        errorBox_->show_all();
        stack_->set_visible_child("error");
        return;
    }
    const auto* invites = value.valueOrNull();
    if (!invites) {
        state_ = "loading";
        shown_.clear();
        stack_->set_visible_child("loading");
        return;
    }
    const auto waiting = platform::read(container_, pendingInviteRecoveryProvider);
    static const std::vector<InviteModel> none;
    const auto* waitingList = waiting.valueOrNull();
    InviteTabLists lists = prepareInviteTabs(*invites, waitingList ? *waitingList : none, filter_);
    shown_ = tab_ == 0 ? lists.pending : tab_ == 1 ? lists.accepted : lists.all;
    if (shown_.empty()) {
        const bool already = state_ == "empty";
        state_ = "empty";
        if (!already) {
            clearInviteBox(*emptyBox_);
            auto alive = lifetime_.token();
            emptyBox_->pack_start(*Gtk::make_managed<MEmptyState>(MEmptyState::Params{
                                      .title = "No invites here",
                                      .message = std::string("Invite a colleague to Quorvane and their invite shows up here."),
                                      .icon = std::string("mail_outline"),
                                      .actionLabel = std::string("Invite a colleague"),
                                      .onAction =
                                          [this, alive] {
                                              if (alive) openCreate();
                                          },
                                      .actionKey = "invites-empty-invite"}),
                                  Gtk::PACK_EXPAND_WIDGET);
            emptyBox_->show_all();
        }
        stack_->set_visible_child("empty");
        return;
    }
    state_ = "list";
    const auto member = platform::read(container_, currentUserProvider);
    const std::optional<std::string> memberEmail = member ? member->email : std::nullopt;
    std::vector<std::string> keys;
    std::map<std::string, InviteModel> rows;
    std::map<std::string, bool> actions;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        const InviteModel& invite = shown_[i];
        std::string key = invite.id.value_or("") + "\x01" + std::to_string(i);
        keys.push_back(key);
        rows.emplace(key, invite);
        actions.emplace(key, tab_ == 0 && inviteAddressedTo(invite, memberEmail));
    }
    rows_ = std::move(rows);
    actions_ = std::move(actions);
    keys_ = keys;
    list_->setKeys(keys);
    for (const auto& key : keys_) list_->update(key);
    stack_->set_visible_child("list");
}

std::optional<std::string> InvitesListPage::organizationNameFor(const InviteModel& invite) {
    if (nonEmpty(invite.contextName) || !nonEmpty(invite.contextId)) return std::nullopt;
    if (invite.contextType != InviteContextType::organization && invite.contextType != InviteContextType::practice)
        return std::nullopt;
    const std::string id = *invite.contextId;
    if (!watchOrgs_.count(id)) {
        auto alive = lifetime_.token();
        watchOrgs_.emplace(id, platform::listen(container_, organizationByIdProvider(id), [this, alive](auto*, auto&) {
                               if (alive) scheduleRender();
                           }));
    }
    const auto value = platform::read(container_, organizationByIdProvider(id));
    const auto* org = value.valueOrNull();
    if (!org || !*org) return std::nullopt;
    return (*org)->name;
}

void InvitesListPage::bindRow(Gtk::Widget& row, const std::string& key) {
    auto* box = dynamic_cast<Gtk::Box*>(&row);
    if (!box) return;
    clearInviteBox(*box);
    auto found = rows_.find(key);
    if (found == rows_.end()) return;
    const InviteModel invite = found->second;
    const bool actions = actions_[key];
    auto alive = lifetime_.token();
    InviteCard::Params params{.invite = invite,
                              .onTap = [this, alive, invite] {
                                  if (alive) showDetails(invite);
                              }};
    if (actions) {
        params.showActions = true;
        params.onAccept = [this, alive, invite] {
            if (alive) acceptInvite(invite);
        };
        params.onDecline = [this, alive, invite] {
            if (alive) declineInvite(invite);
        };
        params.busy = invite.id && busy_.count(*invite.id);
    }
    params.organizationName = organizationNameFor(invite);
    params.clock = &clock_;
    box->pack_start(*Gtk::make_managed<InviteCard>(std::move(params)), Gtk::PACK_SHRINK);
    box->show_all();
}

void InvitesListPage::setBusy(const std::string& id, bool on) {
    if (on)
        busy_.insert(id);
    else
        busy_.erase(id);
    for (const auto& [key, invite] : rows_)
        if (invite.id == id) list_->update(key);
}

void InvitesListPage::snackbar(const std::string& text) { showInviteSnackbar(*this, text); }

void InvitesListPage::openCreate() {
    CreateInvitePageRoute route;
    if (platform::Router* router = platform::routerOf(*this)) route.push(*router).ignore();
}

void InvitesListPage::showDetails(const InviteModel& invite) {
    platform::DraggableSheetOptions options;
    options.title = "Invite Details";
    options.snaps = platform::SheetSnapPoints{.initial = 0.5, .lowest = 0.3, .highest = 0.9};
    options.styleClass = "invite-details-sheet";
    platform::showDraggableSheet<bool>(
        *this,
        [invite](std::shared_ptr<platform::SheetHandle<bool>>) -> Gtk::Widget* {
            auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            content->set_name("invite-details");
            content->set_margin_start(24);
            content->set_margin_end(24);
            content->set_margin_bottom(24);
            auto* title = inviteText("Invite Details", "invite-details-title");
            a11y::setRole(*title, ATK_ROLE_HEADING);
            content->pack_start(*title, Gtk::PACK_SHRINK);
            auto* grid = Gtk::make_managed<Gtk::Grid>();
            grid->set_row_spacing(8);
            grid->set_column_spacing(12);
            int line = 0;
            auto add = [&](const std::string& label, const std::string& value) {
                auto* l = inviteText(label, "invite-details-label");
                l->set_size_request(80, -1);
                l->set_valign(Gtk::ALIGN_START);
                auto* v = inviteText(value, nullptr);
                v->set_line_wrap(true);
                v->set_selectable(false);
                v->set_hexpand(true);
                grid->attach(*l, 0, line);
                grid->attach(*v, 1, line);
                ++line;
            };
            add("Email", nonEmpty(invite.email) ? *invite.email : "Unknown");
            add("Status", std::string(inviteStatusLabel(invite.status)));
            if (invite.contextType) add("Type", std::string(inviteContextTypeLabel(*invite.contextType)));
            if (invite.roleOnAccept) add("Role", *invite.roleOnAccept);
            if (invite.sentAt) add("Sent", inviteDateText(*invite.sentAt));
            if (invite.expiresAt) add("Expires", inviteDateText(*invite.expiresAt));
            if (invite.acceptedAt) add("Accepted", inviteDateText(*invite.acceptedAt));
            content->pack_start(*grid, Gtk::PACK_SHRINK);
            if (nonEmpty(invite.message)) {
                auto* heading = inviteText("Message", "invite-details-label");
                a11y::setRole(*heading, ATK_ROLE_HEADING);
                content->pack_start(*heading, Gtk::PACK_SHRINK);
                auto* message = inviteText(*invite.message, nullptr);
                message->set_line_wrap(true);
                content->pack_start(*message, Gtk::PACK_SHRINK);
            }
            content->show_all();
            return content;
        },
        options)
        .ignore();
}

void InvitesListPage::declineInvite(const InviteModel& invite) {
    if (!invite.id) return;
    const std::string id = *invite.id;
    auto alive = lifetime_.token();
    setBusy(id, true);
    [](InvitesListPage* self, platform::WidgetLifetime::Token alive, InviteModel invite, std::string id) -> platform::Future<void> {
        auto asking = platform::showConfirmationDialog(
            *self, platform::ConfirmationOptions{.title = "Decline Invite",
                                                 .message = "Are you sure you want to decline the invite for " +
                                                            invite.email.value_or("") + "?",
                                                 .confirmLabel = "Decline",
                                                 .cancelLabel = "Cancel",
                                                 .destructive = true});
        const bool yes = co_await std::move(asking);
        if (!alive) co_return;
        if (!yes) {
            self->setBusy(id, false);
            co_return;
        }
        platform::ProviderContainer& c = self->container_;
        const auto asked = self->memberId();
        bool ok = false;
        bool failed = false;
        try {
            auto declining = platform::read(c, inviteRepositoryProvider)->declineRegisterInvite(id);
            ok = co_await std::move(declining);
        } catch (...) {
            failed = true;
        }
        if (!alive) co_return;
        self->setBusy(id, false);
        if (self->memberId() != asked) co_return;
        if (failed) {
            self->snackbar(kInviteDeclineFailedText);
            co_return;
        }
        platform::invalidate(c, invitesDataProvider);
        platform::invalidate(c, pendingInviteRecoveryProvider);
        self->snackbar(ok ? "Invite declined" : kInviteDeclineFailedText);
    }(this, alive, invite, id)
        .ignore();
}

void InvitesListPage::acceptInvite(const InviteModel& invite) {
    if (!invite.id || busy_.count(*invite.id)) return;
    const std::string id = *invite.id;
    auto alive = lifetime_.token();
    setBusy(id, true);
    [](InvitesListPage* self, platform::WidgetLifetime::Token alive, InviteModel invite, std::string id) -> platform::Future<void> {
        platform::ProviderContainer& c = self->container_;
        const auto asked = self->memberId();
        bool ok = false;
        std::exception_ptr error;
        try {
            auto accepting = platform::read(c, inviteRepositoryProvider)->acceptRegisterInvite(id);
            ok = co_await std::move(accepting);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            logUiError(error, "InvitesList.accept");
            if (!alive) co_return;
            self->setBusy(id, false);
            std::string text = userMessageFor(error, "Couldn't accept the invite. Please try again.");
            if (const auto* refused = platform::errorAs<InviteRequestException>(error);
                refused && refused->message && !looksTechnical(*refused->message))
                text = *refused->message;
            self->snackbar(text);
            co_return;
        }
        if (!alive) co_return;
        self->setBusy(id, false);
        if (self->memberId() != asked) co_return;
        if (ok)
            refreshAfterInviteAcceptance(c, asked);
        else
            platform::invalidate(c, invitesDataProvider);
        self->snackbar(ok ? "Invite accepted" : kInviteAcceptFailedText);
        if (!ok) co_return;
        if (auto space = spaceLocationOfInvite(invite))
            if (platform::Router* router = platform::routerOf(*self)) router->go(*space);
    }(this, alive, invite, id)
        .ignore();
}

}  // namespace quorvane
