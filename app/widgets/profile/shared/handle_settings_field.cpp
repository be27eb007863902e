#include "app/widgets/profile/shared/handle_settings_field.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "app/api/endpoints.h"
#include "app/utils/handle_validation.h"
#include "app/widgets/profile/shared/profile_picker_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_overlays.h"

namespace quorvane {

namespace {

constexpr const char* kMemberHandleSaveFailed = "We could not save that handle. Try again.";

Gtk::Label* memberHandleLine(const char* key, const char* cssClass) {
    auto* l = profilePickerLine("", cssClass);
    a11y::setKey(*l, key);
    l->set_lines(2);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->set_no_show_all(true);
    return l;
}

}  // namespace

HandleSettingsField::HandleSettingsField(RepositorySource repository, Inputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), repository_(std::move(repository)), inputs_(std::move(inputs)) {
    ensureProfilePickerStyles();
    set_name("handle_settings_field");
    auto* caption = profilePickerLine("Handle", "profile-picker-heading");
    pack_start(*caption, Gtk::PACK_SHRINK);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    row->pack_start(*Gtk::make_managed<Gtk::Label>("@"), Gtk::PACK_SHRINK);
    entry_ = Gtk::make_managed<Gtk::Entry>();
    a11y::setKey(*entry_, "handle_settings_input");
    a11y::setName(*entry_, "Handle");
    entry_->set_max_length(static_cast<int>(HandleValidation::kMaxLength));
    entry_->set_input_hints(Gtk::INPUT_HINT_LOWERCASE | Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_NO_EMOJI);
    row->pack_start(*entry_, Gtk::PACK_EXPAND_WIDGET);
    checkingRing_ = Gtk::make_managed<Gtk::Spinner>();
    checkingRing_->set_no_show_all(true);
    a11y::setName(*checkingRing_, "Checking availability");
    row->pack_start(*checkingRing_, Gtk::PACK_SHRINK);
    availableMark_ = Gtk::make_managed<Gtk::Image>();
    availableMark_->set_from_icon_name("emblem-ok-symbolic", Gtk::ICON_SIZE_BUTTON);
    availableMark_->get_style_context()->add_class("profile-picker-check");
    availableMark_->set_no_show_all(true);
    a11y::setName(*availableMark_, "Available");
    row->pack_start(*availableMark_, Gtk::PACK_SHRINK);
    pack_start(*row, Gtk::PACK_SHRINK);
    counter_ = profilePickerLine("", "profile-picker-muted");
    counter_->set_xalign(1);
    a11y::exclude(*counter_);
    pack_start(*counter_, Gtk::PACK_SHRINK);
    error_ = memberHandleLine("handle_settings_error", "profile-picker-error");
    a11y::setLiveRegion(*error_);
    pack_start(*error_, Gtk::PACK_SHRINK);
    supporting_ = memberHandleLine("handle_settings_hint", "profile-picker-muted");
    pack_start(*supporting_, Gtk::PACK_SHRINK);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttons->set_halign(Gtk::ALIGN_END);
    save_ = Gtk::make_managed<Gtk::Button>(saveLabel());
    a11y::setKey(*save_, "handle_settings_save");
    save_->set_size_request(48, 48);
    save_->get_style_context()->add_class("suggested-action");
    save_->set_no_show_all(true);
    save_->signal_clicked().connect([this] { (void)save(); });
    buttons->pack_start(*save_, Gtk::PACK_SHRINK);
    savingRing_ = Gtk::make_managed<Gtk::Spinner>();
    savingRing_->set_size_request(48, 48);
    savingRing_->set_no_show_all(true);
    a11y::setName(*savingRing_, "Saving");
    buttons->pack_start(*savingRing_, Gtk::PACK_SHRINK);
    pack_start(*buttons, Gtk::PACK_SHRINK);

    entry_->signal_changed().connect([this] { onChanged(); });
    entry_->signal_activate().connect([this] { (void)save(); });
    show_all();
    seed();
}

HandleSettingsField::~HandleSettingsField() {
    timer_.cancel();
    lifetime_.end();
}

void HandleSettingsField::seed() {
    if (!inputs_.handleKnown) {
        setText("");
        refresh();
        return;
    }
    saved_ = inputs_.currentHandle;
    std::string text = inputs_.currentHandle.value_or("");
    if (text.empty()) text = HandleValidation::suggestFrom(inputs_.firstName, inputs_.lastName).value_or("");
    setText(text);
    // A suggestion is checked at once.
    if (!text.empty() && text != inputs_.currentHandle.value_or("")) scheduleCheck(true);
    refresh();
}

void HandleSettingsField::setInputs(Inputs inputs) {
    const bool becameKnown = !inputs_.handleKnown && inputs.handleKnown;
    inputs_.onSaved = std::move(inputs.onSaved);
    if (!becameKnown) return;
    inputs_ = std::move(inputs);
    saveError_.reset();
    availability_.reset();
    seed();
}

std::string HandleSettingsField::value() const { return HandleValidation::normalize(entry_->get_text().raw()); }

std::string HandleSettingsField::saveLabel() const {
    return inputs_.handleKnown && !saved_ ? "Claim handle" : "Save handle";
}

bool HandleSettingsField::canSave() const {
    const std::string v = value();
    if (!inputs_.handleKnown || saving_ || HandleValidation::validate(v)) return false;
    if (v == saved_.value_or("")) return false;
    return availability_ != HandleAvailability::taken && availability_ != HandleAvailability::reserved;
}

std::optional<std::string> HandleSettingsField::errorText() const {
    if (saveError_) return saveError_;
    const std::string v = value();
    if (!v.empty()) {
        if (auto problem = HandleValidation::describe(HandleValidation::validate(v))) return problem;
    }
    if (availability_ == HandleAvailability::taken) return std::string("That handle is already taken.");
    if (availability_ == HandleAvailability::reserved) return std::string("That handle is reserved.");
    return std::nullopt;
}

std::optional<std::string> HandleSettingsField::supportingText() const {
    if (!inputs_.handleKnown) return std::string("Your handle will appear here once your profile finishes loading.");
    if (errorText()) return std::nullopt;
    if (checking_) return std::string("Checking availability…");
    const std::string v = value();
    if (availability_ == HandleAvailability::available) return "@" + v + " is available.";
    if (v.empty()) return "Your handle is the link you share: " + Endpoints::publicProfileLink("you");
    return Endpoints::publicProfileLink(v);
}

void HandleSettingsField::setText(const std::string& text) {
    settingText_ = true;
    entry_->set_text(text);
    settingText_ = false;
}

void HandleSettingsField::onChanged() {
    if (settingText_) return;
    const Glib::ustring typed = entry_->get_text();
    const Glib::ustring lowered = typed.lowercase();
    if (lowered != typed) {
        const int cursor = entry_->get_position();
        setText(lowered);
        entry_->set_position(cursor);
    }
    saveError_.reset();
    availability_.reset();
    scheduleCheck(false);
    refresh();
}

void HandleSettingsField::scheduleCheck(bool immediate) {
    timer_.cancel();
    const std::string v = value();
    if (HandleValidation::isValid(v) && v != saved_.value_or("")) {
        checking_ = true;
        auto alive = lifetime_.token();
        timer_ = platform::EventLoop::current().postDelayed(
            immediate ? std::chrono::milliseconds(0) : kMemberHandleCheckDelay, [this, alive, v] {
                if (alive) (void)check(v);
            });
    } else if (checking_) {
        checking_ = false;
    }
}

platform::Future<void> HandleSettingsField::check(std::string v) {
    lastRequested_ = v;
    auto alive = lifetime_.token();
    std::shared_ptr<HandleRepository> repository = repository_();
    if (!repository) co_return;
    auto asking = repository->checkAvailability(v, std::string(), inputs_.userId);
    auto answer = co_await std::move(asking);
    // Only the answer for the latest request and the text still shown counts.
    if (!alive || v != lastRequested_ || v != value()) co_return;
    checking_ = false;
    availability_ = answer;
    refresh();
    std::string said;
    switch (answer) {
        case HandleAvailability::available: said = " is available."; break;
        case HandleAvailability::taken: said = " is already taken."; break;
        case HandleAvailability::reserved: said = " is reserved."; break;
        case HandleAvailability::mine:
        case HandleAvailability::unknown: break;
    }
    if (!said.empty()) a11y::announce(*this, "@" + v + said);
}

platform::Future<void> HandleSettingsField::save() {
    if (!canSave()) co_return;
    const std::string v = value();
    saving_ = true;
    saveError_.reset();
    refresh();
    auto alive = lifetime_.token();
    std::shared_ptr<HandleRepository> repository = repository_();
    const std::string userId = inputs_.userId;
    std::optional<std::string> stored;
    try {
        if (!repository) throw std::runtime_error("no handle repository");
        auto pending = repository->updateHandle(v, userId);
        stored = co_await std::move(pending);
    } catch (const HandleException& e) {
        if (!alive) co_return;
        saving_ = false;
        if (e.isConflict()) saveError_ = "That handle was just taken. Try another.";
        else saveError_ = e.message.value_or("").empty() ? std::string(kMemberHandleSaveFailed) : *e.message;
        refresh();
        co_return;
    } catch (...) {
        if (!alive) co_return;
        saving_ = false;
        saveError_ = kMemberHandleSaveFailed;
        refresh();
        co_return;
    }
    if (!alive) co_return;
    saved_ = stored;
    saving_ = false;
    availability_ = HandleAvailability::mine;
    timer_.cancel();
    checking_ = false;
    setText(*stored);
    refresh();
    try {
        if (inputs_.onSaved) {
            auto after = inputs_.onSaved(*stored);
            co_await std::move(after);
        }
    } catch (...) {
        if (alive) {
            saveError_ = kMemberHandleSaveFailed;
            refresh();
        }
        co_return;
    }
    if (!alive) co_return;
    showMToast(*this, "Your handle is now @" + *stored, MToastTone::success);
}

void HandleSettingsField::refresh() {
    entry_->set_sensitive(inputs_.handleKnown);
    counter_->set_text(std::to_string(entry_->get_text().size()) + "/" + std::to_string(HandleValidation::kMaxLength));
    const auto err = errorText();
    error_->set_text(err.value_or(""));
    error_->set_visible(err.has_value());
    const auto support = supportingText();
    supporting_->set_text(support.value_or(""));
    supporting_->set_visible(support.has_value());
    checkingRing_->set_visible(checking_);
    if (checking_) checkingRing_->start();
    else checkingRing_->stop();
    availableMark_->set_visible(!checking_ && availability_ == HandleAvailability::available);
    save_->set_label(saveLabel());
    save_->set_visible(!saving_);
    save_->set_sensitive(canSave());
    savingRing_->set_visible(saving_);
    if (saving_) savingRing_->start();
    else savingRing_->stop();
}

}  // namespace quorvane
