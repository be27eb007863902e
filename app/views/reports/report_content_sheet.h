#pragma once
// The sheet that reports a case or a job listing to the Quorvane team: a
// reason, optional details, and one request. The member then sees whether
// the report was taken, had been made already, or failed.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/textview.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/repositories/report/report_repository.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/notifier_provider.h"

namespace platform {
class ProviderContainer;
template <class T>
class DialogHandle;
class SnackbarHost;
}  // namespace platform

namespace quorvane {

class MButton;

// Runs one report; its value is the last result it obtained.
class SubmitReportAction : public platform::Notifier<std::optional<ReportResult>>,
                           public std::enable_shared_from_this<SubmitReportAction> {
public:
    std::optional<ReportResult> build() override { return std::nullopt; }
    platform::Future<std::optional<ReportResult>> submit(std::string details, ReportReason reason, std::string targetId,
                                                         ReportTargetType targetType);
};

extern const platform::NotifierProvider<SubmitReportAction> submitReportActionProvider;

class ReportContentSheet : public Gtk::Box {
public:
    static constexpr const char* kUnreachable = "Couldn't reach the server. Please try again.";
    static constexpr const char* kAlready = "You've already reported this. It's under review.";
    static constexpr const char* kSubmitted = "Report submitted. Our team will review it.";
    static constexpr std::size_t kMaxDetails = 2000;

    // Completes when the sheet closes.
    static platform::Future<void> show(Gtk::Widget& context, platform::ProviderContainer& container,
                                       std::string targetId, ReportTargetType targetType);
    // What the member reads for a failed report.
    static std::string reportFailureMessage(std::exception_ptr failure);

    ReportContentSheet(platform::ProviderContainer& container, std::string targetId, ReportTargetType targetType,
                       std::shared_ptr<platform::DialogHandle<bool>> handle);
    ~ReportContentSheet() override;

    bool submitting() const { return submitting_; }
    std::optional<ReportReason> reason() const { return reason_; }
    void choose(ReportReason reason);
    void submit();

private:
    void redraw();

    platform::ProviderContainer& container_;
    std::string targetId_;
    ReportTargetType targetType_;
    std::weak_ptr<platform::DialogHandle<bool>> handle_;
    std::optional<ReportReason> reason_;
    bool submitting_ = false;
    std::map<ReportReason, Gtk::RadioButton*> reasons_;
    Gtk::TextView* details_ = nullptr;
    Gtk::Label* counter_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    MButton* submit_ = nullptr;
    Gtk::Box* submitSlot_ = nullptr;
    // The host of the widget that opened the sheet: notices go there when
    // the sheet sits outside any host of its own; null once it has gone.
    std::shared_ptr<platform::SnackbarHost*> openerHost_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
