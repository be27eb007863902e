#pragma once
// "ActionCard": a tool call Veska proposes inside a surface. Its data
// travels in the answer text, which the model writes, so it is never shown
// for confirmation as it stands: the frame asks the server to preview the
// tool and arguments and shows only the server's proposal, with the
// server's own words and token. Cancel tells Veska.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/views/veska_chat/genui/dental_catalog.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class VeskaActionCard;

class VeskaFrameActionCard : public Gtk::Box {
public:
    static constexpr const char* kChecking = "Checking what this would do\u2026";
    static constexpr const char* kUnavailable = "This action is not available here yet.";

    VeskaFrameActionCard(VeskaToolProposal proposal, VeskaRunTool runTool, VeskaPreviewTool previewTool,
                         std::function<void()> onCancel);
    ~VeskaFrameActionCard() override;

    bool checking() const { return checking_; }
    const std::optional<VeskaPreviewOutcome>& outcome() const { return outcome_; }
    VeskaActionCard* card() const { return card_; }

private:
    platform::Future<void> preview();
    void rebuild();

    VeskaToolProposal proposal_;
    VeskaRunTool runTool_;
    VeskaPreviewTool previewTool_;
    std::function<void()> onCancel_;
    std::optional<VeskaPreviewOutcome> outcome_;
    bool checking_ = false;
    VeskaActionCard* card_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

platform::genui::CatalogItem buildActionCardItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
