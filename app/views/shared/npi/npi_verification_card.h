#pragma once
// The NPI verification card and its twin, the status badge: they watch the
// NPI field's text, check a ten-digit number against the registry 800 ms
// after it was typed, and show the verified record or a warning strip. A
// result is applied only while it answers the digits the field stands for:
// a late answer for a number typed before is dropped.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/npi/npi_provider_info.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class Vexo;
}

namespace quorvane {

class MIcon;
class NPIValidationService;

class NpiVerificationView : public Gtk::Box {
public:
    static constexpr platform::Duration kValidationDelay = std::chrono::milliseconds(800);
    using ResultCallback = std::function<void(const std::optional<NPIValidationResult>&)>;

    ~NpiVerificationView() override;

    const std::optional<NPIValidationResult>& result() const { return result_; }
    bool verified() const { return result_ && result_->verified(); }
    bool validationPending() const { return timer_.isActive(); }
    // Validates the field's current text again (the refresh button).
    void refresh();

    Gtk::Entry& field() { return field_; }
    Gtk::Label& title() { return title_; }
    Gtk::Label& subtitle() { return subtitle_; }
    Gtk::Button& refreshButton() { return *refresh_; }
    Gtk::Button& nppesButton() { return *nppes_; }
    Gtk::Spinner& loadingRing() { return ring_; }
    Gtk::Widget& sourceChip() { return sourceChip_; }
    Gtk::Widget& warningStrip() { return warning_; }
    Gtk::Label& warningText() { return warningText_; }

protected:
    enum class Kind { card, badge };
    NpiVerificationView(Kind kind, Glib::RefPtr<Gtk::EntryBuffer> controller, ResultCallback onResult,
                        std::shared_ptr<platform::Vexo> backend);

private:
    void onChanged();
    platform::Future<void> validate(std::string text);
    NPIValidationService& service();
    void apply(NPIValidationResult result, const std::string& text);
    void redraw();
    void openNppes();

    Kind kind_;
    Glib::RefPtr<Gtk::EntryBuffer> controller_;
    ResultCallback onResult_;
    std::shared_ptr<platform::Vexo> backend_;
    std::unique_ptr<NPIValidationService> service_;

    std::optional<NPIValidationResult> result_;
    platform::TimerHandle timer_;
    std::string lastValidated_;
    std::optional<platform::WallTime> validatedAt_;
    // The digits of the last validation started: only its answer applies.
    std::optional<std::string> awaited_;

    MIcon* icon_ = nullptr;
    Gtk::Label title_;
    Gtk::Label subtitle_;
    Gtk::Button* nppes_ = nullptr;
    Gtk::Button* refresh_ = nullptr;
    Gtk::Entry field_;
    Gtk::Spinner ring_;
    Gtk::Box sourceChip_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Box warning_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label warningText_;
    sigc::connection listening_;
    platform::WidgetLifetime lifetime_;
};

// Asks the backend only when a bearer is stored.
class NPIVerificationCard : public NpiVerificationView {
public:
    explicit NPIVerificationCard(Glib::RefPtr<Gtk::EntryBuffer> controller);
};

// Hands each result (nothing when the field is emptied) to its form.
class NPIStatusBadge : public NpiVerificationView {
public:
    NPIStatusBadge(Glib::RefPtr<Gtk::EntryBuffer> controller, ResultCallback onResult,
                   std::shared_ptr<platform::Vexo> backend = nullptr);
};

// "HH:MM" of `at` in local time.
std::string npiValidatedClock(platform::WallTime at);

}  // namespace quorvane
