#include "app/views/veska_chat/genui/components/case_picker.h"

#include "platform/async/event_loop.h"
#include "platform/genui/json_schema.h"
#include "platform/time/date_time.h"

namespace quorvane {

std::optional<std::string> veskaPickerWhen(const std::optional<std::string>& updatedAt, std::int64_t nowUs) {
    if (!updatedAt) return std::nullopt;
    auto when = platform::DateTime::parse(*updatedAt);
    if (!when) return *updatedAt;
    const std::int64_t span = nowUs - when->microsecondsSinceEpoch();
    const std::int64_t minutes = span / 60'000'000;
    if (span < 0 || minutes < 1) return "Just now";
    if (minutes < 60) return std::to_string(minutes) + "m ago";
    const std::int64_t hours = minutes / 60;
    if (hours < 24) return std::to_string(hours) + "h ago";
    const std::int64_t days = hours / 24;
    if (days < 30) return std::to_string(days) + "d ago";
    if (days >= 365) return std::to_string(days / 365) + "y ago";
    return std::to_string(days / 30) + "mo ago";
}

std::vector<VeskaPickerOption> veskaCasePickerOptions(const nlohmann::ordered_json& properties, bool deidVerified,
                                                      std::int64_t now) {
    (void)deidVerified;  // the row thumbnail is not drawn yet; photos stay off either way
    std::vector<VeskaPickerOption> out;
    for (const auto& row : veskaPickerRows(properties, "cases")) {
        auto id = veskaPickerString(row, "caseId");
        if (!id) continue;
        VeskaPickerOption option;
        option.id = *id;
        option.title = veskaPickerString(row, "title").value_or("Untitled case");
        option.subtitle = veskaPickerString(row, "subtitle");
        if (auto when = veskaPickerWhen(veskaPickerString(row, "updatedAt"), now)) option.chips.push_back({*when, "schedule"});
        option.searchTerms = {*id};
        out.push_back(std::move(option));
    }
    return out;
}

platform::genui::CatalogItem buildCasePickerItem(const DentalCatalogOperations& operations) {
    using namespace platform::genui;
    Json row = schema::object(
        {{"caseId", schema::string("Case identifier.")},
         {"title", schema::string("Case title.")},
         {"subtitle", schema::string("Short secondary line, e.g. procedure or space.")},
         {"updatedAt", schema::string("ISO-8601 timestamp of the last update.")},
         {"photoId", schema::string("The case's primary_photo_id exactly as the case tool returned it. The app fetches the "
                                    "thumbnail itself from this id. Stripped by the server unless de-identification is "
                                    "verified.")},
         {"thumbnail", schema::string("Image URL. Only when a tool returned one; prefer photoId. Stripped by the server "
                                      "unless de-identification is verified; the client ignores it otherwise.")}},
        {"caseId", "title"});
    const bool deid = operations.deidVerified;
    return {"CasePicker",
            veskaPickerSchema("cases", "Cases returned by the tool, in display order.", std::move(row),
                              "A list of the user's cases to choose from. The list is populated by the server from a "
                              "case tool; never author it."),
            [deid](ComponentContext& context) -> Gtk::Widget* {
                VeskaPickerSetup setup;
                setup.prompt = veskaPickerString(context.data, "prompt").value_or("Which case?");
                setup.icon = "folder_open";
                setup.options = veskaCasePickerOptions(
                    context.data, deid,
                    platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow()).microsecondsSinceEpoch());
                setup.multiSelect = veskaPickerFlag(context.data, "multiSelect");
                setup.emptyText = "No cases to choose from. Create a case first, then ask again.";
                setup.searchHint = "Search cases";
                setup.cardKey = "veska-case-picker";
                return veskaPickerCard(context, std::move(setup), "casePicker.select");
            }};
}

}  // namespace quorvane
