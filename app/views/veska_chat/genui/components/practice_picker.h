#pragma once
// "PracticePicker": which dental practice Veska should use, nearest first
// when the search had a location.
#include "app/views/veska_chat/genui/components/veska_picker_shell.h"
#include "app/views/veska_chat/genui/dental_catalog.h"

namespace quorvane {

// "250 m away", "3.5 km away", "13 km away"; none for a distance that is
// missing, no number or negative.
std::optional<std::string> veskaPracticeDistanceLabel(const nlohmann::ordered_json& row);
std::vector<VeskaPickerOption> veskaPracticePickerOptions(const nlohmann::ordered_json& properties);

platform::genui::CatalogItem buildPracticePickerItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
