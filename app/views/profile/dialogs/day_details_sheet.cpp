#include "app/views/profile/dialogs/day_details_sheet.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <glibmm/main.h>

#include <algorithm>
#include <cstdio>

#include "app/api/vexo_instance.h"
#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/core/errors/user_message.h"
#include "app/models/schedule/schedule_computer.h"
#include "app/providers/organization/organization_by_id.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/views/profile/widgets/schedule_month_parts.h"
#include "app/views/schedule/dialogs/schedule_exception_writes.h"
#include "app/views/schedule/widgets/consolidated_schedule_view.h"
#include "app/views/schedule/widgets/monthly_calendar_view.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr const char* kMarkedOff = "Marked off from calendar";
constexpr const char* kChanged = "Changed from calendar";
constexpr const char* kDaySwap = "Day swap";
constexpr const char* kWeekSwap = "Week swap";

Gtk::Button* wideButton(const std::string& icon, const std::string& label) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_CENTER);
    row->pack_start(*Gtk::make_managed<MIcon>(icon, 18), Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
    b->add(*row);
    b->get_style_context()->add_class("schedule-tonal-button");
    a11y::setName(*b, label);
    return b;
}

Gtk::Button* iconButton(const std::string& icon, const std::string& tip, const std::string& name) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_relief(Gtk::RELIEF_NONE);
    b->add(*Gtk::make_managed<MIcon>(icon, 20));
    b->set_tooltip_text(tip);
    a11y::setName(*b, name);
    return b;
}

bool isSwapReason(const std::optional<std::string>& reason) {
    return reason && (*reason == kDaySwap || *reason == kWeekSwap);
}

const SchedulePatternModel* firstPatternOf(const std::vector<SchedulePatternModel>& patterns,
                                           const std::string& membershipId) {
    for (const auto& p : patterns)
        if (p.membershipId == membershipId) return &p;
    return nullptr;
}

const SchedulePatternModel* applyingPatternOf(const std::vector<SchedulePatternModel>& patterns,
                                              const std::string& membershipId, const platform::CivilDate& date) {
    for (const auto& p : patterns)
        if (p.membershipId == membershipId && p.appliesTo(date)) return &p;
    return nullptr;
}

std::string weekRangeOf(const std::vector<platform::CivilDate>& week) {
    return scheduleShortDate(week.at(0)) + " \u2013 " + scheduleShortDate(week.at(4));
}

}  // namespace

std::vector<SchedulePatternOrganization> patternOrganizations(const std::vector<SchedulePatternModel>& patterns) {
    std::vector<SchedulePatternOrganization> out;
    for (const auto& p : patterns) {
        if (!p.organizationId || !p.organizationName) continue;
        if (std::any_of(out.begin(), out.end(), [&](const auto& o) { return o.orgId == *p.organizationId; })) continue;
        out.push_back({p.membershipId, *p.organizationId, *p.organizationName});
    }
    return out;
}

std::vector<platform::CivilDate> weekDatesOf(const platform::CivilDate& date) {
    const platform::CivilDate monday = date.addDays(1 - date.weekday());
    std::vector<platform::CivilDate> week;
    for (int i = 0; i < 7; ++i) week.push_back(monday.addDays(i));
    return week;
}

std::string cleanScheduleTime(std::string_view raw) {
    const std::string trimmed = platform::asciiTrim(raw);
    std::string_view t = trimmed;
    if (t.starts_with("Time(") && t.ends_with(")")) t = t.substr(5, t.size() - 6);
    const auto colon = t.find(':');
    if (colon == std::string_view::npos) return trimmed;
    std::string_view rest = t.substr(colon + 1);
    auto pad = [](std::string_view part) { return part.size() < 2 ? std::string(2 - part.size(), '0') + std::string(part) : std::string(part); };
    return pad(t.substr(0, colon)) + ":" + pad(rest.substr(0, rest.find(':')));
}

std::string displayScheduleTime(std::string_view raw) {
    const auto t = parseScheduleTime(raw);
    if (!t) return cleanScheduleTime(raw);
    const std::string range = twelveHourRange(std::string(raw), std::string(raw));
    return range.substr(0, range.find(" - "));
}

std::string twentyFourHourTime(platform::TimeOfDay time) {
    char out[8];
    std::snprintf(out, sizeof out, "%02d:%02d", time.hour, time.minute);
    return out;
}

// One exception write of an action.
struct DayDetailsSheet::Write {
    bool remove = false;
    std::string membershipId;
    std::string exceptionId;
    nlohmann::ordered_json body;
};

namespace {

DayDetailsSheet::Write exceptionWrite(const std::string& membershipId, const std::optional<std::string>& patternId,
                                      bool explicitPattern, const platform::CivilDate& date, ExceptionType type,
                                      std::optional<std::string> start, std::optional<std::string> end,
                                      const std::string& reason);

}  // namespace

DayDetailsSheet::DayDetailsSheet(platform::ProviderContainer& container, DayDetailsInput input,
                                 std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), input_(std::move(input)), close_(std::move(close)) {
    set_name("schedule-day-sheet");
    set_border_width(16);
    pickTime_ = [](Gtk::Widget& from, platform::TimePickerOptions options) {
        return platform::showTimePicker(from, std::move(options));
    };
    chooseSwap_ = [](Gtk::Widget& from, SwapOffer offer) { return showSwapChoice(from, std::move(offer)); };
    confirmSwap_ = [](Gtk::Widget& from, SwapConfirmation c) { return showSwapConfirmation(from, std::move(c)); };
    build();
    // The sheet is the member's who opened it.
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, currentUIDProvider,
                                     [this, alive](const std::optional<std::string>& uid) {
                                         if (!alive || uid.value_or("") == input_.userId) return;
                                         Glib::signal_idle().connect_once([this, alive] {
                                             if (alive && close_) close_();
                                         });
                                     });
}

DayDetailsSheet::~DayDetailsSheet() { lifetime_.end(); }

namespace {

DayDetailsSheet::Write exceptionWrite(const std::string& membershipId, const std::optional<std::string>& patternId,
                                      bool explicitPattern, const platform::CivilDate& date, ExceptionType type,
                                      std::optional<std::string> start, std::optional<std::string> end,
                                      const std::string& reason) {
    ScheduleExceptionDraft draft;
    draft.type = type;
    draft.startTime = std::move(start);
    draft.endTime = std::move(end);
    draft.reason = reason;
    DayDetailsSheet::Write w;
    w.membershipId = membershipId;
    w.body = scheduleExceptionBody(patternId, date, draft);
    // An exception of the whole membership leaves the pattern out.
    if (!explicitPattern && !patternId) w.body.erase("pattern_id");
    return w;
}

}  // namespace

void DayDetailsSheet::build() {
    for (Gtk::Widget* child : get_children()) remove(*child), delete child;
    changeHours_.clear();
    markOff_.clear();
    dayOff_ = swapDay_ = swapWeek_ = nullptr;
    working_.clear();
    off_.clear();
    for (const auto& e : input_.entries) {
        if (isWorkingEntry(e)) working_.push_back(e);
        else if (e.isOff) off_.push_back(e);
    }

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    header->pack_start(*scheduleText(scheduleDateLabel(input_.date), "schedule-sheet-title"), Gtk::PACK_SHRINK);
    spinner_ = Gtk::make_managed<Gtk::Spinner>();
    spinner_->set_no_show_all(true);
    a11y::setName(*spinner_, "Saving");
    header->pack_start(*spinner_, Gtk::PACK_SHRINK);
    auto* closeButton = iconButton("close", "Close", "Close");
    closeButton->signal_clicked().connect([this] {
        if (close_) close_();
    });
    header->pack_end(*closeButton, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    list_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    if (input_.entries.empty()) {
        auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        empty->set_name("schedule-day-empty");
        auto* glyph = Gtk::make_managed<MIcon>("event_available", 32);
        empty->pack_start(*glyph, Gtk::PACK_SHRINK);
        auto* line = scheduleText("No schedule for this day", "schedule-row-subtitle");
        line->set_halign(Gtk::ALIGN_CENTER);
        empty->pack_start(*line, Gtk::PACK_SHRINK);
        list_->pack_start(*empty, Gtk::PACK_SHRINK);
    }
    for (std::size_t i = 0; i < working_.size(); ++i) list_->pack_start(*workingTile(working_[i], i), Gtk::PACK_SHRINK);
    for (const auto& e : off_) list_->pack_start(*offTile(e), Gtk::PACK_SHRINK);

    auto alive = lifetime_.token();
    if (patternOrganizations(input_.patterns).size() >= 2) {
        list_->pack_start(*scheduleText("Actions", "schedule-section-heading"), Gtk::PACK_SHRINK);
        swapDay_ = wideButton("swap_horiz", "Swap this day's schedule");
        swapDay_->signal_clicked().connect([this, alive] {
            if (alive) swapDay().ignore();
        });
        list_->pack_start(*swapDay_, Gtk::PACK_SHRINK);
        swapWeek_ = wideButton("swap_horiz", "Swap this week's schedule");
        swapWeek_->signal_clicked().connect([this, alive] {
            if (alive) swapWeek().ignore();
        });
        list_->pack_start(*swapWeek_, Gtk::PACK_SHRINK);
    }
    if (!working_.empty()) {
        dayOff_ = wideButton("event_busy", "Mark entire day off");
        dayOff_->signal_clicked().connect([this, alive] {
            if (alive) quickDayOff().ignore();
        });
        list_->pack_start(*dayOff_, Gtk::PACK_SHRINK);
    }
    list_->pack_start(*advancedControls(), Gtk::PACK_SHRINK);
    pack_start(*list_, Gtk::PACK_SHRINK);
    show_all_children();
    setBusy(busy_);
}

std::string DayDetailsSheet::resolveOrgName(const ComputedScheduleEntry& entry) const {
    if (entry.organizationName) return *entry.organizationName;
    for (const auto& m : input_.memberships) {
        if (m.id != entry.membershipId) continue;
        const auto value = platform::read(container_, organizationByIdProvider(m.organizationId));
        if (const auto* held = value.valueOrNull(); held && *held) return (*held)->name;
    }
    return "Unknown";
}

Gtk::Widget* DayDetailsSheet::workingTile(const ComputedScheduleEntry& entry, std::size_t index) {
    const std::string colorKey = entry.organizationId.value_or(entry.locationId.value_or(""));
    const std::uint32_t color = MonthlyCalendarView::colorForId(colorKey);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row->set_name("schedule-working-tile");
    row->get_style_context()->add_class("schedule-day-tile");
    paintScheduleColor(*row, color, 0.08);
    auto* bar = Gtk::make_managed<Gtk::Box>();
    bar->set_size_request(4, -1);
    bar->get_style_context()->add_class("schedule-tile-bar");
    paintScheduleColor(*bar, color, 1.0);
    row->pack_start(*bar, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    const std::string name = resolveOrgName(entry);
    texts->pack_start(*scheduleText(name, "schedule-row-title"), Gtk::PACK_SHRINK);
    if (entry.locationName) texts->pack_start(*scheduleText(*entry.locationName, "schedule-row-subtitle"), Gtk::PACK_SHRINK);
    auto* hours = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    hours->pack_start(*Gtk::make_managed<MIcon>("schedule", 14), Gtk::PACK_SHRINK);
    const std::string range = formatHoursRange(entry.startTime, entry.endTime, entry.hoursDisplay());
    hours->pack_start(*scheduleText(range, "schedule-row-subtitle"), Gtk::PACK_SHRINK);
    texts->pack_start(*hours, Gtk::PACK_SHRINK);
    if (entry.isException) {
        auto* badge = scheduleText(entry.exceptionType ? std::string(entry.exceptionType->label()) : "Modified",
                           "schedule-entry-badge");
        badge->set_halign(Gtk::ALIGN_START);
        texts->pack_start(*badge, Gtk::PACK_SHRINK);
    }
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    auto* change = iconButton("edit", "Change hours", "Change hours at " + name);
    change->signal_clicked().connect([this, alive, index] {
        if (alive && index < working_.size()) quickChangeHours(working_[index]).ignore();
    });
    auto* off = iconButton("event_busy", "Mark off", "Mark off at " + name);
    off->signal_clicked().connect([this, alive, index] {
        if (alive && index < working_.size()) markEntryOff(working_[index]).ignore();
    });
    change->set_valign(Gtk::ALIGN_CENTER);
    off->set_valign(Gtk::ALIGN_CENTER);
    row->pack_end(*off, Gtk::PACK_SHRINK);
    row->pack_end(*change, Gtk::PACK_SHRINK);
    changeHours_.push_back(change);
    markOff_.push_back(off);
    a11y::setName(*row, name + ", " + range);
    return row;
}

Gtk::Widget* DayDetailsSheet::offTile(const ComputedScheduleEntry& entry) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row->set_name("schedule-off-tile");
    row->get_style_context()->add_class("schedule-day-tile");
    row->pack_start(*Gtk::make_managed<MIcon>("event_busy", 20), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    const std::string name = resolveOrgName(entry);
    const std::string reason = entry.exceptionReason.value_or("Day off");
    texts->pack_start(*scheduleText(name, "schedule-row-subtitle"), Gtk::PACK_SHRINK);
    texts->pack_start(*scheduleText(reason, "schedule-row-subtitle"), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    a11y::setName(*row, name + ", " + reason);
    return row;
}

Gtk::Widget* DayDetailsSheet::advancedControls() {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto alive = lifetime_.token();
    auto open = [this, alive](const OrganizationMembershipModel& m) {
        if (!alive) return;
        auto onAdvanced = input_.onAdvanced;
        // The sheet goes first; the editor opens over the tab.
        if (close_) close_();
        if (onAdvanced) onAdvanced(m);
    };
    if (input_.memberships.size() == 1) {
        const OrganizationMembershipModel m = input_.memberships.front();
        auto* b = Gtk::make_managed<Gtk::Button>();
        b->set_relief(Gtk::RELIEF_NONE);
        b->set_halign(Gtk::ALIGN_CENTER);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        row->pack_start(*Gtk::make_managed<MIcon>("tune", 18), Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::make_managed<Gtk::Label>("Advanced editor"), Gtk::PACK_SHRINK);
        b->add(*row);
        b->get_style_context()->add_class("dim-label");
        a11y::setName(*b, "Advanced editor");
        b->signal_clicked().connect([open, m] { open(m); });
        box->pack_start(*b, Gtk::PACK_SHRINK);
        return box;
    }
    box->pack_start(*scheduleText("Edit schedule for:", "schedule-row-subtitle"), Gtk::PACK_SHRINK);
    for (const auto& m : input_.memberships) {
        auto* b = Gtk::make_managed<Gtk::Button>();
        b->set_relief(Gtk::RELIEF_NONE);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* glyph = Gtk::make_managed<MIcon>("edit_calendar", 18);
        glyph->get_style_context()->add_class("schedule-heading-icon");
        row->pack_start(*glyph, Gtk::PACK_SHRINK);
        auto* name = scheduleText("Organization");
        row->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
        row->pack_end(*Gtk::make_managed<MIcon>("chevron_right", 18), Gtk::PACK_SHRINK);
        b->add(*row);
        a11y::setName(*b, "Edit schedule for Organization");
        platform::ProviderBinding::watch(*b, container_, organizationByIdProvider(m.organizationId),
                                         [name, b](const auto& value) {
                                             std::string shown = "Organization";
                                             if (const auto* held = value.valueOrNull(); held && *held)
                                                 shown = (*held)->name;
                                             name->set_text(shown);
                                             a11y::setName(*b, "Edit schedule for " + shown);
                                         });
        b->signal_clicked().connect([open, m] { open(m); });
        box->pack_start(*b, Gtk::PACK_SHRINK);
    }
    return box;
}

void DayDetailsSheet::setBusy(bool busy) {
    busy_ = busy;
    if (spinner_) {
        spinner_->set_visible(busy);
        if (busy) spinner_->start();
        else spinner_->stop();
    }
    for (auto* b : changeHours_) b->set_sensitive(!busy);
    for (auto* b : markOff_) b->set_sensitive(!busy);
    for (auto* b : {dayOff_, swapDay_, swapWeek_})
        if (b) b->set_sensitive(!busy);
}

void DayDetailsSheet::notice(const std::string& message, bool error) {
    lastMessage_ = message;
    lastError_ = error;
    WidgetSnackBarContext snack(*this);
    if (error) SnackBarMessenger::showError(snack, message, std::chrono::seconds(6));
    else SnackBarMessenger::showSuccess(snack, message, std::chrono::seconds(4));
}

bool DayDetailsSheet::sameMember() const {
    return platform::read(container_, currentUIDProvider).value_or("") == input_.userId;
}

platform::Future<std::optional<std::pair<platform::TimeOfDay, platform::TimeOfDay>>> DayDetailsSheet::pickHours(
    platform::TimeOfDay initialStart, std::string startHelp, platform::TimeOfDay initialEnd, std::string endHelp) {
    auto alive = lifetime_.token();
    platform::TimePickerOptions startOptions;
    startOptions.initialTime = initialStart;
    startOptions.helpText = std::move(startHelp);
    auto pickingStart = pickTime_(*this, startOptions);
    const std::optional<platform::TimeOfDay> start = co_await std::move(pickingStart);
    if (!start || !alive) co_return std::nullopt;
    platform::TimePickerOptions endOptions;
    endOptions.initialTime = initialEnd;
    endOptions.helpText = std::move(endHelp);
    auto pickingEnd = pickTime_(*this, endOptions);
    const std::optional<platform::TimeOfDay> end = co_await std::move(pickingEnd);
    if (!end) co_return std::nullopt;
    co_return std::make_pair(*start, *end);
}

platform::Future<bool> DayDetailsSheet::run(std::vector<Write> writes, std::string tag, std::string fallback,
                                            std::function<void(std::size_t)> written) {
    auto alive = lifetime_.token();
    const std::string userId = input_.userId;
    auto onChanged = input_.onChanged;
    platform::ProviderContainer* container = &container_;
    if (alive) setBusy(true);
    std::exception_ptr failure;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        Write& w = writes[i];
        try {
            auto api = platform::read(*container, vexoInstanceProvider(std::nullopt));
            if (w.remove) {
                auto sending = deleteScheduleException(api, userId, w.membershipId, w.exceptionId);
                co_await std::move(sending);
            } else {
                auto sending = addScheduleException(api, userId, w.membershipId, w.body);
                co_await std::move(sending);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) break;
        if (alive && written) written(i);
    }
    if (failure) logUiError(failure, tag);
    // Another member signed in meanwhile: their lists are none of this.
    const bool same = platform::read(*container, currentUIDProvider).value_or("") == userId;
    if (!same) co_return false;
    // What went through is shown even when a later write failed.
    if (onChanged) onChanged();
    if (!alive) co_return !failure;
    setBusy(false);
    if (failure) {
        notice(userMessageFor(failure, fallback), true);
        co_return false;
    }
    co_return true;
}

platform::Future<void> DayDetailsSheet::quickDayOff() {
    if (busy_) co_return;
    auto alive = lifetime_.token();
    const platform::CivilDate date = input_.date;
    std::vector<Write> writes;
    std::vector<std::size_t> targets;
    for (std::size_t i = 0; i < input_.entries.size(); ++i) {
        const auto& e = input_.entries[i];
        if (e.isOff) continue;
        targets.push_back(i);
        writes.push_back(exceptionWrite(e.membershipId, e.patternId, true, date, ExceptionType::dayOff, std::nullopt,
                                        std::nullopt, kMarkedOff));
    }
    // A day off that went through is off here too, so a retry sends only the rest.
    auto running = run(std::move(writes), "ScheduleTab.dayOff", "Couldn't mark the day off. Please try again.",
                       [this, targets](std::size_t done) {
                           auto& e = input_.entries.at(targets.at(done));
                           e.isOff = true;
                           e.isException = true;
                           e.exceptionType = ExceptionType::dayOff;
                           e.exceptionReason = kMarkedOff;
                       });
    const bool ok = co_await std::move(running);
    if (!alive) co_return;
    if (!ok) {
        build();
        co_return;
    }
    const std::string message = "Marked " + scheduleShortDate(date) + " as day off";
    notice(message, false);
    if (close_) close_();
}

platform::Future<void> DayDetailsSheet::markEntryOff(ComputedScheduleEntry entry) {
    if (busy_) co_return;
    auto alive = lifetime_.token();
    const platform::CivilDate date = input_.date;
    std::vector<Write> writes{exceptionWrite(entry.membershipId, entry.patternId, true, date, ExceptionType::dayOff,
                                             std::nullopt, std::nullopt, kMarkedOff)};
    auto running = run(std::move(writes), "ScheduleTab.markOff", "Couldn't update your schedule. Please try again.");
    const bool ok = co_await std::move(running);
    if (!ok || !alive) co_return;
    notice(entry.organizationName.value_or("Entry") + " marked off for " + scheduleShortDate(date), false);
    if (close_) close_();
}

platform::Future<void> DayDetailsSheet::quickChangeHours(ComputedScheduleEntry entry) {
    if (busy_) co_return;
    auto alive = lifetime_.token();
    const platform::CivilDate date = input_.date;
    const platform::TimeOfDay initialStart =
        parseScheduleTime(entry.startTime.value_or("09:00")).value_or(platform::TimeOfDay{9, 0});
    const platform::TimeOfDay initialEnd =
        parseScheduleTime(entry.endTime.value_or("17:00")).value_or(platform::TimeOfDay{17, 0});
    auto picking = pickHours(initialStart, "New start time", initialEnd, "New end time");
    const auto hours = co_await std::move(picking);
    if (!hours || !alive) co_return;
    std::vector<Write> writes{exceptionWrite(entry.membershipId, entry.patternId, true, date,
                                             ExceptionType::modifiedHours, twentyFourHourTime(hours->first),
                                             twentyFourHourTime(hours->second), kChanged)};
    auto running = run(std::move(writes), "ScheduleTab.updateHours", "Couldn't update the hours. Please try again.");
    const bool ok = co_await std::move(running);
    if (!ok || !alive) co_return;
    notice("Hours updated for " + scheduleShortDate(date), false);
    if (close_) close_();
}

platform::Future<void> DayDetailsSheet::swapDay() {
    const auto organizations = patternOrganizations(input_.patterns);
    if (busy_ || organizations.size() < 2) co_return;
    auto alive = lifetime_.token();
    const platform::CivilDate date = input_.date;
    const std::vector<ComputedScheduleEntry> working = working_;
    SwapOffer offer;
    offer.date = date;
    for (const auto& o : organizations) {
        const bool active = std::any_of(working.begin(), working.end(),
                                        [&](const auto& e) { return e.membershipId == o.membershipId; });
        if (active && !offer.current) offer.current = o;
    }
    for (const auto& o : organizations) {
        if (offer.current && o.membershipId == offer.current->membershipId) continue;
        offer.candidates.push_back(o);
        std::string line;
        if (const auto* p = firstPatternOf(input_.patterns, o.membershipId))
            if (const auto* day = p->getDaySchedule(date.weekday()))
                line = displayScheduleTime(day->startTime) + " \u2013 " + displayScheduleTime(day->endTime);
        offer.lines.push_back(line);
    }
    const bool hadCurrent = offer.current.has_value();
    auto choosing = chooseSwap_(*this, offer);
    const std::optional<SchedulePatternOrganization> chosen = co_await std::move(choosing);
    if (!chosen || !alive) co_return;

    std::optional<platform::TimeOfDay> dayStart;
    std::optional<platform::TimeOfDay> dayEnd;
    if (const auto* p = firstPatternOf(input_.patterns, chosen->membershipId))
        if (const auto* day = p->getDaySchedule(date.weekday())) {
            dayStart = parseScheduleTime(day->startTime);
            dayEnd = parseScheduleTime(day->endTime);
        }
    auto picking = pickHours(dayStart.value_or(platform::TimeOfDay{8, 0}), "Start time at " + chosen->orgName,
                             dayEnd.value_or(platform::TimeOfDay{17, 0}), "End time at " + chosen->orgName);
    const auto hours = co_await std::move(picking);
    if (!hours || !alive) co_return;

    // Only the swap exceptions of the memberships taking part are replaced.
    std::vector<std::string> taking{chosen->membershipId};
    for (const auto& e : working) taking.push_back(e.membershipId);
    auto takesPart = [&](const std::string& id) { return std::find(taking.begin(), taking.end(), id) != taking.end(); };
    std::vector<Write> writes;
    for (const auto& x : input_.exceptions)
        if (x.exceptionDate == date && isSwapReason(x.reason) && takesPart(x.membershipId))
            writes.push_back(Write{.remove = true, .membershipId = x.membershipId, .exceptionId = x.id});
    for (const auto& e : working)
        writes.push_back(exceptionWrite(e.membershipId, std::nullopt, false, date, ExceptionType::dayOff, std::nullopt,
                                        std::nullopt, kDaySwap));
    writes.push_back(exceptionWrite(chosen->membershipId, std::nullopt, false, date, ExceptionType::addedDay,
                                    twentyFourHourTime(hours->first), twentyFourHourTime(hours->second), kDaySwap));
    auto running = run(std::move(writes), "ScheduleTab.swapDay", "Couldn't swap the schedule. Please try again.");
    const bool ok = co_await std::move(running);
    if (!ok || !alive) co_return;
    notice(hadCurrent ? "Swapped to " + chosen->orgName + " on " + scheduleShortDate(date)
                      : chosen->orgName + " added on " + scheduleShortDate(date),
           false);
    if (close_) close_();
}

platform::Future<void> DayDetailsSheet::swapWeek() {
    const auto organizations = patternOrganizations(input_.patterns);
    if (busy_ || organizations.size() < 2) co_return;
    auto alive = lifetime_.token();
    const std::vector<platform::CivilDate> week = weekDatesOf(input_.date);
    // The week's own days, also those outside the month on display.
    const std::vector<ComputedScheduleEntry> weekEntries =
        ScheduleComputer{}.computeSchedule(week.front(), week.back(), input_.patterns, input_.exceptions);
    SwapOffer offer;
    offer.week = true;
    offer.date = input_.date;
    offer.weekRange = weekRangeOf(week);
    for (const auto& o : organizations) {
        const bool active = std::any_of(weekEntries.begin(), weekEntries.end(), [&](const auto& e) {
            return e.membershipId == o.membershipId && !e.isOff;
        });
        if (active && !offer.current) offer.current = o;
    }
    for (const auto& o : organizations) {
        if (offer.current && o.membershipId == offer.current->membershipId) continue;
        offer.candidates.push_back(o);
        const auto* p = firstPatternOf(input_.patterns, o.membershipId);
        offer.lines.push_back(p ? p->scheduleSummary() : "");
    }
    auto choosing = chooseSwap_(*this, offer);
    const std::optional<SchedulePatternOrganization> chosen = co_await std::move(choosing);
    if (!chosen || !alive) co_return;
    SwapConfirmation confirmation;
    confirmation.weekRange = offer.weekRange;
    confirmation.removing = offer.current ? offer.current->orgName : "current schedule";
    confirmation.adding = chosen->orgName;
    if (const auto* p = firstPatternOf(input_.patterns, chosen->membershipId)) confirmation.summary = p->scheduleSummary();
    auto confirming = confirmSwap_(*this, confirmation);
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !alive) co_return;
    const std::string from = offer.current ? offer.current->membershipId : chosen->membershipId;
    auto swapping = executeWeekSwap(from, chosen->membershipId, weekEntries);
    co_await std::move(swapping);
}

platform::Future<void> DayDetailsSheet::executeWeekSwap(const std::string& from, const std::string& to,
                                                        const std::vector<ComputedScheduleEntry>& weekEntries) {
    auto alive = lifetime_.token();
    const std::vector<platform::CivilDate> week = weekDatesOf(input_.date);
    const std::vector<SchedulePatternModel> patterns = input_.patterns;
    const SchedulePatternModel* fromPattern = firstPatternOf(patterns, from);
    const SchedulePatternModel* toPattern = firstPatternOf(patterns, to);
    auto works = [&](const std::string& membership, const std::optional<platform::CivilDate>& on) {
        return std::any_of(weekEntries.begin(), weekEntries.end(), [&](const auto& e) {
            return e.membershipId == membership && !e.isOff && (!on || e.date == *on);
        });
    };
    const bool fromWorks = works(from, std::nullopt);
    const bool toWorks = works(to, std::nullopt);
    std::string chosenName;
    for (const auto& o : patternOrganizations(patterns))
        if (o.membershipId == to) chosenName = o.orgName;

    std::vector<Write> writes;
    for (const auto& date : week)
        for (const auto& x : input_.exceptions)
            if (x.exceptionDate == date && isSwapReason(x.reason) && (x.membershipId == from || x.membershipId == to))
                writes.push_back(Write{.remove = true, .membershipId = x.membershipId, .exceptionId = x.id});
    auto added = [&](const std::string& membership, const SchedulePatternDayModel& day, const platform::CivilDate& date) {
        writes.push_back(exceptionWrite(membership, std::nullopt, false, date, ExceptionType::addedDay,
                                        cleanScheduleTime(day.startTime), cleanScheduleTime(day.endTime), kWeekSwap));
    };
    auto dayOff = [&](const std::string& membership, const platform::CivilDate& date) {
        const SchedulePatternModel* applying = applyingPatternOf(patterns, membership, date);
        const std::optional<std::string> patternId = applying ? std::optional<std::string>(applying->id) : std::nullopt;
        writes.push_back(exceptionWrite(membership, patternId, true, date, ExceptionType::dayOff, std::nullopt,
                                        std::nullopt, kWeekSwap));
    };
    for (const auto& date : week) {
        const SchedulePatternDayModel* fromDay = fromPattern ? fromPattern->getDaySchedule(date.weekday()) : nullptr;
        const SchedulePatternDayModel* toDay = toPattern ? toPattern->getDaySchedule(date.weekday()) : nullptr;
        if (from == to) {
            if (toDay) added(to, *toDay, date);
            continue;
        }
        const bool fromToday = works(from, date);
        const bool toToday = works(to, date);
        if (!fromToday && !toToday && !fromDay && !toDay) continue;
        if (fromToday) dayOff(from, date);
        if (toToday) dayOff(to, date);
        if (fromWorks && toDay) added(to, *toDay, date);
        if (toWorks && fromDay) added(from, *fromDay, date);
    }
    auto running = run(std::move(writes), "ScheduleTab.swapWeek", "Couldn't swap the week. Please try again.");
    const bool ok = co_await std::move(running);
    if (!ok || !alive) co_return;
    notice("Week swapped to " + chosenName, false);
    if (close_) close_();
}

void DayDetailsSheet::show(Gtk::Widget& from, platform::ProviderContainer& container, DayDetailsInput input) {
    const std::string title = scheduleDateLabel(input.date);
    auto showing = platform::showDraggableSheet<bool>(
        from,
        [&container, input = std::move(input)](std::shared_ptr<platform::SheetHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::SheetHandle<bool>> weak = handle;
            return Gtk::make_managed<DayDetailsSheet>(container, input, [weak] {
                if (auto h = weak.lock()) h->dismiss();
            });
        },
        platform::DraggableSheetOptions{.title = title, .snaps = {.initial = 0.5, .lowest = 0.3, .highest = 0.85}});
    showing.ignore();
}

}  // namespace quorvane
