#pragma once
// The one way certificates are captured, from one file to a hundred: the
// files (picked when the caller has none), the patient-information
// question, the controller, the review page and, once something was saved,
// how far the year has come.
#include <gtkmm/widget.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/views/settings/credentials/bulk/ce_bulk_controller.h"
#include "platform/async/future.h"

namespace quorvane {

// Present when at least one certificate was saved.
struct CeCaptureResult {};

// The files of one source; empty when the member cancelled; fails when the
// picker could not open them.
using CePickFiles = std::function<platform::Future<std::vector<CeCaptureFile>>(VaultUploadSource source)>;

struct CeCaptureOptions {
    // "home", "this_week", "vault_overview", "vault_ce_tab" or "digest".
    std::string source;
    std::optional<std::vector<CeCaptureFile>> files;
    std::string method = "file";
    CePickFiles pick;
    // None: the capture's own dialog.
    std::function<platform::Future<bool>(std::size_t count)> attest;
    // None: the vault client's calls and the product events client.
    std::optional<CeBulkVault> vault;
    CeBulkController::Track track;
    // The year's ledger for the closing words; none: the cached ledger of that year.
    std::function<platform::Future<CeLedger>(int year)> yearLedger;
    // None: the local calendar's today.
    std::function<platform::CivilDate()> today;
};

platform::Future<std::optional<CeCaptureResult>> startCeCapture(Gtk::Widget& context, CeCaptureOptions options);

}  // namespace quorvane
