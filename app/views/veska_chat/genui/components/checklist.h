#pragma once
// "Checklist": entries with check boxes, both a list the member ticks
// through (confirmed into a tool call only through a server preview and the
// action card) and a readout of work Veska does entry by entry, with a
// state per entry, a progress line and a bar. When Veska asks for it every
// tick is also reported to the surface.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/views/veska_chat/genui/dental_catalog.h"
#include "app/views/veska_chat/genui/veska_write_controls.h"
#include "app/views/veska_chat/genui/veska_write_flow.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class VeskaActionCard;

struct VeskaChecklistItem {
    std::string key;
    std::string label;
    bool checked = false;
    std::optional<std::string> detail;
    std::optional<std::string> state;  // "pending", "running", "done", "failed" or "skipped"

    // None for an element that is not an object or has no key.
    static std::optional<VeskaChecklistItem> fromJson(const nlohmann::ordered_json& element);
    // Whether the member may tick it: no state, or still pending.
    bool tickable() const { return !state || *state == "pending"; }
};


// The progress of the entries' states.
struct VeskaChecklistProgress {
    bool shown = false;
    double value = 0;
    std::string line;
    static VeskaChecklistProgress of(const std::vector<VeskaChecklistItem>& items);
};

class VeskaChecklist : public Gtk::Box {
public:
    static constexpr const char* kEmpty = "There is nothing in this list.";
    static constexpr const char* kEffect =
        "Nothing is saved yet. The next step says exactly what will be written before you confirm it.";
    using TickHandler = std::function<void(const std::string& key, bool checked)>;

    VeskaChecklist(const nlohmann::ordered_json& data, VeskaPreviewTool previewTool, VeskaRunTool runTool,
                   TickHandler onTick);
    ~VeskaChecklist() override;

    VeskaWritePhase phase() const { return flow_.phase(); }
    VeskaWriteFlow& flow() { return flow_; }
    const std::vector<VeskaChecklistItem>& items() const { return items_; }
    bool ticked(const std::string& key) const;
    const std::optional<std::string>& error() const { return flow_.error(); }
    // The base arguments with the ticked keys as `selected` and the others
    // as `deselected`, in display order.
    nlohmann::ordered_json arguments() const;
    void toggle(const std::string& key, bool checked);
    platform::Future<void> confirm();

    Gtk::CheckButton* box(const std::string& key) const;
    Gtk::Button* confirmButton() const { return &controls_.reviewButton(); }
    VeskaActionCard* actionCard() const { return controls_.card(); }

private:
    Gtk::Widget* row(const VeskaChecklistItem& item);
    void refresh();

    std::vector<VeskaChecklistItem> items_;
    std::map<std::string, bool> checked_;
    std::map<std::string, Gtk::CheckButton*> boxes_;
    nlohmann::ordered_json base_;
    std::string confirmTool_;
    TickHandler onTick_;
    bool syncing_ = false;
    Gtk::Label errorLine_;
    Gtk::Widget* effect_ = nullptr;
    VeskaWriteControls controls_;
    VeskaWriteFlow flow_;
};

platform::genui::CatalogItem buildChecklistItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
