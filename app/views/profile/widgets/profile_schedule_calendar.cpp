#include "app/views/profile/widgets/profile_schedule_calendar.h"

#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <glibmm/main.h>

#include "app/models/credential_vault/vault_dates.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/views/schedule/widgets/monthly_calendar_view.h"
#include "app/views/shared/providers/membership_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/draggable_sheet.h"

namespace quorvane {

namespace {

Gtk::Box* panel() {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->get_style_context()->add_class("schedule-section-card");
    return box;
}

Gtk::Widget* tile(const std::string& icon, const std::string& title, const std::vector<std::string>& lines,
                  std::optional<std::uint32_t> accent) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row->get_style_context()->add_class("schedule-day-tile");
    if (accent) {
        auto* bar = Gtk::make_managed<Gtk::Box>();
        bar->set_size_request(4, -1);
        bar->get_style_context()->add_class("schedule-tile-bar");
        paintScheduleColor(*bar, *accent, 1.0);
        row->pack_start(*bar, Gtk::PACK_SHRINK);
        paintScheduleColor(*row, *accent, 0.08);
    }
    auto* glyph = Gtk::make_managed<MIcon>(icon, 20);
    glyph->set_valign(Gtk::ALIGN_START);
    row->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*scheduleText(title, "schedule-row-title"), Gtk::PACK_SHRINK);
    for (const auto& line : lines) texts->pack_start(*scheduleText(line, "schedule-row-subtitle"), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    std::string name = title;
    for (const auto& line : lines) name += ", " + line;
    a11y::setName(*row, name);
    return row;
}

}  // namespace

ProfileScheduleCalendar::ProfileScheduleCalendar(platform::ProviderContainer& container, std::string userId,
                                                 bool isOwnProfile, platform::CivilDate today)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      userId_(std::move(userId)),
      own_(isOwnProfile),
      today_(today),
      month_(today.month()),
      year_(today.year()),
      ownLists_(container, [this] { queueRedraw(); }) {
    set_name("profile-schedule-calendar");
    watchAffiliations();
    if (!own_) watchMonth();
    redraw();
}

ProfileScheduleCalendar::~ProfileScheduleCalendar() {
    lifetime_.end();
    monthSub_.close();
    for (auto& s : subscriptions_) s.close();
    ownLists_.clear();
}

void ProfileScheduleCalendar::watchAffiliations() {
    using Memberships = std::vector<OrganizationMembershipModel>;
    if (own_) {
        subscriptions_.push_back(platform::listen(
            container_, currentUIDProvider,
            [this](const auto*, const std::optional<std::string>& uid) {
                viewerId_ = uid.value_or("");
                queueRedraw();
            },
            true));
        subscriptions_.push_back(platform::listen(
            container_, currentUserMembershipsProvider,
            [this](const auto*, const platform::AsyncValue<Memberships>& next) {
                affiliations_ = next;
                queueRedraw();
            },
            true));
        return;
    }
    subscriptions_.push_back(platform::listen(
        container_, userMembershipsGroupedProvider(userId_),
        [this](const auto*, const platform::AsyncValue<std::vector<OrganizationMembershipGroup>>& next) {
            if (const auto* groups = next.valueOrNull()) {
                Memberships kept;
                for (const auto& g : *groups)
                    for (auto& m : g.allMemberships())
                        if (m.isCurrentAndActive()) kept.push_back(std::move(m));
                affiliations_ = next.isLoading() ? platform::AsyncValue<Memberships>::loading()
                                                 : platform::AsyncValue<Memberships>::data(std::move(kept));
            } else if (next.hasError() && !next.isLoading()) {
                affiliations_ = platform::AsyncValue<Memberships>::error(next.error());
            } else {
                affiliations_ = platform::AsyncValue<Memberships>::loading();
            }
            queueRedraw();
        },
        true));
}

void ProfileScheduleCalendar::watchMonth() {
    monthSub_.close();
    const platform::CivilDate first(year_, month_, 1);
    const platform::CivilDate last(year_, month_, platform::CivilDate::daysInMonth(year_, month_));
    monthData_ = platform::AsyncValue<MemberScheduleData>::loading();
    monthSub_ = platform::listen(
        container_, computedScheduleProvider(ComputedScheduleKey{userId_, formatVaultDate(first), formatVaultDate(last)}),
        [this](const auto*, const platform::AsyncValue<MemberScheduleData>& next) {
            monthData_ = next;
            queueRedraw();
        },
        true);
}

void ProfileScheduleCalendar::setFilter(std::optional<std::string> organizationId) {
    filter_ = std::move(organizationId);
    redraw();
}

void ProfileScheduleCalendar::showMonth(int month, int year) {
    month_ = month;
    year_ = year;
    if (!own_) {
        watchMonth();
        redraw();
        return;
    }
    entries_ = computeProfileMonth(month_, year_, ownLists_.patterns(), ownLists_.exceptions(), filter_);
    if (calendar_) calendar_->setEntries(entries_);
}

void ProfileScheduleCalendar::queueRedraw() {
    queueScheduleRedraw(redrawQueued_, lifetime_, [this] { redraw(); });
}

void ProfileScheduleCalendar::redraw() {
    auto alive = lifetime_.token();
    const bool affiliationsLoading = !affiliations_.hasValue() && !affiliations_.hasError();
    const bool affiliationsFailed = affiliations_.hasError() && !affiliations_.hasValue();
    std::vector<SchedulePatternModel> patterns;
    std::vector<ScheduleExceptionModel> exceptions;
    bool loading = affiliationsLoading;
    if (const auto* held = affiliations_.valueOrNull()) {
        if (own_) {
            ownLists_.setMemberships(viewerId_, *held);
            patterns = ownLists_.patterns();
            exceptions = ownLists_.exceptions();
            loading = ownLists_.loading();
        } else {
            ownLists_.clear();
            auto shown = [&](const std::string& membershipId) {
                for (const auto& m : *held)
                    if (m.id == membershipId) return true;
                return false;
            };
            if (const auto* data = monthData_.valueOrNull()) {
                for (const auto& p : data->patterns)
                    if (shown(p.membershipId)) patterns.push_back(p);
                for (const auto& e : data->exceptions)
                    if (shown(e.membershipId)) exceptions.push_back(e);
            }
            loading = monthData_.isLoading();
        }
    }
    State next = State::data;
    if (affiliationsLoading) next = State::loading;
    else if (affiliationsFailed) next = State::hidden;
    else if (affiliations_.valueOrNull()->empty()) next = State::empty;
    else if (patterns.empty()) next = loading ? State::loading : State::empty;
    busy_ = loading;
    organizations_ = ConsolidatedScheduleView::organizationsOf(patterns);
    entries_ = next == State::data ? computeProfileMonth(month_, year_, patterns, exceptions, filter_)
                                   : std::vector<ComputedScheduleEntry>{};
    state_ = next;

    for (Gtk::Widget* child : get_children()) remove(*child), delete child;
    calendar_ = nullptr;
    if (next == State::hidden) {
        hide();
        return;
    }
    if (next == State::loading) {
        auto* card = panel();
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(28, 28);
        spinner->start();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_margin_top(24);
        spinner->set_margin_bottom(24);
        a11y::setName(*spinner, "Loading availability");
        card->pack_start(*spinner, Gtk::PACK_SHRINK);
        pack_start(*card, Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    if (next == State::empty) {
        auto* card = panel();
        auto* glyph = Gtk::make_managed<MIcon>("calendar_today", 32);
        glyph->set_halign(Gtk::ALIGN_CENTER);
        card->pack_start(*glyph, Gtk::PACK_SHRINK);
        auto* title = scheduleText("No schedule available", "schedule-row-title");
        title->set_halign(Gtk::ALIGN_CENTER);
        card->pack_start(*title, Gtk::PACK_SHRINK);
        pack_start(*card, Gtk::PACK_SHRINK);
        if (own_) {
            auto* hint = scheduleText("Set up your practice schedule in profile settings.", "schedule-row-subtitle");
            hint->set_halign(Gtk::ALIGN_CENTER);
            hint->set_justify(Gtk::JUSTIFY_CENTER);
            pack_start(*hint, Gtk::PACK_SHRINK);
        }
        show_all();
        return;
    }

    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* glyph = Gtk::make_managed<MIcon>("calendar_month", 22);
    glyph->get_style_context()->add_class("schedule-heading-icon");
    heading->pack_start(*glyph, Gtk::PACK_SHRINK);
    heading->pack_start(*scheduleText("Availability", "schedule-section-heading"), Gtk::PACK_SHRINK);
    pack_start(*heading, Gtk::PACK_SHRINK);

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
            // The grid's own handler is still running: redraw after it.
            Glib::signal_idle().connect_once([this, alive, month, year] {
                if (alive) showMonth(month, year);
            });
        });
    calendar_->setEntries(entries_);
    packScheduleMonth(*this, *calendar_, 8, busy_, "Loading availability", organizations_);
    show_all();
}

Gtk::Widget* ProfileScheduleCalendar::buildDayInfo(const platform::CivilDate& date,
                                                   const std::vector<ComputedScheduleEntry>& entries,
                                                   bool isOwnProfile) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_name("profile-schedule-day");
    box->set_border_width(16);
    auto* title = scheduleText(scheduleDateLabel(date), "schedule-sheet-title");
    box->pack_start(*title, Gtk::PACK_SHRINK);
    if (entries.empty()) {
        box->pack_start(*tile("event", "No schedule for this day", {}, std::nullopt), Gtk::PACK_SHRINK);
        return box;
    }
    for (const auto& e : entries) {
        if (!isWorkingEntry(e)) continue;
        const std::string colorKey = e.organizationId.value_or(e.locationId.value_or(""));
        std::vector<std::string> lines;
        if (e.organizationName && e.locationName) lines.push_back(*e.locationName);
        lines.push_back(twelveHourRange(e.startTime, e.endTime));
        box->pack_start(*tile("schedule", e.organizationName.value_or(e.locationName.value_or("Unknown")), lines,
                              MonthlyCalendarView::colorForId(colorKey)),
                        Gtk::PACK_SHRINK);
    }
    for (const auto& e : entries) {
        if (!e.isOff) continue;
        // Why a member is off is theirs alone.
        const std::string line = isOwnProfile ? e.exceptionReason.value_or("Day off") : "Out";
        box->pack_start(*tile("event_busy", e.organizationName.value_or("Unknown"), {line}, std::nullopt),
                        Gtk::PACK_SHRINK);
    }
    return box;
}

void ProfileScheduleCalendar::openDay(const platform::CivilDate& date,
                                      const std::vector<ComputedScheduleEntry>& entries) {
    const bool own = own_;
    auto showing = platform::showDraggableSheet<bool>(
        *this,
        [date, entries, own](std::shared_ptr<platform::SheetHandle<bool>>) -> Gtk::Widget* {
            return buildDayInfo(date, entries, own);
        },
        platform::DraggableSheetOptions{.title = scheduleDateLabel(date),
                                        .snaps = {.initial = 0.5, .lowest = 0.3, .highest = 0.85}});
    showing.ignore();
}

}  // namespace quorvane
