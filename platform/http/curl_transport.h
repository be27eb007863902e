#pragma once
// The wire under Vexo: libcurl's multi interface on one I/O thread. Only the
// HTTP layer itself uses this header.
//
// Events of a transfer are posted to the loop that started it; the loop side
// counts the transfer as external work until its last event is posted or it
// is aborted, so test loops wait for it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/event_loop.h"
#include "platform/http/headers.h"
#include "platform/http/request_options.h"
#include "platform/http/response.h"

namespace platform::http_detail {

enum class TransferFailure {
    none,
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    connectionError,
    unknown,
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
    std::vector<std::string> headerLines;  // "Name: value"
    enum class Body { none, memory, file, multipart } body = Body::none;
    std::string memoryBody;
    std::string filePath;
    std::vector<TransferPart> parts;
    std::int64_t connectTimeoutMs = 0;  // 0: no limit
    std::int64_t sendTimeoutMs = 0;
    std::int64_t receiveTimeoutMs = 0;
    bool followRedirects = true;
    int maxRedirects = 5;
    ResponseType responseType = ResponseType::json;
    bool wantProgress = false;
    std::string trustedRootsFile;
};

struct HeadEvent {
    int status = 0;
    std::string statusMessage;
    Headers headers;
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
};

// Receives a transfer's events on the loop thread.
class TransferSink {
public:
    virtual ~TransferSink();
    virtual void onHead(HeadEvent event) = 0;        // stream mode: the final headers are in
    virtual void onChunk(std::string chunk) = 0;     // stream mode: body bytes
    virtual void onProgress(std::int64_t sent, std::int64_t sendTotal, std::int64_t received,
                            std::int64_t receiveTotal) = 0;
    virtual void onDone(DoneEvent event) = 0;        // the last event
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

    // Loop thread: starts a transfer whose events go to `sink` on `loop`.
    std::shared_ptr<TransferHandle> start(TransferSpec spec, EventLoop& loop, std::weak_ptr<TransferSink> sink);

    struct Impl;

private:
    CurlTransport();
    std::unique_ptr<Impl> impl_;
};

// How a buffered body is handed to callers for a response type.
ResponseData decodeBody(ResponseType type, const std::string& contentType, std::string body);

}  // namespace platform::http_detail
