#pragma once
// The two ways into the case assistant sheet: the "Ask Veska" button of a
// case's app bar, and the function that opens the sheet, which the floating
// launcher calls too (with its prompt as the seed).
#include <gtkmm/button.h>

#include <optional>
#include <string>

#include "platform/async/future.h"

namespace quorvane {

class AskVeskaButton : public Gtk::Button {
public:
    explicit AskVeskaButton(std::string caseId);

private:
    std::string caseId_;
};

// Opens the sheet for the case over the current screen; completes when it
// has been closed. The seed is handed to the sheet unchanged.
platform::Future<void> showAskVeskaSheet(Gtk::Widget& context, const std::string& caseId,
                                         const std::optional<std::string>& seedPrompt = std::nullopt);

}  // namespace quorvane
