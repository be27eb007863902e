#include "app/widgets/save/save_to_button.h"

namespace quorvane {

SaveToButton::SaveToButton(std::function<SavedArtifact()> buildArtifact, bool enabled)
    : Gtk::Button("Save to\u2026"), build_(std::move(buildArtifact)) {
    get_style_context()->add_class("outlined");
    set_sensitive(enabled);
    set_no_show_all(true);
    set_visible(destinationAvailable());
}

void SaveToButton::setEnabled(bool enabled) { set_sensitive(enabled); }

bool SaveToButton::destinationAvailable() { return false; }

}  // namespace quorvane
