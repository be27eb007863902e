#pragma once
// Choosing one text file through the desktop's file dialog and reading it
// whole as UTF-8. The size is asked of the file system before anything is
// read, so a file past the limit is refused without being loaded; a leading
// byte-order mark, which spreadsheet exports write, is dropped.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"

namespace Gtk {
class Widget;
}

namespace platform {

struct TextFileType {
    std::string label;
    // Name patterns ("*.csv") and MIME types, either matching.
    std::vector<std::string> patterns;
    std::vector<std::string> mimeTypes;
};

enum class TextFileFailure { tooLarge, unreadable, notUtf8 };

struct TextFileContent {
    std::string path;
    std::size_t size = 0;
    std::string text;
};

struct TextFileRead {
    std::optional<TextFileContent> content;
    std::optional<TextFileFailure> failure;
};

// Reads `path` when it holds at most `maxBytes`.
TextFileRead readTextFile(const std::string& path, std::size_t maxBytes);

// Chooses a file and reads it; none when the member cancels. `choose`
// stands in for the desktop's dialog (tests): it answers the path or none.
using FileChooser = std::function<Future<std::optional<std::string>>(Gtk::Widget& context, const std::string& title,
                                                                     const std::vector<TextFileType>& types)>;
Future<std::optional<std::string>> chooseFileWithDesktopDialog(Gtk::Widget& context, const std::string& title,
                                                              const std::vector<TextFileType>& types);
Future<std::optional<TextFileRead>> openTextFile(Gtk::Widget& context, const std::string& title,
                                                 std::vector<TextFileType> types, std::size_t maxBytes,
                                                 FileChooser choose = {});

}  // namespace platform
