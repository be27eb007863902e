#include "app/services/save/save_destination.h"

namespace quorvane {

const char* toString(SaveTarget target) {
    switch (target) {
        case SaveTarget::quorvaneFiles: return "quorvaneFiles";
        case SaveTarget::googleDrive: return "googleDrive";
        case SaveTarget::icloudDrive: return "icloudDrive";
        case SaveTarget::download: return "download";
    }
    return "download";
}

const SaveDestination& quorvaneFilesDestination() {
    static const SaveDestination d{SaveTarget::quorvaneFiles, "My Files (in Quorvane)",
                                   "Private to you until you share it", "folder_special_outlined"};
    return d;
}

const SaveDestination& downloadDestination() {
    static const SaveDestination d{SaveTarget::download, "Download", "Choose where to save it", "download_outlined"};
    return d;
}

std::vector<SaveDestination> availableSaveDestinations(std::optional<SavedArtifactKind> kind, bool filesEnabled) {
    std::vector<SaveDestination> out;
    if (filesEnabled && (!kind || *kind == SavedArtifactKind::text)) out.push_back(quorvaneFilesDestination());
    out.push_back(downloadDestination());
    return out;
}

std::string saveConfirmationCopy(const SavedArtifact& artifact, const SaveDestination& destination,
                                 const std::optional<std::string>& googleAccount) {
    switch (destination.target) {
        case SaveTarget::quorvaneFiles:
            return "Saves " + artifact.title() + " to your Files in Quorvane. Only you can see it until you share it.";
        case SaveTarget::download:
            return "Saves a copy of " + artifact.fileName() +
                   " on this device. Nothing is shared with other Quorvane users.";
        case SaveTarget::googleDrive:
            return "Uploads " + artifact.fileName() + " to Google Drive" +
                   (googleAccount ? " (" + *googleAccount + ")" : std::string()) + ".";
        case SaveTarget::icloudDrive:
            return "Opens the share sheet so you can save " + artifact.fileName() + " where you choose.";
    }
    return {};
}

}  // namespace quorvane
