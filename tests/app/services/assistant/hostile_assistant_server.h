#pragma once
// A hostile assistant backend on loopback, for the tests and the benchmark
// of the answer's bounds: the chat stream sends a line that never ends
// (200 MB without a line feed), one token frame of 100 MB, or an answer
// that never ends (a first token, then tokens for ever); the session list
// is a page of 100 MB. It counts what it wrote and notes when the client
// went away.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "app/services/assistant/veska_stream.h"

namespace assistant_test {

enum class Hostility { endlessLine, hugeFrame, neverEnds, hugePage };

class HostileAssistantServer {
public:
    static constexpr std::int64_t kMiB = 1024 * 1024;

    explicit HostileAssistantServer(Hostility kind) : kind_(kind) {
        server_.Post(quorvane::kVeskaChatStreamPath, [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "text/event-stream", [this](std::size_t, httplib::DataSink& sink) { return write(sink); },
                [this](bool) { closed = true; });
        });
        server_.Get("/ai/chat/sessions", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/json", [this](std::size_t, httplib::DataSink& sink) { return write(sink); },
                [this](bool) { closed = true; });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~HostileAssistantServer() {
        server_.stop();
        thread_.join();
    }
    HostileAssistantServer(const HostileAssistantServer&) = delete;
    HostileAssistantServer& operator=(const HostileAssistantServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // The first token of an answer that never ends.
    static constexpr const char* kFirstToken = "begun";

    std::atomic<std::int64_t> written{0};
    std::atomic<bool> closed{false};

private:
    bool put(httplib::DataSink& sink, const std::string& bytes) {
        if (!sink.write(bytes.data(), bytes.size())) return false;
        written += static_cast<std::int64_t>(bytes.size());
        return true;
    }
    bool write(httplib::DataSink& sink) {
        static const std::string filler(64 * 1024, 'x');
        switch (kind_) {
            case Hostility::endlessLine:
                if (written == 0) return put(sink, "data: {\"type\":\"token\",\"content\":\"");
                return written < 200 * kMiB && put(sink, filler);
            case Hostility::hugeFrame:
                if (written == 0) return put(sink, "data: {\"type\":\"token\",\"content\":\"");
                if (written > 100 * kMiB) {
                    put(sink, "\"}\n\n");
                    sink.done();
                    return true;
                }
                return put(sink, filler);
            case Hostility::neverEnds:
                if (written == 0) return put(sink, std::string("data: {\"type\":\"token\",\"content\":\"") + kFirstToken + "\"}\n\n");
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                return put(sink, "data: {\"type\":\"token\",\"content\":\" and so on\"}\n\n");
            case Hostility::hugePage: {
                if (written == 0) return put(sink, "{\"sessions\":[");
                if (written > 100 * kMiB) {
                    put(sink, "{\"id\":\"last\"}]}");
                    sink.done();
                    return true;
                }
                std::string sessions;
                for (int i = 0; i < 512; ++i) sessions += "{\"id\":\"s\",\"title\":\"" + std::string(100, 't') + "\"},";
                return put(sink, sessions);
            }
        }
        return false;
    }

    Hostility kind_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace assistant_test
