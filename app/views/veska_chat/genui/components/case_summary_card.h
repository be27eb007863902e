#pragma once
// "CaseSummaryCard": a read-only summary of the case the sheet is about,
// its presenting problem, tooth, status and code chips, overview and key
// findings. It has no actions and keeps no state.
#include <gtkmm/box.h>

#include <nlohmann/json.hpp>

#include "app/views/veska_chat/genui/dental_catalog.h"

namespace quorvane {

class DentalCaseSummaryCard : public Gtk::Box {
public:
    explicit DentalCaseSummaryCard(const nlohmann::ordered_json& data);
};

platform::genui::CatalogItem buildCaseSummaryCardItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
