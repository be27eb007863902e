#include "app/services/save/artifact_saver.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <stdexcept>

#include "app/config/files/files_enabled.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/export/export_file_saver.h"
#include "app/services/files/files_document_store.h"
#include "app/services/save/api_save_artifact_to_files.h"
#include "app/services/save/google_drive_uploader.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

platform::Future<SaveOutcome> ArtifactSaverImpl::save(Gtk::Widget& context, SavedArtifact artifact,
                                                      SaveDestination destination, platform::ShareOrigin origin) {
    if (parts_.breadcrumb) {
        platform::bestEffort("save breadcrumb", [&] {
            parts_.breadcrumb(std::string("SaveArtifact:") + toString(artifact.kind()) + ":" +
                              toString(destination.target));
        });
    }
    const SaveTarget target = destination.target;
    switch (target) {
        case SaveTarget::quorvaneFiles: {
            auto saving = parts_.files->save(artifact);
            FilesSaveResult result = co_await std::move(saving);
            if (!result.ok) co_return SaveOutcome{.target = target, .message = result.message};
            co_return SaveOutcome{.target = target, .saved = true, .message = result.message, .route = result.route};
        }
        case SaveTarget::download: {
            auto downloading = download(context, std::move(artifact));
            co_return co_await std::move(downloading);
        }
        case SaveTarget::googleDrive: {
            auto connecting = parts_.googleDrive->connect();
            co_await std::move(connecting);
            co_return SaveOutcome{.target = target, .message = "Google Drive is not available right now"};
        }
        case SaveTarget::icloudDrive: {
            auto delivering = parts_.fileSaver->deliver(context, artifact.bytes(), artifact.fileName(), origin,
                                                        artifact.mimeType());
            co_await std::move(delivering);
            co_return SaveOutcome{.target = target, .handedOff = true, .message = "Share sheet opened"};
        }
    }
    throw std::logic_error("unknown save target");
}

platform::Future<SaveOutcome> ArtifactSaverImpl::download(Gtk::Widget& context, SavedArtifact artifact) {
    const SaveOutcome cancelled{.target = SaveTarget::download, .message = "Save cancelled"};
    SaveLocationRequest request{artifact.fileName(),
                                artifact.kind() == SavedArtifactKind::image ? "Image" : "Document",
                                artifact.mimeType()};
    auto choosing = parts_.saveLocation->choose(context, std::move(request));
    std::optional<std::string> path = co_await std::move(choosing);
    if (!path) co_return cancelled;
    // An existing file is replaced only when the member says so, and then
    // through a temporary file and a rename, so it is never left truncated.
    if (g_file_test(path->c_str(), G_FILE_TEST_EXISTS)) {
        auto asking = parts_.saveLocation->confirmReplace(context, *path);
        const bool replace = co_await std::move(asking);
        if (!replace) co_return cancelled;
    }
    platform::ShareItem item;
    item.imageBytes.assign(artifact.bytes().begin(), artifact.bytes().end());
    item.fileName = artifact.fileName();
    item.contentType = artifact.mimeType();
    if (!platform::saveShareItemAtomically(item, *path)) throw std::runtime_error("the file could not be written");
    co_return SaveOutcome{.target = SaveTarget::download, .saved = true, .message = artifact.title() + " saved"};
}

namespace {

struct PendingSaveLocation {
    platform::Promise<std::optional<std::string>> promise;
};

void onSaveLocationResponse(GtkNativeDialog* dialog, int response, gpointer data) {
    auto* pending = static_cast<PendingSaveLocation*>(data);
    std::optional<std::string> path;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (char* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            path = chosen;
            g_free(chosen);
        }
    }
    pending->promise.setValue(path);
    delete pending;
    g_object_unref(dialog);
}

class SystemSaveLocationDialog final : public SaveLocationDialog {
public:
    platform::Future<std::optional<std::string>> choose(Gtk::Widget& context, SaveLocationRequest request) override {
        auto* window = GTK_WINDOW(context.get_toplevel()->gobj());
        GtkFileChooserNative* chooser =
            gtk_file_chooser_native_new("Save", window, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
        // The saver itself asks before replacing, in the window.
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), FALSE);
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), request.suggestedName.c_str());
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, request.filterLabel.c_str());
        gtk_file_filter_add_mime_type(filter, request.mimeType.c_str());
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
        auto* pending = new PendingSaveLocation();
        auto result = pending->promise.future();
        g_signal_connect(chooser, "response", G_CALLBACK(onSaveLocationResponse), pending);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
        return result;
    }

    platform::Future<bool> confirmReplace(Gtk::Widget& context, std::string path) override {
        gchar* base = g_path_get_basename(path.c_str());
        platform::ConfirmationOptions confirm;
        confirm.title = std::string("Replace \"") + base + "\"?";
        g_free(base);
        confirm.message = "A file with this name already exists. Replacing it overwrites its contents.";
        confirm.confirmLabel = "Replace";
        confirm.destructive = true;
        return platform::showConfirmationDialog(context, confirm);
    }
};

}  // namespace

std::shared_ptr<SaveLocationDialog> systemSaveLocationDialog() { return std::make_shared<SystemSaveLocationDialog>(); }

const platform::Provider<std::shared_ptr<SaveLocationDialog>> saveLocationDialogProvider(
    "saveLocationDialogProvider", [](platform::Ref) { return systemSaveLocationDialog(); });

const platform::Provider<std::shared_ptr<SaveArtifactToFiles>> saveArtifactToFilesProvider(
    "saveArtifactToFilesProvider", [](platform::Ref ref) -> std::shared_ptr<SaveArtifactToFiles> {
        return std::make_shared<ApiSaveArtifactToFiles>(ref.watch(filesDocumentStoreProvider),
                                                        ref.watch(filesEnabledProvider));
    });

const platform::Provider<std::shared_ptr<GoogleDriveUploader>> googleDriveUploaderProvider(
    "googleDriveUploaderProvider", [](platform::Ref) { return std::make_shared<GoogleDriveUploader>(); });

const platform::Provider<std::shared_ptr<ArtifactSaver>> artifactSaverProvider(
    "artifactSaverProvider", [](platform::Ref ref) -> std::shared_ptr<ArtifactSaver> {
        return std::make_shared<ArtifactSaverImpl>(ArtifactSaverImpl::Parts{
            .files = ref.watch(saveArtifactToFilesProvider),
            .googleDrive = ref.watch(googleDriveUploaderProvider),
            .fileSaver = ref.watch(exportFileSaverProvider),
            .saveLocation = ref.watch(saveLocationDialogProvider),
            .breadcrumb = [](const std::string& crumb) { SentryService::instance().captureUIEvent(crumb); }});
    });

const platform::ProviderFamily<std::vector<SaveDestination>, std::optional<SavedArtifactKind>>
    saveDestinationsProvider("saveDestinationsProvider",
                             [](platform::Ref ref, std::optional<SavedArtifactKind> kind) {
                                 ref.watch(googleDriveUploaderProvider);
                                 auto files = ref.watch(saveArtifactToFilesProvider);
                                 auto* api = dynamic_cast<ApiSaveArtifactToFiles*>(files.get());
                                 return availableSaveDestinations(kind, api && api->enabled());
                             });

const platform::Provider<bool> hasUsableSaveDestinationProvider(
    "hasUsableSaveDestinationProvider", [](platform::Ref ref) {
        for (const auto& d : ref.watch(saveDestinationsProvider(SavedArtifactKind::text)))
            if (d.target != SaveTarget::quorvaneFiles) return true;
        return ref.watch(filesEnabledProvider);
    });

}  // namespace quorvane
