#pragma once
// Shared pieces of the credential store tests: a temporary folder for the
// plain preferences file, a keyring behind the secure-storage channel that a
// test can break or stall, and JWTs made to order.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "embedding/app/errors.h"
#include "embedding/app/fake_platform_channels.h"
#include "embedding/channel_names.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/file_preferences.h"
#include "memory_store.h"

namespace store_testing {

using Json = nlohmann::ordered_json;

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "cred-store-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
        path_ = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The keyring as the secure-storage plug-in answers it over its channel.
class FakeKeyring {
public:
    struct Call {
        std::string method;
        std::string key;
    };

    explicit FakeKeyring(embedding::FakePlatformChannels& channels) {
        channels.setAsyncMethodHandler(embedding::channels::kSecureStorage,
                                       [this](const std::string& method, const Json& args) {
                                           return answer(method, args);
                                       });
    }

    std::map<std::string, std::string> items;
    // Non-empty: every call fails with this code ("unavailable", "locked", ...).
    std::string failAll;
    // Keys whose writes or deletions fail.
    std::map<std::string, bool> failWrite, failDelete;
    // While set, calls wait until release().
    bool stall = false;
    // A read answers this instead of the stored value (a keyring that drops writes).
    std::function<std::optional<std::string>(const std::string& key)> readOverride;
    std::vector<Call> calls;

    std::size_t count(const std::string& method) const {
        std::size_t n = 0;
        for (const auto& c : calls) n += c.method == method;
        return n;
    }
    std::size_t stalledCalls() const { return stalled_.size(); }
    // Answers the stalled calls in the order they came.
    void release() {
        stall = false;
        auto waiting = std::move(stalled_);
        stalled_.clear();
        for (auto& w : waiting) w();
    }

private:
    platform::Future<Json> answer(const std::string& method, const Json& args) {
        std::string key = args.is_object() && args.contains("key") ? args["key"].get<std::string>() : "";
        calls.push_back({method, key});
        std::string value = args.is_object() && args.contains("value") ? args["value"].get<std::string>() : "";
        if (!stall) return run(method, key, value);
        platform::Promise<Json> later;
        stalled_.push_back([this, later, method, key, value]() mutable { run(method, key, value).forwardTo(later); });
        return later.future();
    }

    platform::Future<Json> run(const std::string& method, const std::string& key, const std::string& value) {
        auto fail = [](const std::string& code) {
            return platform::Future<Json>::failed(
                std::make_exception_ptr(embedding::PlatformError(code, "keyring says " + code)));
        };
        if (!failAll.empty()) return fail(failAll);
        if (method == "read") {
            std::optional<std::string> v;
            if (readOverride)
                v = readOverride(key);
            else if (auto it = items.find(key); it != items.end())
                v = it->second;
            return platform::makeReadyFuture(v ? Json{{"found", true}, {"value", *v}} : Json{{"found", false}});
        }
        if (method == "write") {
            if (failWrite[key]) return fail("failed");
            items[key] = value;
            return platform::makeReadyFuture(Json(nullptr));
        }
        if (method == "delete") {
            if (failDelete[key]) return fail("failed");
            items.erase(key);
            return platform::makeReadyFuture(Json(nullptr));
        }
        return fail("bad-method");
    }

    std::vector<std::function<void()>> stalled_;
};

inline std::string base64Url(const std::string& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(table[(buffer >> bits) & 0x3F]);
        }
    }
    if (bits > 0) out.push_back(table[(buffer << (6 - bits)) & 0x3F]);
    return out;
}

// An unsigned JWT with the given claims.
inline std::string jwt(const Json& claims) {
    return base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64Url(claims.dump()) + ".c2lnbmF0dXJl";
}

template <class T>
T settled(platform::TestEventLoop& loop, const platform::Future<T>& f) {
    loop.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f.get();
}

}  // namespace store_testing
