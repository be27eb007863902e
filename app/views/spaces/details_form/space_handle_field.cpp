#include "app/views/spaces/details_form/space_handle_field.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "app/api/endpoints.h"
#include "app/utils/handle_validation.h"
#include "app/views/spaces/share/space_feedback.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

constexpr const char* kHandleSaveFailed = "We could not save that handle. Try again.";

Gtk::Label* handleLine(const char* name, const char* cssClass) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_name(name);
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->set_lines(2);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->get_style_context()->add_class(cssClass);
    return l;
}

}  // namespace

SpaceHandleField::SpaceHandleField(std::shared_ptr<HandleRepository> repository, SpaceModel space, AfterSave afterSave)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      repository_(std::move(repository)),
      space_(std::move(space)),
      afterSave_(std::move(afterSave)),
      saved_(space_.handle) {
    set_name("space_handle_field");
    auto* caption = Gtk::make_managed<Gtk::Label>("Space handle");
    caption->set_xalign(0);
    pack_start(*caption, Gtk::PACK_SHRINK);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    auto* prefix = Gtk::make_managed<Gtk::Label>("@");
    row->pack_start(*prefix, Gtk::PACK_SHRINK);
    entry_ = Gtk::make_managed<Gtk::Entry>();
    entry_->set_name("space_handle_input");
    entry_->set_max_length(static_cast<int>(HandleValidation::kMaxLength));
    entry_->set_input_hints(Gtk::INPUT_HINT_LOWERCASE | Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_NO_EMOJI);
    entry_->set_text(space_.handle.value_or(""));
    a11y::setName(*entry_, "Space handle");
    row->pack_start(*entry_, Gtk::PACK_EXPAND_WIDGET);
    checkingRing_ = Gtk::make_managed<Gtk::Spinner>();
    checkingRing_->set_no_show_all(true);
    a11y::setName(*checkingRing_, "Checking availability");
    row->pack_start(*checkingRing_, Gtk::PACK_SHRINK);
    availableMark_ = Gtk::make_managed<Gtk::Image>();
    availableMark_->set_from_icon_name("emblem-ok-symbolic", Gtk::ICON_SIZE_BUTTON);
    availableMark_->set_no_show_all(true);
    a11y::setName(*availableMark_, "Available");
    row->pack_start(*availableMark_, Gtk::PACK_SHRINK);
    pack_start(*row, Gtk::PACK_SHRINK);

    error_ = handleLine("space_handle_error", "error");
    error_->set_no_show_all(true);
    pack_start(*error_, Gtk::PACK_SHRINK);
    hint_ = handleLine("space_handle_hint", "dim-label");
    hint_->set_no_show_all(true);
    pack_start(*hint_, Gtk::PACK_SHRINK);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttons->set_halign(Gtk::ALIGN_END);
    remove_ = Gtk::make_managed<Gtk::Button>("Remove handle");
    remove_->set_name("space_handle_remove");
    remove_->set_relief(Gtk::RELIEF_NONE);
    remove_->set_size_request(48, 48);
    remove_->set_no_show_all(true);
    remove_->signal_clicked().connect([this] { (void)confirmRemove(); });
    buttons->pack_start(*remove_, Gtk::PACK_SHRINK);
    save_ = Gtk::make_managed<Gtk::Button>(saveLabel());
    save_->set_name("space_handle_save");
    save_->set_size_request(48, 48);
    styleSpaceButton(*save_, "filled");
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
    refresh();
    show_all();
}

SpaceHandleField::~SpaceHandleField() {
    timer_.cancel();
    lifetime_.end();
}

void SpaceHandleField::setSpace(SpaceModel space) {
    const bool unedited = value() == saved_.value_or("");
    space_ = std::move(space);
    if (unedited && space_.handle != saved_) {
        saved_ = space_.handle;
        setText(saved_.value_or(""));
        availability_.reset();
    }
    refresh();
}

std::string SpaceHandleField::value() const { return HandleValidation::normalize(entry_->get_text().raw()); }

bool SpaceHandleField::canSave() const {
    const std::string v = value();
    if (saving_ || v.empty() || HandleValidation::validate(v)) return false;
    if (saved_ && v == *saved_) return false;
    return availability_ != HandleAvailability::taken && availability_ != HandleAvailability::reserved;
}

std::optional<std::string> SpaceHandleField::errorText() const {
    if (saveError_) return saveError_;
    const std::string v = value();
    if (!v.empty()) {
        if (auto problem = HandleValidation::describe(HandleValidation::validate(v))) return problem;
    }
    if (availability_ == HandleAvailability::taken) return std::string("That handle is already taken.");
    if (availability_ == HandleAvailability::reserved) return std::string("That handle is reserved.");
    return std::nullopt;
}

std::string SpaceHandleField::hintText() const {
    const std::string v = value();
    if (checking_) return "Checking availability…";
    if (availability_ == HandleAvailability::available) return "@" + v + " is available.";
    if (availability_ == HandleAvailability::mine) return "@" + v + " is reserved for this space. You can claim it.";
    if (v.empty()) return "A short link for this space: " + Endpoints::publicProfileLink("yourspace");
    return Endpoints::publicProfileLink(v);
}

void SpaceHandleField::setText(const std::string& text) {
    settingText_ = true;
    entry_->set_text(text);
    settingText_ = false;
}

void SpaceHandleField::onChanged() {
    if (settingText_) return;
    // Every typed character is lower-cased as it comes in.
    const Glib::ustring typed = entry_->get_text();
    const Glib::ustring lowered = typed.lowercase();
    if (lowered != typed) {
        const int cursor = entry_->get_position();
        setText(lowered);
        entry_->set_position(cursor);
    }
    saveError_.reset();
    availability_.reset();
    scheduleCheck();
    refresh();
}

void SpaceHandleField::scheduleCheck() {
    timer_.cancel();
    const std::string v = value();
    if (HandleValidation::isValid(v) && v != saved_.value_or("")) {
        checking_ = true;
        auto alive = lifetime_.token();
        timer_ = platform::EventLoop::current().postDelayed(kHandleCheckDelay, [this, alive, v] {
            if (alive) (void)check(v);
        });
    } else if (checking_) {
        checking_ = false;
    }
}

platform::Future<void> SpaceHandleField::check(std::string v) {
    lastRequested_ = v;
    auto alive = lifetime_.token();
    auto repository = repository_;
    auto asking = repository->checkAvailability(v, space_.id);
    auto answer = co_await std::move(asking);
    if (!alive || v != lastRequested_ || v != value()) co_return;
    availability_ = answer;
    checking_ = false;
    refresh();
    std::string said;
    switch (answer) {
        case HandleAvailability::available: said = " is available."; break;
        case HandleAvailability::taken: said = " is already taken."; break;
        case HandleAvailability::reserved: said = " is reserved."; break;
        case HandleAvailability::mine: said = " is reserved for this space. You can claim it."; break;
        case HandleAvailability::unknown: break;
    }
    if (!said.empty()) a11y::announce(*this, "@" + v + said);
}

platform::Future<void> SpaceHandleField::save() {
    if (!canSave()) co_return;
    auto writing = write(value());
    co_await std::move(writing);
}

platform::Future<void> SpaceHandleField::confirmRemove() {
    if (!saved_ || saving_) co_return;
    auto alive = lifetime_.token();
    platform::ConfirmationOptions options;
    options.title = "Remove @" + *saved_ + "?";
    options.message =
        "Links to this handle will stop working, and someone else could claim it. The space link without a handle "
        "keeps working.";
    options.confirmLabel = "Remove";
    options.cancelLabel = "Cancel";
    auto asking = platform::showConfirmationDialog(*this, options);
    const auto yes = co_await std::move(asking);
    if (!yes || !alive) co_return;
    auto writing = write(std::nullopt);
    co_await std::move(writing);
}

platform::Future<void> SpaceHandleField::write(std::optional<std::string> handle) {
    saving_ = true;
    saveError_.reset();
    refresh();
    auto alive = lifetime_.token();
    auto repository = repository_;
    std::optional<std::string> stored;
    bool ok = false;
    try {
        auto pending = repository->updateSpaceHandle(handle, space_.id);
        stored = co_await std::move(pending);
        ok = true;
    } catch (const HandleException& e) {
        if (e.isConflict()) saveError_ = "That handle was just taken. Try another.";
        else saveError_ = e.message.value_or("").empty() ? std::string(kHandleSaveFailed) : *e.message;
    } catch (...) {
        saveError_ = kHandleSaveFailed;
    }
    if (!alive) co_return;
    saving_ = false;
    if (!ok) {
        refresh();
        co_return;
    }
    saved_ = stored;
    availability_.reset();
    timer_.cancel();
    checking_ = false;
    setText(stored.value_or(""));
    refresh();
    if (afterSave_) {
        auto after = afterSave_(stored);
        co_await std::move(after);
        if (!alive) co_return;
    }
    showSpaceSnackbar(*this, stored ? "This space is now @" + *stored : "Handle removed. The space link still works.");
}

void SpaceHandleField::refresh() {
    entry_->set_sensitive(!saving_);
    const auto err = errorText();
    error_->set_text(err.value_or(""));
    error_->set_visible(err.has_value());
    hint_->set_text(err ? "" : hintText());
    hint_->set_visible(!err);
    checkingRing_->set_visible(checking_);
    if (checking_) checkingRing_->start();
    else checkingRing_->stop();
    availableMark_->set_visible(!checking_ && (availability_ == HandleAvailability::available ||
                                               availability_ == HandleAvailability::mine));
    remove_->set_visible(saved_.has_value());
    remove_->set_sensitive(!saving_);
    save_->set_label(saveLabel());
    styleSpaceButton(*save_, "filled");
    save_->set_visible(!saving_);
    save_->set_sensitive(canSave());
    savingRing_->set_visible(saving_);
    if (saving_) savingRing_->start();
    else savingRing_->stop();
}

}  // namespace quorvane
