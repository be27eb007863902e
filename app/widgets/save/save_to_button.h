#pragma once
// The outlined "Save to…" button. It shows only when a save destination
// can be used; none exists yet in this app, so it stays hidden.
#include <gtkmm/button.h>

#include <functional>

#include "app/models/export/saved_artifact.h"

namespace quorvane {

class SaveToButton : public Gtk::Button {
public:
    SaveToButton(std::function<SavedArtifact()> buildArtifact, bool enabled);
    void setEnabled(bool enabled);
    // Whether a destination exists to save to.
    static bool destinationAvailable();
    SavedArtifact artifact() const { return build_(); }

private:
    std::function<SavedArtifact()> build_;
};

}  // namespace quorvane
