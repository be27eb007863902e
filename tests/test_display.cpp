// Before anything opens a display: when CTest lent this test one of the
// virtual displays of the run (scripts/run-tests), use it. Windows of tests
// running side by side on one display take the keyboard focus from each
// other, which makes focus tests fail at random.
#include <cstdlib>
#include <string>

namespace {

struct LentDisplay {
    LentDisplay() {
        const char* lent = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
        if (!lent) return;
        // "id:<display number>,slots:1"
        std::string text = lent;
        auto at = text.find("id:");
        if (at == std::string::npos) return;
        auto end = text.find(',', at);
        std::string id = text.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) return;
        setenv("DISPLAY", (":" + id).c_str(), 1);
    }
};

const LentDisplay lentDisplay;

}  // namespace
