#pragma once
// "CdtCodePicker": which procedure codes Veska should use.
#include "app/views/veska_chat/genui/components/veska_picker_shell.h"
#include "app/views/veska_chat/genui/dental_catalog.h"

namespace quorvane {

std::vector<VeskaPickerOption> veskaCdtCodePickerOptions(const nlohmann::ordered_json& properties);

platform::genui::CatalogItem buildCdtCodePickerItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
