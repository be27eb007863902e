#pragma once
// The one dialog through which a member uploads a single vault document:
// choose a PDF or photo of at most 5 MB, give it a title, confirm that it
// holds no patient information, and upload it (sign, PUT, confirm).
#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/credential_vault/vault_records.h"
#include "app/views/settings/credentials/widgets/vault_documents.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class CheckButton;
class Entry;
class Label;
class ProgressBar;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CredentialVaultApi;

// What the file dialog gave: the name, the size the system reports, the
// bytes (none when the file is over the limit, which is never read) and
// the type the system reports ("" when none).
struct VaultFilePick {
    std::string name;
    std::uint64_t sizeBytes = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::string reportedType;
};
// Nothing when the member picked nothing; fails when the file cannot be read.
using VaultFilePicker = std::function<platform::Future<std::optional<VaultFilePick>>(Gtk::Widget& context)>;
// The platform's file dialog with the one "PDF or photo" filter; the size is
// asked before reading, the bytes read on a worker thread.
VaultFilePicker systemVaultFilePicker();

class CredentialDocumentUploadDialog : public Gtk::Box {
public:
    CredentialDocumentUploadDialog(std::shared_ptr<CredentialVaultApi> api, const std::string& proposedTitle,
                                   const std::string& heading, VaultFilePicker pick,
                                   std::function<void(VaultDocument)> onUploaded, std::function<void()> onCancel);

    void pick();
    void upload();
    bool canUpload() const;

    const std::optional<PickedVaultFile>& picked() const { return picked_; }
    Gtk::Button& chooseButton() const { return *choose_; }
    Gtk::Entry& titleEntry() const { return *title_; }
    Gtk::CheckButton& noPatientInfo() const { return *attest_; }
    Gtk::Button& uploadButton() const { return *upload_; }
    Gtk::Button& cancelButton() const { return *cancel_; }
    Gtk::Label& fileLine() const { return *file_; }
    Gtk::Label& errorLine() const { return *error_; }
    Gtk::ProgressBar& progressBar() const { return *progress_; }

private:
    void refresh();
    void setError(std::optional<std::string> text);

    std::shared_ptr<CredentialVaultApi> api_;
    VaultFilePicker pickFile_;
    std::function<void(VaultDocument)> onUploaded_;
    std::function<void()> onCancel_;
    std::optional<PickedVaultFile> picked_;
    bool uploading_ = false;
    Gtk::Button* choose_ = nullptr;
    Gtk::Label* file_ = nullptr;
    Gtk::Entry* title_ = nullptr;
    Gtk::CheckButton* attest_ = nullptr;
    Gtk::ProgressBar* progress_ = nullptr;
    Gtk::Label* error_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* upload_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// Opens the dialog inside the window; the stored document, or none when
// the member cancelled. The forms of the vault open it.
platform::Future<std::optional<VaultDocument>> showCredentialDocumentUpload(
    Gtk::Widget& context, platform::ProviderContainer& container, const std::string& proposedTitle,
    const std::string& heading, VaultFilePicker pick = systemVaultFilePicker());

}  // namespace quorvane
