#pragma once
// The pieces of the waiting-list pages: one application's card, the status
// badge, the filter bar with its sort menu and the band of the four counts.
// The card and the badge show what they are given; the filter bar reports
// choices; the count band watches the counts.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/waitlist/waitlist_models.h"
#include "platform/async/lifetime.h"
#include "platform/time/date_time.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class MButton;

// "?" for no name; the first letters of the first two words, upper-cased.
std::string waitlistInitials(const std::string& name);
// "Today", "Yesterday", "3 days ago", "2 weeks ago", "13 months ago".
std::string waitlistRelativeDate(const platform::DateTime& applied, const platform::DateTime& now);
// "Practice Owner" for "practiceOwner"; an unknown key as it is.
std::string waitlistRoleLabel(const std::string& key);
// The labels of the true role flags, in the fixed order.
std::vector<std::string> waitlistRoleLabels(const WaitlistApplication& application);
// A wrapping row of the role chips; none when no flag is true.
Gtk::Widget* waitlistRoleChips(const WaitlistApplication& application);
// A left-aligned label that wraps, with `styleClass` (none when null).
Gtk::Label* waitlistText(const std::string& text, const char* styleClass);
// The muted pill of a text with a leading icon (name and glyph).
Gtk::Widget* waitlistIconLabel(const std::string& icon, const std::string& text, const char* styleClass);

class WaitlistStatusBadge : public Gtk::Box {
public:
    explicit WaitlistStatusBadge(const std::string& status);
    // "pending", "approved", "rejected" or "neutral": the style chosen.
    const std::string& tone() const { return tone_; }
    const std::string& icon() const { return icon_; }
    std::string text() const { return label_.get_text(); }

private:
    std::string tone_;
    std::string icon_;
    Gtk::Label label_;
};

class WaitlistApplicationItem : public Gtk::Box {
public:
    struct Actions {
        std::function<void()> onTap;
        std::function<void()> onApprove;
        std::function<void()> onReject;
    };
    WaitlistApplicationItem(WaitlistApplication application, Actions actions,
                            platform::DateTime now);
    const WaitlistApplication& application() const { return application_; }
    Gtk::Widget* openTarget() const { return open_; }
    MButton* approveButton() const { return approve_; }
    MButton* rejectButton() const { return reject_; }

private:
    WaitlistApplication application_;
    Gtk::Widget* open_ = nullptr;
    MButton* approve_ = nullptr;
    MButton* reject_ = nullptr;
};

class WaitlistFilters : public Gtk::Box {
public:
    struct Params {
        std::optional<std::string> status;
        std::string sortBy = "applied_at";
        std::string sortOrder = "desc";
        std::function<void(std::optional<std::string>)> onStatusChange;
        std::function<void(std::string sortBy, std::string sortOrder)> onSortChange;
    };
    explicit WaitlistFilters(Params params);
    ~WaitlistFilters() override { lifetime_.end(); }
    // The chip of "All", "Pending", "Approved" or "Rejected".
    Gtk::Button* chip(const std::string& label) const;
    Gtk::Button* sortButton() const { return sort_; }
    // The six sort entries and which one is current ("applied_at_desc"...).
    struct SortEntry {
        const char* label;
        const char* value;
        const char* sortBy;
        const char* sortOrder;
    };
    static const std::vector<SortEntry>& sortEntries();
    // Picks the menu entry of that value, as choosing it in the menu does.
    void chooseSort(const std::string& value);

private:
    Params params_;
    std::vector<std::pair<std::string, Gtk::Button*>> chips_;
    Gtk::Button* sort_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

class WaitlistStatsSection : public Gtk::Box {
public:
    explicit WaitlistStatsSection(platform::ProviderContainer& container);
    // The value shown on the card of "Pending", "Approved", "Rejected" or "Total".
    std::string valueOf(const std::string& label) const;
    bool loading(const std::string& label) const;

private:
    struct Card {
        std::string label;
        Gtk::Label* value = nullptr;
        Gtk::Widget* spinner = nullptr;
        bool loading = false;
    };
    std::vector<Card> cards_;
};

}  // namespace quorvane
