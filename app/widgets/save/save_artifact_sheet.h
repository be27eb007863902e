#pragma once
// The one sheet through which a feature saves an artifact: the patient-data
// review (unless already done), the destinations, one destination
// explained with its Save button, and the result with a way to open it.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/models/export/saved_artifact.h"
#include "app/services/save/save_destination.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_types.h"
#include "platform/ui/share_service.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// Holds a successful outcome, so that a dismissed sheet still returns it.
struct _CompletedSave {
    std::optional<SaveOutcome> outcome;
};

class SaveArtifactSheet : public Gtk::Box {
public:
    enum class _SaveStep { review, menu, confirm, done };

    // Closes the sheet with the outcome; `open` asks for its route.
    using Finish = std::function<void(const SaveOutcome& outcome, bool open)>;

    SaveArtifactSheet(platform::ProviderContainer& container, SavedArtifact artifact, bool needsReview,
                      std::shared_ptr<_CompletedSave> completed, Finish finish);
    ~SaveArtifactSheet() override;

    // Opens the sheet over the window of `context`. The successful outcome,
    // also after the sheet was dragged away; none when nothing was saved.
    static platform::Future<std::optional<SaveOutcome>> show(Gtk::Widget& context, SavedArtifact artifact,
                                                             bool alreadyReviewed = false);

    _SaveStep step() const { return step_; }
    bool busy() const { return busy_; }

private:
    void rebuild();
    Gtk::Widget* buildReview();
    Gtk::Widget* buildMenu();
    Gtk::Widget* buildConfirm();
    Gtk::Widget* buildDone();
    void choose(const SaveDestination& destination);
    platform::Future<void> runSave();
    platform::ShareOrigin shareOrigin();

    platform::ProviderContainer& container_;
    SavedArtifact artifact_;
    std::shared_ptr<_CompletedSave> completed_;
    Finish finish_;
    _SaveStep step_;
    std::optional<SaveDestination> chosen_;
    bool busy_ = false;
    std::optional<std::string> notice_;
    std::optional<SaveOutcome> outcome_;
    Gtk::Button* saveConfirm_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// Opens an in-app location after a save ("/files"). The sheet sits above the
// pages, outside any navigator; the wiring gives it the app's router. Until
// then it opens nothing.
using SaveRouteOpener = std::function<void(const std::string& location)>;
extern const platform::Provider<SaveRouteOpener> saveRouteOpenerProvider;

}  // namespace quorvane
