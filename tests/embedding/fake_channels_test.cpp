// The typed clients against fake channels, on the virtual-time loop.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "embedding/app/clients/file_selector_client.h"
#include "embedding/app/clients/screen_client.h"
#include "embedding/app/clients/secure_storage_client.h"
#include "embedding/app/clients/sound_client.h"
#include "embedding/app/clients/url_launcher_client.h"
#include "embedding/app/clients/window_manager_client.h"
#include "embedding/app/errors.h"
#include "embedding/app/fake_platform_channels.h"
#include "embedding/channel_names.h"
#include "platform/async/test_event_loop.h"

using embedding::Json;
namespace channels = embedding::channels;

namespace {

class FakeChannelsTest : public ::testing::Test {
protected:
    template <class T>
    T result(platform::Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        if constexpr (std::is_void_v<T>)
            f.get();
        else
            return f.get();
    }
    template <class T>
    std::string errorCode(platform::Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.hasError());
        try {
            f.get();
        } catch (const embedding::SecureStorageError& e) {
            return e.code();
        } catch (const embedding::MissingPluginError&) {
            return "missing-plugin";
        } catch (const embedding::PlatformError& e) {
            return "platform:" + e.code();
        }
        return "";
    }
    platform::TestEventLoop loop;
    embedding::FakePlatformChannels fake;
};

TEST_F(FakeChannelsTest, InstallsItselfAsTheProcessMessenger) {
    EXPECT_EQ(embedding::BinaryMessenger::instanceOrNull(), &fake);
}

TEST_F(FakeChannelsTest, UnansweredChannelIsMissingPlugin) {
    auto f = embedding::UrlLauncherClient().launch("https://example.org");
    EXPECT_EQ(errorCode(f), "missing-plugin");
    ASSERT_EQ(fake.calls(channels::kUrlLauncher).size(), 1u);
    EXPECT_EQ(fake.calls(channels::kUrlLauncher)[0].method, "launch");
    EXPECT_EQ((*fake.calls(channels::kUrlLauncher)[0].args)["url"], "https://example.org");
}

TEST_F(FakeChannelsTest, SecureStorageKeepsValueAbsentAndErrorApart) {
    fake.setMethodHandler(channels::kSecureStorage, [](const std::string& method, const Json& args) -> Json {
        if (method != "read") return Json();
        std::string key = args["key"];
        if (key == "present") return Json{{"found", true}, {"value", "s3cret"}};
        if (key == "empty") return Json{{"found", true}, {"value", ""}};
        if (key == "absent") return Json{{"found", false}};
        if (key == "locked") throw embedding::PlatformError("locked", "the keyring is locked");
        throw embedding::PlatformError("unavailable", "no keyring");
    });
    embedding::SecureStorageClient storage;
    EXPECT_EQ(result(storage.read("present")), std::optional<std::string>("s3cret"));
    EXPECT_EQ(result(storage.read("empty")), std::optional<std::string>(""));
    EXPECT_EQ(result(storage.read("absent")), std::nullopt);
    EXPECT_EQ(errorCode(storage.read("locked")), "locked");
    EXPECT_EQ(errorCode(storage.read("other")), "unavailable");
}

TEST_F(FakeChannelsTest, SecureStorageWithoutPluginIsUnavailable) {
    embedding::SecureStorageClient storage;
    EXPECT_EQ(errorCode(storage.read("k")), "unavailable");
    EXPECT_EQ(errorCode(storage.write("k", "v")), "unavailable");
    EXPECT_EQ(errorCode(storage.remove("k")), "unavailable");
    EXPECT_EQ(errorCode(storage.readAll()), "unavailable");
    EXPECT_FALSE(result(storage.isAvailable()));
}

TEST_F(FakeChannelsTest, SecureStorageSendsItsArguments) {
    std::map<std::string, std::string> store;
    fake.setMethodHandler(channels::kSecureStorage, [&](const std::string& method, const Json& args) -> Json {
        if (method == "write") store[args["key"]] = args["value"];
        if (method == "delete") store.erase(args["key"].get<std::string>());
        if (method == "readAll") return Json(store);
        if (method == "isAvailable") return true;
        return Json();
    });
    embedding::SecureStorageClient storage;
    result(storage.write("a", "1"));
    result(storage.write("b", "2"));
    result(storage.remove("a"));
    EXPECT_EQ(result(storage.readAll()), (std::map<std::string, std::string>{{"b", "2"}}));
    EXPECT_TRUE(result(storage.isAvailable()));
}

TEST_F(FakeChannelsTest, AsyncFakeAnswersWhenItsFutureCompletes) {
    platform::Promise<Json> answer;
    fake.setAsyncMethodHandler(channels::kWindowManager,
                               [&](const std::string&, const Json&) { return answer.future(); });
    auto f = embedding::WindowManagerClient().getSize();
    loop.runUntilIdle();
    EXPECT_FALSE(f.isReady());
    answer.setValue(Json{{"width", 1440}, {"height", 900}});
    EXPECT_EQ(result(f), (embedding::Size{1440, 900}));
}

TEST_F(FakeChannelsTest, WindowManagerEventsReachTheListener) {
    std::vector<embedding::WindowEvent> events;
    embedding::WindowManagerClient().setListener([&](embedding::WindowEvent e) { events.push_back(e); });
    ASSERT_TRUE(fake.hasAppHandler(channels::kWindowManager));
    for (const char* name : {"moved", "resized", "focus", "blur", "unknown"})
        result(fake.sendToApp(channels::kWindowManager, "event", Json{{"name", name}}));
    EXPECT_EQ(events, (std::vector<embedding::WindowEvent>{embedding::WindowEvent::moved, embedding::WindowEvent::resized,
                                                           embedding::WindowEvent::focused,
                                                           embedding::WindowEvent::blurred}));
}

TEST_F(FakeChannelsTest, SendToAppWithoutHandlerFails) {
    auto f = fake.sendToApp("test/none", "x", Json());
    EXPECT_EQ(errorCode(f), "missing-plugin");
}

TEST_F(FakeChannelsTest, ScreenDisplaysAreDecoded) {
    fake.setMethodHandler(channels::kScreen, [](const std::string& method, const Json&) -> Json {
        Json d{{"id", "0"},
               {"name", "DP-1"},
               {"bounds", {{"x", 0}, {"y", 0}, {"width", 2560}, {"height", 1440}}},
               {"workArea", {{"x", 0}, {"y", 32}, {"width", 2560}, {"height", 1408}}},
               {"scaleFactor", 2},
               {"primary", true}};
        if (method == "getAllDisplays") return Json::array({d});
        if (method == "getPrimaryDisplay") return d;
        return Json{{"x", 10}, {"y", 20}};
    });
    embedding::ScreenClient screen;
    auto all = result(screen.allDisplays());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "DP-1");
    EXPECT_EQ(all[0].workArea, (embedding::Rect{0, 32, 2560, 1408}));
    EXPECT_EQ(all[0].scaleFactor, 2);
    EXPECT_TRUE(result(screen.primaryDisplay()).primary);
    EXPECT_EQ(result(screen.cursorScreenPoint()), (embedding::Point{10, 20}));
}

TEST_F(FakeChannelsTest, FileSelectorSendsOptionsAndReadsPaths) {
    fake.setMethodHandler(channels::kFileSelector, [](const std::string& method, const Json& args) -> Json {
        if (method == "openFiles") return Json::array({"/tmp/a.png", "/tmp/b.png"});
        if (method == "getSavePath") return args["suggestedName"] == "none" ? Json() : Json("/tmp/out.md");
        return Json();
    });
    embedding::FileSelectorClient selector;
    embedding::OpenFileOptions open;
    open.multiple = true;
    open.typeGroups.push_back({"Images", {"png", "jpg"}, {"image/png"}});
    EXPECT_EQ(result(selector.openFiles(open)), (std::vector<std::string>{"/tmp/a.png", "/tmp/b.png"}));
    const auto& call = fake.calls(channels::kFileSelector).back();
    EXPECT_EQ((*call.args)["typeGroups"][0]["extensions"], Json::array({"png", "jpg"}));
    EXPECT_EQ((*call.args)["multiple"], true);

    embedding::SaveFileOptions save;
    save.suggestedName = "note.md";
    EXPECT_EQ(result(selector.getSavePath(save)), std::optional<std::string>("/tmp/out.md"));
    save.suggestedName = "none";
    EXPECT_EQ(result(selector.getSavePath(save)), std::nullopt);
    EXPECT_EQ(result(selector.getDirectoryPath({})), std::nullopt);
}

TEST_F(FakeChannelsTest, SoundFinishedEventsAndPlayIds) {
    fake.setMethodHandler(channels::kSound, [](const std::string& method, const Json&) -> Json {
        if (method == "play") return Json{{"id", 7}};
        return Json();
    });
    embedding::SoundClient sound;
    std::vector<std::pair<int, std::string>> finished;
    sound.setOnFinished([&](int id, const std::string& error) { finished.emplace_back(id, error); });
    EXPECT_EQ(result(sound.play("/tmp/ding.wav", 0.5)), 7);
    EXPECT_EQ((*fake.calls(channels::kSound)[0].args)["volume"], 0.5);
    result(fake.sendToApp(channels::kSound, "finished", Json{{"id", 7}}));
    result(fake.sendToApp(channels::kSound, "finished", Json{{"id", 8}, {"error", "no device"}}));
    EXPECT_EQ(finished, (std::vector<std::pair<int, std::string>>{{7, ""}, {8, "no device"}}));
}

}  // namespace
