#include "tests/devserver/dev_server_fixture.h"

#include "devserver/server/state_directory.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace quorvane::devserver::testing {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "devserver-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

std::string contentOf(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DevserverStateTest, MakesAPrivateDirectoryAndKeepsOneKey) {
    TempDir temp;
    StateDirectory state(temp.path() / "state" / "devserver");
    EXPECT_EQ(modeOf(state.path()), 0700u);
    std::string key = state.signingKey();
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(modeOf(state.path() / "signing-key"), 0600u);
    EXPECT_EQ(StateDirectory(state.path()).signingKey(), key);
}

TEST(DevserverStateTest, TightensAnOpenDirectory) {
    TempDir temp;
    fs::create_directories(temp.path() / "open");
    fs::permissions(temp.path() / "open", fs::perms::all);
    StateDirectory state(temp.path() / "open");
    EXPECT_EQ(modeOf(state.path()), 0700u);
}

TEST(DevserverStateTest, ADamagedKeyFileIsReportedNotReplaced) {
    TempDir temp;
    StateDirectory state(temp.path());
    std::ofstream(temp.path() / "signing-key") << "not hex at all\n";
    EXPECT_THROW(state.signingKey(), std::runtime_error);
    EXPECT_EQ(contentOf(temp.path() / "signing-key"), "not hex at all\n");
}

TEST(DevserverStateTest, ALinkInPlaceOfTheKeyIsNotFollowed) {
    TempDir temp;
    std::ofstream(temp.path() / "elsewhere") << std::string(64, 'a') << "\n";
    fs::create_symlink(temp.path() / "elsewhere", temp.path() / "signing-key");
    StateDirectory state(temp.path());
    EXPECT_THROW(state.signingKey(), std::runtime_error);
}

TEST(DevserverStateTest, TheDefaultPlaceFollowsTheXdgStateHome) {
    EXPECT_EQ(StateDirectory::defaultPath("/x/state", "/home/me"), fs::path("/x/state/quorvane/devserver"));
    EXPECT_EQ(StateDirectory::defaultPath(nullptr, "/home/me"), fs::path("/home/me/.local/state/quorvane/devserver"));
    EXPECT_EQ(StateDirectory::defaultPath("relative", "/home/me"),
              fs::path("/home/me/.local/state/quorvane/devserver"));
    EXPECT_EQ(StateDirectory::defaultPath(nullptr, nullptr), std::nullopt);
}

class DevserverRestartTest : public DevServerTest {
protected:
    DevServerOptions persistentOptions() {
        StateDirectory state(temp_.path());
        DevServerOptions options = testOptions(clock());
        options.signingKey = state.signingKey();
        options.sessionFile = state.sessionFile();
        return options;
    }
    TempDir temp_;
};

TEST_F(DevserverRestartTest, SessionsSurviveARestartAndRevocationsStay) {
    startServer(persistentOptions());
    Tokens kept = api().signIn();
    Tokens revoked = api().signIn();
    ASSERT_EQ(api().post("/sso/oauth/revoke", {{"token", revoked.refresh}}).status, 200);

    const fs::path sessions = temp_.path() / "sessions.json";
    EXPECT_EQ(modeOf(sessions), 0600u);
    const std::string stored = contentOf(sessions);
    EXPECT_EQ(stored.find(kept.refresh), std::string::npos) << "refresh tokens are stored hashed";
    EXPECT_NE(stored.find(sha256Hex(kept.refresh)), std::string::npos);

    startServer(persistentOptions());
    EXPECT_EQ(api().get("/users/profile/" + demoId(), kept.access).status, 200);
    EXPECT_EQ(api().refresh(kept.refresh).status, 200);
    EXPECT_EQ(api().refresh(revoked.refresh).status, 400);
}

TEST_F(DevserverRestartTest, AnUnreadableSessionFileStartsEmpty) {
    StateDirectory state(temp_.path());
    std::ofstream(state.sessionFile()) << "{ this is not json";
    startServer(persistentOptions());
    Tokens tokens = api().signIn();
    EXPECT_EQ(api().refresh(tokens.refresh).status, 200);
    EXPECT_FALSE(Json::parse(contentOf(state.sessionFile()), nullptr, false).is_discarded());
}

TEST_F(DevserverRestartTest, WithoutAStateDirectoryARestartEndsTheSessions) {
    Tokens tokens = api().signIn();
    DevServerOptions options = testOptions(clock());
    options.signingKey.clear();  // a random key for this run
    startServer(options);
    EXPECT_EQ(api().get("/users/profile/" + demoId(), tokens.access).status, 401);
    EXPECT_EQ(api().refresh(tokens.refresh).status, 400);
}

}  // namespace
}  // namespace quorvane::devserver::testing
