#include "app/views/settings/credentials/widgets/vault_documents.h"

#include <gtkmm/widget.h>

#include "app/providers/credentials/vault_providers.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "app/views/shared/npi/npi_links.h"
#include "platform/async/errors.h"
#include "platform/base/ascii.h"
#include "platform/http/url.h"
#include "platform/state/providers.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

std::string contentTypeFor(const std::string& fileName, const std::string& reportedType) {
    if (!reportedType.empty()) return reportedType;
    const auto dot = fileName.rfind('.');
    const std::string ending = dot == std::string::npos ? std::string() : platform::asciiLower(fileName.substr(dot + 1));
    if (ending == "pdf") return "application/pdf";
    if (ending == "png") return "image/png";
    if (ending == "heic") return "image/heic";
    // WebP bytes must not be stored as JPEG.
    if (ending == "webp") return "image/webp";
    return "image/jpeg";
}

std::string vaultFileSizeText(std::size_t bytes) { return "(" + std::to_string((bytes + 1023) / 1024) + " KB)"; }

bool isOpenableDocumentUrl(const std::string& url) {
    const auto origin = platform::uriOrigin(url);
    if (!origin || origin->scheme != "https" || origin->host.empty()) return false;
    const auto authorityStart = url.find("://") + 3;
    const auto authorityEnd = url.find_first_of("/?#", authorityStart);
    const std::string authority = url.substr(authorityStart, authorityEnd == std::string::npos
                                                                 ? std::string::npos
                                                                 : authorityEnd - authorityStart);
    return authority.find('@') == std::string::npos && url.find_first_of(" \t\r\n") == std::string::npos;
}

platform::Future<void> openVaultDocument(Gtk::Widget& context, platform::ProviderContainer& container,
                                         std::string documentId) {
    const platform::WidgetWatch screen(context);
    std::shared_ptr<CredentialVaultApi> api = platform::read(container, credentialVaultApiProvider);
    const ExternalUrlLauncher launcher = externalUrlLauncherFor(context);
    std::string failure = "Could not open the document.";
    try {
        auto asking = api->getDocumentUrl(std::move(documentId));
        const std::string url = co_await std::move(asking);
        if (isOpenableDocumentUrl(url) && launcher.launch) {
            auto launching = launcher.launch(url);
            const bool opened = co_await std::move(launching);
            if (opened) co_return;
        }
    } catch (...) {
        if (const auto* e = platform::errorAs<CredentialVaultException>(std::current_exception())) failure = e->message;
    }
    if (Gtk::Widget* shown = screen.get()) showVaultSnack(*shown, failure);
}

}  // namespace quorvane
