#include "app/views/veska_chat/genui/components/case_summary_card.h"

#include <gtkmm/label.h>

#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/genui/json_schema.h"

namespace quorvane {

namespace {

Gtk::Widget* summaryChip(const std::string& icon, const std::string& text, const std::string& name) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    box->set_name(name);
    box->get_style_context()->add_class("veska-chip");
    auto* glyph = Gtk::make_managed<MIcon>(icon, 14);
    a11y::exclude(*glyph);
    box->pack_start(*glyph, Gtk::PACK_SHRINK);
    box->pack_start(*veskaCardLabel(text, "veska-small"), Gtk::PACK_SHRINK);
    return box;
}

}  // namespace

DentalCaseSummaryCard::DentalCaseSummaryCard(const nlohmann::ordered_json& data)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    installVeskaCardStyles();
    set_name("dental-case-summary-card");
    get_style_context()->add_class("veska-card");

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<MIcon>("summarize", 20);
    icon->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*icon);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    header->pack_start(*veskaCardLabel(dentalText(data, "chiefComplaint"), "veska-card-title",
                                       "dental-case-summary-complaint"),
                       Gtk::PACK_EXPAND_WIDGET);
    pack_start(*header, Gtk::PACK_SHRINK);

    std::string status = dentalText(data, "status");
    for (auto& c : status)
        if (c == '_') c = ' ';
    auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    if (auto tooth = dentalText(data, "tooth"); !tooth.empty())
        chips->pack_start(*summaryChip("place", tooth, "dental-case-summary-tooth"), Gtk::PACK_SHRINK);
    if (!status.empty()) chips->pack_start(*summaryChip("flag", status, "dental-case-summary-status"), Gtk::PACK_SHRINK);
    if (auto cdt = dentalText(data, "primaryCdt"); !cdt.empty())
        chips->pack_start(*summaryChip("sell", cdt, "dental-case-summary-cdt"), Gtk::PACK_SHRINK);
    if (!chips->get_children().empty()) pack_start(*chips, Gtk::PACK_SHRINK);

    if (auto overview = dentalText(data, "overview"); !overview.empty()) {
        auto* text = veskaCardLabel(overview, nullptr, "dental-case-summary-overview");
        text->set_selectable(true);
        pack_start(*text, Gtk::PACK_SHRINK);
    }

    std::vector<std::string> findings;
    for (auto& f : dentalTexts(data, "keyFindings"))
        if (!f.empty()) findings.push_back(std::move(f));
    if (!findings.empty()) {
        pack_start(*veskaCardLabel("Key findings", "veska-muted veska-small", "dental-case-summary-findings-heading"),
                   Gtk::PACK_SHRINK);
        for (std::size_t i = 0; i < findings.size(); ++i)
            pack_start(*veskaCardLabel("\u2022 " + findings[i], nullptr, "dental-case-summary-finding-" + std::to_string(i)),
                       Gtk::PACK_SHRINK);
    }
}

platform::genui::CatalogItem buildCaseSummaryCardItem(const DentalCatalogOperations&) {
    using namespace platform::genui;
    return {"CaseSummaryCard",
            schema::object({{"chiefComplaint", schema::string("One-line presenting problem for this case.")},
                            {"tooth", schema::string("Tooth number(s) involved.")},
                            {"status", schema::string("Current procedure stage or case status.")},
                            {"primaryCdt", schema::string("Primary CDT code when one is specified.")},
                            {"overview", schema::string("Two to four sentences narrating the case as documented.")},
                            {"keyFindings", schema::list(schema::string(), "Up to six findings the case documents.")}},
                           {"chiefComplaint", "keyFindings"}, "Read-only structured summary of the current dental case."),
            [](ComponentContext& context) -> Gtk::Widget* { return Gtk::make_managed<DentalCaseSummaryCard>(context.data); }};
}

}  // namespace quorvane
