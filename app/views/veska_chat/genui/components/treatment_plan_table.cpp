#include "app/views/veska_chat/genui/components/treatment_plan_table.h"

#include <algorithm>

#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/genui/json_schema.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

std::string joinedAreas(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

struct PlanChangeLook {
    const char* icon;
    const char* label;
    const char* spoken;
};

PlanChangeLook changeLookOf(const std::string& change) {
    if (change == "add") return {"add_circle", "Adding", "to be added"};
    if (change == "remove") return {"remove_circle", "Removing", "to be removed"};
    return {"check_circle", "Keeping", "unchanged"};
}

}  // namespace

std::vector<std::string> veskaSplitTreatmentAreas(const std::string& text) {
    std::vector<std::string> out;
    std::string piece;
    auto flush = [&] {
        if (auto t = dentalTrim(piece); !t.empty()) out.push_back(std::move(t));
        piece.clear();
    };
    for (char c : text) {
        if (c == ',' || c == '\n') flush();
        else piece += c;
    }
    flush();
    return out;
}

std::vector<std::string> veskaParseTreatmentAreas(const Json& value) {
    if (value.is_string()) return veskaSplitTreatmentAreas(value.get<std::string>());
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const auto& element : value)
        if (auto t = dentalTrim(veskaTextForm(&element)); !t.empty()) out.push_back(std::move(t));
    return out;
}

std::optional<VeskaTreatmentPlanRow> VeskaTreatmentPlanRow::fromJson(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    VeskaTreatmentPlanRow row;
    row.treatmentId = dentalTrim(veskaTextForm(veskaField(element, "treatmentId")));
    if (row.treatmentId.empty()) return std::nullopt;
    row.name = dentalTrim(veskaTextForm(veskaField(element, "name")));
    if (row.name.empty()) row.name = row.treatmentId;
    auto optional = [&](const char* key) -> std::optional<std::string> {
        auto t = dentalTrim(veskaTextForm(veskaField(element, key)));
        if (t.empty()) return std::nullopt;
        return t;
    };
    row.cdtCode = optional("cdtCode");
    row.stage = optional("stage");
    const std::string change = veskaTextForm(veskaField(element, "change"));
    if (change == "add" || change == "remove" || change == "keep") row.change = change;
    if (const Json* areas = veskaField(element, "areas")) row.areas = veskaParseTreatmentAreas(*areas);
    return row;
}

std::vector<VeskaTreatmentPlanRow> veskaTreatmentPlanRows(const Json& value) {
    std::vector<VeskaTreatmentPlanRow> out;
    if (!value.is_array()) return out;
    for (const auto& element : value) {
        auto row = VeskaTreatmentPlanRow::fromJson(element);
        if (!row) continue;
        if (std::any_of(out.begin(), out.end(), [&](const auto& r) { return r.treatmentId == row->treatmentId; }))
            continue;
        out.push_back(std::move(*row));
    }
    return out;
}

VeskaTreatmentPlanTable::VeskaTreatmentPlanTable(const Json& data, VeskaPreviewTool previewTool, VeskaRunTool runTool)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      data_(data),
      rows_(veskaTreatmentPlanRows(data.contains("rows") ? data["rows"] : Json())),
      editable_(data.contains("editable") && data["editable"].is_boolean() && data["editable"].get<bool>()),
      submitTool_(dentalTrim(veskaTextForm(veskaField(data, "submitTool")))),
      controls_("veska-treatment-plan", "Review plan", "Edit plan", Gtk::ALIGN_END, [this] { submit().ignore(); },
                [this] { flow_.back(); }),
      flow_(controls_, std::move(previewTool), std::move(runTool), [this] { refresh(); }) {
    installVeskaCardStyles();
    a11y::setKey(*this, "veska-treatment-plan-table");
    get_style_context()->add_class("veska-card");
    for (const auto& r : rows_) included_[r.treatmentId] = r.change != "remove";

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    a11y::setKey(*header, "veska-treatment-plan-title");
    auto* icon = Gtk::make_managed<MIcon>("medical_services", 20);
    icon->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*icon);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = veskaCardLabel("Treatment plan", "veska-card-title");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    header->pack_start(*title, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    if (rows_.empty()) {
        pack_start(*veskaCardLabel(kEmpty, "veska-muted", "veska-treatment-plan-empty"), Gtk::PACK_SHRINK);
    } else {
        summary_ = veskaCardLabel("", "veska-muted", "veska-treatment-plan-summary");
        a11y::setLiveRegion(*summary_);
        pack_start(*summary_, Gtk::PACK_SHRINK);
    }
    for (const auto& r : rows_) pack_start(*treatmentRow(r), Gtk::PACK_SHRINK);

    note_ = veskaCardLabel(kNote, "veska-muted veska-small", "veska-treatment-plan-note");
    note_->set_no_show_all(true);
    pack_start(*note_, Gtk::PACK_SHRINK);
    veskaErrorLine(errorLine_, "veska-treatment-plan-error");
    pack_start(errorLine_, Gtk::PACK_SHRINK);
    pack_start(controls_.reviewButton(), Gtk::PACK_SHRINK);
    pack_start(controls_.previewNote(), Gtk::PACK_SHRINK);
    pack_start(controls_.actionHolder(), Gtk::PACK_SHRINK);
    pack_start(controls_.editButton(), Gtk::PACK_SHRINK);
    refresh();
}

VeskaTreatmentPlanTable::~VeskaTreatmentPlanTable() = default;

Gtk::Widget* VeskaTreatmentPlanTable::treatmentRow(const VeskaTreatmentPlanRow& r) {
    const std::string& id = r.treatmentId;
    std::string spoken = r.name;
    if (r.change) spoken += std::string(", ") + changeLookOf(*r.change).spoken;
    spoken += ", " + (r.areas.empty() ? std::string(kNoAreas) : joinedAreas(r.areas));

    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    content->pack_start(*veskaCardLabel(r.name), Gtk::PACK_SHRINK);
    auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    if (r.change) {
        const PlanChangeLook look = changeLookOf(*r.change);
        Gtk::Widget* chip = nullptr;
        if (*r.change == "add")
            chip = veskaCardChip(look.icon, look.label, "veska-treatment-change-" + id,
                                 veskaThemeColour(*this, {"primary"}, Color(0xFF0B6E69)), true);
        else if (*r.change == "remove")
            chip = veskaCardChip(look.icon, look.label, "veska-treatment-change-" + id,
                                 veskaThemeColour(*this, {"error"}, Color(0xFFB3261E)));
        else
            chip = veskaCardChip(look.icon, look.label, "veska-treatment-change-" + id);
        chips->pack_start(*chip, Gtk::PACK_SHRINK);
    }
    if (r.cdtCode) chips->pack_start(*veskaCardChip("sell", *r.cdtCode, "veska-treatment-cdt-" + id), Gtk::PACK_SHRINK);
    if (r.stage) chips->pack_start(*veskaCardChip("timeline", *r.stage, "veska-treatment-stage-" + id), Gtk::PACK_SHRINK);
    if (!chips->get_children().empty()) content->pack_start(*chips, Gtk::PACK_SHRINK);

    if (!editable_) {
        content->pack_start(*veskaCardLabel(r.areas.empty() ? std::string(kNoAreas) : joinedAreas(r.areas),
                                            "veska-muted veska-small", "veska-treatment-areas-text-" + id),
                            Gtk::PACK_SHRINK);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        a11y::setKey(*row, "veska-treatment-row-" + id);
        row->pack_start(*content, Gtk::PACK_SHRINK);
        a11y::merge(*row, spoken);
        rowNodes_[id] = row;
        return row;
    }
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* tick = Gtk::make_managed<Gtk::CheckButton>();
    a11y::setKey(*tick, "veska-treatment-row-" + id);
    // A check button holding more than a label reads as a toggle button.
    a11y::setRole(*tick, ATK_ROLE_CHECK_BOX);
    tick->add(*content);
    tick->set_active(included_[id]);
    a11y::setName(*tick, spoken);
    tick->signal_toggled().connect([this, tick, id] {
        if (!editable_ || !flow_.editing()) return;
        included_[id] = tick->get_active();
        refresh();
    });
    ticks_[id] = tick;
    rowNodes_[id] = tick;
    row->pack_start(*tick, Gtk::PACK_SHRINK);

    auto* field = Gtk::make_managed<Gtk::Entry>();
    a11y::setKey(*field, "veska-treatment-areas-" + id);
    field->set_text(joinedAreas(r.areas));
    field->set_width_chars(24);
    field->set_halign(Gtk::ALIGN_START);
    areaFields_[id] = field;
    auto* hint = veskaCardLabel("Separate with commas.", "veska-muted veska-small");
    auto* box = veskaLabelledField("Teeth or surfaces", *field, hint);
    a11y::setDescription(*field, "Separate with commas.");
    box->set_margin_start(28);
    row->pack_start(*box, Gtk::PACK_SHRINK);
    return row;
}

std::string VeskaTreatmentPlanTable::summaryLine() const {
    std::size_t n = 0;
    for (const auto& r : rows_) n += included_.at(r.treatmentId) ? 1 : 0;
    std::string out = n == 1 ? "1 treatment in the plan" : std::to_string(n) + " treatments in the plan";
    const std::size_t k = rows_.size() - n;
    if (k > 0) out += " \u00B7 " + std::to_string(k) + " not included";
    return out;
}

Json VeskaTreatmentPlanTable::arguments() const {
    Json out = data_.contains("arguments") && data_["arguments"].is_object() ? data_["arguments"] : Json::object();
    Json rows = Json::array();
    for (const auto& r : rows_) {
        if (!included_.at(r.treatmentId)) continue;
        Json areas = Json::array();
        auto field = areaFields_.find(r.treatmentId);
        const auto list = editable_ && field != areaFields_.end() ? veskaSplitTreatmentAreas(field->second->get_text())
                                                                  : r.areas;
        for (const auto& a : list) areas.push_back(a);
        rows.push_back(Json{{"treatment_id", r.treatmentId}, {"areas", std::move(areas)}});
    }
    out["rows"] = std::move(rows);
    return out;
}

platform::Future<void> VeskaTreatmentPlanTable::submit() {
    if (!offersSubmit() || !flow_.editing()) co_return;
    auto reviewing = flow_.review(arguments(), submitTool_);
    co_await std::move(reviewing);
}

void VeskaTreatmentPlanTable::refresh() {
    if (summary_) summary_->set_text(summaryLine());
    const bool interactive = editable_ && flow_.editing();
    for (auto& [id, tick] : ticks_) {
        tick->set_sensitive(interactive);
        a11y::setChecked(*tick, included_[id]);
        areaFields_[id]->set_sensitive(interactive && included_[id]);
    }
    note_->set_visible(offersSubmit() && flow_.phase() != VeskaWritePhase::done);
    veskaShowError(errorLine_, flow_.error());
    const bool previewing = flow_.previewing();
    controls_.showReview(offersSubmit() && (flow_.editing() || previewing), previewing);
    controls_.previewNote().set_visible(flow_.proposal().has_value());
    controls_.showEdit(flow_.confirming() && editable_);
}

Gtk::CheckButton* VeskaTreatmentPlanTable::tick(const std::string& treatmentId) {
    auto it = ticks_.find(treatmentId);
    return it == ticks_.end() ? nullptr : it->second;
}

Gtk::Entry* VeskaTreatmentPlanTable::areasField(const std::string& treatmentId) {
    auto it = areaFields_.find(treatmentId);
    return it == areaFields_.end() ? nullptr : it->second;
}

Gtk::Widget* VeskaTreatmentPlanTable::rowNode(const std::string& treatmentId) {
    auto it = rowNodes_.find(treatmentId);
    return it == rowNodes_.end() ? nullptr : it->second;
}

platform::genui::CatalogItem buildTreatmentPlanTableItem(const DentalCatalogOperations& operations) {
    using namespace platform::genui;
    auto previewTool = operations.previewTool;
    auto runTool = operations.runTool;
    Json row = schema::object(
        {{"treatmentId", schema::string("Identifier of the treatment being planned.")},
         {"name", schema::string("Treatment name, e.g. \"Composite restoration\".")},
         {"cdtCode", schema::string("CDT procedure code, e.g. D2391.")},
         {"areas", schema::list(schema::string(), "Tooth numbers or surfaces this row applies to, e.g. [\"14\", \"15-MO\"].")},
         {"stage", schema::string("Procedure stage, e.g. \"planned\" or \"completed\".")},
         {"change", schema::string("What this row does to the existing plan.", {"add", "remove", "keep"})}},
        {"treatmentId", "name", "areas"});
    return {"TreatmentPlanTable",
            schema::object(
                {{"rows", schema::list(row, "The planned treatments, in the order to show them.")},
                 {"editable", schema::boolean("Whether the user may untick rows and edit the areas before submitting.")},
                 {"submitTool", schema::string("Tool previewed with the ticked rows, normally set_case_treatment_plan. "
                                               "Omit for a read-only table.")},
                 {"arguments", schema::object({}, {}, "Base arguments for submitTool, e.g. {\"case_id\": \"\u2026\"}. The "
                                                      "ticked rows are added as `rows`.",
                                              true)}},
                {"rows"},
                "The treatment plan for a case, row by row, marked up with what the assistant proposes to add, remove "
                "or keep. Submitting only previews the change; a separate confirmation performs the write."),
            [previewTool, runTool](ComponentContext& context) -> Gtk::Widget* {
                return Gtk::make_managed<VeskaTreatmentPlanTable>(context.data, previewTool, runTool);
            }};
}

}  // namespace quorvane
