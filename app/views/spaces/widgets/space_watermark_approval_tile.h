#pragma once
// The switch with which whoever owns a space's mark lets the space's
// members use it on their exported cases. Shown only while the catalogue
// holds a mark of this space that the viewer may approve.
#include <gtkmm/box.h>
#include <gtkmm/switch.h>

#include <optional>
#include <string>

#include "app/repositories/watermark/watermark_catalog.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class SpaceWatermarkApprovalTile : public Gtk::Box {
public:
    static constexpr const char* kSwitchKey = "space.watermark.approval.switch";
    SpaceWatermarkApprovalTile(platform::ProviderContainer& container, std::string spaceId);
    ~SpaceWatermarkApprovalTile() override;

    // The first approvable mark whose space or owner is this space.
    static std::optional<WatermarkAsset> markForThisSpace(const WatermarkCatalog& catalog, const std::string& spaceId);
    static std::string subtitleFor(const WatermarkAsset& mark);
    bool busy() const { return busy_; }
    Gtk::Switch* toggle() { return switch_; }
    platform::Future<void> setApproval(bool wanted);

private:
    void render();

    platform::ProviderContainer& container_;
    std::string spaceId_;
    std::optional<WatermarkAsset> mark_;
    bool busy_ = false;
    bool reflecting_ = false;
    Gtk::Switch* switch_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
