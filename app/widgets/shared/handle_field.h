#pragma once
// A handle typed, checked and saved on its own button: what is typed is
// lower-cased and checked as a handle, its availability is asked a moment
// after the last key (at once when the owner asks), only the answer for the
// text still shown counts. The owner passes what a check asks, what a save
// does and how the field looks and speaks (HandleFieldOptions); the space's
// and the member's fields are two such owners.
#include <gtkmm/box.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/repositories/handle/handle_repository.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class Entry;
class Image;
class Label;
class Spinner;
}  // namespace Gtk

namespace quorvane {

class HandleField;

inline constexpr auto kHandleFieldCheckDelay = std::chrono::milliseconds(400);

// The lines under the entry, for the owner's look.
enum class HandleFieldLine { caption, error, hint, counter };

struct HandleFieldOptions {
    // Widget names (also accessible ids with `accessibleIds`); empty: none.
    std::string fieldName;
    std::string entryName;
    std::string errorName;
    std::string hintName;
    std::string saveName;
    std::string removeName;
    bool accessibleIds = false;
    std::string caption;

    // What a check asks; nothing to ask (no repository yet) leaves the check waiting.
    std::function<std::optional<platform::Future<HandleAvailability>>(const std::string&)> check;
    // What a save does: stores the handle (none: removes it) and answers what is stored.
    std::function<platform::Future<std::optional<std::string>>(std::optional<std::string>)> save;
    // Awaited after a save. With `afterSaveFailureIsError` its failure is the
    // field's save error; otherwise it reaches whoever awaited the save.
    std::function<platform::Future<void>(std::optional<std::string>)> afterSave;
    bool afterSaveFailureIsError = false;
    // The notice once saved.
    std::function<void(HandleField&, const std::optional<std::string>&)> saved;
    // The supporting line under the entry (none: hidden).
    std::function<std::optional<std::string>(const HandleField&)> hint;
    // Said when the handle turns out to be the owner's own ("mine"), which
    // then shows the available mark too; none: nothing said, no mark.
    std::optional<std::string> mineSentence;
    // A stored handle reads as the owner's own, rather than as not asked.
    bool savedReadsAsMine = false;
    bool saveOnEnter = false;
    bool counter = false;
    // The entry takes no keys while a save is under way; otherwise it takes
    // them whenever the field is enabled.
    bool lockedWhileSaving = true;
    bool errorIsLiveRegion = false;

    // Removing the saved handle, after a confirmation with these texts.
    struct Removal {
        std::string buttonLabel;
        std::string message;
    };
    std::optional<Removal> removal;

    // The look: the label of each line (the caption's with its text), the
    // save button's style (at each refresh), the available mark's class.
    std::function<Gtk::Label*(HandleFieldLine, const std::string& text)> makeLine;
    std::function<void(Gtk::Button&)> styleSave;
    std::string availableMarkClass;
};

class HandleField : public Gtk::Box {
public:
    explicit HandleField(HandleFieldOptions options);
    ~HandleField() override;

    std::string value() const;
    const std::optional<std::string>& savedHandle() const { return saved_; }
    const std::optional<HandleAvailability>& availability() const { return availability_; }
    bool checking() const { return checking_; }
    bool saving() const { return saving_; }
    bool enabled() const { return enabled_; }
    bool canSave() const;
    std::optional<std::string> errorText() const;
    std::string saveLabel() const { return enabled_ && !saved_ ? "Claim handle" : "Save handle"; }

    Gtk::Entry* entry() const { return entry_; }
    Gtk::Button* saveButton() const { return save_; }
    Gtk::Button* removeButton() const { return remove_; }
    Gtk::Label* errorLabel() const { return error_; }
    Gtk::Label* hintLabel() const { return hint_; }

    platform::Future<void> save();
    platform::Future<void> confirmRemove();

protected:
    // For the owner's start and its reloads.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    void setSaved(std::optional<std::string> saved) { saved_ = std::move(saved); }
    void showText(const std::string& text);
    void forgetAnswer() { availability_.reset(); }
    void forgetSaveError() { saveError_.reset(); }
    void scheduleCheck(bool immediate);
    void refresh();

private:
    void onChanged();
    platform::Future<void> check(std::string value);
    platform::Future<void> write(std::optional<std::string> handle);

    HandleFieldOptions options_;
    bool enabled_ = true;
    std::optional<std::string> saved_;
    std::optional<HandleAvailability> availability_;
    bool checking_ = false;
    bool saving_ = false;
    bool settingText_ = false;
    std::optional<std::string> saveError_;
    std::string lastRequested_;
    platform::TimerHandle timer_;

    Gtk::Entry* entry_ = nullptr;
    Gtk::Label* counter_ = nullptr;
    Gtk::Spinner* checkingRing_ = nullptr;
    Gtk::Image* availableMark_ = nullptr;
    Gtk::Label* error_ = nullptr;
    Gtk::Label* hint_ = nullptr;
    Gtk::Button* remove_ = nullptr;
    Gtk::Button* save_ = nullptr;
    Gtk::Spinner* savingRing_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
