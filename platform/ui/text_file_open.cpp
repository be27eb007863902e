#include "platform/ui/text_file_open.h"

#include <gio/gio.h>
#include <glib.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>

#include <memory>
#include <utility>

namespace platform {

TextFileRead readTextFile(const std::string& path, std::size_t maxBytes) {
    TextFileRead out;
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
                                        G_FILE_QUERY_INFO_NONE, nullptr, &error);
    if (!info || g_file_info_get_file_type(info) != G_FILE_TYPE_REGULAR) {
        if (error) g_error_free(error);
        if (info) g_object_unref(info);
        g_object_unref(file);
        out.failure = TextFileFailure::unreadable;
        return out;
    }
    const goffset size = g_file_info_get_size(info);
    g_object_unref(info);
    if (size < 0 || static_cast<std::size_t>(size) > maxBytes) {
        g_object_unref(file);
        out.failure = TextFileFailure::tooLarge;
        return out;
    }
    char* bytes = nullptr;
    gsize length = 0;
    const bool loaded = g_file_load_contents(file, nullptr, &bytes, &length, nullptr, &error);
    g_object_unref(file);
    if (!loaded) {
        if (error) g_error_free(error);
        out.failure = TextFileFailure::unreadable;
        return out;
    }
    std::string text(bytes, length);
    g_free(bytes);
    // The file may have grown since its size was asked.
    if (text.size() > maxBytes) {
        out.failure = TextFileFailure::tooLarge;
        return out;
    }
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        out.failure = TextFileFailure::notUtf8;
        return out;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    out.content = TextFileContent{path, length, std::move(text)};
    return out;
}

Future<std::optional<std::string>> chooseFileWithDesktopDialog(Gtk::Widget& context, const std::string& title,
                                                              const std::vector<TextFileType>& types) {
    auto chooser = Gtk::FileChooserNative::create(title, Gtk::FILE_CHOOSER_ACTION_OPEN, "Open", "Cancel");
    if (auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel())) chooser->set_transient_for(*window);
    chooser->set_modal(true);
    chooser->set_select_multiple(false);
    for (const TextFileType& type : types) {
        auto filter = Gtk::FileFilter::create();
        filter->set_name(type.label);
        for (const std::string& p : type.patterns) filter->add_pattern(p);
        for (const std::string& m : type.mimeTypes) filter->add_mime_type(m);
        chooser->add_filter(filter);
    }
    auto promise = std::make_shared<Promise<std::optional<std::string>>>();
    chooser->signal_response().connect([chooser, promise](int response) {
        std::optional<std::string> path;
        if (response == GTK_RESPONSE_ACCEPT) {
            std::string chosen = chooser->get_filename();
            if (!chosen.empty()) path = std::move(chosen);
        }
        chooser->hide();
        promise->setValue(std::move(path));
    });
    chooser->show();
    return promise->future();
}

Future<std::optional<TextFileRead>> openTextFile(Gtk::Widget& context, const std::string& title,
                                                 std::vector<TextFileType> types, std::size_t maxBytes,
                                                 FileChooser choose) {
    if (!choose) choose = chooseFileWithDesktopDialog;
    auto picking = choose(context, title, types);
    return picking.then([maxBytes](const std::optional<std::string>& path) -> std::optional<TextFileRead> {
        if (!path) return std::nullopt;
        return readTextFile(*path, maxBytes);
    });
}

}  // namespace platform
