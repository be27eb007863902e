#include "app/views/spaces/widgets/space_invite_entries.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

#include <set>

#include "app/config/router/records/cases.h"
#include "app/models/user/member_list.h"
#include "app/providers/organization/organization_by_id.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/utils/unicode_text.h"
#include "app/views/shared/user/user_view_seams.h"
#include "app/views/spaces/detail/space_detail_rules.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/views/spaces/widgets/space_welcome_rules.h"
#include "app/views/spaces/widgets/spaces_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

const platform::Provider<SpaceInviteDialogs> spaceInviteDialogsProvider("spaceInviteDialogsProvider",
                                                                        [](platform::Ref) { return SpaceInviteDialogs{}; });

namespace {

const char* const kEntriesCss =
    ".invite-entry { border: 1px solid @outline_variant; border-radius: 12px; padding: 10px 12px; }\n"
    ".invite-entry-icon { color: @primary; }\n"
    ".invite-entry-title { font-weight: 600; }\n"
    ".invite-entry-subtitle { color: @on_surface_variant; font-size: 12px; }\n"
    ".welcome-headline { font-size: 22px; font-weight: 700; }\n"
    ".welcome-headline.narrow { font-size: 18px; }\n"
    ".welcome-body, .welcome-roster-text { color: @on_surface_variant; }\n"
    ".welcome-avatar { border-radius: 999px; min-width: 32px; min-height: 32px; color: #FFFFFF; font-weight: 700; "
    "font-size: 12px; border: 2px solid @surface; }\n"
    ".welcome-avatar.placeholder { background-color: @surface_container_highest; }\n"
    // A box's spacing cannot be negative: the circles overlap by their margins.
    ".welcome-overlap > label:not(:first-child) { margin-left: -8px; }\n"
    ".welcome-overlap.placeholders > label:not(:first-child) { margin-left: -10px; }\n"
    ".welcome-primary { background-image: none; background-color: #3727BF; color: #FFFFFF; border: none; "
    "border-radius: 20px; padding: 8px 20px; }\n"
    ".welcome-primary:hover, .welcome-primary:active { background-color: #5B4ED9; }\n"
    ".welcome-primary label { color: #FFFFFF; font-weight: 600; }\n"
    ".welcome-text-button { color: @primary; }\n"
    ".welcome-text-button label { color: @primary; }\n";

void ensureEntryStyles() {
    static bool done = false;
    if (done) return;
    ensureSpacesStyles();
    done = platform::addStylesAboveTheme(kEntriesCss);
}

void entriesClear(Gtk::Container& box) {
    for (Gtk::Widget* child : box.get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
}

Gtk::Button* entryCard(const std::string& key, const std::string& icon, const std::string& title,
                       const std::string& subtitle) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(key);
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("invite-entry");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 24);
    glyph->get_style_context()->add_class("invite-entry-icon");
    row->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* t = Gtk::make_managed<Gtk::Label>(title);
    t->set_halign(Gtk::ALIGN_START);
    t->get_style_context()->add_class("invite-entry-title");
    auto* s = Gtk::make_managed<Gtk::Label>(subtitle);
    s->set_halign(Gtk::ALIGN_START);
    s->get_style_context()->add_class("invite-entry-subtitle");
    texts->pack_start(*t, Gtk::PACK_SHRINK);
    texts->pack_start(*s, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*Gtk::make_managed<MIcon>("chevron_right", 20), Gtk::PACK_SHRINK);
    button->add(*row);
    a11y::setName(*button, title);
    a11y::setDescription(*button, subtitle);
    return button;
}

Gtk::Button* welcomeTextButton(const std::string& key, const std::string& label, const std::string& icon = {}) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_name(key);
    b->set_relief(Gtk::RELIEF_NONE);
    b->get_style_context()->add_class("welcome-text-button");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    if (!icon.empty()) row->pack_start(*Gtk::make_managed<MIcon>(icon, 18), Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
    row->set_halign(Gtk::ALIGN_CENTER);
    b->add(*row);
    a11y::setName(*b, label);
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------

SpaceBulkInviteEntry::SpaceBulkInviteEntry(platform::ProviderContainer& container, SpaceModel space)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), space_(std::move(space)) {
    ensureEntryStyles();
    set_name("space-invite-entries");
    set_margin_start(16);
    set_margin_end(16);
    set_no_show_all(true);
    platform::ProviderBinding::watch(*this, container_, canInviteMembersProvider(space_.id),
                                     [this](const platform::AsyncValue<bool>& may) {
                                         const bool* yes = may.hasError() ? nullptr : may.valueOrNull();
                                         render(yes && *yes);
                                     });
    if (space_.ownerOrganizationId)
        platform::ProviderBinding::watch(*this, container_, organizationByIdProvider(*space_.ownerOrganizationId),
                                         [](const auto&) {});
}

SpaceBulkInviteEntry::~SpaceBulkInviteEntry() { lifetime_.end(); }

SpaceInviteTarget SpaceBulkInviteEntry::target(platform::ProviderContainer& container, const SpaceModel& space,
                                               bool withMemberEmails) {
    SpaceInviteTarget t;
    t.allowedEmailDomains = space.allowedEmailDomains;
    t.course = space.subspaceKind == SubspaceKind::course;
    t.school = isDentalSchoolSpace(space) || t.course;
    t.spaceId = space.id;
    t.spaceName = space.name;
    if (t.school) {
        std::optional<OrganizationModel> org;
        if (space.ownerOrganizationId) org = organizationOrNone(platform::read(container, organizationByIdProvider(*space.ownerOrganizationId)));
        if (org && org->externalType == "dental_school" && org->externalId && !org->externalId->empty())
            t.schoolExternalId = org->externalId;
        if (org) t.schoolName = org->name;
        else if (!t.course) t.schoolName = space.name;
    }
    if (withMemberEmails) {
        const auto all = platform::read(container, allUsersControllerProvider);
        std::set<std::string> active;
        for (const SpaceMemberModel& m : space.members)
            if (m.isActive) active.insert(m.userId);
        t.memberUserIds.assign(active.begin(), active.end());
        if (const MemberList* users = all.valueOrNull())
            for (const UserModel& u : *users) {
                if (!u.id || !active.count(*u.id) || !u.email) continue;
                const std::string email = text::toLower(text::trim(*u.email));
                if (!email.empty()) t.memberEmails.push_back(email);
            }
    }
    return t;
}

void SpaceBulkInviteEntry::render(bool mayInvite) {
    entriesClear(*this);
    if (!mayInvite) {
        hide();
        return;
    }
    const SpaceInviteDialogs dialogs = platform::read(container_, spaceInviteDialogsProvider);
    auto alive = lifetime_.token();
    auto* single = entryCard("spaceInviteByEmailEntry", "mail", "Invite by email", "Invite one colleague to this space");
    single->set_sensitive(static_cast<bool>(dialogs.manual));
    single->signal_clicked().connect([this, alive, single, open = dialogs.manual] {
        if (alive && open) open(*single, target(false));
    });
    auto* bulk = entryCard("spaceBulkInviteEntry", "group_add", "Bulk invite", "Paste a list of emails or upload a CSV roster");
    bulk->set_sensitive(static_cast<bool>(dialogs.bulk));
    bulk->signal_clicked().connect([this, alive, bulk, open = dialogs.bulk] {
        if (alive && open) open(*bulk, target(true));
    });
    pack_start(*single, Gtk::PACK_SHRINK);
    pack_start(*bulk, Gtk::PACK_SHRINK);
    single->show_all();
    bulk->show_all();
    show();
}

// ---------------------------------------------------------------------------

SpaceWelcomeEmptyState::SpaceWelcomeEmptyState(platform::ProviderContainer& container, SpaceWelcomeParams params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), params_(std::move(params)) {
    ensureEntryStyles();
    set_name("space-welcome");
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_START);
    auto again = [this](const auto&) { render(); };
    platform::ProviderBinding::watch(*this, container_, spaceDetailMembersProvider(params_.spaceId), again);
    platform::ProviderBinding::watch(*this, container_, currentUIDAsyncProvider, again);
    platform::ProviderBinding::watch(*this, container_, canInviteMembersProvider(params_.spaceId), again);
}

SpaceWelcomeEmptyState::~SpaceWelcomeEmptyState() { lifetime_.end(); }

void SpaceWelcomeEmptyState::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    const Gtk::Widget* top = get_toplevel();
    const int width = top && top->get_is_toplevel() ? top->get_allocated_width() : allocation.get_width();
    const bool narrow = width <= kWelcomeNarrowWidth;
    if (narrow_ == narrow || renderQueued_) return;
    renderQueued_ = true;
    auto alive = lifetime_.token();
    Glib::signal_idle().connect_once([this, alive, narrow] {
        if (!alive) return;
        renderQueued_ = false;
        narrow_ = narrow;
        render();
    });
}

void SpaceWelcomeEmptyState::render() {
    entriesClear(*this);
    const bool narrow = narrow_.value_or(false);
    const auto members = platform::read(container_, spaceDetailMembersProvider(params_.spaceId));
    const std::vector<EnrichedSpaceMember>* list = members.hasError() ? nullptr : members.valueOrNull();
    const auto uid = platform::read(container_, currentUIDAsyncProvider);
    std::optional<std::string> viewer;
    if (const std::string* id = uid.hasError() ? nullptr : uid.valueOrNull(); id && !id->empty()) viewer = *id;
    const bool alone = list != nullptr && list->size() <= 1;
    const auto may = platform::read(container_, canInviteMembersProvider(params_.spaceId));
    const bool canInvite = !may.hasError() && !may.isLoading() && may.valueOrNull() && *may.valueOrNull();

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_size_request(-1, -1);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(narrow ? 16 : 48);
    column->set_halign(Gtk::ALIGN_START);
    auto* headline = Gtk::make_managed<Gtk::Label>(welcomeHeadline(alone));
    headline->set_name("space-welcome-headline");
    headline->set_halign(Gtk::ALIGN_START);
    headline->set_line_wrap(true);
    headline->set_xalign(0);
    headline->set_max_width_chars(48);
    headline->get_style_context()->add_class("welcome-headline");
    if (narrow) headline->get_style_context()->add_class("narrow");
    a11y::setRole(*headline, ATK_ROLE_HEADING);
    column->pack_start(*headline, Gtk::PACK_SHRINK);
    auto* body = Gtk::make_managed<Gtk::Label>(welcomeBody(alone, params_.isDentalSchool));
    body->set_name("space-welcome-body");
    body->set_halign(Gtk::ALIGN_START);
    body->set_xalign(0);
    body->set_line_wrap(true);
    body->set_max_width_chars(70);
    body->get_style_context()->add_class("welcome-body");
    column->pack_start(*body, Gtk::PACK_SHRINK);

    // The roster: placeholders while loading, nothing for one member or a failure.
    if (members.isLoading() && !list) {
        auto* roster = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        roster->set_name("space-welcome-roster");
        roster->get_style_context()->add_class("welcome-overlap");
        roster->get_style_context()->add_class("placeholders");
        a11y::setName(*roster, "Members in this space");
        for (int i = 0; i < 3; ++i) {
            auto* dot = Gtk::make_managed<Gtk::Label>("");
            dot->get_style_context()->add_class("welcome-avatar");
            dot->get_style_context()->add_class("placeholder");
            roster->pack_start(*dot, Gtk::PACK_SHRINK);
        }
        column->pack_start(*roster, Gtk::PACK_SHRINK);
    } else if (list && list->size() > 1) {
        auto* roster = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        roster->set_name("space-welcome-roster");
        a11y::setName(*roster, "Members in this space");
        auto* avatars = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        avatars->get_style_context()->add_class("welcome-overlap");
        const std::vector<EnrichedSpaceMember> shown = welcomeRoster(*list, viewer);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const bool isViewer = viewer && shown[i].userId == *viewer;
            auto* dot = Gtk::make_managed<Gtk::Label>(welcomeInitials(shown[i].effectiveDisplayName()));
            dot->set_name("space-welcome-avatar-" + std::to_string(i));
            dot->get_style_context()->add_class("welcome-avatar");
            const std::string colour = welcomeAvatarColor(isViewer, i);
            auto css = Gtk::CssProvider::create();
            css->load_from_data(".welcome-avatar { background-color: " + colour + "; }");
            dot->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
            avatars->pack_start(*dot, Gtk::PACK_SHRINK);
        }
        roster->pack_start(*avatars, Gtk::PACK_SHRINK);
        auto* sentence = Gtk::make_managed<Gtk::Label>(welcomeRosterSentence(list->size(), narrow));
        sentence->set_name("space-welcome-roster-text");
        sentence->get_style_context()->add_class("welcome-roster-text");
        roster->pack_start(*sentence, Gtk::PACK_SHRINK);
        column->pack_start(*roster, Gtk::PACK_SHRINK);
    }

    auto alive = lifetime_.token();
    auto* primary = Gtk::make_managed<Gtk::Button>(alone ? "Invite members" : "Share your first case");
    primary->set_name("space-welcome-primary");
    primary->get_style_context()->add_class("welcome-primary");
    primary->signal_clicked().connect([this, alive, alone] {
        if (!alive) return;
        if (alone) inviteMembers();
        else shareCase();
    });
    auto* secondary = welcomeTextButton("space-welcome-secondary", alone ? "Share a case" : "Say hello instead");
    secondary->signal_clicked().connect([this, alive, alone] {
        if (!alive) return;
        if (alone) shareCase();
        else if (params_.onSayHello) params_.onSayHello();
    });
    auto* actions = Gtk::make_managed<Gtk::Box>(narrow ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_name("space-welcome-actions");
    actions->pack_start(*primary, narrow ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
    if (narrow) secondary->set_halign(Gtk::ALIGN_CENTER);
    actions->pack_start(*secondary, Gtk::PACK_SHRINK);
    column->pack_start(*actions, Gtk::PACK_SHRINK);
    if (alone && canInvite) {
        auto* list_ = welcomeTextButton("space-welcome-invite-list", "Invite a list", "group_add");
        list_->set_halign(Gtk::ALIGN_START);
        list_->signal_clicked().connect([this, alive] {
            if (alive) bulkInvite();
        });
        column->pack_start(*list_, Gtk::PACK_SHRINK);
    }
    column_ = column;
    pack_start(*column, Gtk::PACK_SHRINK);
    show_all();
}

void SpaceWelcomeEmptyState::shareCase() {
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    CreateCasePageRoute route;
    route.spaceId = params_.spaceId;
    route.push(*router).ignore();
}

void SpaceWelcomeEmptyState::inviteMembers() {
    const SpaceInviteDialogs dialogs = platform::read(container_, spaceInviteDialogsProvider);
    if (!dialogs.manual) return;
    SpaceInviteTarget t;
    t.allowedEmailDomains = params_.allowedEmailDomains;
    t.schoolExternalId = params_.schoolExternalId;
    t.schoolName = params_.schoolName;
    t.course = params_.isCourse;
    t.school = params_.isDentalSchool;
    t.spaceId = params_.spaceId;
    t.spaceName = params_.spaceName;
    dialogs.manual(*this, t);
}

void SpaceWelcomeEmptyState::bulkInvite() {
    const SpaceInviteDialogs dialogs = platform::read(container_, spaceInviteDialogsProvider);
    if (!dialogs.bulk) return;
    SpaceInviteTarget t;
    t.allowedEmailDomains = params_.allowedEmailDomains;
    t.schoolExternalId = params_.schoolExternalId;
    t.schoolName = params_.schoolName;
    t.course = params_.isCourse;
    t.school = params_.isDentalSchool || params_.isCourse;
    t.spaceId = params_.spaceId;
    t.spaceName = params_.spaceName;
    dialogs.bulk(*this, t);
}

}  // namespace quorvane
