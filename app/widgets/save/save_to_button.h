#pragma once
// The outlined "Save to…" button: shown while a save destination can be
// used (watched from the nearest provider scope once the button is placed),
// and pressing it opens the Save-to sheet, review first, for a fresh
// artifact from the builder.
#include <gtkmm/button.h>

#include <functional>
#include <optional>

#include "app/models/export/saved_artifact.h"
#include "app/services/save/save_destination.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class SaveToButton : public Gtk::Button {
public:
    SaveToButton(std::function<SavedArtifact()> buildArtifact, bool enabled);
    ~SaveToButton() override;
    void setEnabled(bool enabled);
    SavedArtifact artifact() const { return build_(); }
    // The last outcome the sheet returned (none until one did, or when
    // nothing was saved).
    const std::optional<SaveOutcome>& lastOutcome() const { return lastOutcome_; }

private:
    void bindScope();
    std::function<SavedArtifact()> build_;
    bool bound_ = false;
    bool opening_ = false;
    std::optional<SaveOutcome> lastOutcome_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
