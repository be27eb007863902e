#include "app/views/admin/waitlist/waitlist_audit_log.h"

#include <glibmm/ustring.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/core/errors/user_message.h"
#include "app/repositories/waitlist/waitlist_providers.h"
#include "app/views/admin/waitlist/waitlist_widgets.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

std::string auditDate(const platform::DateTime& d) {
    return std::to_string(d.day()) + "/" + std::to_string(d.month()) + "/" + std::to_string(d.year());
}

Gtk::Widget* auditItem(const WaitlistAuditEntry& entry, const platform::DateTime& now) {
    auto* item = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    item->set_name("waitlist-audit-item");
    item->get_style_context()->add_class("waitlist-audit-item");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    const WaitlistActionLook look = waitlistActionLook(entry.action);
    auto* icon = Gtk::make_managed<MIcon>(look.icon, 18);
    icon->set_name("waitlist-audit-icon");
    icon->get_style_context()->add_class("waitlist-action-icon");
    icon->get_style_context()->add_class(look.styleClass);
    icon->set_size_request(32, 32);
    icon->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    const std::string name = entry.actionDisplayName();
    const std::string when = waitlistAuditTime(entry.performedAt, now);
    texts->pack_start(*waitlistText(name, "waitlist-audit-action"), Gtk::PACK_SHRINK);
    texts->pack_start(*waitlistText(when, "waitlist-small-muted"), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    std::string described = name + ", " + when;
    if (entry.performedBy) {
        auto* admin = waitlistText("Admin", "waitlist-admin-chip");
        admin->set_name("waitlist-audit-admin");
        admin->set_valign(Gtk::ALIGN_CENTER);
        row->pack_end(*admin, Gtk::PACK_SHRINK);
        described += ", by an administrator";
    }
    item->pack_start(*row, Gtk::PACK_SHRINK);
    if (entry.notes && !entry.notes->empty()) {
        auto* notes = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        notes->set_name("waitlist-audit-notes");
        notes->get_style_context()->add_class("waitlist-notes-box");
        notes->pack_start(*waitlistText("Notes:", "waitlist-notes-heading"), Gtk::PACK_SHRINK);
        notes->pack_start(*waitlistText(*entry.notes, nullptr), Gtk::PACK_SHRINK);
        item->pack_start(*notes, Gtk::PACK_SHRINK);
        described += ", notes: " + *entry.notes;
    }
    if (entry.ipAddress && waitlistSecuritySensitiveAction(entry.action)) {
        auto* ip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        ip->set_name("waitlist-audit-ip");
        ip->pack_start(*Gtk::make_managed<MIcon>("security", 14), Gtk::PACK_SHRINK);
        ip->pack_start(*waitlistText("IP: " + *entry.ipAddress, "waitlist-ip"), Gtk::PACK_SHRINK);
        item->pack_start(*ip, Gtk::PACK_SHRINK);
        described += ", IP: " + *entry.ipAddress;
    }
    a11y::setName(*item, described);
    return item;
}

Gtk::Widget* auditMessage(const char* icon, const std::string& text, const char* styleClass, const char* name) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_name(name);
    if (styleClass) row->get_style_context()->add_class(styleClass);
    row->pack_start(*Gtk::make_managed<MIcon>(icon, 18), Gtk::PACK_SHRINK);
    row->pack_start(*waitlistText(text, nullptr), Gtk::PACK_EXPAND_WIDGET);
    return row;
}

}  // namespace

std::string waitlistAuditTime(const platform::DateTime& performedAt, const platform::DateTime& now) {
    const std::int64_t elapsed = now.microsecondsSinceEpoch() - performedAt.microsecondsSinceEpoch();
    // An entry ahead of this clock (a clock set differently) reads as new.
    if (elapsed < 0) return "Just now";
    const std::int64_t days = elapsed / 86'400'000'000LL;
    if (days != 0) return days < 7 ? std::to_string(days) + "d ago" : auditDate(performedAt);
    const std::int64_t hours = elapsed / 3'600'000'000LL;
    if (hours != 0) return std::to_string(hours) + "h ago";
    const std::int64_t minutes = elapsed / 60'000'000LL;
    return minutes == 0 ? "Just now" : std::to_string(minutes) + "m ago";
}

bool waitlistSecuritySensitiveAction(const std::string& action) {
    const std::string a = Glib::ustring(action).lowercase().raw();
    return a == "approve" || a == "reject" || a == "delete";
}

WaitlistActionLook waitlistActionLook(const std::string& action) {
    const std::string a = Glib::ustring(action).lowercase().raw();
    if (a == "create") return {"add_circle_outline", "create", "waitlist-action-create"};
    if (a == "update") return {"edit", "update", "waitlist-action-update"};
    if (a == "approve") return {"check_circle", "approve", "waitlist-action-approve"};
    if (a == "reject") return {"cancel", "reject", "waitlist-action-reject"};
    if (a == "delete") return {"delete", "reject", "waitlist-action-reject"};
    if (a == "view") return {"visibility", "neutral", "waitlist-action-neutral"};
    return {"info", "neutral", "waitlist-action-neutral"};
}

WaitlistAuditLog::WaitlistAuditLog(platform::ProviderContainer& container, std::string applicationId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container), applicationId_(std::move(applicationId)) {
    set_name("waitlist-audit-log");
    get_style_context()->add_class("waitlist-section-card");
    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<MIcon>("history", 20);
    icon->get_style_context()->add_class("waitlist-primary-icon");
    heading->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = waitlistText("Activity Log", "waitlist-card-title");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    heading->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    refresh_ = Gtk::make_managed<Gtk::Button>();
    refresh_->set_name("waitlist-audit-refresh");
    refresh_->set_relief(Gtk::RELIEF_NONE);
    refresh_->add(*Gtk::make_managed<MIcon>("refresh", 20));
    refresh_->set_tooltip_text("Refresh");
    a11y::setName(*refresh_, "Refresh activity log");
    platform::ProviderContainer* c = &container_;
    const WaitlistAuditParams key{applicationId_, 20};
    refresh_->signal_clicked().connect([c, key] { c->invalidate(waitlistAuditLogProvider(key).def()); });
    heading->pack_end(*refresh_, Gtk::PACK_SHRINK);
    pack_start(*heading, Gtk::PACK_SHRINK);
    pack_start(body_, Gtk::PACK_SHRINK);
    show_all();
    platform::ProviderBinding::watch(*this, container_, waitlistAuditLogProvider(key),
                                     [this](const auto& value) { show(value); });
}

WaitlistAuditLog::~WaitlistAuditLog() { lifetime_.end(); }

void WaitlistAuditLog::show(const platform::AsyncValue<std::vector<WaitlistAuditEntry>>& value) {
    // A reload keeps what is shown until its answer arrives.
    if (value.isLoading() && !state_.empty() && state_ != "loading") return;
    for (Gtk::Widget* child : body_.get_children()) platform::discardChild(body_, *child);
    if (value.hasError()) {
        state_ = "error";
        body_.pack_start(*auditMessage("error_outline",
                                       userMessageFor(value.error(), "Couldn't load the activity log. Please try again."),
                                       "waitlist-error-text", "waitlist-audit-error"),
                         Gtk::PACK_SHRINK);
    } else if (const auto* entries = value.valueOrNull()) {
        if (entries->empty()) {
            state_ = "empty";
            body_.pack_start(*auditMessage("info_outline", "No activity recorded", "muted", "waitlist-audit-empty"),
                             Gtk::PACK_SHRINK);
        } else {
            state_ = "list";
            const platform::DateTime now = platform::LoopClock(platform::EventLoop::current()).now();
            for (const WaitlistAuditEntry& e : *entries) body_.pack_start(*auditItem(e, now), Gtk::PACK_SHRINK);
        }
    } else {
        state_ = "loading";
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("waitlist-audit-loading");
        spinner->set_size_request(24, 24);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->start();
        a11y::setName(*spinner, "Loading activity log");
        body_.pack_start(*spinner, Gtk::PACK_SHRINK);
    }
    body_.show_all();
}

}  // namespace quorvane
