#include "app/widgets/credentials/vault_date_field.h"

#include <atkmm/object.h>

#include <algorithm>

#include "app/models/credential_vault/vault_dates.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"
#include "platform/ui/pickers.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {
namespace {

const char* const kVaultDateCss =
    ".vault-date { border: 1px solid @outline_variant; border-radius: 8px; padding: 6px 12px; "
    "background-image: none; background-color: @surface_container_highest; }\n"
    ".vault-date.invalid { border-color: @error; }\n"
    ".vault-date-pick { padding: 0; background-image: none; background-color: transparent; border: none; }\n"
    ".vault-date-clear { padding: 2px; min-width: 24px; min-height: 24px; border-radius: 12px; }\n"
    ".vault-date-caption { color: @on_surface_variant; font-size: 12px; }\n"
    ".vault-date-error { color: @error; font-size: 12px; }\n";

void ensureVaultDateStyles() {
    static bool done = false;
    if (!done) done = platform::addStylesAboveTheme(kVaultDateCss);
}

}  // namespace

VaultDateField::VaultDateField(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), params_(std::move(params)), value_(params_.value) {
    ensureVaultDateStyles();
    if (!params_.key.empty()) button_.set_name(params_.key);
    button_.set_relief(Gtk::RELIEF_NONE);
    button_.get_style_context()->add_class("vault-date-pick");
    frame_.get_style_context()->add_class("vault-date");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    caption_.set_halign(Gtk::ALIGN_START);
    caption_.get_style_context()->add_class("vault-date-caption");
    shown_.set_halign(Gtk::ALIGN_START);
    texts->pack_start(caption_, Gtk::PACK_SHRINK);
    texts->pack_start(shown_, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    calendar_ = Gtk::make_managed<MIcon>("calendar_today", 20);
    calendar_->set_no_show_all(true);
    row->pack_start(*calendar_, Gtk::PACK_SHRINK);
    button_.add(*row);
    clear_.set_relief(Gtk::RELIEF_NONE);
    clear_.get_style_context()->add_class("vault-date-clear");
    clear_.add(*Gtk::make_managed<MIcon>("clear", 20));
    clear_.set_tooltip_text("Clear");
    clear_.set_valign(Gtk::ALIGN_CENTER);
    clear_.set_no_show_all(true);
    a11y::setName(clear_, "Clear " + params_.label);
    frame_.pack_start(button_, Gtk::PACK_EXPAND_WIDGET);
    frame_.pack_start(clear_, Gtk::PACK_SHRINK);
    error_.set_halign(Gtk::ALIGN_START);
    error_.set_line_wrap(true);
    error_.get_style_context()->add_class("vault-date-error");
    error_.set_no_show_all(true);
    pack_start(frame_, Gtk::PACK_SHRINK);
    pack_start(error_, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    button_.signal_clicked().connect([this, alive] {
        if (alive) pick().ignore();
    });
    clear_.signal_clicked().connect([this, alive] {
        if (alive) change(std::nullopt);
    });
    refresh();
    recheck();
}

VaultDateField::~VaultDateField() { lifetime_.end(); }

platform::CivilDate VaultDateField::firstDay() { return platform::CivilDate(1950, 1, 1); }

platform::CivilDate VaultDateField::lastDay(bool allowFuture, platform::CivilDate today) {
    return allowFuture ? platform::CivilDate(today.year() + 30, 1, 1) : today;
}

platform::CivilDate VaultDateField::today() const {
    return params_.today ? params_.today() : platform::Clock::system().now().toLocal().date();
}

std::optional<std::string> VaultDateField::check() const {
    if (!params_.required && params_.allowFuture) return std::nullopt;
    if (!value_ || value_->empty()) {
        if (params_.required) return params_.label + " is required";
        return std::nullopt;
    }
    if (!params_.allowFuture) {
        const auto day = platform::CivilDate::parse(*value_);
        if (day && today() < *day) return params_.label + " can't be in the future";
    }
    return std::nullopt;
}

bool VaultDateField::validate() {
    const std::optional<std::string> message = check();
    error_.set_text(message.value_or(""));
    error_.set_visible(message.has_value());
    if (message) frame_.get_style_context()->add_class("invalid");
    else frame_.get_style_context()->remove_class("invalid");
    a11y::setDescription(button_, message.value_or(""));
    return !message;
}

void VaultDateField::setValue(std::optional<std::string> value) {
    if (value && value->empty()) value.reset();
    value_ = std::move(value);
    refresh();
    recheck();
}

void VaultDateField::recheck() {
    if (!params_.allowFuture && value_) {
        validate();
    } else if (error_.get_visible()) {
        error_.set_text("");
        error_.hide();
        frame_.get_style_context()->remove_class("invalid");
        a11y::setDescription(button_, "");
    }
}

void VaultDateField::change(std::optional<std::string> value) {
    setValue(value);
    if (params_.onChanged) params_.onChanged(value_);
}

void VaultDateField::refresh() {
    const std::string label = params_.label + (params_.required ? " *" : "");
    caption_.set_text(label);
    const bool empty = !value_;
    shown_.set_text(empty ? std::string() : displayDate(value_));
    shown_.set_visible(!empty);
    const bool clearable = !empty && !params_.required;
    calendar_->set_visible(!clearable);
    clear_.set_visible(clearable);
    a11y::setName(button_, label + ", " + (empty ? std::string("not set") : displayDate(value_)));
}

platform::Future<void> VaultDateField::pick() {
    auto alive = lifetime_.token();
    const platform::CivilDate now = today();
    platform::DatePickerOptions options;
    options.firstDate = firstDay();
    options.lastDate = lastDay(params_.allowFuture, now);
    const auto current = value_ ? platform::CivilDate::parse(*value_) : std::nullopt;
    options.initialDate = std::clamp(current.value_or(now), options.firstDate, options.lastDate);
    options.helpText = params_.label;
    options.confirmLabel = "Set date";
    options.cancelLabel = "Cancel";
    auto picking = platform::showDatePicker(*this, options);
    const std::optional<platform::CivilDate> day = co_await std::move(picking);
    if (!day || !alive) co_return;
    change(formatVaultDate(*day));
}

}  // namespace quorvane
