#pragma once
// "TreatmentPlanTable": a case's treatment plan row by row, each row marked
// with what Veska proposes for it (adding, removing, keeping). When Veska
// allows it the member unticks rows and edits their teeth or surfaces;
// "Review plan" only previews replacing the case's plan with the ticked
// rows, and the action card's confirmation is what writes it. Without a
// submit tool the table is read-only.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <nlohmann/json.hpp>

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

// Splits at every comma and line feed, trims each piece, drops empty ones.
std::vector<std::string> veskaSplitTreatmentAreas(const std::string& text);
// An `areas` value: a list of texts, or one text to split; else nothing.
std::vector<std::string> veskaParseTreatmentAreas(const nlohmann::ordered_json& value);

struct VeskaTreatmentPlanRow {
    std::string treatmentId;  // never empty
    std::string name;
    std::optional<std::string> cdtCode;
    std::vector<std::string> areas;
    std::optional<std::string> stage;
    std::optional<std::string> change;  // "add", "remove" or "keep"

    static std::optional<VeskaTreatmentPlanRow> fromJson(const nlohmann::ordered_json& element);
};

// The rows of a `rows` value: malformed and id-less entries dropped, a
// repeated id keeps the first.
std::vector<VeskaTreatmentPlanRow> veskaTreatmentPlanRows(const nlohmann::ordered_json& value);


class VeskaTreatmentPlanTable : public Gtk::Box {
public:
    static constexpr const char* kEmpty = "Veska did not include any treatments.";
    static constexpr const char* kNote = "Submitting replaces this case\u2019s treatment plan with the rows ticked above.";
    static constexpr const char* kNoAreas = "No tooth or surface given";

    VeskaTreatmentPlanTable(const nlohmann::ordered_json& data, VeskaPreviewTool previewTool, VeskaRunTool runTool);
    ~VeskaTreatmentPlanTable() override;

    VeskaWritePhase phase() const { return flow_.phase(); }
    VeskaWriteFlow& flow() { return flow_; }
    bool editable() const { return editable_; }
    bool offersSubmit() const { return !submitTool_.empty() && !rows_.empty(); }
    const std::vector<VeskaTreatmentPlanRow>& rows() const { return rows_; }
    const std::optional<std::string>& error() const { return flow_.error(); }
    std::string summaryLine() const;
    nlohmann::ordered_json arguments() const;
    platform::Future<void> submit();

    Gtk::CheckButton* tick(const std::string& treatmentId);
    Gtk::Entry* areasField(const std::string& treatmentId);
    Gtk::Widget* rowNode(const std::string& treatmentId);
    Gtk::Button* submitButton() const { return &controls_.reviewButton(); }
    Gtk::Button* editButton() const { return &controls_.editButton(); }
    VeskaActionCard* actionCard() const { return controls_.card(); }

private:
    Gtk::Widget* treatmentRow(const VeskaTreatmentPlanRow& row);
    void refresh();

    nlohmann::ordered_json data_;
    std::vector<VeskaTreatmentPlanRow> rows_;
    bool editable_ = false;
    std::string submitTool_;
    std::map<std::string, bool> included_;
    std::map<std::string, Gtk::Entry*> areaFields_;
    std::map<std::string, Gtk::CheckButton*> ticks_;
    std::map<std::string, Gtk::Widget*> rowNodes_;
    Gtk::Label* summary_ = nullptr;
    Gtk::Label* note_ = nullptr;
    Gtk::Label errorLine_;
    VeskaWriteControls controls_;
    VeskaWriteFlow flow_;
};

platform::genui::CatalogItem buildTreatmentPlanTableItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
