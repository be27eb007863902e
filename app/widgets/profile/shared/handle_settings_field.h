#pragma once
// Claiming or changing the signed-in member's handle: what is typed is
// lower-cased and checked as a handle, its availability is asked 400 ms
// after the last key (at once for a suggestion), only the answer for the
// text still shown counts, and the handle is saved by the field's own
// button, apart from the page's save.
#include <gtkmm/box.h>

#include <chrono>
#include <functional>
#include <memory>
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

inline constexpr auto kMemberHandleCheckDelay = std::chrono::milliseconds(400);

class HandleSettingsField : public Gtk::Box {
public:
    struct Inputs {
        std::string userId;
        std::optional<std::string> currentHandle;
        bool handleKnown = false;
        std::optional<std::string> firstName;
        std::optional<std::string> lastName;
        // Awaited after a save; the owner refreshes the member with it.
        std::function<platform::Future<void>(std::string)> onSaved;
    };
    // The repository is asked afresh for each check and each save.
    using RepositorySource = std::function<std::shared_ptr<HandleRepository>()>;
    HandleSettingsField(RepositorySource repository, Inputs inputs);
    ~HandleSettingsField() override;

    // The owner's inputs again: only `handleKnown` turning true re-seeds.
    void setInputs(Inputs inputs);

    std::string value() const;
    const std::optional<std::string>& savedHandle() const { return saved_; }
    const std::optional<HandleAvailability>& availability() const { return availability_; }
    bool checking() const { return checking_; }
    bool saving() const { return saving_; }
    bool canSave() const;
    std::optional<std::string> errorText() const;
    std::optional<std::string> supportingText() const;
    std::string saveLabel() const;

    Gtk::Entry* entry() const { return entry_; }
    Gtk::Button* saveButton() const { return save_; }
    Gtk::Label* errorLabel() const { return error_; }
    Gtk::Label* supportingLabel() const { return supporting_; }

    platform::Future<void> save();

private:
    void seed();
    void onChanged();
    void scheduleCheck(bool immediate);
    platform::Future<void> check(std::string value);
    void setText(const std::string& text);
    void refresh();

    RepositorySource repository_;
    Inputs inputs_;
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
    Gtk::Label* supporting_ = nullptr;
    Gtk::Button* save_ = nullptr;
    Gtk::Spinner* savingRing_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
