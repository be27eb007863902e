#include "app/views/veska_chat/genui/components/cdt_code_picker.h"

#include <gtkmm/label.h>

#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/genui/json_schema.h"

namespace quorvane {

namespace {

Gtk::Widget* codeBadge(const std::string& code) {
    auto* badge = veskaCardLabel(code, "veska-cdt-badge", "veska-cdt-code-" + code);
    badge->set_valign(Gtk::ALIGN_START);
    a11y::exclude(*badge);
    return badge;
}

}  // namespace

std::vector<VeskaPickerOption> veskaCdtCodePickerOptions(const nlohmann::ordered_json& properties) {
    std::vector<VeskaPickerOption> out;
    for (const auto& row : veskaPickerRows(properties, "codes")) {
        auto code = veskaPickerString(row, "code");
        if (!code) continue;
        VeskaPickerOption option;
        option.id = *code;
        option.title = veskaPickerString(row, "title").value_or(*code);
        option.searchTerms = {*code};
        if (auto category = veskaPickerString(row, "category")) {
            option.chips.push_back({*category, "category"});
            option.searchTerms.push_back(*category);
        }
        if (auto it = row.find("stages"); it != row.end() && it->is_array()) {
            for (const auto& v : *it) {
                std::string stage = dentalTrim(v.is_string() ? v.get<std::string>() : v.dump());
                if (stage.empty()) continue;
                std::string shown = stage;
                for (auto& c : shown)
                    if (c == '_') c = ' ';
                option.chips.push_back({shown, ""});
                option.searchTerms.push_back(stage);
            }
        }
        const std::string badge = *code;
        option.leading = [badge] { return codeBadge(badge); };
        out.push_back(std::move(option));
    }
    return out;
}

platform::genui::CatalogItem buildCdtCodePickerItem(const DentalCatalogOperations&) {
    using namespace platform::genui;
    Json row = schema::object({{"code", schema::string("CDT code, e.g. D2740.")},
                               {"title", schema::string("Official short description.")},
                               {"category", schema::string("Procedure category, e.g. Restorative.")},
                               {"stages", schema::list(schema::string(), "Stages this code applies to, when known.")}},
                              {"code", "title"});
    return {"CdtCodePicker",
            veskaPickerSchema("codes", "CDT codes returned by the tool, in display order.", std::move(row),
                              "A list of CDT procedure codes to choose from, populated by the server from a reference "
                              "tool; never author it."),
            [](ComponentContext& context) -> Gtk::Widget* {
                VeskaPickerSetup setup;
                setup.prompt = veskaPickerString(context.data, "prompt").value_or("Which procedure code?");
                setup.icon = "medical_information";
                setup.options = veskaCdtCodePickerOptions(context.data);
                setup.multiSelect = veskaPickerFlag(context.data, "multiSelect");
                setup.emptyText = "No codes matched that search. Try a different procedure name.";
                setup.searchHint = "Search codes or procedures";
                setup.cardKey = "veska-cdt-code-picker";
                return veskaPickerCard(context, std::move(setup), "cdtCodePicker.select");
            }};
}

}  // namespace quorvane
