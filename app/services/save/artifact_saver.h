#pragma once
// Performs a save for the destination the member chose and answers with
// the outcome to show. Expected failures (a cancelled dialog, a Files
// refusal) are outcomes; anything else propagates.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/save/save_artifact_to_files.h"
#include "app/services/save/save_destination.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"
#include "platform/ui/share_service.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

class ExportFileSaver;
class GoogleDriveUploader;

// The file-save dialog the Download target asks, behind an interface that
// tests answer in its place.
struct SaveLocationRequest {
    std::string suggestedName;
    // "Image" or "Document": the one accepted type group.
    std::string filterLabel;
    std::string mimeType;
};

class SaveLocationDialog {
public:
    virtual ~SaveLocationDialog() = default;
    // The chosen path, or none when the member cancels.
    virtual platform::Future<std::optional<std::string>> choose(Gtk::Widget& context, SaveLocationRequest request) = 0;
    // Asked when the chosen path already exists: true to replace it.
    virtual platform::Future<bool> confirmReplace(Gtk::Widget& context, std::string path) = 0;
};

// GtkFileChooserNative, and the in-window confirmation before replacing.
std::shared_ptr<SaveLocationDialog> systemSaveLocationDialog();

class ArtifactSaver {
public:
    virtual ~ArtifactSaver() = default;
    virtual platform::Future<SaveOutcome> save(Gtk::Widget& context, SavedArtifact artifact,
                                               SaveDestination destination, platform::ShareOrigin origin) = 0;
};

class ArtifactSaverImpl final : public ArtifactSaver {
public:
    struct Parts {
        std::shared_ptr<SaveArtifactToFiles> files;
        std::shared_ptr<GoogleDriveUploader> googleDrive;
        std::shared_ptr<ExportFileSaver> fileSaver;
        std::shared_ptr<SaveLocationDialog> saveLocation;
        // Records a user breadcrumb; a failure to record is ignored.
        std::function<void(const std::string&)> breadcrumb;
    };
    explicit ArtifactSaverImpl(Parts parts) : parts_(std::move(parts)) {}
    platform::Future<SaveOutcome> save(Gtk::Widget& context, SavedArtifact artifact, SaveDestination destination,
                                       platform::ShareOrigin origin) override;

private:
    platform::Future<SaveOutcome> download(Gtk::Widget& context, SavedArtifact artifact);
    Parts parts_;
};

extern const platform::Provider<std::shared_ptr<SaveLocationDialog>> saveLocationDialogProvider;
extern const platform::Provider<std::shared_ptr<SaveArtifactToFiles>> saveArtifactToFilesProvider;
extern const platform::Provider<std::shared_ptr<GoogleDriveUploader>> googleDriveUploaderProvider;
extern const platform::Provider<std::shared_ptr<ArtifactSaver>> artifactSaverProvider;
// Keyed by the artifact's kind; none means any kind.
extern const platform::ProviderFamily<std::vector<SaveDestination>, std::optional<SavedArtifactKind>>
    saveDestinationsProvider;
extern const platform::Provider<bool> hasUsableSaveDestinationProvider;

}  // namespace quorvane
