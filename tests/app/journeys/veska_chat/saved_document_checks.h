#pragma once
// What a note downloaded from the Save-to sheet must hold: the artifact's
// exact bytes, its title as the heading, today's date line and a closing
// line feed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/models/export/saved_artifact.h"
#include "platform/time/clock.h"

namespace save_test {

inline void expectTheSavedDocument(const std::string& path, const quorvane::SavedArtifact& expected) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    const std::string saved = read.str();
    EXPECT_EQ(saved, std::string(expected.bytes().begin(), expected.bytes().end()));
    EXPECT_EQ(saved.rfind("# " + expected.title() + "\n\n", 0), 0u) << saved;
    const std::string today = quorvane::formatArtifactDate(platform::Clock::system().now().toLocal());
    EXPECT_NE(saved.find("saved from Quorvane on " + today + "\n\n"), std::string::npos) << saved;
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back(), '\n');
}

}  // namespace save_test
