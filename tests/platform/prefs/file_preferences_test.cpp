#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/async/test_event_loop.h"
#include "platform/prefs/file_preferences.h"
#include "platform/state/providers.h"

using namespace platform;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

json readJson(const std::string& path) { return json::parse(readText(path)); }

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

class FilePreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        ASSERT_NE(::mkdtemp(buf.data()), nullptr);
        root = buf.data();
        dir = root + "/data/quorvane";
        path = dir + "/preferences.json";
    }
    void TearDown() override { fs::remove_all(root); }

    std::shared_ptr<FilePreferences> open(const std::string& p) {
        FilePreferences::Options options;
        options.path = p;
        options.onCorruptFile = [this](const FilePreferences::CorruptFileReport& r) { reports.push_back(r); };
        auto f = FilePreferences::open(options);
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    std::shared_ptr<FilePreferences> open() { return open(path); }

    bool settle(const Future<bool>& f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.isReady() && f.get();
    }

    TestEventLoop loop;
    std::string root, dir, path;
    std::vector<FilePreferences::CorruptFileReport> reports;
};

struct TypedCase {
    const char* key;
    PreferenceValue value;
};

std::vector<TypedCase> typedCases() {
    using L = std::vector<std::string>;
    return {
        {"text", PreferenceValue(std::string("true"))},
        {"numberText", PreferenceValue(std::string("42"))},
        {"emptyText", PreferenceValue(std::string())},
        {"withNul", PreferenceValue(std::string("/route\0Label", 12))},
        {"unicode", PreferenceValue(std::string("Zahnärztin \xF0\x9F\xA6\xB7"))},
        {"flagOn", PreferenceValue(true)},
        {"flagOff", PreferenceValue(false)},
        {"zero", PreferenceValue(std::int64_t{0})},
        {"maxInt", PreferenceValue(std::numeric_limits<std::int64_t>::max())},
        {"minInt", PreferenceValue(std::numeric_limits<std::int64_t>::min())},
        {"wholeDouble", PreferenceValue(2.0)},
        {"negZero", PreferenceValue(-0.0)},
        {"fraction", PreferenceValue(0.1)},
        {"tinyDouble", PreferenceValue(5e-324)},
        {"list", PreferenceValue(L{"b", "", "a"})},
        {"emptyList", PreferenceValue(L{})},
    };
}

// Every getter but the one of the stored type answers nothing.
void expectTyped(const Preferences& prefs, const TypedCase& c) {
    SCOPED_TRACE(c.key);
    auto got = prefs.get(c.key);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->index(), c.value.index());
    EXPECT_TRUE(*got == c.value);
    EXPECT_EQ(prefs.getString(c.key).has_value(), std::holds_alternative<std::string>(c.value));
    EXPECT_EQ(prefs.getBool(c.key).has_value(), std::holds_alternative<bool>(c.value));
    EXPECT_EQ(prefs.getInt(c.key).has_value(), std::holds_alternative<std::int64_t>(c.value));
    EXPECT_EQ(prefs.getDouble(c.key).has_value(), std::holds_alternative<double>(c.value));
    EXPECT_EQ(prefs.getStringList(c.key).has_value(), std::holds_alternative<std::vector<std::string>>(c.value));
    if (auto* d = std::get_if<double>(&c.value)) {
        EXPECT_EQ(std::signbit(*d), std::signbit(*prefs.getDouble(c.key)));
    }
}

}  // namespace

TEST_F(FilePreferencesTest, ValuesKeepTheirTypeInMemoryAndAcrossReopen) {
    auto prefs = open();
    std::vector<Future<bool>> writes;
    for (const auto& c : typedCases()) writes.push_back(prefs->set(c.key, c.value));
    for (const auto& c : typedCases()) expectTyped(*prefs, c);
    loop.runUntilIdle();
    for (const auto& w : writes) EXPECT_TRUE(w.get());
    prefs.reset();

    auto again = open();
    EXPECT_EQ(again->getKeys().size(), typedCases().size());
    for (const auto& c : typedCases()) expectTyped(*again, c);
}

TEST_F(FilePreferencesTest, TypedSettersStoreTheirType) {
    auto prefs = open();
    auto a = prefs->setString("s", "v");
    auto b = prefs->setBool("b", true);
    auto c = prefs->setInt("i", -7);
    auto d = prefs->setDouble("d", 1.5);
    auto e = prefs->setStringList("l", {"x", "y"});
    EXPECT_EQ(prefs->getString("s"), "v");
    EXPECT_EQ(prefs->getBool("b"), true);
    EXPECT_EQ(prefs->getInt("i"), -7);
    EXPECT_EQ(prefs->getDouble("d"), 1.5);
    EXPECT_EQ(prefs->getStringList("l"), (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(prefs->getBool("s").has_value());
    EXPECT_FALSE(prefs->getDouble("i").has_value());
    EXPECT_FALSE(prefs->getInt("d").has_value());
    EXPECT_FALSE(prefs->getString("l").has_value());
    EXPECT_FALSE(prefs->getString("absent").has_value());
    for (auto* f : {&a, &b, &c, &d, &e}) EXPECT_TRUE(settle(*f));

    json file = readJson(path);
    EXPECT_TRUE(file["s"].is_string());
    EXPECT_TRUE(file["b"].is_boolean());
    EXPECT_TRUE(file["i"].is_number_integer());
    EXPECT_TRUE(file["d"].is_number_float());
    EXPECT_TRUE(file["l"].is_array());
}

TEST_F(FilePreferencesTest, RewritingAKeyReplacesItsType) {
    auto prefs = open();
    (void)prefs->setString("k", "text");
    auto f = prefs->setInt("k", 3);
    EXPECT_FALSE(prefs->getString("k").has_value());
    EXPECT_EQ(prefs->getInt("k"), 3);
    EXPECT_TRUE(settle(f));
    prefs.reset();
    auto again = open();
    EXPECT_FALSE(again->getString("k").has_value());
    EXPECT_EQ(again->getInt("k"), 3);
}

TEST_F(FilePreferencesTest, ViewChangesAtOnceAndTheWriteAnswersAfterPersisting) {
    auto prefs = open();
    auto f = prefs->setString("IS_FIRST_TIME_TEXT", "yes");
    EXPECT_EQ(prefs->getString("IS_FIRST_TIME_TEXT"), "yes");
    EXPECT_TRUE(prefs->containsKey("IS_FIRST_TIME_TEXT"));
    EXPECT_FALSE(f.isReady());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(settle(f));
    EXPECT_EQ(readJson(path)["IS_FIRST_TIME_TEXT"], "yes");
}

TEST_F(FilePreferencesTest, RemoveContainsAndKeys) {
    auto prefs = open();
    (void)prefs->setBool("b", true);
    (void)prefs->setString("a", "1");
    (void)prefs->setInt("c", 1);
    EXPECT_EQ(prefs->getKeys(), (std::vector<std::string>{"a", "b", "c"}));
    auto f = prefs->remove("b");
    EXPECT_FALSE(prefs->containsKey("b"));
    EXPECT_TRUE(prefs->containsKey("a"));
    EXPECT_EQ(prefs->getKeys(), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(settle(f));
    EXPECT_TRUE(settle(prefs->remove("never-there")));
    prefs.reset();
    auto again = open();
    EXPECT_EQ(again->getKeys(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(FilePreferencesTest, RemoveByPrefixTakesOnlyMatchingKeys) {
    auto prefs = open();
    for (const char* k : {"pendingInviteDismissed:1", "pendingInviteDismissed:2", "pendingInviteDismissed",
                          "pendingInvite", "IS_FIRST_TIME", "realtime_cursor.v1.m1.feed"})
        (void)prefs->setBool(k, true);
    auto f = prefs->removeByPrefix("pendingInviteDismissed:");
    EXPECT_EQ(prefs->getKeys(), (std::vector<std::string>{"IS_FIRST_TIME", "pendingInvite", "pendingInviteDismissed",
                                                            "realtime_cursor.v1.m1.feed"}));
    EXPECT_TRUE(settle(f));
    EXPECT_TRUE(settle(prefs->removeByPrefix("realtime_cursor.v1.")));
    prefs.reset();
    auto again = open();
    EXPECT_EQ(again->getKeys(), (std::vector<std::string>{"IS_FIRST_TIME", "pendingInvite", "pendingInviteDismissed"}));
}

TEST_F(FilePreferencesTest, ClearEmptiesTheStoreAndTheFile) {
    auto prefs = open();
    (void)prefs->setString("a", "1");
    EXPECT_TRUE(settle(prefs->setString("b", "2")));
    auto f = prefs->clear();
    EXPECT_TRUE(prefs->getKeys().empty());
    EXPECT_TRUE(settle(f));
    EXPECT_EQ(readJson(path), json::object());
}

TEST_F(FilePreferencesTest, ABurstOfWritesEndsWithTheLastValue) {
    auto prefs = open();
    std::vector<Future<bool>> writes;
    for (int i = 1; i <= 200; ++i) writes.push_back(prefs->setInt("windowWidth", i));
    EXPECT_EQ(prefs->getInt("windowWidth"), 200);
    loop.runUntilIdle();
    for (const auto& w : writes) EXPECT_TRUE(w.get());
    EXPECT_EQ(readJson(path)["windowWidth"], 200);
}

TEST_F(FilePreferencesTest, AWriteMadeDuringAnotherNeverLandsFirst) {
    auto prefs = open();
    std::optional<std::string> seenWhenFirstAnswered;
    auto first = prefs->setString("k", "first");
    std::optional<Future<bool>> second;
    // Runs after the first file write has started.
    loop.post([&] { second = prefs->setString("k", "second"); });
    auto observed = first.then([&](bool) { seenWhenFirstAnswered = prefs->getString("k"); });
    loop.runUntilIdle();
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second->get());
    // The later write stays on top of what the first one read back.
    EXPECT_EQ(seenWhenFirstAnswered, "second");
    EXPECT_EQ(prefs->getString("k"), "second");
    EXPECT_EQ(readJson(path)["k"], "second");
}

TEST_F(FilePreferencesTest, ReplacesTheFileInsteadOfRewritingItInPlace) {
    auto prefs = open();
    EXPECT_TRUE(settle(prefs->setString("a", "old")));
    std::string before = readText(path);
    // A reader that opened the old file keeps reading it whole.
    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct stat oldStat {};
    ::fstat(fd, &oldStat);

    EXPECT_TRUE(settle(prefs->setString("a", std::string(100000, 'x'))));

    std::string seen(before.size() + 10, '\0');
    ssize_t n = ::pread(fd, seen.data(), seen.size(), 0);
    ::close(fd);
    ASSERT_GE(n, 0);
    seen.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(seen, before);
    struct stat newStat {};
    ASSERT_EQ(::stat(path.c_str(), &newStat), 0);
    EXPECT_NE(newStat.st_ino, oldStat.st_ino);
    EXPECT_EQ(readJson(path)["a"].get<std::string>().size(), 100000u);
    // No temporary file is left behind.
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"preferences.json", "preferences.json.lock"}));
}

TEST_F(FilePreferencesTest, TemporaryFilesOfACrashedWriterAreRemovedAtOpen) {
    writeText(path, R"({"a": "kept"})");
    writeText(path + ".tmp-AbC123", R"({"a": "half)");
    writeText(dir + "/unrelated.tmp-1", "x");
    auto prefs = open();
    EXPECT_EQ(prefs->getString("a"), "kept");
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(fs::exists(path + ".tmp-AbC123"));
    EXPECT_TRUE(fs::exists(dir + "/unrelated.tmp-1"));
}

TEST_F(FilePreferencesTest, CreatesThePrivateFolderAndFile) {
    auto prefs = open();
    EXPECT_FALSE(fs::exists(root + "/data"));  // opening alone creates nothing
    EXPECT_TRUE(settle(prefs->setBool("x", true)));
    EXPECT_EQ(modeOf(root + "/data"), 0700u);
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST_F(FilePreferencesTest, AnExistingFileBecomesPrivateWhenReplaced) {
    writeText(path, R"({"a": 1})");
    ::chmod(path.c_str(), 0644);
    auto prefs = open();
    EXPECT_TRUE(settle(prefs->setBool("x", true)));
    EXPECT_EQ(modeOf(path), 0600u);
}

struct CorruptCase {
    const char* name;
    std::string content;
    const char* reason;
};

void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class CorruptPreferencesFileTest : public FilePreferencesTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptPreferencesFileTest, IsSetAsideReportedAndTheStoreStartsEmpty) {
    const auto& c = GetParam();
    writeText(path, c.content);
    auto prefs = open();
    EXPECT_TRUE(prefs->getKeys().empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].path, path);
    EXPECT_EQ(reports[0].reason, c.reason);
    ASSERT_FALSE(reports[0].setAsidePath.empty());
    EXPECT_EQ(reports[0].setAsidePath.rfind(path + ".corrupt-", 0), 0u) << reports[0].setAsidePath;
    EXPECT_EQ(readText(reports[0].setAsidePath), c.content);
    EXPECT_FALSE(fs::exists(path));

    EXPECT_TRUE(settle(prefs->setString("after", "ok")));
    EXPECT_EQ(readJson(path), json({{"after", "ok"}}));
    EXPECT_EQ(readText(reports[0].setAsidePath), c.content);
    EXPECT_EQ(reports.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Contents, CorruptPreferencesFileTest,
                         ::testing::Values(CorruptCase{"Truncated", R"({"a": "b", "c)", "not valid JSON"},
                                           CorruptCase{"Garbage", "\x01\x02garbage", "not valid JSON"},
                                           CorruptCase{"Empty", "", "not valid JSON"},
                                           CorruptCase{"BadUtf8", "{\"a\": \"\xff\"}", "not valid JSON"},
                                           CorruptCase{"TrailingText", R"({"a": 1} x)", "not valid JSON"},
                                           CorruptCase{"Array", R"([1, 2])", "not a JSON object"},
                                           CorruptCase{"Text", R"("text")", "not a JSON object"},
                                           CorruptCase{"Null", "null", "not a JSON object"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilePreferencesTest, TwoCorruptFilesInARowAreBothKept) {
    writeText(path, "first bad");
    (void)open();
    writeText(path, "second bad");
    (void)open();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].setAsidePath, reports[1].setAsidePath);
    EXPECT_EQ(readText(reports[0].setAsidePath), "first bad");
    EXPECT_EQ(readText(reports[1].setAsidePath), "second bad");
}

TEST_F(FilePreferencesTest, AFileCorruptedWhileRunningIsSetAsideAtTheNextWrite) {
    writeText(path, R"({"a": "1"})");
    auto prefs = open();
    writeText(path, "{broken");
    EXPECT_TRUE(settle(prefs->setString("b", "2")));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(readText(reports[0].setAsidePath), "{broken");
    // Nothing known is lost: the last content read plus the new write.
    EXPECT_EQ(readJson(path), json({{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(prefs->getKeys(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(FilePreferencesTest, AFileCorruptedWhileRunningIsRepairedOnReload) {
    writeText(path, R"({"a": "1"})");
    auto prefs = open();
    writeText(path, "[]");
    EXPECT_TRUE(settle(prefs->reload()));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].reason, "not a JSON object");
    EXPECT_EQ(prefs->getString("a"), "1");
    EXPECT_EQ(readJson(path), json({{"a", "1"}}));
}

TEST_F(FilePreferencesTest, EntriesOfOtherKindsAreHiddenButKeptInTheFile) {
    writeText(path, R"({"obj": {"x": 1}, "nothing": null, "huge": 18446744073709551615,
                       "mixed": [1, "a"], "a": "t"})");
    auto prefs = open();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(prefs->getKeys(), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(prefs->containsKey("obj"));
    EXPECT_TRUE(settle(prefs->setBool("b", true)));
    json file = readJson(path);
    EXPECT_EQ(file["obj"], json({{"x", 1}}));
    EXPECT_TRUE(file["nothing"].is_null());
    EXPECT_EQ(file["huge"].get<std::uint64_t>(), 18446744073709551615ull);
    EXPECT_EQ(file["mixed"], json::parse(R"([1, "a"])"));
    EXPECT_EQ(file["b"], true);
}

struct RefusedCase {
    const char* name;
    std::string key;
    PreferenceValue value;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedPreferenceWriteTest : public FilePreferencesTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPreferenceWriteTest, AnswersFalseAndChangesNothing) {
    const auto& c = GetParam();
    auto prefs = open();
    EXPECT_TRUE(settle(prefs->setString("kept", "before")));
    std::string fileBefore = readText(path);
    auto keysBefore = prefs->getKeys();
    EXPECT_FALSE(settle(prefs->set(c.key, c.value)));
    EXPECT_EQ(prefs->getKeys(), keysBefore);
    EXPECT_EQ(readText(path), fileBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RefusedPreferenceWriteTest,
    ::testing::Values(RefusedCase{"NaN", "d", PreferenceValue(std::nan(""))},
                      RefusedCase{"Infinity", "d", PreferenceValue(std::numeric_limits<double>::infinity())},
                      RefusedCase{"MinusInfinity", "d", PreferenceValue(-std::numeric_limits<double>::infinity())},
                      RefusedCase{"BadUtf8Text", "s", PreferenceValue(std::string("a\xff"))},
                      RefusedCase{"BadUtf8InList", "l",
                                  PreferenceValue(std::vector<std::string>{"ok", "\xc3"})},
                      RefusedCase{"BadUtf8Key", "\xff\xfe", PreferenceValue(true)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilePreferencesTest, AnUnwritableFolderAnswersFalseAndKeepsTheView) {
    // A plain file where a folder should be: not even root can write below it.
    writeText(root + "/blocker", "x");
    std::string blocked = root + "/blocker/quorvane/preferences.json";
    auto prefs = open(blocked);
    EXPECT_TRUE(prefs->getKeys().empty());
    EXPECT_TRUE(reports.empty());
    auto a = prefs->setString("a", "1");
    auto r = prefs->remove("b");
    EXPECT_FALSE(settle(a));
    EXPECT_FALSE(settle(r));
    EXPECT_EQ(prefs->getString("a"), "1");
    EXPECT_FALSE(settle(prefs->clear()));
    EXPECT_FALSE(settle(prefs->setString("c", "3")));
    EXPECT_EQ(prefs->getKeys(), (std::vector<std::string>{"c"}));
    EXPECT_EQ(readText(root + "/blocker"), "x");

    // Once the folder can be made, the unsaved changes go along with the next write.
    fs::remove(root + "/blocker");
    EXPECT_TRUE(settle(prefs->setString("d", "4")));
    EXPECT_EQ(readJson(blocked), json({{"c", "3"}, {"d", "4"}}));
}

TEST_F(FilePreferencesTest, AFolderInPlaceOfTheFileIsNeverReplaced) {
    fs::create_directories(path + "/inside");
    auto prefs = open();
    EXPECT_TRUE(prefs->getKeys().empty());
    EXPECT_FALSE(settle(prefs->setString("a", "1")));
    EXPECT_FALSE(settle(prefs->reload()));
    EXPECT_EQ(prefs->getString("a"), "1");
    EXPECT_TRUE(fs::is_directory(path + "/inside"));
}

TEST_F(FilePreferencesTest, PendingWritesFinishAfterTheStoreIsReleased) {
    auto prefs = open();
    auto f = prefs->setString("a", "1");
    prefs.reset();
    EXPECT_TRUE(settle(f));
    auto again = open();
    EXPECT_EQ(again->getString("a"), "1");
}

TEST_F(FilePreferencesTest, DefaultPathFollowsXdgDataHome) {
    struct Env {
        const char* name;
        std::optional<std::string> saved;
        explicit Env(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) saved = v;
        }
        ~Env() {
            if (saved)
                ::setenv(name, saved->c_str(), 1);
            else
                ::unsetenv(name);
        }
    } xdg("XDG_DATA_HOME"), home("HOME");

    ::setenv("HOME", "/home/dentist", 1);
    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(FilePreferences::defaultPath(), "/srv/data/quorvane/preferences.json");
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(FilePreferences::defaultPath(), "/home/dentist/.local/share/quorvane/preferences.json");
    ::setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(FilePreferences::defaultPath(), "/home/dentist/.local/share/quorvane/preferences.json");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(FilePreferences::defaultPath(), "/home/dentist/.local/share/quorvane/preferences.json");

    ::setenv("XDG_DATA_HOME", root.c_str(), 1);
    FilePreferences::Options options;
    auto f = FilePreferences::open(options);
    loop.runUntilIdle();
    auto prefs = f.get();
    EXPECT_EQ(prefs->path(), root + "/quorvane/preferences.json");
    EXPECT_TRUE(settle(prefs->setBool("x", true)));
    EXPECT_TRUE(fs::exists(root + "/quorvane/preferences.json"));
}

// Two instances of the program on one file: last writer wins per key, and
// neither erases what it did not change.
TEST_F(FilePreferencesTest, TwoInstancesMergeTheirKeys) {
    auto a = open();
    auto b = open();
    EXPECT_TRUE(settle(a->setString("fromA", "1")));
    EXPECT_TRUE(settle(b->setString("fromB", "2")));
    EXPECT_EQ(readJson(path), json({{"fromA", "1"}, {"fromB", "2"}}));
    // B adopted the file when it wrote; A sees B's key after a reload.
    EXPECT_EQ(b->getString("fromA"), "1");
    EXPECT_FALSE(a->containsKey("fromB"));
    EXPECT_TRUE(settle(a->reload()));
    EXPECT_EQ(a->getString("fromB"), "2");
}

TEST_F(FilePreferencesTest, TwoInstancesLastWriterWinsPerKey) {
    auto a = open();
    auto b = open();
    EXPECT_TRUE(settle(a->setInt("k", 1)));
    EXPECT_TRUE(settle(b->setInt("k", 2)));
    EXPECT_EQ(a->getInt("k"), 1);  // until it reloads or writes
    EXPECT_TRUE(settle(a->setBool("other", true)));
    EXPECT_EQ(a->getInt("k"), 2);
    EXPECT_TRUE(settle(a->setInt("k", 3)));
    EXPECT_TRUE(settle(b->reload()));
    EXPECT_EQ(b->getInt("k"), 3);

    // A removal is a write like any other.
    EXPECT_TRUE(settle(b->remove("k")));
    EXPECT_TRUE(settle(a->reload()));
    EXPECT_FALSE(a->containsKey("k"));
    EXPECT_EQ(readJson(path), json({{"other", true}}));
}

TEST_F(FilePreferencesTest, TwoInstancesPrefixRemovalAndClearReachTheOthersKeys) {
    auto a = open();
    auto b = open();
    EXPECT_TRUE(settle(a->setBool("pendingInviteDismissed:1", true)));
    EXPECT_TRUE(settle(a->setBool("IS_FIRST_TIME", false)));
    EXPECT_TRUE(settle(b->removeByPrefix("pendingInviteDismissed:")));
    EXPECT_EQ(readJson(path), json({{"IS_FIRST_TIME", false}}));
    EXPECT_TRUE(settle(b->clear()));
    EXPECT_TRUE(settle(a->reload()));
    EXPECT_TRUE(a->getKeys().empty());
}

TEST_F(FilePreferencesTest, ReloadKeepsUnsavedChangesOnTop) {
    auto a = open();
    auto b = open();
    EXPECT_TRUE(settle(b->setString("shared", "fromB")));
    auto w = a->setString("mine", "unsaved");
    auto r = a->reload();
    std::optional<std::string> mineAfterReload;
    auto observed = r.then([&](bool) { mineAfterReload = a->getString("mine"); });
    loop.runUntilIdle();
    EXPECT_EQ(mineAfterReload, "unsaved");
    EXPECT_TRUE(w.get());
    EXPECT_TRUE(r.get());
    EXPECT_EQ(a->getString("mine"), "unsaved");
    EXPECT_EQ(a->getString("shared"), "fromB");
    EXPECT_EQ(readJson(path), json({{"shared", "fromB"}, {"mine", "unsaved"}}));
}

TEST_F(FilePreferencesTest, ReloadOfAMissingFileKeepsTheView) {
    auto prefs = open();
    EXPECT_TRUE(settle(prefs->reload()));
    EXPECT_TRUE(prefs->getKeys().empty());
    EXPECT_TRUE(settle(prefs->setString("a", "1")));
    fs::remove(path);
    EXPECT_TRUE(settle(prefs->reload()));
    EXPECT_EQ(prefs->getString("a"), "1");
    // The next write puts the whole known content back.
    EXPECT_TRUE(settle(prefs->setString("b", "2")));
    EXPECT_EQ(readJson(path), json({{"a", "1"}, {"b", "2"}}));
}

namespace {
constexpr int kProcessWrites = 40;
constexpr const char* kChildPathVar = "QUORVANE_PREFS_OTHER_PROCESS_PATH";

void writeKeys(Preferences& prefs, TestEventLoop& loop, const std::string& prefix) {
    for (int i = 0; i < kProcessWrites; ++i) {
        auto f = prefs.setInt(prefix + std::to_string(i), i);
        loop.runUntilIdle();
        EXPECT_TRUE(f.get());
    }
}
}  // namespace

// The other process of TwoProcessesWritingAtOnceLoseNothing; does nothing
// unless that test started it.
TEST(FilePreferencesOtherProcess, WritesItsKeys) {
    const char* path = std::getenv(kChildPathVar);
    if (!path) return;
    TestEventLoop loop;
    FilePreferences::Options options;
    options.path = path;
    auto f = FilePreferences::open(options);
    loop.runUntilIdle();
    writeKeys(*f.get(), loop, "child:");
}

TEST_F(FilePreferencesTest, TwoProcessesWritingAtOnceLoseNothing) {
    auto prefs = open();
    ::setenv(kChildPathVar, path.c_str(), 1);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=FilePreferencesOtherProcess.WritesItsKeys";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    int spawned = ::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ);
    ::unsetenv(kChildPathVar);
    ASSERT_EQ(spawned, 0);

    writeKeys(*prefs, loop, "parent:");

    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    prefs.reset();
    auto again = open();
    EXPECT_EQ(again->getKeys().size(), 2u * kProcessWrites);
    for (int i = 0; i < kProcessWrites; ++i) {
        EXPECT_EQ(again->getInt("parent:" + std::to_string(i)), i);
        EXPECT_EQ(again->getInt("child:" + std::to_string(i)), i);
    }
}

// A write made just before the program shuts down is on disk once the
// shutdown completed, the file thread is gone, and no temporary file is left.
TEST_F(FilePreferencesTest, ShutdownWritesWhatIsPendingAndLeavesNoTemporaryFile) {
    auto prefs = open();
    auto written = prefs->setString("lastTab", "messages");
    auto done = FilePreferences::shutdown();
    loop.runUntilIdle();
    ASSERT_TRUE(done.isReady());
    EXPECT_FALSE(done.hasError());
    EXPECT_TRUE(written.isReady() && written.get());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"lastTab\": \"messages\""), std::string::npos) << text.str();
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    // The store goes on working afterwards.
    EXPECT_TRUE(settle(prefs->setString("after", "yes")));
}
