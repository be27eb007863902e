#pragma once
// "CasePicker": which of the member's cases Veska should use. The server
// fills the list from a case tool.
#include <cstdint>
#include <optional>
#include <string>

#include "app/views/veska_chat/genui/components/veska_picker_shell.h"
#include "app/views/veska_chat/genui/dental_catalog.h"

namespace quorvane {

// The options of a case list. Photos are left out while `deidVerified` is
// false; ages are told from `nowUs` (microseconds since the epoch).
std::vector<VeskaPickerOption> veskaCasePickerOptions(const nlohmann::ordered_json& properties, bool deidVerified,
                                                      std::int64_t nowUs);
// How long ago `updatedAt` was, from `nowUs` (microseconds since the epoch);
// a text that is no date comes back as it came.
std::optional<std::string> veskaPickerWhen(const std::optional<std::string>& updatedAt, std::int64_t nowUs);

platform::genui::CatalogItem buildCasePickerItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
