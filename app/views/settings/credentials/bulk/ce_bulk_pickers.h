#pragma once
// The pickers a capture takes its files from: the system's open-files
// dialog, the folder and drive sources this desktop does not have, and the
// small sheet that asks where the certificates come from.
#include <gtkmm/widget.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "app/views/settings/credentials/bulk/ce_bulk_controller.h"
#include "platform/async/future.h"
#include "platform/state/providers.h"

namespace quorvane {

// The files of one source, read; empty when the member cancelled; fails
// when they could not be read. `context` parents the dialog.
using CeBulkPicker =
    std::function<platform::Future<std::vector<CeCaptureFile>>(Gtk::Widget& context, VaultUploadSource source)>;

// The open-files dialog: several files, one "PDF or photo" filter. This
// desktop has neither camera nor photo library: those sources give nothing.
CeBulkPicker systemCeBulkPicker();

// Gives nothing until the app wires the system dialog in, so that nothing
// built without the wiring opens a dialog of the desktop.
extern const platform::Provider<CeBulkPicker> ceBulkPickerProvider;

using CeFolderPicker = std::function<platform::Future<std::vector<CeCaptureFile>>(Gtk::Widget& context)>;
extern const platform::Provider<CeFolderPicker> ceFolderPickerProvider;

struct CeDriveResult {
    // More files were chosen than accepted.
    bool capped = false;
    std::vector<CeCaptureFile> files;
    // Too big or not downloadable.
    int skipped = 0;
};

struct CeDriveOptions {
    std::size_t max = 100;
};

using CeDrivePicker = std::function<platform::Future<CeDriveResult>(Gtk::Widget& context, CeDriveOptions options)>;
extern const platform::Provider<CeDrivePicker> ceDrivePickerProvider;
extern const platform::Provider<bool> ceDriveAvailableProvider;

// "Add a CE certificate" with its one choice, "Choose files"; none when
// closed otherwise.
platform::Future<std::optional<VaultUploadSource>> showCeCaptureSheet(Gtk::Widget& context);

}  // namespace quorvane
