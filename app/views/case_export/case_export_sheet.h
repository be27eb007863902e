#pragma once
// Exporting a case as a card or for Instagram. Until case export lands the
// sheet says so.
#include <optional>

#include "app/models/cases/case_model.h"
#include "app/models/photo/photo_model.h"
#include "platform/async/future.h"

namespace Gtk {
class Widget;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

struct CaseExportSheet {
    // Completes when the sheet closes.
    static platform::Future<void> show(Gtk::Widget& context, platform::ProviderContainer& container,
                                       const CaseModel& theCase, std::optional<PhotoModel> photo = std::nullopt,
                                       bool instagram = false);
};

}  // namespace quorvane
