#include "app/views/veska_chat/genui/components/practice_picker.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/genui/json_schema.h"

namespace quorvane {

std::optional<std::string> veskaPracticeDistanceLabel(const nlohmann::ordered_json& row) {
    double km = 0;
    auto it = row.find("distanceKm");
    if (it != row.end() && it->is_number()) {
        km = it->get<double>();
    } else {
        const std::string text = veskaPickerString(row, "distanceKm").value_or("");
        if (text.empty()) return std::nullopt;
        char* end = nullptr;
        km = std::strtod(text.c_str(), &end);
        if (end != text.c_str() + text.size()) return std::nullopt;
    }
    if (!std::isfinite(km) || km < 0 || std::signbit(km)) return std::nullopt;
    char buffer[64];
    if (km < 1)
        std::snprintf(buffer, sizeof buffer, "%.0f m away", std::round(km * 1000));
    else if (km < 10)
        std::snprintf(buffer, sizeof buffer, "%.1f km away", km);
    else
        std::snprintf(buffer, sizeof buffer, "%.0f km away", std::round(km));
    return std::string(buffer);
}

std::vector<VeskaPickerOption> veskaPracticePickerOptions(const nlohmann::ordered_json& properties) {
    std::vector<VeskaPickerOption> out;
    std::set<std::string> taken;
    for (const auto& row : veskaPickerRows(properties, "practices")) {
        auto name = veskaPickerString(row, "name");
        if (!name) continue;
        auto npi = veskaPickerString(row, "npi");
        std::string id = veskaPickerString(row, "practiceId").value_or(npi ? "npi:" + *npi : *name);
        if (taken.contains(id)) {
            int n = 2;
            while (taken.contains(id + "#" + std::to_string(n))) ++n;
            id += "#" + std::to_string(n);
        }
        taken.insert(id);
        VeskaPickerOption option;
        option.id = id;
        option.title = *name;
        option.subtitle = veskaPickerString(row, "address");
        if (auto distance = veskaPracticeDistanceLabel(row)) option.chips.push_back({*distance, "near_me", true});
        if (npi) {
            option.chips.push_back({"NPI " + *npi, "badge"});
            option.searchTerms.push_back(*npi);
        }
        if (option.subtitle) option.searchTerms.push_back(*option.subtitle);
        out.push_back(std::move(option));
    }
    return out;
}

platform::genui::CatalogItem buildPracticePickerItem(const DentalCatalogOperations&) {
    using namespace platform::genui;
    Json row = schema::object(
        {{"practiceId", schema::string("Practice identifier, when the practice is known to Quorvane.")},
         {"npi", schema::string("NPI number, when the row came from the registry.")},
         {"name", schema::string("Practice name.")},
         {"address", schema::string("Single-line address.")},
         {"distanceKm", schema::number("Distance in kilometres. Omit unless the search was location-based.")}},
        {"name"});
    return {"PracticePicker",
            veskaPickerSchema("practices",
                              "Practices returned by the tool, in display order (nearest first when a distance is "
                              "present).",
                              std::move(row),
                              "A list of dental practices to choose from, populated by the server from a practice "
                              "tool; never author it."),
            [](ComponentContext& context) -> Gtk::Widget* {
                VeskaPickerSetup setup;
                setup.prompt = veskaPickerString(context.data, "prompt").value_or("Which practice?");
                setup.icon = "local_hospital";
                setup.options = veskaPracticePickerOptions(context.data);
                setup.multiSelect = veskaPickerFlag(context.data, "multiSelect");
                setup.emptyText = "No practices matched. Try the practice name or its NPI number.";
                setup.searchHint = "Search practices";
                setup.cardKey = "veska-practice-picker";
                return veskaPickerCard(context, std::move(setup), "practicePicker.select");
            }};
}

}  // namespace quorvane
