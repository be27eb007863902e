// devserver/README.md is the reference of what the server answers: every
// route and gRPC method, with its access policy, has its line there.
#include "dev_server_fixture.h"

#include <fstream>
#include <sstream>

namespace quorvane::devserver::testing {
namespace {

std::vector<std::string> readmeLines() {
    std::ifstream in(QUORVANE_DEVSERVER_README);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The path in backticks, alone or followed by its query.
bool names(const std::string& line, const std::string& path) {
    for (const char* end : {"`", "?"}) {
        if (line.find("`" + path + end) != std::string::npos) return true;
    }
    return false;
}

TEST(DevserverReadmeTest, EveryRouteAndMethodIsListedWithItsPolicy) {
    const auto lines = readmeLines();
    ASSERT_FALSE(lines.empty()) << QUORVANE_DEVSERVER_README;
    DevServer server(testOptions(FakeClock()));
    const auto served = server.served();
    ASSERT_GT(served.size(), 20u);
    for (const auto& entry : served) {
        SCOPED_TRACE(entry.method + " " + entry.path + " (" + entry.area + ")");
        bool listed = false;
        for (const auto& line : lines) {
            if (names(line, entry.path) && line.find(entry.method) != std::string::npos &&
                line.find("| " + entry.access + " |") != std::string::npos) {
                listed = true;
            }
        }
        EXPECT_TRUE(listed) << "README.md has no table row naming it with \"| " << entry.access << " |\"";
    }
}

}  // namespace
}  // namespace quorvane::devserver::testing
