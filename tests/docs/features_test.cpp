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

// The cells of a row: what stands between its bars.
std::vector<std::string> cellsOf(const std::string& row) {
    std::vector<std::string> cells;
    std::size_t from = row.find('|');
    while (from != std::string::npos) {
        const std::size_t to = row.find('|', from + 1);
        if (to == std::string::npos) break;
        cells.push_back(row.substr(from + 1, to - from - 1));
        from = to;
    }
    return cells;
}

TEST(FeaturesDocTest, EveryRowHasACellForEachColumnAndEndsAtItsLastBar) {
    const auto rows = tableRows();
    ASSERT_FALSE(rows.empty());
    const std::size_t columns = cellsOf(rows.front()).size();
    EXPECT_EQ(columns, 7u) << rows.front();
    for (const auto& row : rows) {
        EXPECT_EQ(cellsOf(row).size(), columns) << row;
        EXPECT_TRUE(row.ends_with(" |")) << "text after the last cell: " << row.substr(row.rfind('|'));
    }
}

TEST(FeaturesDocTest, EveryRowSaysHowFarItsSubsystemIsBuilt) {
    const auto rows = tableRows();
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto cells = cellsOf(rows[i]);
        ASSERT_GE(cells.size(), 2u) << rows[i];
        const std::string& status = cells[1];
        const bool known = status == " built " || status == " not yet " || status.starts_with(" in part: ");
        EXPECT_TRUE(known) << cells[0] << " has status '" << status << "'";
    }
}

// A feature folder of a kind (`app/views/chat`) is named by a row, by itself, by a
// folder or file inside it, or by the kind's folder or a parent named whole.
TEST(FeaturesDocTest, EveryFeatureFolderOfEveryKindIsNamed) {
    const auto paths = namedPaths();
    const auto named = [&](const std::string& folder) {
        for (const auto& path : paths) {
            if (path == folder || path.starts_with(folder + "/") || folder.starts_with(path + "/")) return true;
        }
        return false;
    };
    std::size_t seen = 0;
    for (const auto& kind : treeEntries("app", "", true)) {
        for (const auto& entry : fs::directory_iterator(kSource / kind)) {
            if (!entry.is_directory()) continue;
            const std::string feature = kind + "/" + entry.path().filename().string();
            ++seen;
            EXPECT_TRUE(named(feature)) << feature << " is not named in docs/features.md";
        }
    }
    EXPECT_GT(seen, 100u);
}

}  // namespace
}  // namespace quorvane::testing
