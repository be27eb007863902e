#pragma once
// Checks shared by the tests of the loadable modules (gRPC, imaging): the
// module file the test's environment names, and files that are not the
// module, which the loader must refuse with a reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testing_support {

inline std::string moduleFileNamedBy(const char* variable) {
    const char* file = std::getenv(variable);
    return file ? file : "";
}

// `open(path, error)` answers the module's table, or null with `error` set.
template <class Open>
void expectFilesThatAreNotTheModuleRefused(const std::string& moduleFile, Open open) {
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"no such file", moduleFile + ".missing"},
        {"a library without the table", "libm.so.6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(open(c.path, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace testing_support
