#pragma once
// The event model of the error-reporting client: what a captured failure,
// message, user-feedback note or transaction is made of before it is
// serialised. Everything the client collects lives here so that the hooks can
// rebuild an event field by field.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/async/event_loop.h"
#include "platform/sentry/value.h"

namespace platform::sentry {

enum class Level { debug, info, warning, error, fatal };
const char* toString(Level level);

// Tags and other text maps, in insertion order.
using StringMap = std::vector<std::pair<std::string, std::string>>;
void setEntry(StringMap& map, std::string key, std::string value);
const std::string* findEntry(const StringMap& map, const std::string& key);

struct Breadcrumb {
    std::optional<std::string> message;
    std::optional<std::string> category;
    std::optional<std::string> type;
    std::optional<Level> level;
    WallTime timestamp{};
    std::optional<ValueMap> data;
};

struct User {
    std::optional<std::string> id;
    std::optional<std::string> username;
    std::optional<std::string> email;
    std::optional<std::string> ipAddress;
    std::optional<std::string> name;
    std::optional<ValueMap> data;
};

struct StackFrame {
    std::optional<std::string> fileName;
    std::optional<std::string> function;
    std::optional<std::string> module;
    std::optional<std::string> package;
    std::optional<std::string> platform;
    std::optional<std::string> absPath;
    std::optional<std::int64_t> lineNo;
    std::optional<std::int64_t> colNo;
    std::optional<bool> inApp;
    std::optional<bool> native;
    std::optional<std::string> instructionAddr;
    std::optional<std::string> symbolAddr;
    std::optional<std::string> imageAddr;
    std::optional<std::pair<std::int64_t, std::int64_t>> framesOmitted;
    std::vector<std::string> preContext;
    std::optional<std::string> contextLine;
    std::vector<std::string> postContext;
    std::optional<ValueMap> vars;
};

// Frames ordered as Sentry wants them: the oldest call first, the crashing
// frame last.
struct StackTrace {
    std::vector<StackFrame> frames;
    std::optional<bool> snapshot;
    std::optional<ValueMap> registers;
    std::optional<std::string> lang;
};

struct Mechanism {
    std::string type = "generic";
    std::optional<bool> handled;
    std::optional<std::string> description;
    std::optional<std::string> helpLink;
    std::optional<bool> synthetic;
    std::optional<bool> isExceptionGroup;
    std::optional<std::int64_t> exceptionId;
    std::optional<std::int64_t> parentId;
    std::optional<std::string> source;
    std::optional<ValueMap> meta;
    std::optional<ValueMap> data;
};

struct SentryException {
    std::optional<std::string> type;
    std::optional<std::string> value;
    std::optional<std::string> module;
    std::optional<std::int64_t> threadId;
    std::optional<StackTrace> stackTrace;
    std::optional<Mechanism> mechanism;
    // The error object this entry describes; never serialised.
    std::exception_ptr throwable;
};

struct DebugImage {
    std::string type = "elf";
    std::optional<std::string> codeFile;
    std::optional<std::string> debugFile;
    std::optional<std::string> debugId;
    std::optional<std::string> codeId;
    std::optional<std::string> imageAddr;
    std::optional<std::int64_t> imageSize;
    std::optional<std::string> arch;
};

struct DebugMeta {
    std::vector<DebugImage> images;
};

struct SdkPackage {
    std::string name;
    std::string version;
};

struct SdkInfo {
    std::string name;
    std::string version;
    std::vector<std::string> integrations;
    std::vector<SdkPackage> packages;
};

// The developer's words of a message, chosen from the code: a string literal
// (the constructor accepts nothing built at run time), optionally followed by
// one identifier the code names ("session purge step failed: " and a step).
class MessageTemplate {
public:
    static constexpr std::size_t kMaxIdentifier = 64;

    consteval MessageTemplate(const char* literal) : literal_(literal) {}  // NOLINT(google-explicit-constructor)
    // Nothing when `identifier` is not 1 to 64 letters, digits and "_",
    // starting with a letter.
    static std::optional<MessageTemplate> withIdentifier(MessageTemplate literal, std::string_view identifier);
    std::string text() const { return std::string(literal_) + std::string(identifier_, identifierLength_); }

private:
    const char* literal_;
    char identifier_[kMaxIdentifier] = {};
    std::size_t identifierLength_ = 0;
};

struct Message {
    std::optional<std::string> formatted;
    // The developer's text, with "%s" where each parameter goes.
    std::optional<MessageTemplate> templateText;
    std::vector<std::string> params;
};

struct DeviceContext {
    std::optional<std::string> name;
    std::optional<std::string> family;
    std::optional<std::string> model;
    std::optional<std::string> arch;
    std::optional<std::int64_t> memorySize;
    std::optional<std::int64_t> processorCount;
    std::optional<bool> simulator;
};

struct OsContext {
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> build;
    std::optional<std::string> kernelVersion;
    std::optional<std::string> rawDescription;
    std::optional<std::string> hostName;
};

struct AppContext {
    std::optional<std::string> appName;
    std::optional<std::string> appVersion;
    std::optional<std::string> appBuild;
    std::optional<std::string> appIdentifier;
    std::optional<WallTime> startTime;
    std::optional<bool> inForeground;
};

struct RuntimeContext {
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> rawDescription;
};

struct TraceContext {
    std::string traceId;
    std::string spanId;
    std::optional<std::string> parentSpanId;
    std::optional<std::string> op;
    std::optional<std::string> description;
    std::optional<std::string> status;
    std::optional<std::string> origin;
    std::optional<bool> sampled;
    std::optional<ValueMap> data;
};

struct FeedbackContext {
    std::string message;
    std::optional<std::string> contactEmail;
    std::optional<std::string> name;
    std::optional<std::string> url;
    std::optional<std::string> associatedEventId;
};

struct Contexts {
    std::optional<DeviceContext> device;
    std::optional<OsContext> os;
    std::optional<AppContext> app;
    std::vector<RuntimeContext> runtimes;
    std::optional<TraceContext> trace;
    std::optional<FeedbackContext> feedback;
    // Contexts of other names, as set by callers.
    ValueMap other;
};

struct Request {
    std::optional<std::string> url;
    std::optional<std::string> method;
    std::optional<std::string> queryString;
    std::optional<std::string> data;
    std::optional<std::string> cookies;
    StringMap headers;
};

struct SentryEvent {
    std::string eventId;  // 32 lower-case hex digits
    WallTime timestamp{};
    std::optional<Level> level;
    std::vector<std::string> fingerprint;
    std::optional<SdkInfo> sdk;
    std::optional<DebugMeta> debugMeta;
    std::optional<std::string> platform;
    std::optional<std::string> release;
    std::optional<std::string> dist;
    std::optional<std::string> environment;
    std::optional<std::string> type;  // none for errors; "transaction", "feedback"
    std::optional<Message> message;
    std::optional<std::string> transaction;
    std::vector<SentryException> exceptions;
    StringMap tags;
    std::vector<Breadcrumb> breadcrumbs;
    std::optional<User> user;
    Contexts contexts;
    std::optional<std::string> serverName;
    std::optional<std::string> logger;
    std::optional<std::string> culprit;
    ValueMap extra;
    StringMap modules;
    std::optional<Request> request;
    // The error object the event was captured from; never serialised.
    std::exception_ptr throwable;
};

struct Span {
    std::string traceId;
    std::string spanId;
    std::optional<std::string> parentSpanId;
    std::optional<std::string> op;
    std::optional<std::string> description;
    std::optional<std::string> status;
    std::optional<std::string> origin;
    WallTime startTimestamp{};
    std::optional<WallTime> timestamp;
    ValueMap data;
    StringMap tags;
};

// A finished performance transaction: an event of type "transaction" with
// its start time and child spans.
struct SentryTransaction : SentryEvent {
    WallTime startTimestamp{};
    std::vector<Span> spans;
    std::optional<std::string> transactionSource;  // "route", "custom", ...
    ValueMap measurements;
};

// The per-capture side channel: reaches the hooks, never leaves the device.
struct Attachment {
    std::string filename;
    std::string contentType;
    std::string bytes;
};

struct Hint {
    ValueMap entries;
    std::vector<Attachment> attachments;

    Hint() = default;
    explicit Hint(ValueMap e) : entries(std::move(e)) {}
    static Hint withMap(ValueMap e) { return Hint(std::move(e)); }
    void set(std::string key, Value value) { entries.set(std::move(key), std::move(value)); }
    const Value* get(const std::string& key) const { return entries.find(key); }
    void clear() {
        entries.clear();
        attachments.clear();
    }
    bool empty() const { return entries.empty() && attachments.empty(); }
};

}  // namespace platform::sentry
