#pragma once
// "NotificationDigest": what the member missed, unread notifications
// grouped by what they are about, each group with its count and a few of
// its notifications. With a mark-read tool the member ticks notifications
// and marks those read, or everything; either only previews the change and
// the action card's confirmation is what writes it. A row opens nothing.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/views/veska_chat/genui/dental_catalog.h"
#include "app/views/veska_chat/genui/veska_write_controls.h"
#include "app/views/veska_chat/genui/veska_write_flow.h"
#include "platform/async/lifetime.h"
#include "platform/time/date_time.h"

namespace quorvane {

class VeskaActionCard;

struct VeskaDigestItem {
    std::string id;     // never empty
    std::string title;  // never empty
    std::string at;     // "" when absent
    std::optional<std::string> actorName;

    static std::optional<VeskaDigestItem> fromJson(const nlohmann::ordered_json& element);
};

struct VeskaDigestGroup {
    std::string kind;  // never empty
    long long count = 0;  // never below items.size()
    std::vector<VeskaDigestItem> items;

    std::string label() const;
    static std::optional<VeskaDigestGroup> fromJson(const nlohmann::ordered_json& element);
};

// The groups of a `groups` value: malformed and kind-less entries dropped,
// a repeated kind keeps the first.
std::vector<VeskaDigestGroup> veskaDigestGroups(const nlohmann::ordered_json& value);
std::string veskaDigestKindLabel(const std::string& kind);
std::string veskaDigestTitleCase(const std::string& kind);
// "Just now", "5m ago", ... "2y ago"; the text as it is when it is no date
// and time; none for an empty one.
std::optional<std::string> veskaDigestWhen(const std::string& at, const platform::DateTime& now);


class VeskaNotificationDigest : public Gtk::Box {
public:
    static constexpr const char* kCaughtUp = "You are all caught up.";
    static constexpr const char* kPreviewNote = "Nothing has changed yet. Confirm below to go ahead.";

    VeskaNotificationDigest(const nlohmann::ordered_json& data, VeskaPreviewTool previewTool, VeskaRunTool runTool);
    ~VeskaNotificationDigest() override;

    VeskaWritePhase phase() const { return flow_.phase(); }
    VeskaWriteFlow& flow() { return flow_; }
    const std::vector<VeskaDigestGroup>& groups() const { return groups_; }
    bool offersMarkRead() const;
    std::string summaryLine() const;
    const std::optional<std::string>& error() const { return flow_.error(); }
    // The selected ids in display order.
    std::vector<std::string> selection() const;
    platform::Future<void> markRead(bool all);
    void toggleGroup(const std::string& kind);

    Gtk::CheckButton* tick(const std::string& id);
    Gtk::Widget* row(const std::string& id);
    Gtk::Button* expandButton(const std::string& kind);
    Gtk::Button* markAllButton() const { return markAll_; }
    Gtk::Button* markSelectedButton() const { return &controls_.reviewButton(); }
    VeskaActionCard* actionCard() const { return controls_.card(); }

private:
    Gtk::Widget* groupSection(const VeskaDigestGroup& group);
    Gtk::Widget* digestRow(const VeskaDigestItem& item);
    void refresh();

    std::vector<VeskaDigestGroup> groups_;
    std::string markReadTool_;
    std::set<std::string> selected_;
    std::set<std::string> expanded_;
    std::map<std::string, Gtk::CheckButton*> ticks_;
    std::map<std::string, Gtk::Widget*> rows_;
    std::map<std::string, std::vector<Gtk::Widget*>> groupRows_;
    std::map<std::string, Gtk::Button*> expanders_;
    Gtk::Button* markAll_ = nullptr;
    Gtk::Box* buttons_ = nullptr;
    Gtk::Label errorLine_;
    VeskaWriteControls controls_;
    VeskaWriteFlow flow_;
};

platform::genui::CatalogItem buildNotificationDigestItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
