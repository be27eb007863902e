#include "app/views/schedule/dialogs/schedule_pattern_editor.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/services/places/google_places_hours_service.h"
#include "app/views/schedule/widgets/consolidated_schedule_view.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/time/time_of_day.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/value_slider.h"

namespace quorvane {

namespace {

constexpr std::array<PatternType::Value, 3> kPatternTypes{PatternType::weekly, PatternType::monthlyWeeks,
                                                  PatternType::custom};

std::string patternHhmm(platform::TimeOfDay t) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
    return text;
}

std::string patternSlashDate(const platform::CivilDate& d) {
    return std::to_string(d.month()) + "/" + std::to_string(d.day()) + "/" + std::to_string(d.year());
}

Gtk::Label* patternHeading(const std::string& text) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->get_style_context()->add_class("schedule-row-subtitle");
    return l;
}

std::optional<std::string> patternNonEmpty(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    return text;
}

std::string patternLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

const std::string& patternDayName(int dayOfWeek) {
    static const std::array<std::string, 7> names{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                  "Friday", "Saturday", "Sunday"};
    return names[static_cast<std::size_t>(std::clamp(dayOfWeek, 1, 7) - 1)];
}

PatternTimeField::PatternTimeField(std::string label, std::string value, bool optional,
                                   std::function<void(std::string)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      label_(std::move(label)),
      value_(std::move(value)),
      optional_(optional),
      onChanged_(std::move(onChanged)) {
    get_style_context()->add_class("linked");
    chip_.get_style_context()->add_class("schedule-time-chooser");
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    if (optional_) inner->pack_start(*Gtk::make_managed<Gtk::Image>("media-playback-pause-symbolic", Gtk::ICON_SIZE_MENU),
                                     Gtk::PACK_SHRINK);
    inner->pack_start(*Gtk::make_managed<Gtk::Label>(displayValue()), Gtk::PACK_SHRINK);
    chip_.add(*inner);
    chip_.set_tooltip_text(label_);
    a11y::setName(chip_, label_ + ": " + displayValue());
    auto alive = lifetime_.token();
    chip_.signal_clicked().connect([this, alive] {
        if (alive) pick().ignore();
    });
    pack_start(chip_, Gtk::PACK_SHRINK);
    if (optional_ && !value_.empty()) {
        clear_ = Gtk::make_managed<Gtk::Button>();
        clear_->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
        clear_->set_relief(Gtk::RELIEF_NONE);
        clear_->set_tooltip_text("Clear " + patternLower(label_));
        a11y::setName(*clear_, "Clear " + patternLower(label_));
        clear_->signal_clicked().connect([this, alive] {
            if (alive && onChanged_) onChanged_("");
        });
        pack_start(*clear_, Gtk::PACK_SHRINK);
    }
}

PatternTimeField::~PatternTimeField() { lifetime_.end(); }

std::string PatternTimeField::displayValue() const {
    const auto time = parseScheduleTime(value_);
    if (time) return platform::formatTimeOfDay(*time);
    return optional_ ? "--:--" : value_;
}

platform::TimeOfDay PatternTimeField::pickerStart() const {
    return parseScheduleTime(value_).value_or(optional_ ? platform::TimeOfDay{12, 0} : platform::TimeOfDay{9, 0});
}

platform::Future<void> PatternTimeField::pick() {
    auto alive = lifetime_.token();
    platform::TimePickerOptions options;
    options.initialTime = pickerStart();
    auto picking = platform::showTimePicker(chip_, options);
    const std::optional<platform::TimeOfDay> picked = co_await std::move(picking);
    if (!alive || !picked) co_return;
    // The owner rebuilds this field from the new value.
    if (onChanged_) onChanged_(patternHhmm(*picked));
}

SchedulePatternEditor::SchedulePatternEditor(SchedulePatternModel pattern,
                                             std::vector<OrganizationLocationModel> locations,
                                             platform::ProviderContainer* container, platform::CivilDate today,
                                             OnSave onSave, std::function<void()> onCancel)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      pattern_(std::move(pattern)),
      locations_(std::move(locations)),
      container_(container),
      today_(today),
      onSave_(std::move(onSave)),
      onCancel_(std::move(onCancel)) {
    set_name("schedule-pattern-editor");
    name_ = pattern_.patternName.value_or("");
    patternType_ = pattern_.patternType;
    weeks_ = pattern_.weekOfMonth.value_or(std::vector<int>{});
    useLastFullWeek_ = pattern_.useLastFullWeek;
    effectiveFrom_ = pattern_.effectiveFrom;
    effectiveUntil_ = pattern_.effectiveUntil;
    priority_ = static_cast<int>(pattern_.priority);
    locationId_ = pattern_.locationId;
    for (int d = 1; d <= 7; ++d) {
        auto it = std::find_if(pattern_.days.begin(), pattern_.days.end(),
                               [d](const SchedulePatternDayModel& r) { return r.dayOfWeek == d; });
        if (it != pattern_.days.end()) days_[static_cast<std::size_t>(d - 1)] = *it;
    }
    buildForm();
}

SchedulePatternEditor::~SchedulePatternEditor() { lifetime_.end(); }

void SchedulePatternEditor::buildForm() {
    auto alive = lifetime_.token();
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_min_content_height(200);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_border_width(16);
    scroller->add(*column);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    column->pack_start(*patternHeading("Pattern Name (optional)"), Gtk::PACK_SHRINK);
    nameEntry_ = Gtk::make_managed<Gtk::Entry>();
    nameEntry_->set_name("schedule_pattern_name");
    nameEntry_->set_placeholder_text("e.g., Main Office Schedule");
    nameEntry_->set_text(name_);
    a11y::setName(*nameEntry_, "Pattern Name (optional)");
    nameEntry_->signal_changed().connect([this, alive] {
        if (alive) name_ = nameEntry_->get_text().raw();
    });
    column->pack_start(*nameEntry_, Gtk::PACK_SHRINK);

    column->pack_start(*patternHeading("Pattern Type"), Gtk::PACK_SHRINK);
    std::vector<platform::ChoiceOption> segments;
    for (auto t : kPatternTypes) segments.push_back({std::string(PatternType(t).value()), std::string(PatternType(t).label())});
    typeControl_ = Gtk::make_managed<platform::SegmentedControl>(platform::SegmentedControl::Params{
        .segments = segments,
        .selected = std::string(patternType_.value()),
        .accessibleName = "Pattern Type",
        .onChanged =
            [this, alive](const std::string& id) {
                if (alive) setPatternType(PatternType::fromValue(id));
            },
    });
    column->pack_start(*typeControl_, Gtk::PACK_SHRINK);

    if (!locations_.empty()) {
        column->pack_start(*patternHeading("Location"), Gtk::PACK_SHRINK);
        location_ = Gtk::make_managed<Gtk::ComboBoxText>();
        location_->set_name("schedule_pattern_location");
        location_->append("Organization default location");
        int active = 0;
        for (std::size_t i = 0; i < locations_.size(); ++i) {
            const auto& l = locations_[i];
            location_->append(l.locationType ? l.name + " (" + std::string(l.locationType->label()) + ")" : l.name);
            if (locationId_ && l.id == *locationId_) active = static_cast<int>(i) + 1;
        }
        location_->set_active(active);
        a11y::nameDropDown(*location_, "Location");
        location_->signal_changed().connect([this, alive] {
            const int row = location_->get_active_row_number();
            if (!alive || row < 0) return;
            const std::optional<std::string> id =
                row == 0 ? std::nullopt : std::optional<std::string>(locations_[static_cast<std::size_t>(row - 1)].id);
            if (id != locationId_) selectLocation(id);
        });
        column->pack_start(*location_, Gtk::PACK_SHRINK);
        hoursButton_ = Gtk::make_managed<Gtk::Button>();
        hoursButton_->set_name("schedule_pattern_location_hours");
        hoursButton_->set_relief(Gtk::RELIEF_NONE);
        hoursButton_->set_halign(Gtk::ALIGN_START);
        hoursButton_->set_no_show_all(true);
        auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* icon = Gtk::make_managed<Gtk::Image>("folder-download-symbolic", Gtk::ICON_SIZE_BUTTON);
        icon->set_name("schedule_pattern_hours_icon");
        hoursSpinner_ = Gtk::make_managed<Gtk::Spinner>();
        hoursSpinner_->set_no_show_all(true);
        face->pack_start(*icon, Gtk::PACK_SHRINK);
        face->pack_start(*hoursSpinner_, Gtk::PACK_SHRINK);
        face->pack_start(*Gtk::make_managed<Gtk::Label>("Use location default hours"), Gtk::PACK_SHRINK);
        face->show_all();
        hoursButton_->add(*face);
        hoursButton_->signal_clicked().connect([this, alive] {
            if (alive) applyLocationDefaultHours(false).ignore();
        });
        column->pack_start(*hoursButton_, Gtk::PACK_SHRINK);
    }

    weeksBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    weeksBox_->set_no_show_all(true);
    weeksBox_->pack_start(*patternHeading("Weeks of Month"), Gtk::PACK_SHRINK);
    auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    for (int w = 1; w <= 5; ++w) {
        auto* chip = Gtk::make_managed<platform::SelectableButton>(platform::SelectableButton::Params{
            .label = w == 5 ? std::string("Last") : "Week " + std::to_string(w),
            .onTap = [this, alive, w](bool wanted) {
                if (alive) setWeekTicked(w, wanted);
            }});
        weekChips_[static_cast<std::size_t>(w - 1)] = chip;
        chips->pack_start(*chip, Gtk::PACK_SHRINK);
    }
    weeksBox_->pack_start(*chips, Gtk::PACK_SHRINK);
    lastFullWeek_ = Gtk::make_managed<platform::SelectableButton>(platform::SelectableButton::Params{
        .label = "Last Full Week", .onTap = [this, alive](bool wanted) {
            if (alive) setUseLastFullWeek(wanted);
        }});
    lastFullWeek_->set_halign(Gtk::ALIGN_START);
    weeksBox_->pack_start(*lastFullWeek_, Gtk::PACK_SHRINK);
    column->pack_start(*weeksBox_, Gtk::PACK_SHRINK);

    auto* working = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* workingTitle = patternHeading("Working Days");
    working->pack_start(*workingTitle, Gtk::PACK_EXPAND_WIDGET);
    auto* weekdays = Gtk::make_managed<Gtk::Button>("Apply to weekdays");
    weekdays->set_name("schedule_pattern_apply_weekdays");
    weekdays->signal_clicked().connect([this, alive] {
        if (alive) applyToWeekdays();
    });
    auto* all = Gtk::make_managed<Gtk::Button>("Apply to all days");
    all->set_name("schedule_pattern_apply_all");
    all->signal_clicked().connect([this, alive] {
        if (alive) applyToAllDays();
    });
    working->pack_start(*weekdays, Gtk::PACK_SHRINK);
    working->pack_start(*all, Gtk::PACK_SHRINK);
    column->pack_start(*working, Gtk::PACK_SHRINK);

    for (int d = 1; d <= 7; ++d) {
        const auto i = static_cast<std::size_t>(d - 1);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_name("schedule_pattern_day_" + std::to_string(d));
        auto* check = Gtk::make_managed<Gtk::CheckButton>(patternDayName(d).substr(0, 3));
        check->set_active(days_[i].has_value());
        a11y::setName(*check, patternDayName(d));
        check->set_size_request(72, -1);
        check->signal_toggled().connect([this, alive, d, check] {
            if (alive && check->get_active() != day(d).has_value()) toggleDay(d, check->get_active());
        });
        row->pack_start(*check, Gtk::PACK_SHRINK);
        auto* details = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        row->pack_start(*details, Gtk::PACK_EXPAND_WIDGET);
        rows_[i] = row;
        dayChecks_[i] = check;
        dayDetails_[i] = details;
        column->pack_start(*row, Gtk::PACK_SHRINK);
    }

    auto* dates = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    dates->set_homogeneous(true);
    for (int k = 0; k < 2; ++k) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        dateBoxes_[static_cast<std::size_t>(k)] = box;
        dates->pack_start(*box);
    }
    column->pack_start(*dates, Gtk::PACK_SHRINK);

    priorityLabel_ = patternHeading("");
    column->pack_start(*priorityLabel_, Gtk::PACK_SHRINK);
    priorityScale_ = Gtk::make_managed<platform::ValueSlider>(platform::ValueSlider::Params{
        .min = 0,
        .max = 10,
        .value = static_cast<double>(std::clamp(priority_, 0, 10)),
        .divisions = 10,
        .accessibleName = "Priority",
        .onChanged =
            [this, alive](double v) {
                if (alive) setPriority(static_cast<int>(std::lround(v)));
            },
    });
    column->pack_start(*priorityScale_, Gtk::PACK_SHRINK);

    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->set_halign(Gtk::ALIGN_END);
    bar->set_border_width(12);
    auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel->set_name("schedule_pattern_cancel");
    cancel->set_relief(Gtk::RELIEF_NONE);
    cancel->signal_clicked().connect([this, alive] {
        if (alive && onCancel_) onCancel_();
    });
    save_ = Gtk::make_managed<Gtk::Button>("Save Pattern");
    save_->set_name("schedule_pattern_save");
    save_->get_style_context()->add_class("suggested-action");
    save_->signal_clicked().connect([this, alive] {
        if (alive) save();
    });
    bar->pack_start(*cancel, Gtk::PACK_SHRINK);
    bar->pack_start(*save_, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);

    show_all_children();
    for (int d = 1; d <= 7; ++d) refreshDay(d);
    refreshWeeks();
    refreshLocationButton();
    refreshDate(false);
    refreshDate(true);
    setPriority(priority_);
}

void SchedulePatternEditor::setName(const std::string& text) { nameEntry_->set_text(text); }

void SchedulePatternEditor::setPatternType(PatternType type) {
    patternType_ = type;
    if (typeControl_->selected() != type.value()) typeControl_->setSelected(std::string(type.value()));
    refreshWeeks();
}

void SchedulePatternEditor::setWeekTicked(int week, bool ticked) {
    if (week < 1 || week > 5) return;
    auto it = std::find(weeks_.begin(), weeks_.end(), week);
    if (ticked && it == weeks_.end()) weeks_.push_back(week);
    if (!ticked && it != weeks_.end()) weeks_.erase(it);
    refreshWeeks();
}

void SchedulePatternEditor::setUseLastFullWeek(bool on) {
    useLastFullWeek_ = on;
    refreshWeeks();
}

void SchedulePatternEditor::refreshWeeks() {
    for (int w = 1; w <= 5; ++w)
        weekChips_[static_cast<std::size_t>(w - 1)]->setSelected(std::find(weeks_.begin(), weeks_.end(), w) !=
                                                                  weeks_.end());
    lastFullWeek_->setSelected(useLastFullWeek_);
    const bool shown = patternType_ == PatternType::monthlyWeeks;
    weeksBox_->set_visible(shown);
    if (shown) weeksBox_->show_all_children();
}

const std::optional<SchedulePatternDayModel>& SchedulePatternEditor::day(int dayOfWeek) const {
    return days_[static_cast<std::size_t>(std::clamp(dayOfWeek, 1, 7) - 1)];
}

void SchedulePatternEditor::toggleDay(int dayOfWeek, bool on) {
    if (dayOfWeek < 1 || dayOfWeek > 7) return;
    auto& slot = days_[static_cast<std::size_t>(dayOfWeek - 1)];
    if (on) {
        SchedulePatternDayModel record;
        record.dayOfWeek = dayOfWeek;
        record.startTime = "09:00";
        record.endTime = "17:00";
        slot = record;
    } else {
        slot.reset();
    }
    refreshDay(dayOfWeek);
}

void SchedulePatternEditor::updateDay(int dayOfWeek, SchedulePatternDayModel record) {
    if (dayOfWeek < 1 || dayOfWeek > 7) return;
    record.dayOfWeek = dayOfWeek;
    days_[static_cast<std::size_t>(dayOfWeek - 1)] = std::move(record);
    refreshDay(dayOfWeek);
}

void SchedulePatternEditor::setDayNotes(int dayOfWeek, const std::string& text) {
    auto record = day(dayOfWeek);
    if (!record) return;
    const std::string trimmed = platform::asciiTrim(text);
    record->notes = trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
    updateDay(dayOfWeek, std::move(*record));
}

void SchedulePatternEditor::copyDayTo(int source, const std::vector<int>& targets) {
    const auto record = day(source);
    if (!record) return;
    for (int t : targets) {
        if (t == source || t < 1 || t > 7) continue;
        SchedulePatternDayModel copy;
        copy.dayOfWeek = t;
        copy.startTime = record->startTime;
        copy.endTime = record->endTime;
        copy.breakStart = record->breakStart;
        copy.breakEnd = record->breakEnd;
        copy.notes = record->notes;
        days_[static_cast<std::size_t>(t - 1)] = std::move(copy);
        refreshDay(t);
    }
}

void SchedulePatternEditor::applyToWeekdays() { applyBulk(5); }
void SchedulePatternEditor::applyToAllDays() { applyBulk(7); }

void SchedulePatternEditor::applyBulk(int lastTarget) {
    int source = 0;
    for (int d = 1; d <= 7 && source == 0; ++d)
        if (day(d)) source = d;
    if (source == 0) {
        message("Set at least one day first, then use bulk copy.");
        return;
    }
    std::vector<int> targets;
    for (int d = 1; d <= lastTarget; ++d) targets.push_back(d);
    copyDayTo(source, targets);
    message(std::string("Copied schedule to ") + (lastTarget == 5 ? "weekdays" : "all days") + ".");
}

bool SchedulePatternEditor::hasAnyConfiguredDays() const {
    return std::any_of(days_.begin(), days_.end(), [](const auto& d) { return d.has_value(); });
}

const OrganizationLocationModel* SchedulePatternEditor::selectedLocation() const {
    if (!locationId_) return nullptr;
    for (const auto& l : locations_)
        if (l.id == *locationId_) return &l;
    return nullptr;
}

void SchedulePatternEditor::selectLocation(std::optional<std::string> id) {
    locationId_ = std::move(id);
    if (location_) {
        int row = 0;
        for (std::size_t i = 0; i < locations_.size(); ++i)
            if (locationId_ && locations_[i].id == *locationId_) row = static_cast<int>(i) + 1;
        if (location_->get_active_row_number() != row) location_->set_active(row);
    }
    refreshLocationButton();
    if (!hasAnyConfiguredDays()) applyLocationDefaultHours(true).ignore();
}

void SchedulePatternEditor::refreshLocationButton() {
    if (!hoursButton_) return;
    const auto* l = selectedLocation();
    hoursButton_->set_visible(l && (l->defaultScheduleTemplate || (l->googlePlaceId && !l->googlePlaceId->empty())));
    hoursButton_->set_sensitive(!loadingHours_);
    hoursSpinner_->set_visible(loadingHours_);
    if (loadingHours_) hoursSpinner_->start();
    else hoursSpinner_->stop();
    for (auto* child : static_cast<Gtk::Box*>(hoursButton_->get_child())->get_children())
        if (child->get_name() == "schedule_pattern_hours_icon") child->set_visible(!loadingHours_);
}

bool SchedulePatternEditor::applyScheduleTemplate(const WorkScheduleModel& schedule) {
    std::array<std::optional<SchedulePatternDayModel>, 7> result;
    bool any = false;
    for (const auto& [key, value] : schedule.days) {
        if (!value || !value->isOpen) continue;
        const int d = key == 0 ? 7 : key;
        if (d < 1 || d > 7) continue;
        SchedulePatternDayModel record;
        record.dayOfWeek = d;
        if (value->is24Hours) {
            record.startTime = "00:00";
            record.endTime = "23:59";
        } else {
            record.startTime = value->openTime.value_or("09:00");
            record.endTime = value->closeTime.value_or("17:00");
        }
        result[static_cast<std::size_t>(d - 1)] = std::move(record);
        any = true;
    }
    if (!any) return false;
    days_ = std::move(result);
    for (int d = 1; d <= 7; ++d) refreshDay(d);
    return true;
}

platform::Future<void> SchedulePatternEditor::applyLocationDefaultHours(bool quiet) {
    auto alive = lifetime_.token();
    const OrganizationLocationModel* found = selectedLocation();
    if (!found) co_return;
    const OrganizationLocationModel location = *found;
    if (quiet && hasAnyConfiguredDays()) co_return;
    if (!quiet && hasAnyConfiguredDays()) {
        auto asking = platform::showConfirmationDialog(
            *this, {.title = "Replace current day settings?",
                    .message = "This will replace current working days and hours with the selected location's "
                               "default hours.",
                    .confirmLabel = "Replace"});
        const bool replace = co_await std::move(asking);
        if (!alive || !replace) co_return;
    }
    const std::string applied = "Applied default hours from " + location.name;
    if (location.defaultScheduleTemplate) {
        bool didApply = false;
        try {
            didApply = applyScheduleTemplate(WorkScheduleModel::fromJson(*location.defaultScheduleTemplate));
        } catch (const std::exception&) {
            // A template that does not read counts as one without open days.
            didApply = false;
        }
        if (didApply) {
            if (!quiet) message(applied);
            co_return;
        }
    }
    if (location.googlePlaceId && !location.googlePlaceId->empty() && container_) {
        auto service = platform::read(*container_, googlePlacesHoursServiceProvider);
        loadingHours_ = true;
        refreshLocationButton();
        auto fetching = service->fetchBusinessHours(*location.googlePlaceId);
        const std::optional<WorkScheduleModel> hours = co_await std::move(fetching);
        if (!alive) co_return;
        loadingHours_ = false;
        refreshLocationButton();
        if (!hours || !applyScheduleTemplate(*hours)) {
            if (!quiet) message("No location hours found to import");
            co_return;
        }
        if (!quiet) message(applied);
        co_return;
    }
    if (!quiet) message("Location hours not yet available. Try again shortly.");
}

void SchedulePatternEditor::refreshDay(int dayOfWeek) {
    const auto i = static_cast<std::size_t>(dayOfWeek - 1);
    auto* details = dayDetails_[i];
    if (!details) return;
    // A handler of the old children may be what asked for the new ones.
    for (auto* child : details->get_children()) platform::discardChild(*details, *child);
    if (dayChecks_[i]->get_active() != days_[i].has_value()) dayChecks_[i]->set_active(days_[i].has_value());
    auto alive = lifetime_.token();
    const auto& record = days_[i];
    if (!record) {
        auto* off = Gtk::make_managed<Gtk::Label>("Off");
        off->get_style_context()->add_class("dim-label");
        details->pack_start(*off, Gtk::PACK_SHRINK);
        details->show_all();
        return;
    }
    const std::string name = patternDayName(dayOfWeek);
    auto edit = [this, alive, dayOfWeek](auto change) {
        return [this, alive, dayOfWeek, change](std::string value) {
            if (!alive) return;
            auto current = day(dayOfWeek);
            if (!current) return;
            change(*current, std::move(value));
            updateDay(dayOfWeek, std::move(*current));
        };
    };
    auto* start = Gtk::make_managed<PatternTimeField>(
        name + " start", record->startTime, false,
        edit([](SchedulePatternDayModel& r, std::string v) { r.startTime = std::move(v); }));
    auto* end = Gtk::make_managed<PatternTimeField>(
        name + " end", record->endTime, false,
        edit([](SchedulePatternDayModel& r, std::string v) { r.endTime = std::move(v); }));
    auto* breakStart = Gtk::make_managed<PatternTimeField>(
        "Break start", record->breakStart.value_or(""), true,
        edit([](SchedulePatternDayModel& r, std::string v) { r.breakStart = std::move(v); }));
    auto* breakEnd = Gtk::make_managed<PatternTimeField>(
        "Break end", record->breakEnd.value_or(""), true,
        edit([](SchedulePatternDayModel& r, std::string v) { r.breakEnd = std::move(v); }));
    details->pack_start(*start, Gtk::PACK_SHRINK);
    details->pack_start(*Gtk::make_managed<Gtk::Label>("-"), Gtk::PACK_SHRINK);
    details->pack_start(*end, Gtk::PACK_SHRINK);
    details->pack_start(*breakStart, Gtk::PACK_SHRINK);
    details->pack_start(*breakEnd, Gtk::PACK_SHRINK);
    auto* copy = Gtk::make_managed<Gtk::Button>();
    copy->set_image_from_icon_name("edit-copy-symbolic", Gtk::ICON_SIZE_BUTTON);
    copy->set_relief(Gtk::RELIEF_NONE);
    copy->set_tooltip_text("Copy this day to other days");
    a11y::setName(*copy, "Copy " + name + " to other days");
    copy->signal_clicked().connect([this, alive, dayOfWeek] {
        if (alive) copyDayDialog(dayOfWeek).ignore();
    });
    auto* notes = Gtk::make_managed<Gtk::Button>();
    notes->set_image_from_icon_name("accessories-text-editor-symbolic", Gtk::ICON_SIZE_BUTTON);
    notes->set_relief(Gtk::RELIEF_NONE);
    notes->set_tooltip_text("Edit day notes");
    a11y::setName(*notes, "Edit " + name + " notes");
    notes->signal_clicked().connect([this, alive, dayOfWeek] {
        if (alive) editNotes(dayOfWeek).ignore();
    });
    details->pack_start(*copy, Gtk::PACK_SHRINK);
    details->pack_start(*notes, Gtk::PACK_SHRINK);
    details->show_all();
}

platform::Future<void> SchedulePatternEditor::editNotes(int dayOfWeek) {
    auto alive = lifetime_.token();
    const auto record = day(dayOfWeek);
    if (!record) co_return;
    const std::string current = record->notes.value_or("");
    auto asking = platform::showDialog<std::string>(
        *this,
        [current](std::shared_ptr<platform::DialogHandle<std::string>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<std::string>> weak = handle;
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            box->set_size_request(360, -1);
            auto* text = Gtk::make_managed<Gtk::TextView>();
            text->set_name("schedule_pattern_notes");
            text->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
            text->set_accepts_tab(false);
            text->get_buffer()->set_text(current);
            a11y::setName(*text, "Optional note (e.g. Surgery day)");
            auto* framed = Gtk::make_managed<Gtk::ScrolledWindow>();
            framed->set_shadow_type(Gtk::SHADOW_IN);
            framed->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            // About three lines.
            framed->set_size_request(-1, 64);
            framed->add(*text);
            box->pack_start(*framed, Gtk::PACK_SHRINK);
            auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            bar->set_halign(Gtk::ALIGN_END);
            auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
            cancel->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->dismiss();
            });
            auto* save = Gtk::make_managed<Gtk::Button>("Save");
            save->get_style_context()->add_class("suggested-action");
            save->signal_clicked().connect([weak, text] {
                if (auto h = weak.lock()) h->close(platform::asciiTrim(text->get_buffer()->get_text().raw()));
            });
            bar->pack_start(*cancel, Gtk::PACK_SHRINK);
            bar->pack_start(*save, Gtk::PACK_SHRINK);
            box->pack_start(*bar, Gtk::PACK_SHRINK);
            box->show_all();
            return box;
        },
        platform::DialogOptions{.title = patternDayName(dayOfWeek) + " Notes"});
    const std::optional<std::string> notes = co_await std::move(asking);
    if (!alive || !notes) co_return;
    setDayNotes(dayOfWeek, *notes);
}

platform::Future<void> SchedulePatternEditor::copyDayDialog(int dayOfWeek) {
    auto alive = lifetime_.token();
    if (!day(dayOfWeek)) co_return;
    auto asking = platform::showDialog<std::vector<int>>(
        *this,
        [dayOfWeek](std::shared_ptr<platform::DialogHandle<std::vector<int>>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<std::vector<int>>> weak = handle;
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            box->set_name("schedule_pattern_copy_dialog");
            box->set_size_request(320, -1);
            auto ticks = std::make_shared<std::vector<std::pair<int, Gtk::CheckButton*>>>();
            auto* copy = Gtk::make_managed<Gtk::Button>("Copy");
            copy->set_name("schedule_pattern_copy");
            copy->get_style_context()->add_class("suggested-action");
            copy->set_sensitive(false);
            for (int d = 1; d <= 7; ++d) {
                if (d == dayOfWeek) continue;
                auto* tick = Gtk::make_managed<Gtk::CheckButton>(patternDayName(d));
                tick->signal_toggled().connect([ticks, copy] {
                    copy->set_sensitive(std::any_of(ticks->begin(), ticks->end(),
                                                    [](const auto& t) { return t.second->get_active(); }));
                });
                ticks->emplace_back(d, tick);
                box->pack_start(*tick, Gtk::PACK_SHRINK);
            }
            auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            bar->set_halign(Gtk::ALIGN_END);
            auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
            cancel->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->dismiss();
            });
            copy->signal_clicked().connect([weak, ticks] {
                std::vector<int> chosen;
                for (const auto& [d, tick] : *ticks)
                    if (tick->get_active()) chosen.push_back(d);
                if (auto h = weak.lock(); h && !chosen.empty()) h->close(std::move(chosen));
            });
            bar->pack_start(*cancel, Gtk::PACK_SHRINK);
            bar->pack_start(*copy, Gtk::PACK_SHRINK);
            box->pack_start(*bar, Gtk::PACK_SHRINK);
            box->show_all();
            return box;
        },
        platform::DialogOptions{.title = "Copy " + patternDayName(dayOfWeek) + " schedule to..."});
    const std::optional<std::vector<int>> targets = co_await std::move(asking);
    if (!alive || !targets) co_return;
    copyDayTo(dayOfWeek, *targets);
}

platform::DatePickerOptions SchedulePatternEditor::datePickerOptions(std::optional<platform::CivilDate> value,
                                                                     platform::CivilDate today) {
    platform::DatePickerOptions options;
    const platform::CivilDate start = value.value_or(today);
    // The usual bounds, widened so that today and the stored date are always inside.
    options.firstDate = std::min({platform::CivilDate(2020, 1, 1), today, start});
    options.lastDate = std::max({platform::CivilDate(2030, 1, 1), today, start});
    options.initialDate = start;
    return options;
}

void SchedulePatternEditor::refreshDate(bool until) {
    auto* box = dateBoxes_[until ? 1 : 0];
    // A handler of the old children may be what asked for the new ones.
    for (auto* child : box->get_children()) platform::discardChild(*box, *child);
    const std::string label = until ? "Effective Until" : "Effective From";
    const auto& value = until ? effectiveUntil_ : effectiveFrom_;
    auto alive = lifetime_.token();
    box->pack_start(*patternHeading(label), Gtk::PACK_SHRINK);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->get_style_context()->add_class("linked");
    auto* field = Gtk::make_managed<Gtk::Button>();
    field->set_name(until ? "schedule_pattern_until" : "schedule_pattern_from");
    auto* shown = Gtk::make_managed<Gtk::Label>(value ? patternSlashDate(*value) : "Not set");
    shown->set_xalign(0);
    if (!value) shown->get_style_context()->add_class("dim-label");
    field->add(*shown);
    a11y::setName(*field, label + ": " + (value ? patternSlashDate(*value) : "Not set"));
    field->signal_clicked().connect([this, alive, until] {
        if (alive) pickDate(until).ignore();
    });
    row->pack_start(*field, Gtk::PACK_EXPAND_WIDGET);
    if (value) {
        auto* clear = Gtk::make_managed<Gtk::Button>();
        clear->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
        clear->set_tooltip_text("Clear " + patternLower(label));
        a11y::setName(*clear, "Clear " + patternLower(label));
        clear->signal_clicked().connect([this, alive, until] {
            if (!alive) return;
            if (until) setEffectiveUntil(std::nullopt);
            else setEffectiveFrom(std::nullopt);
        });
        row->pack_start(*clear, Gtk::PACK_SHRINK);
    }
    box->pack_start(*row, Gtk::PACK_SHRINK);
    box->show_all();
}

platform::Future<void> SchedulePatternEditor::pickDate(bool until) {
    auto alive = lifetime_.token();
    auto options = datePickerOptions(until ? effectiveUntil_ : effectiveFrom_, today_);
    auto picking = platform::showDatePicker(*this, options);
    const std::optional<platform::CivilDate> picked = co_await std::move(picking);
    if (!alive || !picked) co_return;
    if (until) setEffectiveUntil(*picked);
    else setEffectiveFrom(*picked);
}

void SchedulePatternEditor::setEffectiveFrom(std::optional<platform::CivilDate> date) {
    effectiveFrom_ = date;
    refreshDate(false);
}

void SchedulePatternEditor::setEffectiveUntil(std::optional<platform::CivilDate> date) {
    effectiveUntil_ = date;
    refreshDate(true);
}

void SchedulePatternEditor::setPriority(int priority) {
    priority_ = priority;
    priorityLabel_->set_text("Priority: " + std::to_string(priority_));
    if (static_cast<int>(std::lround(priorityScale_->value())) != priority_)
        priorityScale_->setValue(std::clamp(priority_, 0, 10));
}

SchedulePatternEditor::Built SchedulePatternEditor::build() const {
    if (effectiveFrom_ && effectiveUntil_ && *effectiveUntil_ < *effectiveFrom_)
        return {std::nullopt, "\"Effective Until\" cannot be before \"Effective From\"."};
    if (patternType_ == PatternType::monthlyWeeks && weeks_.empty() && !useLastFullWeek_)
        return {std::nullopt, "Choose at least one week of the month, or Last Full Week."};
    SchedulePatternModel out;
    out.id = pattern_.id;
    out.membershipId = pattern_.membershipId;
    out.locationId = locationId_;
    if (!name_.empty()) out.patternName = name_;
    out.patternType = patternType_;
    if (patternType_ == PatternType::monthlyWeeks) out.weekOfMonth = weeks_;
    out.useLastFullWeek = useLastFullWeek_;
    out.effectiveFrom = effectiveFrom_;
    out.effectiveUntil = effectiveUntil_;
    // A paused pattern stays paused; a new one comes in active.
    out.isActive = pattern_.id.empty() ? true : pattern_.isActive;
    out.priority = priority_;
    for (const auto& d : days_) {
        if (!d) continue;
        SchedulePatternDayModel record;
        record.dayOfWeek = d->dayOfWeek;
        record.startTime = d->startTime;
        record.endTime = d->endTime;
        record.breakStart = patternNonEmpty(d->breakStart);
        record.breakEnd = patternNonEmpty(d->breakEnd);
        record.notes = patternNonEmpty(d->notes);
        out.days.push_back(std::move(record));
    }
    return {std::move(out), {}};
}

void SchedulePatternEditor::save() {
    Built built = build();
    if (!built.pattern) {
        message(built.refusal);
        return;
    }
    if (onSave_) onSave_(std::move(*built.pattern));
}

void SchedulePatternEditor::message(const std::string& text) {
    lastMessage_ = text;
    if (auto* host = platform::SnackbarHost::of(*this)) host->showSnackbar({.message = text});
}

platform::Future<std::optional<SchedulePatternModel>> SchedulePatternEditor::open(
    Gtk::Widget& from, platform::ProviderContainer* container, SchedulePatternModel pattern,
    std::vector<OrganizationLocationModel> locations, platform::CivilDate today) {
    const std::string title = pattern.id.empty() ? "New Schedule Pattern" : "Edit Schedule Pattern";
    return platform::showDialog<SchedulePatternModel>(
        from,
        [=](std::shared_ptr<platform::DialogHandle<SchedulePatternModel>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<SchedulePatternModel>> weak = handle;
            auto* editor = Gtk::make_managed<SchedulePatternEditor>(
                pattern, locations, container, today,
                [weak](SchedulePatternModel done) {
                    if (auto h = weak.lock()) h->close(std::move(done));
                },
                [weak] {
                    if (auto h = weak.lock()) h->dismiss();
                });
            editor->set_size_request(640, 560);
            return editor;
        },
        platform::DialogOptions{.title = title});
}

}  // namespace quorvane
