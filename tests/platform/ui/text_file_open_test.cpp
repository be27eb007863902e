// One text file chosen and read: the size limit asked of the file system
// before reading, the UTF-8 check, the byte-order mark dropped, and a
// cancelled choice that reads nothing.
#include "platform/ui/text_file_open.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/async/test_event_loop.h"

namespace platform {
namespace {

class TextFileOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        gtk_init_check(nullptr, nullptr);
        Gtk::Main::init_gtkmm_internals();
        char pattern[] = "/tmp/text-file-open-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        for (const std::string& f : written) std::remove(f.c_str());
        std::remove(dir.c_str());
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        written.push_back(path);
        return path;
    }

    std::string dir;
    std::vector<std::string> written;
};

constexpr std::size_t kMiB = 1048576;

TEST_F(TextFileOpenTest, TheLimitIsInclusiveAndALargerFileIsRefusedUnread) {
    const auto exact = readTextFile(write("exact.csv", std::string(kMiB, 'a')), kMiB);
    ASSERT_TRUE(exact.content);
    EXPECT_EQ(exact.content->text.size(), kMiB);
    EXPECT_EQ(exact.content->size, kMiB);
    const auto over = readTextFile(write("over.csv", std::string(kMiB + 1, 'a')), kMiB);
    EXPECT_FALSE(over.content);
    EXPECT_EQ(over.failure, TextFileFailure::tooLarge);
}

TEST_F(TextFileOpenTest, TextMustBeUtf8AndLosesItsByteOrderMark) {
    const auto marked = readTextFile(write("marked.csv", "\xEF\xBB\xBF" "email\nann@school.edu\n"), kMiB);
    ASSERT_TRUE(marked.content);
    EXPECT_EQ(marked.content->text, "email\nann@school.edu\n");
    const auto latin1 = readTextFile(write("latin1.csv", "Jos\xE9@school.edu"), kMiB);
    EXPECT_EQ(latin1.failure, TextFileFailure::notUtf8);
    EXPECT_EQ(readTextFile(dir + "/missing.csv", kMiB).failure, TextFileFailure::unreadable);
    EXPECT_EQ(readTextFile(dir, kMiB).failure, TextFileFailure::unreadable) << "a folder";
}

TEST_F(TextFileOpenTest, ACancelledChoiceReadsNothingAndAChosenOneIsRead) {
    TestEventLoop loop;
    Gtk::Label context;
    std::vector<TextFileType> offered;
    auto chooser = [&](std::optional<std::string> answer) {
        return [&offered, answer](Gtk::Widget&, const std::string&, const std::vector<TextFileType>& types) {
            offered = types;
            return makeReadyFuture(answer);
        };
    };
    const std::vector<TextFileType> csv{{"CSV", {"*.csv", "*.txt"}, {"text/csv", "text/plain"}}};
    auto cancelled = openTextFile(context, "Choose a CSV file", csv, kMiB, chooser(std::nullopt));
    loop.runUntilIdle();
    ASSERT_TRUE(cancelled.isReady());
    EXPECT_FALSE(cancelled.get().has_value());
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered.front().label, "CSV");
    auto chosen = openTextFile(context, "Choose a CSV file", csv, kMiB, chooser(write("list.csv", "a@b.co")));
    loop.runUntilIdle();
    ASSERT_TRUE(chosen.isReady() && chosen.get());
    ASSERT_TRUE(chosen.get()->content);
    EXPECT_EQ(chosen.get()->content->text, "a@b.co");
}

}  // namespace
}  // namespace platform
