#pragma once
// The wire under Vexo: libcurl's multi interface. Small requests run on the
// thread of the loop that starts them, over the loop's descriptor watches;
// downloads, file and large bodies, uploads with progress and streams run on
// one I/O thread. Only the HTTP layer itself uses this header.
//
// Events of a transfer are queued on the loop that started it; the loop side
// counts the transfer as external work until its last event is queued or it
// is aborted, so test loops wait for it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/event_loop.h"
#include "platform/http/headers.h"
#include "platform/http/request_options.h"
#include "platform/http/response.h"
#include "platform/http/stream_flow.h"

namespace platform::http_detail {

enum class TransferFailure {
    none,
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    connectionError,
    unknown,
    bodyTooLarge,
    redirectRefused,  // a hop failed the redirect rules; the 3xx is the answer
};

struct TransferPart {
    std::string name;
    std::string value;
    std::string filePath;
    std::string filename;
    std::string contentType;
    bool isFile = false;
};

struct TransferSpec {
    std::string method = "GET";
    std::string url;
    // "Name: value" lines, each ending in a NUL, in one buffer: a request's
    // handful of fields cost one allocation.
    struct HeaderLines {
        std::string buffer;
        void reserve(std::size_t n) { buffer.reserve(n); }
        void add(std::string_view line) {
            buffer.append(line);
            buffer.push_back('\0');
        }
        template <class F>
        void forEach(F f) const {
            for (std::size_t at = 0; at < buffer.size(); at = buffer.find('\0', at) + 1) f(buffer.c_str() + at);
        }
    } headerLines;
    enum class Body { none, memory, file, multipart } body = Body::none;
    std::string memoryBody;
    // A bytes body, shared with the request rather than copied (a photo's
    // megabytes); when set it is sent instead of memoryBody.
    std::shared_ptr<const std::vector<std::uint8_t>> sharedBody;
    const char* memoryData() const {
        return sharedBody ? reinterpret_cast<const char*>(sharedBody->data()) : memoryBody.data();
    }
    std::size_t memorySize() const { return sharedBody ? sharedBody->size() : memoryBody.size(); }
    std::string filePath;
    std::vector<TransferPart> parts;
    std::int64_t connectTimeoutMs = 0;  // 0: no limit
    std::int64_t sendTimeoutMs = 0;
    std::int64_t receiveTimeoutMs = 0;
    bool followRedirects = false;
    int maxRedirects = 5;
    // The request carries a body or a credential: hops stay on its origin.
    bool sameOriginHops = false;
    RedirectRule redirectRule;
    ResponseType responseType = ResponseType::json;
    bool wantProgress = false;
    std::string trustedRootsFile;
    bool plainHeaders = false;
    bool httpsOnly = false;
    std::vector<std::string> hostMappings;
    std::int64_t maxBodyBytes = 0;  // 0: no cap
    std::string downloadPath;
    std::shared_ptr<StreamFlow> flow;  // stream mode only
};

// A finished download in its temporary file: moved into place by commit(),
// removed when dropped without.
class DownloadedFile {
public:
    DownloadedFile(std::string target, std::string temp) : target_(std::move(target)), temp_(std::move(temp)) {}
    ~DownloadedFile();
    DownloadedFile(const DownloadedFile&) = delete;
    DownloadedFile& operator=(const DownloadedFile&) = delete;
    // False, with the reason, when the file cannot be moved into place.
    bool commit(std::string& error);
    const std::string& target() const { return target_; }
    const std::string& temp() const { return temp_; }

private:
    std::string target_;
    std::string temp_;
    bool committed_ = false;
};

// The transport's side of a StreamFlow.
struct FlowAccess {
    static void setStop(StreamFlow& flow, std::function<void(const std::string&)> stop) {
        flow.stop_ = std::move(stop);
    }
    // A new transfer takes the flow over: nothing of an earlier one counts.
    static void setWake(StreamFlow& flow, std::function<void()> wake) {
        flow.wake_ = std::move(wake);
        flow.outstanding_.store(0);
        flow.wirePaused_.store(false);
    }
    // I/O thread: true when the wire must pause now.
    static bool pauseNow(StreamFlow& flow);
    // I/O thread: true when a paused wire may go on.
    static bool resumeNow(StreamFlow& flow);
    static void delivered(StreamFlow& flow, std::size_t bytes) {
        flow.outstanding_.fetch_add(static_cast<std::int64_t>(bytes));
    }
};

struct HeadEvent {
    int status = 0;
    std::string statusMessage;
    Headers headers;
    ConnectionInfo connection;
};

struct DoneEvent {
    TransferFailure failure = TransferFailure::none;
    std::string errorMessage;
    int status = 0;
    std::string statusMessage;
    Headers headers;
    std::vector<RedirectRecord> redirects;
    std::string realUri;
    ResponseData data;  // decoded body; none in stream mode
    ConnectionInfo connection;
    std::shared_ptr<DownloadedFile> download;  // a 2xx body written to a file
};

// Receives a transfer's events on the loop thread.
class TransferSink {
public:
    virtual ~TransferSink();
    virtual void onHead(HeadEvent event) = 0;        // stream mode: the final headers are in
    virtual void onChunk(std::string chunk) = 0;     // stream mode: body bytes
    virtual void onProgress(std::int64_t sent, std::int64_t sendTotal, std::int64_t received,
                            std::int64_t receiveTotal) = 0;
    virtual void onDone(DoneEvent&& event) = 0;      // the last event
};

class TransferHandle {
public:
    struct Channel;
    TransferHandle(std::shared_ptr<Channel> channel, std::uint64_t id) : channel_(std::move(channel)), id_(id) {}
    // Loop thread: stops the transfer; no further events arrive.
    void abort();

private:
    std::shared_ptr<Channel> channel_;
    std::uint64_t id_;
};

class CurlTransport {
public:
    static CurlTransport& instance();
    ~CurlTransport();

    // Loop thread: starts a transfer whose events go to `sink` on `loop`;
    // the transfer takes the spec over.
    TransferHandle start(TransferSpec&& spec, EventLoop& loop, std::weak_ptr<TransferSink> sink);

    struct Impl;

private:
    CurlTransport();
    std::unique_ptr<Impl> impl_;
};

// The answer's first Content-Type, or an empty text.
const std::string& contentTypeOf(const Headers& headers);
// How a buffered body is handed to callers for a response type.
ResponseData decodeBody(ResponseType type, const std::string& contentType, std::string body);

}  // namespace platform::http_detail
