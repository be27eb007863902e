#pragma once
// The pledge's views: the hold-to-agree control, the pledge content (the
// checkbox and "Agree and continue" under reduced motion), the gate screen
// with "Try again" and "Sign out", and the gate that stands in front of the
// signed-in application while the member owes the pledge.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <optional>
#include <string>

#include "app/views/auth/pledge/pii_pledge.h"
#include "platform/router/back_dispatcher.h"
#include "platform/ui/tween.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
class Router;
}  // namespace platform

namespace quorvane {

class CButton;

class HoldToAgreeButton : public Gtk::DrawingArea {
public:
    HoldToAgreeButton(std::function<void()> onCompleted, std::string label, platform::Duration holdDuration);

    // What a press and a release (or a cancelled press) do.
    void pressDown();
    void release();
    double progress() const { return progress_; }
    bool completed() const { return completed_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_key_release_event(GdkEventKey* event) override;

private:
    void runTo(double target, platform::Duration duration);

    std::function<void()> onCompleted_;
    std::string label_;
    platform::Duration holdDuration_;
    platform::Tween tween_;
    double progress_ = 0;
    bool completed_ = false;
    platform::WidgetLifetime lifetime_;
};

class PiiPledgeContent : public Gtk::Box {
public:
    // `useFallback`: the checkbox path; none reads reduced motion.
    PiiPledgeContent(std::function<void(PiiPledgeAcceptance)> onAgreed, std::optional<bool> useFallback = {});

    HoldToAgreeButton* holdButton() { return hold_; }
    Gtk::CheckButton* checkbox() { return checkbox_; }
    CButton* agreeButton() { return agreeButton_; }
    bool agreed() const { return agreed_; }

private:
    void agree();

    std::function<void(PiiPledgeAcceptance)> onAgreed_;
    HoldToAgreeButton* hold_ = nullptr;
    Gtk::CheckButton* checkbox_ = nullptr;
    CButton* agreeButton_ = nullptr;
    bool agreed_ = false;
};

class PiiPledgeGateScreen : public Gtk::Box {
public:
    PiiPledgeGateScreen(platform::ProviderContainer& container, std::optional<bool> useFallback = {});

    PiiPledgeContent* content() { return content_; }
    CButton* retryButton() { return retry_; }
    Gtk::Button& signOutButton() { return signOut_; }
    std::optional<std::string> failureMessage() const;

private:
    void submit(const std::string& version);
    void refresh(const PiiPledgeGateState& state);

    platform::ProviderContainer& container_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 16};
    PiiPledgeContent* content_ = nullptr;
    Gtk::Widget* submitted_ = nullptr;
    Gtk::Widget* progress_ = nullptr;
    Gtk::Label* failure_ = nullptr;
    CButton* retry_ = nullptr;
    Gtk::Button signOut_{"Sign out"};
    std::optional<std::string> submittedVersion_;
};

class PiiPledgeGate : public Gtk::Overlay {
public:
    PiiPledgeGate(platform::ProviderContainer& container, Gtk::Widget& child, platform::Router& router,
                  std::optional<bool> useFallback = {});
    // The container of the provider scope it is placed under, once it is.
    PiiPledgeGate(Gtk::Widget& child, platform::Router& router);
    ~PiiPledgeGate() override;

    bool required() const { return required_; }
    PiiPledgeGateScreen* screen() { return screen_; }
    bool backClaimed() const { return backClaim_.isActive(); }

private:
    void bind(platform::ProviderContainer& container);
    void sync();

    platform::ProviderContainer* container_ = nullptr;
    Gtk::Widget& child_;
    platform::Router& router_;
    std::optional<bool> useFallback_;
    bool required_ = false;
    PiiPledgeGateScreen* screen_ = nullptr;
    platform::BackDispatcher::Registration backClaim_;
};

}  // namespace quorvane
