// The Schedule tab: its body comes from the schedule feature.
#include "app/views/profile/view/profile_settings_page.h"

#include <utility>

namespace quorvane {

namespace {

ScheduleTabBuilder& scheduleBuilder() {
    static ScheduleTabBuilder b;
    return b;
}

}  // namespace

void ProfileSettingsPage::setScheduleTabBuilder(ScheduleTabBuilder builder) { scheduleBuilder() = std::move(builder); }

Gtk::Widget* ProfileSettingsPage::buildScheduleTab() {
    Gtk::Widget* body = scheduleBuilder() ? scheduleBuilder()(container_) : nullptr;
    return body ? body : Gtk::make_managed<Gtk::Box>();
}

}  // namespace quorvane
