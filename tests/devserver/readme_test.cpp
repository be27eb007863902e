// The READMEs are the reference of what the server answers: every route and
// gRPC method, with its access policy, has its line in the README of the
// area that serves it (devserver/areas/<area>/README.md, whose `Areas:` line
// names the areas of its folder), the server's own in devserver/README.md.
#include "dev_server_fixture.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace quorvane::devserver::testing {
namespace {

struct ReadmeFile {
    std::string path;
    std::vector<std::string> lines;
};

ReadmeFile readReadmeFile(const std::filesystem::path& path) {
    ReadmeFile readme{path.string(), {}};
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) readme.lines.push_back(line);
    return readme;
}

// The names of an area README's `Areas:` line, empty without one.
std::vector<std::string> readmeDeclaredAreas(const ReadmeFile& readme) {
    std::vector<std::string> names;
    for (const auto& line : readme.lines) {
        if (line.rfind("Areas:", 0) != 0) continue;
        static const std::regex name("`([^`]+)`");
        for (std::sregex_iterator it(line.begin(), line.end(), name), end; it != end; ++it) {
            names.push_back((*it)[1].str());
        }
    }
    return names;
}

std::vector<ReadmeFile> areaReadmeFiles() {
    std::vector<ReadmeFile> readmes;
    for (const auto& entry : std::filesystem::directory_iterator(QUORVANE_DEVSERVER_DIR "/areas")) {
        const auto path = entry.path() / "README.md";
        if (entry.is_directory() && std::filesystem::exists(path)) readmes.push_back(readReadmeFile(path));
    }
    return readmes;
}

// The path in backticks, alone or followed by its query.
bool readmeNamesPath(const std::string& line, const std::string& path) {
    for (const char* end : {"`", "?"}) {
        if (line.find("`" + path + end) != std::string::npos) return true;
    }
    return false;
}

bool readmeLists(const ReadmeFile& readme, const ServedEntry& entry) {
    for (const auto& line : readme.lines) {
        if (line.rfind("| ", 0) == 0 && readmeNamesPath(line, entry.path) && line.find(entry.method) != std::string::npos &&
            line.find("| " + entry.access + " |") != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(DevserverReadmeTest, EachAreaReadmeNamesItsAreasAndNoAreaIsNamedTwice) {
    const auto readmes = areaReadmeFiles();
    ASSERT_GT(readmes.size(), 20u);
    std::map<std::string, std::string> owner;
    for (const auto& readme : readmes) {
        SCOPED_TRACE(readme.path);
        const auto areas = readmeDeclaredAreas(readme);
        EXPECT_FALSE(areas.empty()) << "no `Areas:` line naming the areas of the folder";
        for (const auto& area : areas) {
            const auto [it, added] = owner.emplace(area, readme.path);
            EXPECT_TRUE(added) << area << " is named by " << it->second << " as well";
        }
    }
}

TEST(DevserverReadmeTest, EveryRouteAndMethodIsListedWithItsPolicy) {
    const auto server_readme = readReadmeFile(QUORVANE_DEVSERVER_DIR "/README.md");
    ASSERT_FALSE(server_readme.lines.empty()) << server_readme.path;
    const auto readmes = areaReadmeFiles();
    std::map<std::string, const ReadmeFile*> by_area;
    for (const auto& readme : readmes) {
        for (const auto& area : readmeDeclaredAreas(readme)) by_area.emplace(area, &readme);
    }
    DevServer server(testOptions(FakeClock()));
    const auto served = server.served();
    ASSERT_GT(served.size(), 20u);
    for (const auto& entry : served) {
        SCOPED_TRACE(entry.method + " " + entry.path + " (" + entry.area + ")");
        const auto found = by_area.find(entry.area);
        const ReadmeFile& readme = found == by_area.end() ? server_readme : *found->second;
        EXPECT_TRUE(readmeLists(readme, entry))
            << readme.path << " has no table row naming it with \"| " << entry.access << " |\""
            << (found == by_area.end() ? " (and no area README names the area in its `Areas:` line)" : "");
    }
}

}  // namespace
}  // namespace quorvane::devserver::testing
