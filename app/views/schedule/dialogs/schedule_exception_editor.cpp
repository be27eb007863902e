#include "app/views/schedule/dialogs/schedule_exception_editor.h"

#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <array>
#include <cstdio>

#include "app/views/schedule/widgets/consolidated_schedule_view.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/base/ascii.h"
#include "platform/time/time_of_day.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/pickers.h"

namespace quorvane {

namespace {

constexpr std::array<ExceptionType::Value, 4> kTypes{ExceptionType::dayOff, ExceptionType::modifiedHours,
                                                     ExceptionType::locationChange, ExceptionType::addedDay};

Gtk::Label* fieldLabel(const std::string& text) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->get_style_context()->add_class("schedule-row-subtitle");
    return l;
}

std::string editorTitle(bool editing, const platform::CivilDate& d) {
    return std::string(editing ? "Edit" : "Add") + " Exception (" + std::to_string(d.month()) + "/" +
           std::to_string(d.day()) + "/" + std::to_string(d.year()) + ")";
}

bool needsHours(ExceptionType t) { return t == ExceptionType::modifiedHours || t == ExceptionType::addedDay; }
bool offersLocation(ExceptionType t) { return t == ExceptionType::locationChange || t == ExceptionType::addedDay; }

}  // namespace

ScheduleTimeChooser::ScheduleTimeChooser(std::string label, std::optional<std::string> value,
                                         std::function<void(std::string)> onChanged)
    : label_(std::move(label)), value_(std::move(value)), onChanged_(std::move(onChanged)) {
    set_name("schedule-time-chooser");
    get_style_context()->add_class("schedule-time-chooser");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    column->pack_start(*fieldLabel(label_), Gtk::PACK_SHRINK);
    shown_ = Gtk::make_managed<Gtk::Label>();
    shown_->set_xalign(0);
    column->pack_start(*shown_, Gtk::PACK_SHRINK);
    add(*column);
    setValue(value_);
}

ScheduleTimeChooser::~ScheduleTimeChooser() { lifetime_.end(); }

void ScheduleTimeChooser::setValue(std::optional<std::string> value) {
    value_ = std::move(value);
    shown_->set_text(displayValue());
    a11y::setName(*this, label_ + ": " + displayValue());
}

std::string ScheduleTimeChooser::displayValue() const {
    const auto time = value_ ? parseScheduleTime(*value_) : std::nullopt;
    return time ? platform::formatTimeOfDay(*time) : "Select";
}

void ScheduleTimeChooser::on_clicked() { pick().ignore(); }

platform::Future<void> ScheduleTimeChooser::pick() {
    auto alive = lifetime_.token();
    const auto time = value_ ? parseScheduleTime(*value_) : std::nullopt;
    platform::TimePickerOptions options;
    options.initialTime = time.value_or(platform::TimeOfDay{9, 0});
    auto picking = platform::showTimePicker(*this, options);
    const std::optional<platform::TimeOfDay> picked = co_await std::move(picking);
    if (!alive || !picked) co_return;
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", picked->hour, picked->minute);
    setValue(std::string(text));
    if (onChanged_) onChanged_(text);
}

ScheduleExceptionEditor::ScheduleExceptionEditor(platform::CivilDate date, std::vector<OrganizationLocationModel> locations,
                                                 std::optional<ScheduleExceptionModel> existing, Close close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), locations_(std::move(locations)), close_(std::move(close)) {
    set_name("schedule-exception-editor");
    set_size_request(420, -1);
    title_ = editorTitle(existing.has_value(), date);
    if (existing) {
        type_ = existing->exceptionType;
        alternateLocationId_ = existing->alternateLocationId;
        startTime_ = existing->startTime;
        endTime_ = existing->endTime;
    }
    auto alive = lifetime_.token();

    pack_start(*fieldLabel("Exception type"), Gtk::PACK_SHRINK);
    typeBox_ = Gtk::make_managed<Gtk::ComboBoxText>();
    typeBox_->set_name("schedule_exception_type");
    for (auto t : kTypes) typeBox_->append(std::string(ExceptionType(t).label()));
    for (std::size_t i = 0; i < kTypes.size(); ++i)
        if (kTypes[i] == type_) typeBox_->set_active(static_cast<int>(i));
    a11y::nameDropDown(*typeBox_, "Exception type");
    typeBox_->signal_changed().connect([this, alive] {
        const int row = typeBox_->get_active_row_number();
        if (alive && row >= 0) setType(kTypes[static_cast<std::size_t>(row)]);
    });
    pack_start(*typeBox_, Gtk::PACK_SHRINK);

    hours_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    hours_->set_homogeneous(true);
    hours_->set_no_show_all(true);
    start_ = Gtk::make_managed<ScheduleTimeChooser>("Start", startTime_, [this, alive](std::string t) {
        if (!alive) return;
        startTime_ = std::move(t);
        refresh();
    });
    end_ = Gtk::make_managed<ScheduleTimeChooser>("End", endTime_, [this, alive](std::string t) {
        if (!alive) return;
        endTime_ = std::move(t);
        refresh();
    });
    hours_->pack_start(*start_);
    hours_->pack_start(*end_);
    pack_start(*hours_, Gtk::PACK_SHRINK);

    locationRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    locationRow_->set_no_show_all(true);
    locationRow_->pack_start(*fieldLabel("Alternate location"), Gtk::PACK_SHRINK);
    location_ = Gtk::make_managed<Gtk::ComboBoxText>();
    location_->set_name("schedule_exception_location");
    location_->append("No location override");
    int active = 0;
    for (std::size_t i = 0; i < locations_.size(); ++i) {
        location_->append(locations_[i].name);
        if (alternateLocationId_ && locations_[i].id == *alternateLocationId_) active = static_cast<int>(i) + 1;
    }
    location_->set_active(active);
    a11y::nameDropDown(*location_, "Alternate location");
    location_->signal_changed().connect([this, alive] {
        const int row = location_->get_active_row_number();
        if (!alive || row < 0) return;
        alternateLocationId_ = row == 0 ? std::nullopt
                                        : std::optional<std::string>(locations_[static_cast<std::size_t>(row - 1)].id);
    });
    locationRow_->pack_start(*location_, Gtk::PACK_SHRINK);
    pack_start(*locationRow_, Gtk::PACK_SHRINK);

    pack_start(*fieldLabel("Reason (optional)"), Gtk::PACK_SHRINK);
    reason_ = Gtk::make_managed<Gtk::TextView>();
    reason_->set_name("schedule_exception_reason");
    reason_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    reason_->set_accepts_tab(false);
    reason_->set_size_request(-1, 48);
    a11y::setName(*reason_, "Reason (optional)");
    if (existing && existing->reason) reason_->get_buffer()->set_text(*existing->reason);
    // The frame draws the field's outline; the text view has none of its own.
    auto* framed = Gtk::make_managed<Gtk::ScrolledWindow>();
    framed->set_shadow_type(Gtk::SHADOW_IN);
    framed->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    framed->get_style_context()->add_class("schedule-reason-field");
    framed->add(*reason_);
    pack_start(*framed, Gtk::PACK_SHRINK);

    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel->set_name("schedule_exception_cancel");
    cancel->signal_clicked().connect([this, alive] {
        if (alive) close_(std::nullopt);
    });
    save_ = Gtk::make_managed<Gtk::Button>("Save");
    save_->set_name("schedule_exception_save");
    save_->get_style_context()->add_class("suggested-action");
    save_->signal_clicked().connect([this, alive] {
        if (alive && canSave()) close_(draft());
    });
    bar->pack_start(*cancel, Gtk::PACK_SHRINK);
    bar->pack_start(*save_, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);
    show_all_children();
    refresh();
}

void ScheduleExceptionEditor::setType(ExceptionType type) {
    type_ = type;
    for (std::size_t i = 0; i < kTypes.size(); ++i)
        if (kTypes[i] == type_ && typeBox_->get_active_row_number() != static_cast<int>(i))
            typeBox_->set_active(static_cast<int>(i));
    refresh();
}

bool ScheduleExceptionEditor::canSave() const { return !needsHours(type_) || (startTime_ && endTime_); }

void ScheduleExceptionEditor::setReason(const std::string& text) { reason_->get_buffer()->set_text(text); }

ScheduleExceptionDraft ScheduleExceptionEditor::draft() const {
    ScheduleExceptionDraft out;
    out.type = type_;
    // Kept as held, also when the chosen type hides their fields.
    out.alternateLocationId = alternateLocationId_;
    out.startTime = startTime_;
    out.endTime = endTime_;
    std::string reason = platform::asciiTrim(reason_->get_buffer()->get_text().raw());
    if (!reason.empty()) out.reason = std::move(reason);
    return out;
}

void ScheduleExceptionEditor::refresh() {
    hours_->set_visible(needsHours(type_));
    if (needsHours(type_)) hours_->show_all_children();
    locationRow_->set_visible(offersLocation(type_));
    if (offersLocation(type_)) locationRow_->show_all_children();
    save_->set_sensitive(canSave());
}

platform::Future<std::optional<ScheduleExceptionDraft>> ScheduleExceptionEditor::open(
    Gtk::Widget& from, platform::CivilDate date, std::vector<OrganizationLocationModel> locations,
    std::optional<ScheduleExceptionModel> existing) {
    const std::string title = editorTitle(existing.has_value(), date);
    return platform::showDialog<ScheduleExceptionDraft>(
        from,
        [date, locations, existing](std::shared_ptr<platform::DialogHandle<ScheduleExceptionDraft>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<ScheduleExceptionDraft>> weak = handle;
            return Gtk::make_managed<ScheduleExceptionEditor>(
                date, locations, existing, [weak](std::optional<ScheduleExceptionDraft> result) {
                    auto h = weak.lock();
                    if (!h) return;
                    if (result) h->close(std::move(*result));
                    else h->dismiss();
                });
        },
        platform::DialogOptions{.title = title});
}

}  // namespace quorvane
