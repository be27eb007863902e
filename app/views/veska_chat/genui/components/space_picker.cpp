#include "app/views/veska_chat/genui/components/space_picker.h"

#include <cctype>
#include <cmath>

#include "platform/genui/json_schema.h"

namespace quorvane {

namespace {

std::string underscoresToSpaces(std::string s) {
    for (auto& c : s)
        if (c == '_') c = ' ';
    return s;
}

std::optional<long long> memberCount(const nlohmann::ordered_json& row) {
    auto it = row.find("memberCount");
    if (it == row.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<long long>();
    if (it->is_number()) {
        const double d = it->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return static_cast<long long>(std::trunc(d));
    }
    auto text = veskaPickerString(row, "memberCount");
    if (!text) return std::nullopt;
    std::size_t used = 0;
    try {
        const long long n = std::stoll(*text, &used);
        if (used == text->size()) return n;
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace

VeskaPickerChip veskaSpaceVisibility(const std::string& visibility) {
    std::string key;
    for (char c : visibility)
        key += std::isspace(static_cast<unsigned char>(c)) || c == '-' ? '_'
                                                                       : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key == "public" || key == "open") return {"Public", "public"};
    if (key == "invite_only" || key == "invite") return {"Invite only", "mail"};
    if (key == "private" || key == "closed") return {"Private", "lock"};
    return {visibility, "help"};
}

std::vector<VeskaPickerOption> veskaSpacePickerOptions(const nlohmann::ordered_json& properties) {
    std::vector<VeskaPickerOption> out;
    for (const auto& row : veskaPickerRows(properties, "spaces")) {
        auto id = veskaPickerString(row, "spaceId");
        if (!id) continue;
        VeskaPickerOption option;
        option.id = *id;
        option.title = veskaPickerString(row, "name").value_or("Untitled space");
        option.searchTerms = {*id};
        auto role = veskaPickerString(row, "role");
        if (role) {
            option.chips.push_back({"You: " + underscoresToSpaces(*role), "badge"});
            option.searchTerms.push_back(*role);
        }
        if (auto visibility = veskaPickerString(row, "visibility")) option.chips.push_back(veskaSpaceVisibility(*visibility));
        if (auto count = memberCount(row))
            option.chips.push_back({*count == 1 ? std::string("1 member") : std::to_string(*count) + " members", "group"});
        out.push_back(std::move(option));
    }
    return out;
}

platform::genui::CatalogItem buildSpacePickerItem(const DentalCatalogOperations&) {
    using namespace platform::genui;
    Json row = schema::object(
        {{"spaceId", schema::string("Space identifier.")},
         {"name", schema::string("Space name.")},
         {"memberCount", schema::integer("Number of members.")},
         {"role", schema::string("The signed-in user's role in this space, e.g. owner, admin, member, viewer.")},
         {"visibility", schema::string("Who can see the space: public, private, or invite_only.")}},
        {"spaceId", "name"});
    return {"SpacePicker",
            veskaPickerSchema("spaces", "Spaces returned by the tool, in display order.", std::move(row),
                              "A list of spaces to choose from, populated by the server from a space tool; never author "
                              "it."),
            [](ComponentContext& context) -> Gtk::Widget* {
                VeskaPickerSetup setup;
                setup.prompt = veskaPickerString(context.data, "prompt").value_or("Which space?");
                setup.icon = "workspaces";
                setup.options = veskaSpacePickerOptions(context.data);
                setup.multiSelect = veskaPickerFlag(context.data, "multiSelect");
                setup.emptyText = "You are not in any spaces yet. Join or create one, then ask again.";
                setup.searchHint = "Search spaces";
                setup.cardKey = "veska-space-picker";
                return veskaPickerCard(context, std::move(setup), "spacePicker.select");
            }};
}

}  // namespace quorvane
