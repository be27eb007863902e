#pragma once
// One row of the notifications list: who did what, the detail line, when,
// the unread dot, the delete entry and a tap that opens what it concerns.
// Connect requests and accepted connections answer or open a chat in place.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/models/notification/notification_model.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider.h"

namespace quorvane {

// The title: the sender's display text and the kind's phrase, trimmed; the
// reminder's subject for an assistant reminder.
std::string notificationTitleLine(const NotificationModel& notification, const std::string& senderName);
// The list's snackbars: a success for 2 seconds, an error for 3 on the
// error colour.
void notificationSnack(Gtk::Widget& context, const std::string& text, bool error);
// The material icon of the avatar's corner for the kind.
std::string notificationTypeIcon(NotificationType type);

// Where a tap on the row goes; none when it goes nowhere by itself (the
// liked post and the text post are looked up first). `go` replaces the
// location rather than pushing.
struct NotificationTarget {
    std::string location;
    bool go = false;
};
std::optional<NotificationTarget> notificationTapTarget(const NotificationModel& notification);

// Opens what a row concerns: the one place a row's tap is routed. Rows go
// by their record's kind (pushed, the digest replaces the location); the
// payload of a tapped push notification has its own resolver and bus.
void openNotificationTarget(Gtk::Widget& context, platform::WidgetLifetime::Token contextAlive,
                            platform::ProviderContainer& container, const NotificationModel& notification);

// What the inline answers of one notification remember while it is listed.
struct InlineConnectFlags {
    bool busy = false;
    bool accepted = false;
    bool declined = false;
};
using InlineConnectMemory = std::map<std::string, InlineConnectFlags>;

class NotificationTile : public Gtk::Box {
public:
    NotificationTile(platform::ProviderContainer& container, std::shared_ptr<InlineConnectMemory> memory);
    ~NotificationTile() override;

    void bind(const NotificationModel& notification);
    const NotificationModel& notification() const { return notification_; }
    std::string accessibleText() const;
    // Opens the row (the tap and Enter).
    void open();
    Gtk::Button& mainButton() { return main_; }

private:
    void showSender();
    void showSubtitle();
    void showInlineActions();
    void showInlineRow();
    void confirmClear();
    void answer(bool accept);

    platform::ProviderContainer& container_;
    std::shared_ptr<InlineConnectMemory> memory_;
    NotificationModel notification_;
    std::string senderName_ = "Unknown User";
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Button main_;
    Gtk::Box mainBox_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Box avatarHost_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_;
    Gtk::Label subtitle_;
    Gtk::Box side_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::MenuButton overflow_;
    Gtk::Box dot_;
    Gtk::Label time_;
    Gtk::Box inline_{Gtk::ORIENTATION_HORIZONTAL, 4};
    platform::ProviderSubscription sender_;
    platform::ProviderSubscription subtitleWatch_;
    platform::ProviderSubscription status_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
