#include "app/widgets/shared/handle_field.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "app/utils/handle_validation.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

namespace {

constexpr const char* kHandleFieldSaveFailed = "We could not save that handle. Try again.";

void nameHandleFieldPart(Gtk::Widget& widget, const std::string& name, bool accessibleId) {
    if (name.empty()) return;
    if (accessibleId) a11y::setKey(widget, name);
    else widget.set_name(name);
}

}  // namespace

HandleField::HandleField(HandleFieldOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), options_(std::move(options)) {
    const bool ids = options_.accessibleIds;
    if (!options_.fieldName.empty()) set_name(options_.fieldName);
    pack_start(*options_.makeLine(HandleFieldLine::caption, options_.caption), Gtk::PACK_SHRINK);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    row->pack_start(*Gtk::make_managed<Gtk::Label>("@"), Gtk::PACK_SHRINK);
    entry_ = Gtk::make_managed<Gtk::Entry>();
    nameHandleFieldPart(*entry_, options_.entryName, ids);
    entry_->set_max_length(static_cast<int>(HandleValidation::kMaxLength));
    entry_->set_input_hints(Gtk::INPUT_HINT_LOWERCASE | Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_NO_EMOJI);
    a11y::setName(*entry_, options_.caption);
    row->pack_start(*entry_, Gtk::PACK_EXPAND_WIDGET);
    checkingRing_ = Gtk::make_managed<Gtk::Spinner>();
    checkingRing_->set_no_show_all(true);
    a11y::setName(*checkingRing_, "Checking availability");
    row->pack_start(*checkingRing_, Gtk::PACK_SHRINK);
    availableMark_ = Gtk::make_managed<Gtk::Image>();
    availableMark_->set_from_icon_name("emblem-ok-symbolic", Gtk::ICON_SIZE_BUTTON);
    if (!options_.availableMarkClass.empty()) availableMark_->get_style_context()->add_class(options_.availableMarkClass);
    availableMark_->set_no_show_all(true);
    a11y::setName(*availableMark_, "Available");
    row->pack_start(*availableMark_, Gtk::PACK_SHRINK);
    pack_start(*row, Gtk::PACK_SHRINK);

    if (options_.counter) {
        counter_ = options_.makeLine(HandleFieldLine::counter, "");
        counter_->set_xalign(1);
        a11y::exclude(*counter_);
        pack_start(*counter_, Gtk::PACK_SHRINK);
    }
    error_ = options_.makeLine(HandleFieldLine::error, "");
    nameHandleFieldPart(*error_, options_.errorName, ids);
    error_->set_no_show_all(true);
    if (options_.errorIsLiveRegion) a11y::setLiveRegion(*error_);
    pack_start(*error_, Gtk::PACK_SHRINK);
    hint_ = options_.makeLine(HandleFieldLine::hint, "");
    nameHandleFieldPart(*hint_, options_.hintName, ids);
    hint_->set_no_show_all(true);
    pack_start(*hint_, Gtk::PACK_SHRINK);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttons->set_halign(Gtk::ALIGN_END);
    if (options_.removal) {
        remove_ = Gtk::make_managed<Gtk::Button>(options_.removal->buttonLabel);
        nameHandleFieldPart(*remove_, options_.removeName, ids);
        remove_->set_relief(Gtk::RELIEF_NONE);
        remove_->set_size_request(48, 48);
        remove_->set_no_show_all(true);
        remove_->signal_clicked().connect([this] { (void)confirmRemove(); });
        buttons->pack_start(*remove_, Gtk::PACK_SHRINK);
    }
    save_ = Gtk::make_managed<Gtk::Button>(saveLabel());
    nameHandleFieldPart(*save_, options_.saveName, ids);
    save_->set_size_request(48, 48);
    if (options_.styleSave) options_.styleSave(*save_);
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
    if (options_.saveOnEnter) entry_->signal_activate().connect([this] { (void)save(); });
}

HandleField::~HandleField() {
    timer_.cancel();
    lifetime_.end();
}

std::string HandleField::value() const { return HandleValidation::normalize(entry_->get_text().raw()); }

bool HandleField::canSave() const {
    const std::string v = value();
    if (!enabled_ || saving_ || HandleValidation::validate(v)) return false;
    if (v == saved_.value_or("")) return false;
    return availability_ != HandleAvailability::taken && availability_ != HandleAvailability::reserved;
}

std::optional<std::string> HandleField::errorText() const {
    if (saveError_) return saveError_;
    const std::string v = value();
    if (!v.empty()) {
        if (auto problem = HandleValidation::describe(HandleValidation::validate(v))) return problem;
    }
    if (availability_ == HandleAvailability::taken) return std::string("That handle is already taken.");
    if (availability_ == HandleAvailability::reserved) return std::string("That handle is reserved.");
    return std::nullopt;
}

void HandleField::showText(const std::string& text) {
    settingText_ = true;
    entry_->set_text(text);
    settingText_ = false;
}

void HandleField::onChanged() {
    if (settingText_) return;
    // Every typed character is lower-cased as it comes in.
    const Glib::ustring typed = entry_->get_text();
    const Glib::ustring lowered = typed.lowercase();
    if (lowered != typed) {
        const int cursor = entry_->get_position();
        showText(lowered);
        entry_->set_position(cursor);
    }
    saveError_.reset();
    availability_.reset();
    scheduleCheck(false);
    refresh();
}

void HandleField::scheduleCheck(bool immediate) {
    timer_.cancel();
    const std::string v = value();
    if (HandleValidation::isValid(v) && v != saved_.value_or("")) {
        checking_ = true;
        auto alive = lifetime_.token();
        timer_ = platform::EventLoop::current().postDelayed(
            immediate ? std::chrono::milliseconds(0) : kHandleFieldCheckDelay, [this, alive, v] {
                if (alive) (void)check(v);
            });
    } else if (checking_) {
        checking_ = false;
    }
}

platform::Future<void> HandleField::check(std::string v) {
    lastRequested_ = v;
    auto alive = lifetime_.token();
    auto question = options_.check(v);
    if (!question) co_return;
    auto asking = std::move(*question);
    auto answer = co_await std::move(asking);
    // Only the answer for the latest request and the text still shown counts.
    if (!alive || v != lastRequested_ || v != value()) co_return;
    availability_ = answer;
    checking_ = false;
    refresh();
    std::string said;
    switch (answer) {
        case HandleAvailability::available: said = " is available."; break;
        case HandleAvailability::taken: said = " is already taken."; break;
        case HandleAvailability::reserved: said = " is reserved."; break;
        case HandleAvailability::mine: said = options_.mineSentence.value_or(""); break;
        case HandleAvailability::unknown: break;
    }
    if (!said.empty()) a11y::announce(*this, "@" + v + said);
}

platform::Future<void> HandleField::save() {
    if (!canSave()) co_return;
    auto writing = write(value());
    co_await std::move(writing);
}

platform::Future<void> HandleField::confirmRemove() {
    if (!options_.removal || !saved_ || saving_) co_return;
    auto alive = lifetime_.token();
    platform::ConfirmationOptions confirmation;
    confirmation.title = "Remove @" + *saved_ + "?";
    confirmation.message = options_.removal->message;
    confirmation.confirmLabel = "Remove";
    confirmation.cancelLabel = "Cancel";
    auto asking = platform::showConfirmationDialog(*this, confirmation);
    const auto yes = co_await std::move(asking);
    if (!yes || !alive) co_return;
    auto writing = write(std::nullopt);
    co_await std::move(writing);
}

platform::Future<void> HandleField::write(std::optional<std::string> handle) {
    saving_ = true;
    saveError_.reset();
    refresh();
    auto alive = lifetime_.token();
    std::optional<std::string> stored;
    bool ok = false;
    try {
        auto pending = options_.save(handle);
        stored = co_await std::move(pending);
        ok = true;
    } catch (const HandleException& e) {
        if (e.isConflict()) saveError_ = "That handle was just taken. Try another.";
        else saveError_ = e.message.value_or("").empty() ? std::string(kHandleFieldSaveFailed) : *e.message;
    } catch (...) {
        saveError_ = kHandleFieldSaveFailed;
    }
    if (!alive) co_return;
    saving_ = false;
    if (!ok) {
        refresh();
        co_return;
    }
    saved_ = stored;
    if (options_.savedReadsAsMine) availability_ = HandleAvailability::mine;
    else availability_.reset();
    timer_.cancel();
    checking_ = false;
    showText(stored.value_or(""));
    refresh();
    if (options_.afterSave) {
        if (options_.afterSaveFailureIsError) {
            try {
                auto after = options_.afterSave(stored);
                co_await std::move(after);
            } catch (...) {
                if (alive) {
                    saveError_ = kHandleFieldSaveFailed;
                    refresh();
                }
                co_return;
            }
        } else {
            auto after = options_.afterSave(stored);
            co_await std::move(after);
        }
        if (!alive) co_return;
    }
    if (options_.saved) options_.saved(*this, stored);
}

void HandleField::refresh() {
    entry_->set_sensitive(enabled_ && !(options_.lockedWhileSaving && saving_));
    if (counter_) {
        counter_->set_text(std::to_string(entry_->get_text().size()) + "/" +
                           std::to_string(HandleValidation::kMaxLength));
    }
    const auto err = errorText();
    error_->set_text(err.value_or(""));
    error_->set_visible(err.has_value());
    const auto hint = options_.hint ? options_.hint(*this) : std::nullopt;
    hint_->set_text(hint.value_or(""));
    hint_->set_visible(hint.has_value());
    checkingRing_->set_visible(checking_);
    if (checking_) checkingRing_->start();
    else checkingRing_->stop();
    availableMark_->set_visible(!checking_ && (availability_ == HandleAvailability::available ||
                                               (options_.mineSentence && availability_ == HandleAvailability::mine)));
    if (remove_) {
        remove_->set_visible(saved_.has_value());
        remove_->set_sensitive(!saving_);
    }
    save_->set_label(saveLabel());
    if (options_.styleSave) options_.styleSave(*save_);
    save_->set_visible(!saving_);
    save_->set_sensitive(canSave());
    savingRing_->set_visible(saving_);
    if (saving_) savingRing_->start();
    else savingRing_->stop();
}

}  // namespace quorvane
