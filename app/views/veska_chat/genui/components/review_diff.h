#pragma once
// "ReviewDiff": field by field, what a change Veska wants to make would do,
// each field's current value beside the value after the change. Nothing is
// written from the comparison: going ahead previews the submit tool, and
// the action card's confirmation of the server's proposal writes it.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/views/veska_chat/genui/dental_catalog.h"
#include "app/views/veska_chat/genui/veska_write_controls.h"
#include "app/views/veska_chat/genui/veska_write_flow.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class VeskaActionCard;

struct VeskaDiffEntry {
    std::string field;
    std::string label;
    std::string before;
    std::string after;
    bool unchanged = false;

    // None for an element that is not an object or has a blank field.
    static std::optional<VeskaDiffEntry> fromJson(const nlohmann::ordered_json& element);
    bool isChange() const { return !unchanged && before != after; }
    // Longer than a row shows in full.
    bool collapsible() const;
};


class VeskaReviewDiff : public Gtk::Box {
public:
    static constexpr const char* kEffect =
        "Nothing is saved yet. The next step says exactly what will be written before you confirm it.";

    VeskaReviewDiff(const nlohmann::ordered_json& data, VeskaPreviewTool previewTool, VeskaRunTool runTool);
    ~VeskaReviewDiff() override;

    static std::string headline(std::size_t changes);
    // The value as a row shows and speaks it: trimmed, "Empty" when blank.
    static std::string spoken(const std::string& value);

    VeskaWritePhase phase() const { return flow_.phase(); }
    VeskaWriteFlow& flow() { return flow_; }
    const std::vector<VeskaDiffEntry>& entries() const { return entries_; }
    std::size_t changes() const;
    const std::optional<std::string>& error() const { return flow_.error(); }
    platform::Future<void> submit();

    Gtk::Button* submitButton() const { return &controls_.reviewButton(); }
    VeskaActionCard* actionCard() const { return controls_.card(); }

private:
    Gtk::Widget* row(const VeskaDiffEntry& entry);
    void refresh();

    nlohmann::ordered_json arguments_;
    std::vector<VeskaDiffEntry> entries_;
    std::string submitTool_;
    Gtk::Label errorLine_;
    Gtk::Widget* effect_ = nullptr;
    VeskaWriteControls controls_;
    VeskaWriteFlow flow_;
};

platform::genui::CatalogItem buildReviewDiffItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
