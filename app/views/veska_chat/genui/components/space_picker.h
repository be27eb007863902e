#pragma once
// "SpacePicker": which of the member's spaces Veska should use.
#include "app/views/veska_chat/genui/components/veska_picker_shell.h"
#include "app/views/veska_chat/genui/dental_catalog.h"

namespace quorvane {

// The label and icon of a space's visibility ("Invite only", mail).
VeskaPickerChip veskaSpaceVisibility(const std::string& visibility);
std::vector<VeskaPickerOption> veskaSpacePickerOptions(const nlohmann::ordered_json& properties);

platform::genui::CatalogItem buildSpacePickerItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
