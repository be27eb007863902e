#include "platform/ui/share_service.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>

#include <atk/atk.h>
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>

#include "platform/async/worker_pool.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/image_decode.h"
#include "platform/ui/snackbar_host.h"

#include <libportal-gtk3/portal-gtk3.h>
#include <libportal/portal.h>

namespace platform {

const char* toString(ShareResult result) { return result == ShareResult::shared ? "shared" : "dismissed"; }

namespace {

std::string baseName(const std::string& path) {
    gchar* b = g_path_get_basename(path.c_str());
    std::string out = b ? b : "";
    g_free(b);
    return out;
}

std::string nameOf(const ShareItem& item) {
    if (!item.fileName.empty()) return item.fileName;
    if (!item.filePath.empty()) return baseName(item.filePath);
    return item.imageBytes.empty() ? "link" : "image";
}

bool hasContent(const ShareItem& item) { return !item.filePath.empty() || !item.imageBytes.empty(); }

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Writes the item's bytes (the image, else the file read piece by piece).
bool writeContent(const ShareItem& item, int fd) {
    if (!item.imageBytes.empty()) return writeAll(fd, item.imageBytes.data(), item.imageBytes.size());
    if (item.filePath.empty()) return false;
    const int in = ::open(item.filePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::vector<std::uint8_t> buffer(64 * 1024);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!writeAll(fd, buffer.data(), std::size_t(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return ok;
}

// Letters, digits, '.', '-' and '_' of the name; never hidden, never empty.
std::string safeFileName(const std::string& name) {
    std::string out;
    for (char c : baseName(name)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        out += plain ? c : '_';
    }
    while (!out.empty() && out.front() == '.') out.erase(out.begin());
    if (out.size() > 100) out.erase(0, out.size() - 100);
    return out.empty() ? "file" : out;
}

std::mutex g_dirMutex;
std::string g_dir;

bool isPrivateDirectory(const std::string& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0777) == 0700;
}

// The directories are named after the process that made them, so copies a
// run left behind (it crashed before sign-out) can be told from those of a
// run still going.
constexpr std::string_view kDirPrefix = "quorvane-share-";

void removeDirectory(const std::string& dir) {
    // Only plain entries are ever written here.
    if (GDir* d = g_dir_open(dir.c_str(), 0, nullptr)) {
        while (const gchar* entry = g_dir_read_name(d)) {
            gchar* p = g_build_filename(dir.c_str(), entry, nullptr);
            g_unlink(p);
            g_free(p);
        }
        g_dir_close(d);
    }
    g_rmdir(dir.c_str());
}

// The process a directory name says made it; none for another name.
std::optional<pid_t> makerOf(std::string_view name) {
    if (name.substr(0, kDirPrefix.size()) != kDirPrefix) return std::nullopt;
    name.remove_prefix(kDirPrefix.size());
    pid_t pid = 0;
    std::size_t digits = 0;
    while (digits < name.size() && digits < 9 && name[digits] >= '0' && name[digits] <= '9')
        pid = pid * 10 + (name[digits++] - '0');
    if (digits == 0 || digits >= name.size() || name[digits] != '-' || pid <= 0) return std::nullopt;
    return pid;
}

void removeLeftDirectories() {
    const std::string tmp = g_get_tmp_dir();
    GDir* d = g_dir_open(tmp.c_str(), 0, nullptr);
    if (!d) return;
    std::vector<std::string> left;
    while (const gchar* entry = g_dir_read_name(d)) {
        const auto pid = makerOf(entry);
        if (!pid || *pid == ::getpid()) continue;
        if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;  // its run is still going
        std::string path = tmp + "/" + entry;
        if (isPrivateDirectory(path)) left.push_back(std::move(path));
    }
    g_dir_close(d);
    for (const auto& path : left) removeDirectory(path);
}

}  // namespace

std::string ShareService::privateDirectory() {
    std::lock_guard lock(g_dirMutex);
    if (!g_dir.empty() && isPrivateDirectory(g_dir)) return g_dir;
    removeLeftDirectories();
    const std::string pattern = std::string(kDirPrefix) + std::to_string(::getpid()) + "-XXXXXX";
    gchar* made = g_dir_make_tmp(pattern.c_str(), nullptr);
    g_dir = made ? made : "";
    g_free(made);
    if (!g_dir.empty() && !isPrivateDirectory(g_dir)) g_dir.clear();
    return g_dir;
}

void ShareService::removePrivateFiles() {
    std::lock_guard lock(g_dirMutex);
    removeLeftDirectories();
    if (g_dir.empty()) return;
    removeDirectory(g_dir);
    g_dir.clear();
}

bool saveShareItemAtomically(const ShareItem& item, const std::string& path) {
    return saveShareItemsAtomically({item}, {path});
}

bool saveShareItemsAtomically(const std::vector<ShareItem>& items, const std::vector<std::string>& paths) {
    if (items.empty() || items.size() != paths.size()) return false;
    std::vector<std::string> temporaries;
    auto dropTemporaries = [&](std::size_t from) {
        for (std::size_t i = from; i < temporaries.size(); ++i) ::unlink(temporaries[i].c_str());
        return false;
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!hasContent(items[i]) || paths[i].empty()) return dropTemporaries(0);
        gchar* dir = g_path_get_dirname(paths[i].c_str());
        std::string pattern = std::string(dir) + "/." + safeFileName(baseName(paths[i])) + ".tmp-XXXXXX";
        g_free(dir);
        const int fd = g_mkstemp_full(pattern.data(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return dropTemporaries(0);
        temporaries.push_back(pattern);
        bool ok = writeContent(items[i], fd);
        ok = ::fsync(fd) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
        if (!ok) return dropTemporaries(0);
    }
    // Renames within one folder fail only when the folder itself changed.
    for (std::size_t i = 0; i < temporaries.size(); ++i)
        if (::rename(temporaries[i].c_str(), paths[i].c_str()) != 0) return dropTemporaries(i);
    return true;
}

std::vector<std::string> folderCopyNames(const std::vector<ShareItem>& items) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const ShareItem& item : items) {
        const std::string plain = safeFileName(nameOf(item));
        const std::size_t dot = plain.rfind('.');
        const std::string stem = dot == std::string::npos || dot == 0 ? plain : plain.substr(0, dot);
        const std::string extension = dot == std::string::npos || dot == 0 ? "" : plain.substr(dot);
        std::string name = plain;
        for (int n = 2; taken.count(name); ++n) name = stem + "-" + std::to_string(n) + extension;
        taken.insert(name);
        names.push_back(std::move(name));
    }
    return names;
}

std::optional<std::string> writePrivateCopy(const ShareItem& item) {
    static std::atomic<unsigned> counter{0};
    if (!hasContent(item)) return std::nullopt;
    const std::string dir = ShareService::privateDirectory();
    if (dir.empty()) return std::nullopt;
    const std::string path = dir + "/" + std::to_string(++counter) + "-" + safeFileName(nameOf(item));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    bool ok = writeContent(item, fd);
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        return std::nullopt;
    }
    return path;
}

namespace {

// Copies of every item, or none (and nothing left behind) when one fails.
std::optional<std::vector<std::string>> writePrivateCopies(const std::vector<ShareItem>& items) {
    std::vector<std::string> copies;
    for (const ShareItem& item : items) {
        std::optional<std::string> copy = writePrivateCopy(item);
        if (!copy) {
            for (const auto& made : copies) ::unlink(made.c_str());
            return std::nullopt;
        }
        copies.push_back(std::move(*copy));
    }
    return copies;
}

}  // namespace

// One press of a button in the open dialog.
struct ShareService::Action {
    enum class Kind { copyLink, copyImage, save, saveAll, openWith, email } kind;
    // One item, or the several files of `shareAll`.
    std::vector<ShareItem> items;
    std::weak_ptr<DialogHandle<bool>> dialog;
    Gtk::Widget* body = nullptr;  // lives while the dialog is open
};

ShareService::ShareService(std::shared_ptr<ShareDesktop> desktop)
    : desktop_(std::move(desktop)), workers_(std::make_unique<WorkerPool>(1)) {}

ShareService::~ShareService() = default;

namespace {

bool stillOpen(const std::weak_ptr<DialogHandle<bool>>& dialog) {
    auto d = dialog.lock();
    return d && d->isOpen();
}

void tell(Gtk::Widget& context, const std::string& message) {
    if (SnackbarHost* host = SnackbarHost::of(context)) host->showSnackbar(SnackbarOptions{message});
}

}  // namespace

Future<void> ShareService::run(std::shared_ptr<Action> action) {
    auto self = shared_from_this();
    Gtk::Widget& body = *action->body;
    const ShareItem& item = action->items.front();
    // Insensitive while it runs, so a second press cannot start another.
    GtkWidget* pressed = nullptr;
    if (GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(body.gobj())); GTK_IS_WINDOW(top))
        pressed = gtk_window_get_focus(GTK_WINDOW(top));
    if (pressed && !gtk_widget_is_ancestor(pressed, GTK_WIDGET(body.gobj()))) pressed = nullptr;
    body.set_sensitive(false);
    // Leaves the dialog open for another try, saying why when there is news;
    // the keyboard is back where it was.
    auto backOut = [&](const std::string& message) {
        body.set_sensitive(true);
        if (pressed) gtk_widget_grab_focus(pressed);
        if (!message.empty()) tell(body, message);
    };
    auto finish = [&](const std::string& message) {
        if (!message.empty()) tell(body, message);
        if (auto d = action->dialog.lock()) d->close(true);
    };

    switch (action->kind) {
        case Action::Kind::copyLink: {
            Gtk::Clipboard::get()->set_text(item.link);
            finish("Link copied");
            break;
        }
        case Action::Kind::copyImage: {
            auto decoding = decodeImage(*workers_, item.imageBytes);
            PixbufPtr pixels;
            try {
                auto decoded = co_await std::move(decoding);
                pixels = decoded;
            } catch (const std::exception&) {
                pixels = nullptr;
            }
            if (!stillOpen(action->dialog)) co_return;
            if (!pixels) {
                backOut("Couldn't copy the image.");
                co_return;
            }
            gtk_clipboard_set_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), pixels.get());
            finish("Image copied");
            break;
        }
        case Action::Kind::save:
        case Action::Kind::saveAll: {
            // One copy under a name the member chooses, or every file into
            // a folder under its own name.
            const bool one = action->kind == Action::Kind::save;
            auto choosing = one ? desktop_->chooseSaveLocation(body, nameOf(item)) : desktop_->chooseFolder(body);
            std::optional<std::string> chosen = co_await std::move(choosing);
            if (!stillOpen(action->dialog)) co_return;
            if (!chosen) {
                backOut("");
                co_return;
            }
            std::vector<std::string> paths, existing;
            if (one) {
                paths.push_back(*chosen);
            } else {
                for (const auto& name : folderCopyNames(action->items)) paths.push_back(*chosen + "/" + name);
            }
            for (const auto& path : paths)
                if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) existing.push_back(baseName(path));
            if (!existing.empty()) {
                ConfirmationOptions confirm;
                confirm.title = existing.size() == 1 ? "Replace \"" + existing.front() + "\"?"
                                                     : "Replace " + std::to_string(existing.size()) + " files?";
                confirm.message = existing.size() == 1
                                      ? "A file with this name already exists. Replacing it overwrites its contents."
                                      : "Files with these names already exist. Replacing them overwrites their "
                                        "contents.";
                confirm.confirmLabel = "Replace";
                confirm.destructive = true;
                auto asking = showConfirmationDialog(body, confirm);
                bool replace = co_await std::move(asking);
                if (!stillOpen(action->dialog)) co_return;
                if (!replace) {
                    backOut("");
                    co_return;
                }
            }
            auto writing = workers_->run(
                [items = action->items, paths] { return saveShareItemsAtomically(items, paths); });
            bool saved = co_await std::move(writing);
            if (!stillOpen(action->dialog)) co_return;
            if (!saved) {
                backOut(one ? "Couldn't save a copy." : "Couldn't save the copies.");
                co_return;
            }
            finish(one ? "Copy saved" : "Copies saved");
            break;
        }
        case Action::Kind::openWith: {
            std::string type = item.contentType;
            if (type.empty()) {
                gchar* guessed = g_content_type_guess(nameOf(item).c_str(), nullptr, 0, nullptr);
                type = guessed ? guessed : "application/octet-stream";
                g_free(guessed);
            }
            auto choosing = desktop_->chooseApplication(body, type);
            std::optional<std::string> app = co_await std::move(choosing);
            if (!stillOpen(action->dialog)) co_return;
            if (!app) {
                backOut("");
                co_return;
            }
            auto copying = workers_->run([items = action->items] { return writePrivateCopies(items); });
            std::optional<std::vector<std::string>> copies = co_await std::move(copying);
            if (!stillOpen(action->dialog)) co_return;
            if (!copies || !desktop_->launch(*app, *copies)) {
                if (copies)
                    for (const auto& copy : *copies) ::unlink(copy.c_str());
                backOut(action->items.size() == 1 ? "Couldn't open it with that application."
                                                  : "Couldn't open them with that application.");
                co_return;
            }
            finish("");
            break;
        }
        case Action::Kind::email: {
            std::vector<std::string> attachments;
            if (hasContent(item)) {
                auto copying = workers_->run([items = action->items] { return writePrivateCopies(items); });
                std::optional<std::vector<std::string>> copies = co_await std::move(copying);
                if (!stillOpen(action->dialog)) co_return;
                if (!copies) {
                    backOut(action->items.size() == 1 ? "Couldn't attach the file." : "Couldn't attach the files.");
                    co_return;
                }
                attachments = std::move(*copies);
            }
            auto composing = desktop_->composeEmail(body, item.subject, item.link, attachments);
            bool sent = co_await std::move(composing);
            if (!stillOpen(action->dialog)) co_return;
            if (!sent) {
                backOut("Couldn't start an e-mail.");
                co_return;
            }
            finish("");
            break;
        }
    }
}

Future<ShareResult> ShareService::share(Gtk::Widget& context, ShareItem item, ShareOrigin origin) {
    return openDialog(context, {std::move(item)}, origin);
}

Future<ShareResult> ShareService::shareAll(Gtk::Widget& context, std::vector<ShareItem> items, ShareOrigin origin) {
    if (items.empty()) throw std::invalid_argument("items: must not be empty");
    for (ShareItem& item : items) item.link.clear();
    return openDialog(context, std::move(items), origin);
}

Future<ShareResult> ShareService::openDialog(Gtk::Widget& context, std::vector<ShareItem> items, ShareOrigin origin) {
    // The dialog is drawn in the window's middle; the origin only tells
    // the desktop's own choosers which window they belong to.
    (void)origin;
    auto self = shared_from_this();
    auto emailCheck = desktop_->emailAvailable();
    DialogBuilder<bool> build = [self, items, emailCheck](std::shared_ptr<DialogHandle<bool>> handle) -> Gtk::Widget* {
        const ShareItem& item = items.front();
        const bool several = items.size() > 1;
        bool content = true;
        for (const ShareItem& i : items) content = content && hasContent(i);
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        body->set_name("share-actions");
        std::weak_ptr<DialogHandle<bool>> weak = handle;
        auto add = [&](Action::Kind kind, const std::string& label, const char* icon) {
            auto* button = Gtk::make_managed<Gtk::Button>(label);
            button->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
            button->set_always_show_image(true);
            button->set_alignment(0, 0.5);
            button->get_style_context()->add_class("flat");
            button->signal_clicked().connect([self, kind, items, weak, body] {
                auto action = std::make_shared<Action>(Action{kind, items, weak, body});
                self->run(action).ignore();
            });
            body->pack_start(*button, Gtk::PACK_SHRINK);
            return button;
        };
        if (several) {
            auto* count = Gtk::make_managed<Gtk::Label>(std::to_string(items.size()) + " files");
            count->set_name("share-file-count");
            count->set_xalign(0);
            body->pack_start(*count, Gtk::PACK_SHRINK, 4);
        }
        if (!item.link.empty()) add(Action::Kind::copyLink, "Copy link", "edit-copy-symbolic");
        if (!several && !item.imageBytes.empty())
            add(Action::Kind::copyImage, "Copy image", "image-x-generic-symbolic");
        if (content) {
            if (several)
                add(Action::Kind::saveAll, "Save copies to a folder", "folder-symbolic");
            else
                add(Action::Kind::save, "Save a copy", "document-save-as-symbolic");
            add(Action::Kind::openWith, "Open with an application", "document-open-symbolic");
        }
        Gtk::Button* email = add(Action::Kind::email, "Send by e-mail", "mail-send-symbolic");
        // Offered only once a portal has answered.
        email->set_no_show_all(true);
        email->hide();
        emailCheck.onResult([email, weak](const auto* available, std::exception_ptr) {
            if (stillOpen(weak) && available && *available) email->show();
        });
        auto* cancel = Gtk::make_managed<Gtk::Button>("Close");
        cancel->set_halign(Gtk::ALIGN_END);
        cancel->signal_clicked().connect([weak] {
            if (auto h = weak.lock()) h->dismiss();
        });
        body->pack_start(*cancel, Gtk::PACK_SHRINK, 8);
        return body;
    };
    auto dialog = showDialog<bool>(context, std::move(build), DialogOptions{"Share"});
    return dialog.then([](const std::optional<bool>& r) { return r ? ShareResult::shared : ShareResult::dismissed; });
}

namespace {

GtkWindow* windowOf(Gtk::Widget& context) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(context.gobj()));
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

template <class T>
struct Pending {
    Promise<T> promise;
};

using PendingChoice = Pending<std::optional<std::string>>;

void onSaveResponse(GtkNativeDialog* dialog, int response, gpointer data) {
    auto* pending = static_cast<PendingChoice*>(data);
    std::optional<std::string> path;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            path = f;
            g_free(f);
        }
    }
    pending->promise.setValue(path);
    delete pending;
    g_object_unref(dialog);
}

void onAppResponse(GtkDialog* dialog, int response, gpointer data) {
    auto* pending = static_cast<PendingChoice*>(data);
    std::optional<std::string> id;
    if (response == GTK_RESPONSE_OK) {
        if (GAppInfo* info = gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(dialog))) {
            if (const char* i = g_app_info_get_id(info)) id = i;
            g_object_unref(info);
        }
    }
    pending->promise.setValue(id);
    delete pending;
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

class SystemShareDesktop final : public ShareDesktop {
public:
    Future<std::optional<std::string>> chooseSaveLocation(Gtk::Widget& context,
                                                          const std::string& suggestedName) override {
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
            "Save a copy", windowOf(context), GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
        // The share dialog asks before replacing, in the window.
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), FALSE);
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), suggestedName.c_str());
        auto* pending = new PendingChoice();
        auto result = pending->promise.future();
        g_signal_connect(chooser, "response", G_CALLBACK(onSaveResponse), pending);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
        return result;
    }

    Future<std::optional<std::string>> chooseApplication(Gtk::Widget& context,
                                                         const std::string& contentType) override {
        GtkWidget* dialog = gtk_app_chooser_dialog_new_for_content_type(windowOf(context), GTK_DIALOG_MODAL,
                                                                        contentType.c_str());
        auto* pending = new PendingChoice();
        auto result = pending->promise.future();
        g_signal_connect(dialog, "response", G_CALLBACK(onAppResponse), pending);
        gtk_widget_show(dialog);
        return result;
    }

    Future<std::optional<std::string>> chooseFolder(Gtk::Widget& context) override {
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
            "Save copies", windowOf(context), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Save", "_Cancel");
        auto* pending = new PendingChoice();
        auto result = pending->promise.future();
        g_signal_connect(chooser, "response", G_CALLBACK(onSaveResponse), pending);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
        return result;
    }

    bool launch(const std::string& applicationId, const std::vector<std::string>& paths) override {
        GList* all = g_app_info_get_all();
        GAppInfo* chosen = nullptr;
        for (GList* l = all; l; l = l->next) {
            const char* id = g_app_info_get_id(G_APP_INFO(l->data));
            if (id && applicationId == id) {
                chosen = G_APP_INFO(g_object_ref(l->data));
                break;
            }
        }
        g_list_free_full(all, g_object_unref);
        if (!chosen) return false;
        GList* files = nullptr;
        for (auto it = paths.rbegin(); it != paths.rend(); ++it)
            files = g_list_prepend(files, g_file_new_for_path(it->c_str()));
        const bool ok = g_app_info_launch(chosen, files, nullptr, nullptr);
        g_list_free_full(files, g_object_unref);
        g_object_unref(chosen);
        return ok;
    }

    Future<bool> emailAvailable() override {
        auto* pending = new Pending<bool>();
        auto result = pending->promise.future();
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus) {
            pending->promise.setValue(false);
            delete pending;
            return result;
        }
        // The portal answers when it can tell its e-mail interface's version.
        g_dbus_connection_call(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                               "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.freedesktop.portal.Email", "version"),
                               G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
                               +[](GObject* source, GAsyncResult* res, gpointer data) {
                                   auto* p = static_cast<Pending<bool>*>(data);
                                   GVariant* reply =
                                       g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, nullptr);
                                   p->promise.setValue(reply != nullptr);
                                   if (reply) g_variant_unref(reply);
                                   delete p;
                               },
                               pending);
        g_object_unref(bus);
        return result;
    }

    Future<bool> composeEmail(Gtk::Widget& context, const std::string& subject, const std::string& body,
                              const std::vector<std::string>& attachments) override {
        XdpPortal* portal = xdp_portal_new();
        XdpParent* parent = windowOf(context) ? xdp_parent_new_gtk(windowOf(context)) : nullptr;
        std::vector<const char*> files;
        for (const auto& a : attachments) files.push_back(a.c_str());
        files.push_back(nullptr);
        auto* pending = new Pending<bool>();
        auto result = pending->promise.future();
        xdp_portal_compose_email(portal, parent, nullptr, nullptr, nullptr, subject.empty() ? nullptr : subject.c_str(),
                                 body.empty() ? nullptr : body.c_str(), files.data(), XDP_EMAIL_FLAG_NONE, nullptr,
                                 +[](GObject* source, GAsyncResult* res, gpointer data) {
                                     auto* p = static_cast<Pending<bool>*>(data);
                                     p->promise.setValue(
                                         xdp_portal_compose_email_finish(XDP_PORTAL(source), res, nullptr) != FALSE);
                                     delete p;
                                     g_object_unref(source);
                                 },
                                 pending);
        if (parent) xdp_parent_free(parent);
        return result;
    }
};

}  // namespace

std::shared_ptr<ShareDesktop> systemShareDesktop() { return std::make_shared<SystemShareDesktop>(); }

}  // namespace platform
