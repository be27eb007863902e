#pragma once
// Where the application library and its assets are, and what its entry point
// is given.
#include <memory>
#include <string>
#include <vector>

namespace embedding {

class Project {
public:
    // Default locations: "lib/libapp.so" and "data" beside the executable.
    static std::shared_ptr<Project> create();
    // Explicit locations (tests).
    static std::shared_ptr<Project> create(std::string appLibraryPath, std::string dataPath);

    const std::string& appLibraryPath() const { return appLibraryPath_; }
    const std::string& dataPath() const { return dataPath_; }

    // A NULL-terminated vector; copied.
    void setEntryPointArguments(const char* const* argv);
    void setEntryPointArguments(std::vector<std::string> args) { arguments_ = std::move(args); }
    const std::vector<std::string>& entryPointArguments() const { return arguments_; }

    // The directory of the running executable, or "" when it cannot be read.
    static std::string executableDirectory();

private:
    Project(std::string lib, std::string data) : appLibraryPath_(std::move(lib)), dataPath_(std::move(data)) {}
    std::string appLibraryPath_;
    std::string dataPath_;
    std::vector<std::string> arguments_;
};

}  // namespace embedding
