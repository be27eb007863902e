#include "app/views/main/me_hub/me_hub_page.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/viewport.h>

#include "app/config/router/records/feature_locations.h"
#include "app/config/router/records/main.h"
#include "app/config/router/records/route_locations.h"
#include "app/providers/calibration/my_calibration_rounds.h"
#include "app/providers/cbde/grading_queue_summary.h"
#include "app/providers/user/current_user_controller.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/main/account/account_avatar.h"
#include "app/views/main/account/confirm_sign_out.h"
#include "app/views/main/main_page.h"
#include "app/views/main/nav/nav_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_rows.h"
#include "platform/base/ascii.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

using namespace platform;

const Provider<MeHubHooks> meHubHooksProvider("meHubHooksProvider", [](Ref) { return MeHubHooks{}; },
                                               Lifetime::kept);

namespace {

void crumb(const char* name) { SentryService::instance().captureUIEvent(name); }

MGroupedRow* row(const std::string& key, MGroupedRow::Params p) {
    auto* r = Gtk::make_managed<MGroupedRow>(std::move(p));
    r->set_name(key);
    return r;
}

MGroupedSection* section(const std::string& key, std::optional<std::string> title, std::vector<Gtk::Widget*> rows) {
    auto* s = Gtk::make_managed<MGroupedSection>(std::move(title), std::move(rows));
    s->set_name(key);
    return s;
}

std::optional<UserModel> currentMember(ProviderContainer& c) {
    auto state = read(c, currentUserControllerProvider);
    if (state.hasError()) return std::nullopt;
    if (const auto* v = state.valueOrNull()) return *v;
    return std::nullopt;
}

void viewProfile(Gtk::Widget& from, ProviderContainer& c) {
    crumb("ProfileMeHubPressed");
    std::optional<MemberRef> ref;
    if (auto m = currentMember(c); m && m->id) ref = MemberRef{*m->id, m->handle};
    if (Router* r = routerOf(from)) r->push(ProfileLocations::ownProfileLocation(ref)).ignore();
}

// "@handle · position", the parts there are.
std::string metaLine(const UserModel& m) {
    std::vector<std::string> parts;
    if (m.handle) {
        std::string h = platform::asciiTrim(*m.handle);
        if (!h.empty()) parts.push_back("@" + h);
    }
    if (auto p = m.shownPositionLabel(); p && !p->empty()) parts.push_back(*p);
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : " · ") + p;
    return out;
}

Gtk::Widget* header(Gtk::Widget& page, ProviderContainer& c) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    box->set_name("me-header");
    box->set_margin_start(16);
    box->set_margin_end(16);
    box->set_margin_top(16);
    std::optional<UserModel> member = currentMember(c);

    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    auto* avatarButton = Gtk::make_managed<Gtk::Button>();
    avatarButton->set_name("me-avatar");
    avatarButton->set_relief(Gtk::RELIEF_NONE);
    avatarButton->get_style_context()->add_class("me-avatar-button");
    auto* avatar = Gtk::make_managed<AccountAvatar>(72);
    if (member) avatar->setMember(*member);
    avatar->set_visible(member.has_value());
    avatarButton->add(*avatar);
    a11y::exclude(*avatar);
    a11y::setRole(*avatarButton, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(*avatarButton, "View your profile");
    avatarButton->signal_clicked().connect([&page, &c] { viewProfile(page, c); });
    top->pack_start(*avatarButton, Gtk::PACK_SHRINK);

    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    names->set_valign(Gtk::ALIGN_CENTER);
    auto* name = Gtk::make_managed<Gtk::Label>(member ? member->displayName() : "");
    name->set_name("me-name");
    name->get_style_context()->add_class("text-headline-small");
    name->set_xalign(0);
    name->set_line_wrap(true);
    name->set_lines(2);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    a11y::setRole(*name, ATK_ROLE_HEADING);
    names->pack_start(*name, Gtk::PACK_SHRINK);
    std::string meta = member ? metaLine(*member) : "";
    if (!meta.empty()) {
        auto* line = Gtk::make_managed<Gtk::Label>(meta);
        line->set_name("me-meta");
        line->get_style_context()->add_class("text-body-medium");
        line->get_style_context()->add_class("me-meta");
        line->set_xalign(0);
        line->set_ellipsize(Pango::ELLIPSIZE_END);
        names->pack_start(*line, Gtk::PACK_SHRINK);
    }
    top->pack_start(*names, Gtk::PACK_EXPAND_WIDGET);
    box->pack_start(*top, Gtk::PACK_SHRINK);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    buttons->set_homogeneous(true);
    buttons->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                            .label = "View profile",
                            .onPressed = [&page, &c] { viewProfile(page, c); },
                            .variant = MButtonVariant::secondary,
                            .expand = true,
                            .key = "me-view-profile"}),
                        Gtk::PACK_EXPAND_WIDGET);
    buttons->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                            .label = "Edit profile",
                            .onPressed =
                                [&page] {
                                    crumb("EditProfileMeHubPressed");
                                    if (Router* r = routerOf(page)) ProfileSettingsPageRoute{}.push(*r).ignore();
                                },
                            .variant = MButtonVariant::tertiary,
                            .expand = true,
                            .key = "me-edit-profile"}),
                        Gtk::PACK_EXPAND_WIDGET);
    box->pack_start(*buttons, Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                        .label = "Organization affiliations",
                        .onPressed =
                            [&page] {
                                crumb("OrganizationAffiliationsMeHubPressed");
                                if (Router* r = routerOf(page)) OrganizationMembershipsPageRoute{}.push(*r).ignore();
                            },
                        .variant = MButtonVariant::tertiary,
                        .icon = std::string("business"),
                        .expand = true,
                        .key = "me-organization-affiliations"}),
                    Gtk::PACK_SHRINK);
    return box;
}

std::optional<int> entryCount(const NavEntry& e, ProviderContainer& c) {
    if (e.badge == NavBadge::toGrade) {
        const MeHubHooks hooks = read(c, meHubHooksProvider);
        if (hooks.toGradeCount) {
            const auto n = hooks.toGradeCount(c);
            return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
        }
        const auto summary = read(c, gradingQueueSummaryProvider);
        const auto* s = summary.valueOrNull();
        if (s && s->canGrade) return static_cast<int>(s->pendingCount);
    }
    if (e.badge == NavBadge::calibration) {
        const MeHubHooks hooks = read(c, meHubHooksProvider);
        if (hooks.calibrationCount) return hooks.calibrationCount(c);
        const auto list = read(c, myCalibrationRoundsProvider);
        const auto* rounds = list.valueOrNull();
        if (rounds && !rounds->empty()) {
            // The rounds still waiting for this member's grades.
            int waiting = 0;
            for (const auto& r : *rounds) waiting += r.needsMyAction() ? 1 : 0;
            return waiting;
        }
    }
    return std::nullopt;
}

Gtk::Widget* entrySection(Gtk::Widget& page, ProviderContainer& c, NavGroup group, const std::vector<NavEntry>& entries) {
    std::vector<Gtk::Widget*> rows;
    for (const NavEntry& e : entries) {
        rows.push_back(row("me-" + navIdKey(e.id),
                           {.icon = e.icon,
                            .label = e.label,
                            .pendingCount = entryCount(e, c),
                            .onTap = [&page, e] { openNavEntry(page, e, {.fromMeHub = true}); },
                            .tone = group == NavGroup::staff ? MIconTileTone::neutral : MIconTileTone::accent,
                            .showChevron = true}));
    }
    if (group == NavGroup::network)
        rows.push_back(row("me-invites", {.icon = "mail_outline",
                                          .label = "Invites",
                                          .onTap =
                                              [&page] {
                                                  if (Router* r = routerOf(page)) InvitesListPageRoute{}.push(*r).ignore();
                                              },
                                          .tone = MIconTileTone::accent,
                                          .showChevron = true}));
    if (group == NavGroup::network)
        rows.push_back(row("me-invite", {.icon = "person_add_outlined",
                                         .label = "Invite a colleague",
                                         .onTap =
                                             [&page] {
                                                 crumb("InviteMeHubPressed");
                                                 CreateInvitePageRoute invite;
                                                 invite.contextType = "application";
                                                 if (Router* r = routerOf(page)) invite.push(*r).ignore();
                                             },
                                         .tone = MIconTileTone::accent,
                                         .showChevron = true}));
    if (group == NavGroup::staff)
        rows.push_back(row("me-design-system", {.icon = "palette_outlined",
                                                .label = "Design system",
                                                .onTap =
                                                    [&page] {
                                                        if (Router* r = routerOf(page))
                                                            r->push(FeatureLocations::designSystem()).ignore();
                                                    },
                                                .tone = MIconTileTone::neutral,
                                                .showChevron = true}));
    return section("me-section-" + navGroupName(group), navGroupTitle(group), std::move(rows));
}

Gtk::Widget* accountSection(Gtk::Widget& page, ProviderContainer& c, const MeHubHooks& hooks) {
    std::vector<Gtk::Widget*> rows{row("me-settings", {.icon = "settings_outlined",
                                        .label = "Settings",
                                        .subtitle = "Password, notifications, appearance",
                                        .onTap =
                                            [&page] {
                                                crumb("SettingsMeHubPressed");
                                                if (Router* r = routerOf(page)) SettingsPageRoute{}.push(*r).ignore();
                                            },
                                        .tone = MIconTileTone::accent,
                                        .showChevron = true})};
    if (hooks.accountRows)
        for (Gtk::Widget* extra : hooks.accountRows(page, c)) rows.push_back(extra);
    return section("me-section-account", "Account", std::move(rows));
}

Gtk::Widget* helpSection(Gtk::Widget& page, const MeHubHooks& hooks) {
    auto helpRow = [](const char* key, const char* label, std::optional<std::string> subtitle, const char* icon,
                           std::function<void()> action) {
        return row(key, {.icon = icon,
                         .label = label,
                         .subtitle = std::move(subtitle),
                         .onTap = std::move(action),
                         .tone = MIconTileTone::neutral,
                         .showChevron = true});
    };
    return section(
        "me-section-help", "Help & feedback",
        {helpRow("me-help", "Help", std::nullopt, "help_outline",
                 [&page] {
                     crumb("HelpMeHubPressed");
                     if (Router* r = routerOf(page)) r->push(FeatureLocations::help()).ignore();
                 }),
         helpRow("me-roadmap", "Roadmap", "What's new and what's next", "map_outlined",
                 [&page] {
                     crumb("RoadmapMeHubPressed");
                     if (Router* r = routerOf(page)) RoadmapPageRoute{}.push(*r).ignore();
                 }),
         helpRow("me-request-feature", "Request a feature", std::nullopt, "lightbulb_outline",
                 [&page, open = hooks.requestFeature] {
                     crumb("RequestFeatureButtonPressed");
                     if (open) open(page);
                 }),
         helpRow("me-report-bug", "Report a bug", std::nullopt, "bug_report_outlined",
                 [&page, open = hooks.reportBug] {
                     crumb("ReportBugButtonPressed");
                     Router* r = routerOf(page);
                     if (open) open(page, r ? r->location() : "");
                 })});
}

}  // namespace

MeHubPage::MeHubPage(ProviderContainer& container) : container_(container) {
    installScreenStyleOnce("me-hub",
        ".me-meta { color: @on_surface_variant; }\n"
        ".me-avatar-button { padding: 0; border: none; background: none; box-shadow: none; }\n");
    set_name("me-hub-list");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    set_hexpand(true);
    set_vexpand(true);
    // A viewport of our own: the one the scrolled window would put around the
    // list is not ours to delete when the list is rebuilt.
    auto* viewport = Gtk::make_managed<Gtk::Viewport>(get_hadjustment(), get_vadjustment());
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
    add(*viewport);
    viewport_ = viewport;
    auto watchAll = [this](const auto&) { rebuild(); };
    ProviderBinding::watch(*this, container_, navContextProvider, watchAll);
    ProviderBinding::watch(*this, container_, currentUserControllerProvider, watchAll);
    ProviderBinding::watch(*this, container_, gradingQueueSummaryProvider, watchAll);
    ProviderBinding::watch(*this, container_, myCalibrationRoundsProvider, watchAll);
    const MeHubHooks hooks = read(container_, meHubHooksProvider);
    if (hooks.watchToGrade) {
        auto alive = std::make_shared<bool>(true);
        toGradeWatch_ = hooks.watchToGrade(container_, [this, weak = std::weak_ptr<bool>(alive)] {
            if (weak.lock()) rebuild();
        });
        toGradeAlive_ = alive;
    }
    if (hooks.watchAccountRows) {
        if (!toGradeAlive_) toGradeAlive_ = std::make_shared<bool>(true);
        accountRowsWatch_ = hooks.watchAccountRows(container_, [this, weak = std::weak_ptr<bool>(toGradeAlive_)] {
            if (weak.lock()) rebuild();
        });
    }
}

MeHubPage::~MeHubPage() {
    toGradeWatch_.close();
    accountRowsWatch_.close();
}

void MeHubPage::rebuild() {
    // A read while drawing can build a provider whose news asks for another
    // drawing: that one follows this one, never inside it.
    if (drawing_) {
        drawAgain_ = true;
        return;
    }
    drawing_ = true;
    try {
        do {
            drawAgain_ = false;
            draw();
        } while (drawAgain_);
    } catch (...) {
        drawing_ = false;
        throw;
    }
    drawing_ = false;
}

void MeHubPage::draw() {
    if (Gtk::Widget* old = viewport_->get_child()) {
        viewport_->remove();
        delete old;
    }
    list_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    list_->set_margin_bottom(24);
    list_->pack_start(*header(*this, container_), Gtk::PACK_SHRINK);
    auto sections = navSections(meEntriesFor(read(container_, navContextProvider)));
    Gtk::Widget* staff = nullptr;
    for (const auto& [group, entries] : sections) {
        Gtk::Widget* s = entrySection(*this, container_, group, entries);
        if (group == NavGroup::staff)
            staff = s;
        else
            list_->pack_start(*s, Gtk::PACK_SHRINK);
    }
    list_->pack_start(*accountSection(*this, container_, read(container_, meHubHooksProvider)), Gtk::PACK_SHRINK);
    list_->pack_start(*helpSection(*this, read(container_, meHubHooksProvider)), Gtk::PACK_SHRINK);
    if (staff) list_->pack_start(*staff, Gtk::PACK_SHRINK);
    list_->pack_start(*section("me-section-sign-out", std::nullopt,
                               {row("me-sign-out", {.icon = "logout_rounded",
                                                    .label = "Sign out",
                                                    .onTap = [this] { confirmSignOut(*this); },
                                                    .tone = MIconTileTone::destructive,
                                                    .showChevron = false})}),
                      Gtk::PACK_SHRINK);
    auto* width = Gtk::make_managed<MPageWidth>(840, list_);
    width->set_halign(Gtk::ALIGN_FILL);
    viewport_->add(*width);
    show_all();
}

void addMeHubPage(MainPageSlots& slots) {
    slots.meTabPage = [](ProviderContainer* container) -> Gtk::Widget* {
        if (!container) return nullptr;
        return Gtk::make_managed<MeHubPage>(*container);
    };
}

}  // namespace quorvane
