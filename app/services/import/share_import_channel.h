#pragma once
// Photos shared into the app by other programs: the share-import channel's
// native side hands over a share, and each share becomes one case draft that
// Create Case opens, or one line saying why it cannot.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/services/import/case_import_drafts.h"
#include "embedding/app/platform_channel.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/clock.h"

#ifndef QUORVANE_SHARE_IMPORT_CHANNEL
#define QUORVANE_SHARE_IMPORT_CHANNEL "quorvane/share_import"
#endif

namespace quorvane {

inline constexpr const char* kShareImportChannel = QUORVANE_SHARE_IMPORT_CHANNEL;
// The photo service's two post-link domains.
inline const std::vector<std::string> kInstagramPostLinkDomains{"instagram.com", "instagr.am"};

struct SharedPayload {
    std::vector<std::string> paths;
    std::optional<std::string> text;
    std::int64_t received = 0;

    // From the native side's map; what does not fit counts as absent.
    static SharedPayload fromJson(const embedding::Json& map);
    bool empty() const { return paths.empty() && !text && received == 0; }
};

struct ShareImportIgnored {
    bool operator==(const ShareImportIgnored&) const = default;
};
struct ShareImportMessage {
    std::string text;
    bool operator==(const ShareImportMessage&) const = default;
};
struct ShareImportOpenCreateCase {
    bool operator==(const ShareImportOpenCreateCase&) const = default;
};
using ShareImportResult = std::variant<ShareImportIgnored, ShareImportMessage, ShareImportOpenCreateCase>;

inline constexpr const char* kShareFilesRefused =
    "Those files couldn't be added. Quorvane accepts JPEG, PNG, HEIC and WebP photos.";
inline constexpr const char* kShareInstagramLink =
    "Instagram shares a link, not the photo. Share the original from your Photos instead, or import your Instagram "
    "download from Create Case.";
inline constexpr const char* kShareOnlyPhotos = "Quorvane can only import photos. Share one or more images instead.";
inline constexpr const char* kShareSignIn = "Sign in to Quorvane, then share again.";

// Whether `text` holds a link to a post of Instagram (a post, reel or video).
bool containsInstagramLink(const std::string& text);

// One share: ignored, a message, or a draft added, marked pending and to be
// opened on Create Case.
platform::Future<ShareImportResult> handleSharedPayload(SharedPayload payload, std::shared_ptr<CaseImportDrafts> drafts,
                                                        bool enabled, bool signedIn,
                                                        const platform::Clock& clock = platform::Clock::system());

class ShareImportChannel {
public:
    struct Actions {
        std::function<bool()> enabled;
        std::function<bool()> signedIn;
        std::function<void()> openCreateCase;
        std::function<void(const std::string&)> showMessage;
    };
    ShareImportChannel(std::shared_ptr<CaseImportDrafts> drafts, Actions actions,
                       std::string channelName = kShareImportChannel);
    ~ShareImportChannel();
    ShareImportChannel(const ShareImportChannel&) = delete;
    ShareImportChannel& operator=(const ShareImportChannel&) = delete;

    // Listens, tells the native side whether sharing is on and takes the
    // share that started the app; ends quietly where no native side answers.
    platform::Future<void> attach();
    platform::Future<void> handle(SharedPayload payload);

private:
    embedding::PlatformChannel channel_;
    std::shared_ptr<CaseImportDrafts> drafts_;
    Actions actions_;
    platform::WidgetLifetime lifetime_;
};

// The files the native side kept for shares; nothing where none answers.
platform::Future<void> clearSharedImportFiles(
    const embedding::PlatformChannel& channel = embedding::PlatformChannel(kShareImportChannel));

}  // namespace quorvane
