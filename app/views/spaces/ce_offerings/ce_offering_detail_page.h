#pragma once
// One CE offering of a space: its facts, the space's members with a tick
// each, and "Issue certificates", which saves the ticked members as the
// attendees and issues their certificates. Once issued the ticks are fixed
// and each attendee's certificate is shared as a link to its PDF.
#include <gtkmm/box.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/space/enriched_space_member.h"
#include "app/repositories/credentials/ce_offerings_api.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"

namespace Gtk {
class Button;
class CheckButton;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CButton;

class CeOfferingDetailPage : public Gtk::Box {
public:
    CeOfferingDetailPage(platform::ProviderContainer& container, std::string spaceId, std::string offeringId);
    ~CeOfferingDetailPage() override;

    // None until the offering was first shown.
    const std::optional<std::set<std::string>>& selected() const { return selected_; }
    bool issuing() const { return issuing_; }
    const std::optional<std::string>& issueError() const { return error_; }
    // Asks, saves the attendees, issues and reloads.
    platform::Future<void> issue();
    platform::Future<void> sharePdf(Gtk::Widget& from, std::string userId);

private:
    void render();
    void toggle(const std::string& userId, bool on);

    platform::ProviderContainer& container_;
    std::string spaceId_;
    std::string offeringId_;
    std::optional<platform::AsyncValue<CeOffering>> offering_;
    std::optional<platform::AsyncValue<std::vector<EnrichedSpaceMember>>> members_;
    std::optional<std::set<std::string>> selected_;
    bool issuing_ = false;
    std::optional<std::string> error_;
    CButton* issueButton_ = nullptr;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
