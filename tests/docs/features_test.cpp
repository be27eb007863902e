// docs/features.md is where a newcomer looks for a feature's files: every
// path it names exists, and every wiring file, route table and devserver area
// of the tree has its place in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kSource(QUORVANE_SOURCE_DIR);

std::vector<std::string> tableRows() {
    std::ifstream in(kSource / "docs/features.md");
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| ", 0) == 0) rows.push_back(line);
    }
    return rows;
}

// Every path in backticks of the table's rows; `name.*` stands for name.h
// and name.cpp, a folder keeps no trailing slash.
std::set<std::string> namedPaths() {
    std::set<std::string> paths;
    for (const auto& row : tableRows()) {
        for (std::size_t open = row.find('`'); open != std::string::npos; open = row.find('`', open)) {
            const std::size_t close = row.find('`', open + 1);
            if (close == std::string::npos) break;
            std::string path = row.substr(open + 1, close - open - 1);
            open = close + 1;
            if (path.find('/') == std::string::npos) continue;
            if (path.size() > 2 && path.ends_with(".*")) {
                const std::string stem = path.substr(0, path.size() - 2);
                paths.insert(stem + ".h");
                paths.insert(stem + ".cpp");
                continue;
            }
            while (path.ends_with('/')) path.pop_back();
            paths.insert(path);
        }
    }
    return paths;
}

std::vector<std::string> treeEntries(const std::string& folder, const std::string& suffix, bool folders) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(kSource / folder)) {
        const std::string name = entry.path().filename().string();
        if (folders ? entry.is_directory() : (entry.is_regular_file() && name.ends_with(suffix))) {
            found.push_back(folder + "/" + name);
        }
    }
    EXPECT_FALSE(found.empty()) << folder;
    return found;
}

TEST(FeaturesDocTest, EveryNamedPathExists) {
    const auto paths = namedPaths();
    ASSERT_GT(paths.size(), 50u) << kSource / "docs/features.md";
    for (const auto& path : paths) EXPECT_TRUE(fs::exists(kSource / path)) << path << " is named but missing";
}

TEST(FeaturesDocTest, HasOneRowPerSubsystem) {
    // The header and the 41 subsystems.
    EXPECT_EQ(tableRows().size(), 42u);
}

TEST(FeaturesDocTest, EveryWiringRouteTableAndAreaIsNamed) {
    const auto paths = namedPaths();
    std::vector<std::string> expected = treeEntries("app/config/di", "_wiring.cpp", false);
    for (auto& path : treeEntries("app/config/router", "_routes.cpp", false)) expected.push_back(std::move(path));
    for (auto& path : treeEntries("devserver/areas", "", true)) expected.push_back(std::move(path));
    for (const auto& path : expected) EXPECT_TRUE(paths.contains(path)) << path << " is not named in docs/features.md";
}

}  // namespace
}  // namespace quorvane::testing
