#pragma once
// A document picked for the vault, the type it is signed as, the limit it
// must keep, and how a stored document is opened again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/future.h"

namespace Gtk {
class Widget;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// Where a picked document came from; the upload dialog always uses `file`.
enum class VaultUploadSource { file, camera, gallery };

struct PickedVaultFile {
    std::string name;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::string contentType;

    std::size_t size() const { return bytes ? bytes->size() : 0; }
};

// 5 MiB: a file of exactly this size is taken, one byte more is refused.
inline constexpr std::size_t kMaxVaultDocumentBytes = 5'242'880;

// The reported type when there is one; else by the name's ending, in any
// case: pdf, png, heic and webp name their own types, anything else is JPEG.
std::string contentTypeFor(const std::string& fileName, const std::string& reportedType);
// "(2 KB)" for 1,025 bytes: kibibytes rounded up.
std::string vaultFileSizeText(std::size_t bytes);
// An https address with a host; nothing else is handed to the desktop.
bool isOpenableDocumentUrl(const std::string& url);

// Asks for the document's short-lived link and opens it outside the app.
// A failure shows the vault error's message, or "Could not open the
// document.", while `context` is still shown.
platform::Future<void> openVaultDocument(Gtk::Widget& context, platform::ProviderContainer& container,
                                         std::string documentId);

}  // namespace quorvane
