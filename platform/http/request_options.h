#pragma once
// What a request is made of: the client's base options, a call's own options
// and the merged RequestOptions that travel through the interceptors.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/async/cancel_token.h"
#include "platform/async/event_loop.h"
#include "platform/http/headers.h"
#include "platform/http/wire_options.h"

namespace platform {

// Query values in order; a key with several values is sent once per value.
using QueryParameters = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Per-request values kept with the request through every retry and replay.
using ExtraValue = std::variant<bool, std::int64_t, double, std::string>;
using Extras = std::map<std::string, ExtraValue>;
std::optional<bool> extraBool(const Extras& extras, const std::string& key);
std::optional<std::int64_t> extraInt(const Extras& extras, const std::string& key);
std::optional<std::string> extraString(const Extras& extras, const std::string& key);

// Upload or download progress: bytes so far and the total (-1 when unknown).
using ProgressCallback = std::function<void(std::int64_t count, std::int64_t total)>;

// Status rule: true when a status counts as a valid answer.
using ValidateStatus = std::function<bool(int status)>;

enum class ResponseType {
    json,    // decoded when the answer says it is JSON; text otherwise
    text,
    bytes,
    stream,  // the answer resolves once its headers are in; the body follows as chunks
};

// A multipart/form-data body.
class FormData {
public:
    struct Part {
        std::string name;
        std::string value;        // field value, or the bytes of an in-memory file
        std::string filePath;     // a file streamed from disk when not empty
        std::string filename;     // set for file parts
        std::string contentType;  // of a file part; empty: chosen by the transport
    };
    void addField(std::string name, std::string value);
    void addFile(std::string name, std::string filePath, std::string filename, std::string contentType = {});
    void addBytes(std::string name, std::string bytes, std::string filename, std::string contentType = {});
    const std::vector<Part>& parts() const { return parts_; }

private:
    std::vector<Part> parts_;
};

// A body streamed from a file on disk.
struct FileBody {
    std::string path;
};

// A request body: nothing, JSON, text, bytes, multipart or a file.
class RequestData {
public:
    enum class Kind { none, json, text, bytes, form, file };

    RequestData() = default;
    RequestData(const nlohmann::ordered_json& json);  // NOLINT(google-explicit-constructor)
    static RequestData json(const nlohmann::ordered_json& value);
    static RequestData text(std::string value);
    static RequestData bytes(std::vector<std::uint8_t> value);
    // Bytes the caller holds on to as well: shared, not copied.
    static RequestData bytes(std::shared_ptr<const std::vector<std::uint8_t>> value);
    static RequestData form(FormData value);
    static RequestData file(FileBody value);

    Kind kind() const;
    bool isNone() const { return kind() == Kind::none; }
    // The JSON value, or null when the body is not JSON.
    const nlohmann::ordered_json* jsonValue() const;
    const std::string* textValue() const;
    const std::vector<std::uint8_t>* bytesValue() const;
    // The same bytes, shared (the wire sends them without a copy).
    std::shared_ptr<const std::vector<std::uint8_t>> sharedBytes() const;
    const FormData* formValue() const;
    const FileBody* fileValue() const;

private:
    // Bodies that can be large are shared: the options are copied at every
    // step of an interceptor chain, and a photo's megabytes must not be.
    std::variant<std::monostate, std::shared_ptr<const nlohmann::ordered_json>, std::string,
                 std::shared_ptr<const std::vector<std::uint8_t>>, std::shared_ptr<const FormData>, FileBody>
        value_;
};

// Zero means no limit. Connect covers name lookup, TCP and TLS; send and
// receive are limits on inactivity, not on the whole transfer.
struct Timeouts {
    Duration connect{0};
    Duration send{0};
    Duration receive{0};
};

// The client's defaults.
struct BaseOptions {
    std::string baseUrl;
    Headers headers;
    Timeouts timeouts;
    ValidateStatus validateStatus;  // empty: 200..299
    ResponseType responseType = ResponseType::json;
    // Off unless a client asks: a followed hop re-sends what the request
    // carries.
    bool followRedirects = false;
    int maxRedirects = 5;
    Extras extra;
    // A PEM file of extra trusted roots, added to the system's.
    std::string trustedRootsFile;
    WireOptions wire;
};

// A call's own choices; what is not given comes from the client.
struct Options {
    std::optional<std::string> method;
    Headers headers;  // merged over the client's
    Extras extra;     // merged over the client's
    std::optional<ResponseType> responseType;
    ValidateStatus validateStatus;
    std::optional<Duration> connectTimeout;
    std::optional<Duration> sendTimeout;
    std::optional<Duration> receiveTimeout;
    std::optional<bool> followRedirects;
    std::optional<int> maxRedirects;
    std::optional<std::string> contentType;
    // Over the client's wire options.
    std::optional<std::int64_t> maxBodyBytes;
    std::string downloadPath;
    std::shared_ptr<StreamFlow> flow;
    // Checked together with the client's: a hop passes both.
    RedirectRule redirectRule;
};

// A request as it travels through the interceptors and to the wire.
struct RequestOptions {
    std::string method = "GET";
    std::string baseUrl;
    std::string path;  // relative to baseUrl, or an absolute http(s) URL
    QueryParameters queryParameters;
    RequestData data;
    Headers headers;
    Extras extra;
    ResponseType responseType = ResponseType::json;
    ValidateStatus validateStatus;
    Timeouts timeouts;
    bool followRedirects = false;
    int maxRedirects = 5;
    std::optional<CancelToken> cancelToken;
    ProgressCallback onSendProgress;
    ProgressCallback onReceiveProgress;
    std::string trustedRootsFile;
    WireOptions wire;

    // Base URL, path and query, encoded.
    std::string uri() const;
    bool isStatusValid(int status) const;
    std::optional<std::string> contentType() const { return headers.value("Content-Type"); }
    void setContentType(std::string_view value) { headers.assign("Content-Type", value); }
};

}  // namespace platform
