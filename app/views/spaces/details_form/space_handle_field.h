#pragma once
// Claiming, changing or removing a space's handle: availability is asked a
// moment after typing stops, and only the answer for the text still shown
// counts; the handle is saved by the field's own button.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/space/space_model.h"
#include "app/repositories/handle/handle_repository.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class Entry;
class Label;
class Spinner;
class Image;
}  // namespace Gtk

namespace quorvane {

inline constexpr auto kHandleCheckDelay = std::chrono::milliseconds(400);

class SpaceHandleField : public Gtk::Box {
public:
    using AfterSave = std::function<platform::Future<void>(std::optional<std::string>)>;
    SpaceHandleField(std::shared_ptr<HandleRepository> repository, SpaceModel space, AfterSave afterSave = nullptr);
    ~SpaceHandleField() override;

    // A reloaded space; its handle is taken over only while the text is unedited.
    void setSpace(SpaceModel space);

    std::string value() const;
    const std::optional<std::string>& savedHandle() const { return saved_; }
    const std::optional<HandleAvailability>& availability() const { return availability_; }
    bool checking() const { return checking_; }
    bool saving() const { return saving_; }
    bool canSave() const;
    std::optional<std::string> errorText() const;
    std::string hintText() const;
    std::string saveLabel() const { return saved_ ? "Save handle" : "Claim handle"; }

    Gtk::Entry* entry() const { return entry_; }
    Gtk::Button* saveButton() const { return save_; }
    Gtk::Button* removeButton() const { return remove_; }
    Gtk::Label* errorLabel() const { return error_; }
    Gtk::Label* hintLabel() const { return hint_; }

    platform::Future<void> save();
    platform::Future<void> confirmRemove();

private:
    void onChanged();
    void scheduleCheck();
    platform::Future<void> check(std::string value);
    platform::Future<void> write(std::optional<std::string> handle);
    void setText(const std::string& text);
    void refresh();

    std::shared_ptr<HandleRepository> repository_;
    SpaceModel space_;
    AfterSave afterSave_;
    std::optional<std::string> saved_;
    std::optional<HandleAvailability> availability_;
    bool checking_ = false;
    bool saving_ = false;
    bool settingText_ = false;
    std::optional<std::string> saveError_;
    std::string lastRequested_;
    platform::TimerHandle timer_;

    Gtk::Entry* entry_ = nullptr;
    Gtk::Label* error_ = nullptr;
    Gtk::Label* hint_ = nullptr;
    Gtk::Spinner* checkingRing_ = nullptr;
    Gtk::Image* availableMark_ = nullptr;
    Gtk::Button* remove_ = nullptr;
    Gtk::Button* save_ = nullptr;
    Gtk::Spinner* savingRing_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
