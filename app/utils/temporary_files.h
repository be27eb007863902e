#pragma once
// Temporary files of the session: a private directory (0700) made once per
// process, files created 0600 with exclusive, no-follow opens.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/clock.h"

namespace quorvane {

// A file on disk that a screen can hand on as if the member had picked it.
struct TemporaryFileHandle {
    std::string path;
    std::string name;
    std::uint64_t size = 0;
};

// Writes `bytes` to a new file called `fileName` in the session's temporary
// directory. Nothing when the name is not a plain file name, the file exists
// already, or anything fails.
std::optional<TemporaryFileHandle> saveBytesToTemporaryFile(const std::vector<std::uint8_t>& bytes,
                                                            std::string_view fileName);
// The same inside `folder` (a plain name) of that directory, made 0700;
// with `flushToDisk` the bytes are on disk before it answers.
std::optional<TemporaryFileHandle> saveBytesToTemporaryFile(const std::vector<std::uint8_t>& bytes,
                                                            std::string_view fileName, std::string_view folder,
                                                            bool flushToDisk);
// Where `folder` of the session's directory is (it may not exist); empty
// when the directory has not been made.
std::string temporaryFolderPath(std::string_view folder);
// `folder` and everything in it; links inside are removed, not followed.
void removeTemporaryFolder(std::string_view folder);
// The same in two halves, for removing off the loop: the generation advances
// at once and the folder's path is given (empty when there is none) ...
std::string retireTemporaryFolder(std::string_view folder);
// ... to be removed later, on any thread.
void removeRetiredTemporaryFolder(const std::string& path);
// Grows with every removal above: work that began before one (a member's,
// before a sign-out) stages nothing after it.
std::uint64_t temporaryFilesGeneration();
// "<prefix>_<microseconds since the epoch>_<counter>.jpg"
std::string uniqueTemporaryFileName(std::string_view prefix, const platform::Clock& clock = platform::Clock::system());
// The session's directory (made on first use); empty when it cannot be made.
std::string temporaryDirectory();
// Removes the directory and everything in it (after use and at sign-out).
void removeTemporaryFiles();

}  // namespace quorvane
