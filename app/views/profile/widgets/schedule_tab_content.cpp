#include "app/views/profile/widgets/schedule_tab_content.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <glibmm/main.h>

#include "app/providers/organization/organization_by_id.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/profile/dialogs/day_details_sheet.h"
#include "app/views/profile/widgets/profile_schedule_calendar.h"
#include "app/views/schedule/dialogs/advanced_work_schedule_dialog.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "app/views/schedule/widgets/consolidated_schedule_view.h"
#include "app/views/schedule/widgets/monthly_calendar_view.h"
#include "app/views/schedule/widgets/smart_schedule_display.h"
#include "app/views/shared/providers/membership_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

std::string iconForRole(std::string_view role) {
    if (role == "owner" || role == "partner") return "business";
    if (role == "associate" || role == "employee") return "work";
    if (role == "faculty" || role == "adjunct_faculty") return "school";
    if (role == "resident" || role == "student") return "menu_book";
    return "badge";
}

}  // namespace

ProfileScheduleTab::ProfileScheduleTab(platform::ProviderContainer& container, std::string userId,
                                       platform::CivilDate today) {
    set_name("profile-schedule-tab-content");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    own_ = userId == platform::read(container, currentUIDProvider).value_or("");
    calendar_ = Gtk::make_managed<ProfileScheduleCalendar>(container, std::move(userId), own_, today);
    calendar_->set_size_request(-1, -1);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_halign(Gtk::ALIGN_FILL);
    column->set_border_width(16);
    auto* bounded = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    bounded->get_style_context()->add_class("schedule-bounded-column");
    bounded->set_halign(Gtk::ALIGN_CENTER);
    bounded->pack_start(*calendar_, Gtk::PACK_SHRINK);
    column->pack_start(*bounded, Gtk::PACK_SHRINK);
    add(*column);
    // At most 600 wide, narrower with the window.
    signal_size_allocate().connect([bounded](Gtk::Allocation& a) {
        const int width = std::min(600, std::max(280, a.get_width() - 32));
        if (bounded->get_width() != width) bounded->set_size_request(width, -1);
    });
    show_all_children();
}

ScheduleTabContent::ScheduleTabContent(platform::ProviderContainer& container, platform::CivilDate today)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      today_(today),
      month_(today.month()),
      year_(today.year()),
      lists_(container, [this] { queueRedraw(); }) {
    set_name("schedule-tab-content");
    set_border_width(16);
    subscriptions_.push_back(platform::listen(
        container_, currentUIDProvider,
        [this](const auto*, const std::optional<std::string>& uid) {
            memberId_ = uid.value_or("");
            queueRedraw();
        },
        true));
    subscriptions_.push_back(platform::listen(
        container_, currentUserMembershipsProvider,
        [this](const auto*, const platform::AsyncValue<std::vector<OrganizationMembershipModel>>& next) {
            memberships_ = next;
            queueRedraw();
        },
        true));
    redraw();
}

ScheduleTabContent::~ScheduleTabContent() {
    lifetime_.end();
    for (auto& s : subscriptions_) s.close();
    lists_.clear();
}

void ScheduleTabContent::invalidateAll() {
    for (const auto& m : affiliations_) {
        const SchedulePatternsKey key{memberId_, m.id};
        platform::invalidate(container_, schedulePatternsProvider(key));
        platform::invalidate(container_, scheduleExceptionsProvider(key));
    }
    platform::invalidate(container_, currentUserMembershipsProvider);
}

void ScheduleTabContent::setFilter(std::optional<std::string> organizationId) {
    filter_ = std::move(organizationId);
    redraw();
}

void ScheduleTabContent::openDay(const platform::CivilDate& date, const std::vector<ComputedScheduleEntry>& entries) {
    auto alive = lifetime_.token();
    DayDetailsInput input;
    input.date = date;
    input.entries = entries;
    input.exceptions = lists_.exceptions();
    input.memberships = affiliations_;
    input.patterns = lists_.patterns();
    input.userId = memberId_;
    input.onChanged = [this, alive] {
        if (alive) invalidateAll();
    };
    input.onAdvanced = [this, alive](const OrganizationMembershipModel& m) {
        if (!alive) return;
        // The sheet is closing: open the editor once it has gone.
        Glib::signal_idle().connect_once([this, alive, m] {
            if (!alive) return;
            openFromSheet(m).ignore();
        });
    };
    DayDetailsSheet::show(*this, container_, std::move(input));
}

platform::Future<bool> ScheduleTabContent::openScheduleDialog(OrganizationMembershipModel membership) {
    auto alive = lifetime_.token();
    platform::invalidate(container_, organizationLocationsProvider(membership.organizationId));
    auto opening = AdvancedWorkScheduleDialog::open(*this, container_, membership, membership.workSchedule());
    const bool done = co_await std::move(opening);
    if (!done || !alive) co_return false;
    platform::invalidate(container_, userMembershipsProvider);
    platform::invalidate(container_, schedulePatternsProvider(SchedulePatternsKey{membership.userId, membership.id}));
    co_return true;
}

platform::Future<void> ScheduleTabContent::openFromSheet(OrganizationMembershipModel membership) {
    auto alive = lifetime_.token();
    auto opening = openScheduleDialog(std::move(membership));
    const bool done = co_await std::move(opening);
    if (done && alive) invalidateAll();
}

Gtk::Widget* ScheduleTabContent::membershipCard(const OrganizationMembershipModel& membership) {
    auto alive = lifetime_.token();
    const std::uint32_t color = MonthlyCalendarView::colorForId(membership.organizationId);
    auto* card = Gtk::make_managed<Gtk::Button>();
    card->set_name("schedule-membership-card");
    card->set_relief(Gtk::RELIEF_NONE);
    card->get_style_context()->add_class("schedule-membership-card");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* tile = Gtk::make_managed<Gtk::Box>();
    tile->get_style_context()->add_class("schedule-role-tile");
    tile->set_size_request(40, 40);
    tile->set_valign(Gtk::ALIGN_START);
    paintScheduleColor(*tile, color, 0.15);
    auto* glyph = Gtk::make_managed<MIcon>(iconForRole(membership.roleType.value()), 22);
    paintScheduleColor(*glyph, color, 1.0, true);
    glyph->set_halign(Gtk::ALIGN_CENTER);
    tile->set_center_widget(*glyph);
    row->pack_start(*tile, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = scheduleText("Loading...", "schedule-row-title");
    title->set_line_wrap(false);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    const std::string role(membership.roleType.label());
    texts->pack_start(*scheduleText(role, "schedule-row-subtitle"), Gtk::PACK_SHRINK);
    auto* display = Gtk::make_managed<SmartScheduleDisplay>(container_, memberId_, membership.id,
                                                            membership.workSchedule(), true);
    texts->pack_start(*display, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* edit = Gtk::make_managed<MIcon>("edit_calendar", 20);
    edit->set_valign(Gtk::ALIGN_CENTER);
    row->pack_end(*edit, Gtk::PACK_SHRINK);
    card->add(*row);
    a11y::setName(*card, "Edit work schedule, " + role);
    platform::ProviderBinding::watch(*card, container_, organizationByIdProvider(membership.organizationId),
                                     [title, card, role](const auto& value) {
                                         std::string shown = "Loading...";
                                         if (const auto* held = value.valueOrNull(); held && *held)
                                             shown = (*held)->name;
                                         title->set_text(shown);
                                         a11y::setName(*card, "Edit work schedule at " + shown + ", " + role);
                                     });
    card->signal_clicked().connect([this, alive, membership] {
        if (alive) openScheduleDialog(membership).ignore();
    });
    return card;
}

void ScheduleTabContent::queueRedraw() {
    queueScheduleRedraw(redrawQueued_, lifetime_, [this] { redraw(); });
}

void ScheduleTabContent::redraw() {
    auto alive = lifetime_.token();
    std::vector<SchedulePatternModel> patterns;
    std::vector<ScheduleExceptionModel> exceptions;
    State next;
    if (memberships_.hasValue()) {
        affiliations_ = *memberships_.valueOrNull();
        lists_.setMemberships(memberId_, affiliations_);
        patterns = lists_.patterns();
        exceptions = lists_.exceptions();
        next = affiliations_.empty() ? State::empty : State::data;
    } else if (memberships_.hasError() && !memberships_.isLoading()) {
        next = State::failed;
    } else {
        next = State::loading;
    }
    if (next != State::data) {
        affiliations_.clear();
        lists_.clear();
    }
    state_ = next;
    busy_ = next == State::data && (lists_.loading() || memberships_.isLoading());
    organizations_ = ConsolidatedScheduleView::organizationsOf(patterns);
    entries_ = next == State::data ? computeProfileMonth(month_, year_, patterns, exceptions, filter_)
                                   : std::vector<ComputedScheduleEntry>{};
    hintShown_ = next == State::data && patterns.empty();

    for (Gtk::Widget* child : get_children()) remove(*child), delete child;
    calendar_ = nullptr;
    if (next == State::loading) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(32, 32);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_margin_top(48);
        spinner->start();
        a11y::setName(*spinner, "Loading schedule");
        pack_start(*spinner, Gtk::PACK_SHRINK);
        show_all_children();
        return;
    }
    if (next == State::failed) {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_margin_top(48);
        auto* glyph = Gtk::make_managed<MIcon>("error_outline", 40);
        column->pack_start(*glyph, Gtk::PACK_SHRINK);
        auto* line = scheduleText("Failed to load schedule data");
        line->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*line, Gtk::PACK_SHRINK);
        auto* retry = Gtk::make_managed<Gtk::Button>("Retry");
        retry->set_halign(Gtk::ALIGN_CENTER);
        retry->get_style_context()->add_class("schedule-tonal-button");
        retry->signal_clicked().connect([this, alive] {
            if (!alive) return;
            // The current ones are read from the member's whole list: a
            // failed read of that list is what is tried again.
            platform::invalidate(container_, userMembershipsProvider);
            platform::invalidate(container_, currentUserMembershipsProvider);
        });
        column->pack_start(*retry, Gtk::PACK_SHRINK);
        pack_start(*column, Gtk::PACK_SHRINK);
        show_all_children();
        return;
    }
    if (next == State::empty) {
        pack_start(*Gtk::make_managed<MEmptyState>(MEmptyState::Params{
                       .title = "No current affiliations",
                       .message = "Add a practice or academic position in the Career tab to start managing your "
                                  "schedule.",
                       .icon = "calendar_today"}),
                   Gtk::PACK_SHRINK);
        show_all_children();
        return;
    }

    if (auto* chips = organizationFilterChips(organizations_, filter_, [this, alive](std::optional<std::string> f) {
            if (alive) setFilter(std::move(f));
        }))
        pack_start(*chips, Gtk::PACK_SHRINK);
    calendar_ = Gtk::make_managed<MonthlyCalendarView>(
        month_, year_, today_,
        [this, alive](const platform::CivilDate& date, const std::vector<ComputedScheduleEntry>& entries) {
            if (alive) openDay(date, entries);
        },
        [this, alive](int month, int year) {
            if (!alive) return;
            month_ = month;
            year_ = year;
            entries_ = computeProfileMonth(month_, year_, lists_.patterns(), lists_.exceptions(), filter_);
            if (calendar_) calendar_->setEntries(entries_);
        });
    calendar_->setEntries(entries_);
    packScheduleMonth(*this, *calendar_, 6, busy_, "Loading schedule", organizations_);

    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    heading->pack_start(*Gtk::make_managed<MIcon>("business", 20), Gtk::PACK_SHRINK);
    heading->pack_start(*scheduleText("Your Affiliations", "schedule-section-heading"), Gtk::PACK_SHRINK);
    pack_start(*heading, Gtk::PACK_SHRINK);
    for (const auto& m : affiliations_) pack_start(*membershipCard(m), Gtk::PACK_SHRINK);
    if (hintShown_) {
        auto* hint = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        hint->set_name("schedule-setup-hint");
        hint->get_style_context()->add_class("schedule-hint-box");
        hint->pack_start(*Gtk::make_managed<MIcon>("info_outline", 18), Gtk::PACK_SHRINK);
        hint->pack_start(*scheduleText("Tap an affiliation above to set up your schedule. Once configured, the calendar will "
                               "show where you are each day."),
                         Gtk::PACK_EXPAND_WIDGET);
        pack_start(*hint, Gtk::PACK_SHRINK);
    }
    show_all_children();
}

}  // namespace quorvane
