#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/developer_lines.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/state/read_or.h"

using namespace platform;

namespace {

const Provider<int> wiredNumberProvider("wiredNumberProvider", [](Ref) { return 7; });
const Provider<int> unwiredNumberProvider = Provider<int>::unimplemented("unwiredNumberProvider");
const Provider<int> brokenNumberProvider("brokenNumberProvider", [](Ref) -> int {
    throw std::runtime_error("member 42 unreadable");
});

struct Reads {
    int wired = 0, unwired = 0, broken = 0;
};
const Provider<Reads> readsProvider("readsProvider", [](Ref ref) {
    return Reads{readOr<int>(ref, wiredNumberProvider, -1), readOr<int>(ref, unwiredNumberProvider, -1),
                 readOr<int>(ref, brokenNumberProvider, -2, "broken number")};
});

}  // namespace

TEST(ReadOr, FallsBackWhereTheReadFailsAndNotesItWithoutTheData) {
    TestEventLoop loop;
    std::vector<std::string> lines;
    DeveloperLines::setEnabled(true);
    DeveloperLines::setSink([&lines](const std::string& line) { lines.push_back(line); });
    ProviderContainer container;
    const Reads reads = read(container, readsProvider);
    DeveloperLines::setSink(nullptr);
    EXPECT_EQ(reads.wired, 7);
    EXPECT_EQ(reads.unwired, -1);
    EXPECT_EQ(reads.broken, -2);
    EXPECT_EQ(lines, (std::vector<std::string>{"[best effort] provider read failed: platform::UnimplementedError",
                                               "[best effort] broken number failed: std::runtime_error"}));
}
