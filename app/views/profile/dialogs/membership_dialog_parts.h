#pragma once
// What the membership dialogs share: the messenger noted when a save
// starts, the framed date field that opens the bounded date picker, the
// dates as they show and travel, and the dialog's header.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/errors/snack_bar_messenger.h"
#include "platform/async/future.h"
#include "platform/time/civil_date.h"
#include "platform/time/date_time.h"
#include "platform/ui/widget_watch.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class WidgetSnackBarContext;

// The messenger above `from`, noted once: it still answers when the dialog
// that noted it has closed, and stops answering when it goes itself.
class NotedSnackBar : public SnackBarContext {
public:
    explicit NotedSnackBar(Gtk::Widget& from);
    ~NotedSnackBar() override;
    SnackBarHost* nearestSnackBarMessenger() const override;

private:
    platform::WidgetWatch host_;
    std::unique_ptr<WidgetSnackBarContext> context_;
};

// The earliest day the membership dialogs offer.
inline platform::CivilDate membershipEarliestDay() { return platform::CivilDate(1950, 1, 1); }

// "3/7/2021".
std::string numericDateText(const platform::CivilDate& day);
// The calendar day a stored date names, as the member saw it.
platform::CivilDate membershipDay(const platform::DateTime& moment);

// A label over a framed, focusable box with a calendar icon and the date,
// or "Select date" in the hint colour; a press runs `onPress`.
class MembershipDateField : public Gtk::Box {
public:
    MembershipDateField(std::string label, std::function<void()> onPress, std::string key);
    void setDate(const std::optional<platform::CivilDate>& day);
    // How a date shows; "3/7/2021" unless set.
    void setFormat(std::function<std::string(const platform::CivilDate&)> format);
    // " *" after the label, in the error colour.
    void setRequired(bool required);
    std::string shownText() const { return value_.get_text(); }
    Gtk::Button& button() { return button_; }

private:
    Gtk::Label label_;
    Gtk::Label mark_;
    Gtk::Button button_;
    Gtk::Label value_;
    std::function<std::string(const platform::CivilDate&)> format_;
    std::optional<platform::CivilDate> day_;
};

// Shows the dialog `make` builds in the window's overlay; `make` is handed
// the closer. True once the dialog closed with true.
platform::Future<bool> showMembershipDialog(Gtk::Widget& from,
                                            std::function<Gtk::Widget*(std::function<void(bool)> close)> make);
// Enter anywhere in `dialog` runs its one action.
void membershipDialogEnterRuns(Gtk::Widget& dialog, std::function<void()> action);

// The membership's practice by the state of its organization: "Loading
// practice...", "Practice" when it cannot be read, else its name ("Unknown
// Practice" without one), under the caption "Practice" or over its place.
Gtk::Widget* membershipPracticeInfo(platform::ProviderContainer& container, const std::string& organizationId,
                                    bool caption, const std::string& name);

// The dialog's header row: an icon, the title and a close button "Close".
Gtk::Widget* membershipDialogHeader(const std::string& icon, const std::string& title, std::function<void()> onClose);

}  // namespace quorvane
