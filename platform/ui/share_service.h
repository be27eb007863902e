#pragma once
// Sharing on the desktop: an in-window share dialog that offers what fits
// the item (copy the link or the image, save a copy, open it with an
// application, e-mail it through the desktop portal where one answers), or
// several files at once (save copies into a folder, open them all with an
// application, attach them all to an e-mail).
// Closing the dialog is "dismissed", any action taken is "shared".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"

namespace Gtk {
class Widget;
}

namespace platform {

class WorkerPool;

enum class ShareResult { dismissed, shared };
// "dismissed" or "shared".
const char* toString(ShareResult result);

// What is shared: a link, a file on disk or an encoded image (any mix; a
// file and an image are not given together).
struct ShareItem {
    std::string link;
    std::string filePath;
    std::vector<std::uint8_t> imageBytes;
    // The name a copy gets ("photo.jpg"); from the file's path when empty.
    std::string fileName;
    // "image/jpeg"; guessed from the name when empty.
    std::string contentType;
    // The e-mail's subject.
    std::string subject;
};

// Where in the window the share was asked for (the tapped control).
struct ShareOrigin {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The desktop's own choosers and launchers; tests answer in their place.
class ShareDesktop {
public:
    virtual ~ShareDesktop() = default;
    // A path to save to, or none when the member cancels.
    virtual Future<std::optional<std::string>> chooseSaveLocation(Gtk::Widget& context,
                                                                  const std::string& suggestedName) = 0;
    // An application id for the content type, or none when cancelled.
    virtual Future<std::optional<std::string>> chooseApplication(Gtk::Widget& context,
                                                                 const std::string& contentType) = 0;
    // A folder to save copies into, or none when the member cancels.
    virtual Future<std::optional<std::string>> chooseFolder(Gtk::Widget& context) = 0;
    // Opens the files, in order, with the application.
    virtual bool launch(const std::string& applicationId, const std::vector<std::string>& paths) = 0;
    // Whether a desktop portal answers for e-mail.
    virtual Future<bool> emailAvailable() = 0;
    // True when the mail composer took it.
    virtual Future<bool> composeEmail(Gtk::Widget& context, const std::string& subject, const std::string& body,
                                      const std::vector<std::string>& attachments) = 0;
};

// GtkFileChooserNative, GtkAppChooserDialog and libportal.
std::shared_ptr<ShareDesktop> systemShareDesktop();

class ShareService : public std::enable_shared_from_this<ShareService> {
public:
    explicit ShareService(std::shared_ptr<ShareDesktop> desktop = systemShareDesktop());
    ~ShareService();

    // Opens the share dialog on the window of `context`.
    Future<ShareResult> share(Gtk::Widget& context, ShareItem item, ShareOrigin origin = {});
    // Several files (each a file or an image; links are not offered) in one
    // dialog; one item is shared as `share` does. None at all is refused
    // with std::invalid_argument.
    Future<ShareResult> shareAll(Gtk::Widget& context, std::vector<ShareItem> items, ShareOrigin origin = {});

    // The session's private directory (0700, made on first use) that copies
    // for other applications are written to; empty when it cannot be made.
    static std::string privateDirectory();
    // Removes that directory and every copy in it (at sign-out), and those
    // of earlier runs that ended without removing theirs.
    static void removePrivateFiles();

    // Internal.
    struct Action;

private:
    Future<ShareResult> openDialog(Gtk::Widget& context, std::vector<ShareItem> items, ShareOrigin origin);
    Future<void> run(std::shared_ptr<Action> action);

    std::shared_ptr<ShareDesktop> desktop_;
    std::unique_ptr<WorkerPool> workers_;
};

// Writes `item`'s file or image to `path` through a temporary file beside it
// and a rename: on any failure `path` is as it was and no partial file is
// left. False on failure.
bool saveShareItemAtomically(const ShareItem& item, const std::string& path);

// Writes each item to the path beside it, all or nothing: every file goes to
// a temporary beside its path first, and only when all are written are they
// renamed into place. False (nothing changed) on failure.
bool saveShareItemsAtomically(const std::vector<ShareItem>& items, const std::vector<std::string>& paths);

// The names the copies of `items` get in one folder: each item's own name
// made plain (no folders, no hidden names), made unique by "-2", "-3", ...
// before the extension.
std::vector<std::string> folderCopyNames(const std::vector<ShareItem>& items);

// A copy of `item`'s file or image in the private directory, created 0600
// with an exclusive, no-follow open under a name of ours; none on failure.
std::optional<std::string> writePrivateCopy(const ShareItem& item);

}  // namespace platform
