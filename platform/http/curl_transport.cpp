#include "platform/async/call_context.h"
#include "platform/base/ascii.h"
#include "platform/http/curl_setup.h"
#include "platform/http/curl_transport.h"
#include "platform/http/json_body.h"
#include "platform/http/url.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::http_detail {

using Clock = std::chrono::steady_clock;

TransferSink::~TransferSink() = default;

DownloadedFile::~DownloadedFile() {
    if (!committed_) ::unlink(temp_.c_str());
}

bool DownloadedFile::commit(std::string& error) {
    if (committed_) return true;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = "the download could not be moved into place";
        return false;
    }
    committed_ = true;
    return true;
}

bool FlowAccess::pauseNow(StreamFlow& flow) {
    if (!flow.mustWait()) return false;
    // Marked first, looked at again after: the loop side wakes a wire it
    // sees marked, so a catch-up in between is never missed.
    flow.wirePaused_.store(true);
    if (flow.mustWait()) {
        flow.pauses_.fetch_add(1);
        return true;
    }
    flow.wirePaused_.store(false);
    return false;
}

bool FlowAccess::resumeNow(StreamFlow& flow) {
    if (flow.mustWait()) return false;
    flow.wirePaused_.store(false);
    flow.resumes_.fetch_add(1);
    return true;
}

struct LoopWire;

// Shared by the loop side and the I/O thread. While `loop` is set the I/O
// thread may post to it; whoever clears it ends the external work.
struct TransferHandle::Channel {
    std::mutex mutex;
    EventLoop* loop = nullptr;
    std::weak_ptr<TransferSink> sink;
    CurlTransport::Impl* transport = nullptr;
    // Set when the wire runs on the loop's own thread.
    LoopWire* wire = nullptr;
    // While paused for its reader the transfer waits on the loop, not the
    // loop on it: it is not counted as external work then.
    bool released = false;
    // Streamed body bytes posted to the loop and not yet taken there; bytes
    // that arrive meanwhile join them rather than costing a post each.
    std::shared_ptr<std::string> pendingChunk;
    // Progress posted to the loop and not yet taken there: later figures
    // replace it rather than costing a post each (libcurl reports every
    // buffer it sends).
    struct Progress {
        std::int64_t sent = 0, sendTotal = 0, received = 0, receiveTotal = 0;
    };
    std::optional<Progress> pendingProgress;

    // I/O thread, on a pause.
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        if (!loop || released) return;
        released = true;
        loop->endExternalWork();
    }
    // Loop thread, before asking the wire to go on.
    void reclaim() {
        std::lock_guard<std::mutex> lock(mutex);
        if (!loop || !released) return;
        released = false;
        loop->beginExternalWork();
    }
    // Under the mutex, with `loop` set: queues an event on the loop.
    void deliver(Task task) {
        if (wire)
            loop->post(std::move(task));
        else
            loop->postFromThread(std::move(task));
    }
    // Whoever clears `loop` ends the work unless a pause already did.
    void endWork(EventLoop* l) {
        if (!released) l->endExternalWork();
        released = false;
    }
};

namespace {

bool isJsonContentType(const std::string& contentType) {
    std::string_view mime(contentType);
    mime = mime.substr(0, mime.find(';'));
    while (!mime.empty() && mime.back() == ' ') mime.remove_suffix(1);
    while (!mime.empty() && mime.front() == ' ') mime.remove_prefix(1);
    return Headers::nameEquals(mime, "application/json") || Headers::nameEquals(mime, "text/json") ||
           (mime.size() > 5 && Headers::nameEquals(mime.substr(mime.size() - 5), "+json"));
}

std::string_view trimmedView(std::string_view text) {
    std::size_t from = 0;
    std::size_t to = text.size();
    while (from < to && isAsciiSpace(text[from])) ++from;
    while (to > from && isAsciiSpace(text[to - 1])) --to;
    return text.substr(from, to - from);
}

enum class Phase { connecting, sending, receiving };

// What a plain GET sets on its handle besides its own address, header list
// and callbacks' data. A handle kept unreset after one goes on to a next GET
// of the same profile with only those set again, as a caller of
// curl_easy_perform reuses its handle.
struct HandleProfile {
    bool https = false;
    bool httpsOnly = false;
    bool plainHeaders = false;
    bool followRedirects = false;
    int maxRedirects = 0;
    std::int64_t connectTimeoutMs = 0;
    bool operator==(const HandleProfile&) const = default;

    // None for a transfer that sets more (a body, a method of its own,
    // resolved hosts, its own roots).
    static std::optional<HandleProfile> of(const TransferSpec& s) {
        if (s.method != "GET" || s.body != TransferSpec::Body::none || !s.hostMappings.empty() ||
            !s.trustedRootsFile.empty())
            return std::nullopt;
        return HandleProfile{s.url.rfind("https://", 0) == 0, s.httpsOnly, s.plainHeaders, s.followRedirects,
                             s.maxRedirects, s.connectTimeoutMs};
    }
};

struct Transfer {
    Transfer(std::uint64_t transferId, TransferSpec&& given, std::shared_ptr<TransferHandle::Channel> ch)
        : id(transferId), spec(std::move(given)), channel(std::move(ch)) {}

    std::uint64_t id = 0;
    CURL* easy = nullptr;
    // What the handle was last set up with when kept unreset.
    std::optional<HandleProfile> kept;
    // Set up by an earlier transfer of the same profile and used as it is.
    bool handleKept = false;
    curl_slist* headerList = nullptr;
    curl_slist* resolveList = nullptr;
    curl_mime* mime = nullptr;
    std::FILE* file = nullptr;
    TransferSpec spec;
    std::shared_ptr<TransferHandle::Channel> channel;
    char errorBuffer[CURL_ERROR_SIZE] = {0};

    Phase phase = Phase::connecting;
    bool hasBody = false;
    bool uploadDone = false;
    // Set by the callbacks as bytes move; the inactivity check turns it into
    // a time, reading the clock once rather than on every header line.
    bool active = true;
    Clock::time_point lastActivity;
    curl_off_t lastUp = -1, lastDown = -1, lastUpTotal = -1, lastDownTotal = -1;

    // The header block being read.
    int status = 0;
    std::string statusMessage;
    Headers headers;
    bool headDelivered = false;
    std::vector<RedirectRecord> redirects;
    std::string body;
    std::string method;

    std::int64_t bodyBytes = 0;
    // Set by a callback that stopped the transfer itself.
    TransferFailure localFailure = TransferFailure::none;
    std::string localMessage;
    bool paused = false;  // by back-pressure
    int downloadFd = -1;
    std::shared_ptr<DownloadedFile> download;  // removes the file unless handed on

    ~Transfer() {
        if (downloadFd >= 0) ::close(downloadFd);
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
        if (resolveList) curl_slist_free_all(resolveList);
        if (mime) curl_mime_free(mime);
        if (file) std::fclose(file);
    }

    void touch() { active = true; }

    void fail(TransferFailure failure, std::string message) {
        if (localFailure != TransferFailure::none) return;
        localFailure = failure;
        localMessage = std::move(message);
    }
};

ConnectionInfo connectionOf(CURL* easy) {
    ConnectionInfo info;
    long version = 0;
    if (curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version) == CURLE_OK) {
        switch (version) {
            case CURL_HTTP_VERSION_1_0: info.httpVersion = "1.0"; break;
            case CURL_HTTP_VERSION_1_1: info.httpVersion = "1.1"; break;
            case CURL_HTTP_VERSION_2_0: info.httpVersion = "2"; break;
            case CURL_HTTP_VERSION_3: info.httpVersion = "3"; break;
            default: break;
        }
    }
    long port = 0;
    if (curl_easy_getinfo(easy, CURLINFO_LOCAL_PORT, &port) == CURLE_OK) info.localPort = static_cast<int>(port);
    return info;
}

// A temporary file beside `target`, created 0600 under a name of ours.
int createTempBeside(const std::string& target, std::string& tempPath) {
    auto slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = dir + (dir == "/" ? "" : "/") + "." + name + ".part-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    ::fchmod(fd, 0600);
    tempPath.assign(buffer.data());
    return fd;
}

bool writeAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

// What a transfer does, whichever thread drives its wire.
struct WireOps {
    // Posts an event when the loop side still listens.
    template <class F>
    static void post(Transfer& t, F f) {
        std::lock_guard<std::mutex> lock(t.channel->mutex);
        if (!t.channel->loop) return;
        std::weak_ptr<TransferSink> sink = t.channel->sink;
        t.channel->deliver([sink, f = std::move(f)]() mutable {
            if (auto s = sink.lock()) f(*s);
        });
    }

    // A loop that is behind takes the bytes that piled up in one go, up to
    // a bound that keeps each chunk an ordinary allocation.
    static constexpr std::size_t chunkJoinLimit = 64 * 1024;

    static void postChunk(Transfer& t, const char* bytes, std::size_t n) {
        std::lock_guard<std::mutex> lock(t.channel->mutex);
        if (!t.channel->loop) return;
        std::shared_ptr<std::string>& slot = t.channel->pendingChunk;
        if (slot && slot->size() + n <= chunkJoinLimit) {
            slot->append(bytes, n);
            return;
        }
        slot = std::make_shared<std::string>(bytes, n);
        std::weak_ptr<TransferSink> sink = t.channel->sink;
        std::weak_ptr<TransferHandle::Channel> channel = t.channel;
        t.channel->deliver([sink, channel, mine = slot]() {
            std::string chunk;
            if (auto c = channel.lock()) {
                std::lock_guard<std::mutex> l(c->mutex);
                chunk.swap(*mine);
                if (c->pendingChunk == mine) c->pendingChunk.reset();
            } else {
                chunk.swap(*mine);
            }
            if (auto s = sink.lock()) s->onChunk(std::move(chunk));
        });
    }

    static void postDone(Transfer& t, DoneEvent&& ev) {
        std::unique_lock<std::mutex> lock(t.channel->mutex);
        EventLoop* loop = t.channel->loop;
        if (!loop) return;
        std::weak_ptr<TransferSink> sink = t.channel->sink;
        if (t.channel->wire && answersInPlace(*t.channel->wire)) {
            // Already on the loop, between libcurl's calls: a task would
            // only bring the answer back here a turn later.
            t.channel->loop = nullptr;
            t.channel->endWork(loop);
            lock.unlock();
            if (auto s = sink.lock()) s->onDone(std::move(ev));
            return;
        }
        t.channel->deliver([sink, ev = std::move(ev)]() mutable {
            if (auto s = sink.lock()) s->onDone(std::move(ev));
        });
        t.channel->loop = nullptr;
        t.channel->endWork(loop);
    }
    static bool answersInPlace(const LoopWire& wire);

    // --- libcurl callbacks (I/O thread) ---

    static int prereq(void* clientp, char*, char*, int, int) {
        auto* t = static_cast<Transfer*>(clientp);
        t->phase = (t->hasBody && !t->uploadDone) ? Phase::sending : Phase::receiving;
        t->touch();
        return CURL_PREREQFUNC_OK;
    }

    static int xferinfo(void* clientp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
        auto* t = static_cast<Transfer*>(clientp);
        if (ulnow != t->lastUp || dlnow != t->lastDown) t->touch();
        if (t->phase == Phase::sending && ultotal > 0 && ulnow >= ultotal) {
            t->uploadDone = true;
            t->phase = Phase::receiving;
            t->touch();
        }
        bool changed = ulnow != t->lastUp || dlnow != t->lastDown || ultotal != t->lastUpTotal ||
                       dltotal != t->lastDownTotal;
        t->lastUp = ulnow;
        t->lastDown = dlnow;
        t->lastUpTotal = ultotal;
        t->lastDownTotal = dltotal;
        if (changed && t->spec.wantProgress && (ulnow > 0 || dlnow > 0)) {
            postProgress(*t, {ulnow, t->hasBody ? static_cast<std::int64_t>(ultotal) : 0, dlnow,
                              dltotal > 0 ? static_cast<std::int64_t>(dltotal) : -1});
        }
        return 0;
    }

    // At most one progress event of a transfer waits on the loop; it
    // carries the latest figures when it runs.
    static void postProgress(Transfer& t, TransferHandle::Channel::Progress figures) {
        std::lock_guard<std::mutex> lock(t.channel->mutex);
        if (!t.channel->loop) return;
        const bool waiting = t.channel->pendingProgress.has_value();
        t.channel->pendingProgress = figures;
        if (waiting) return;
        std::weak_ptr<TransferSink> sink = t.channel->sink;
        t.channel->deliver([sink, c = t.channel]() {
            std::optional<TransferHandle::Channel::Progress> latest;
            {
                std::lock_guard<std::mutex> l(c->mutex);
                latest.swap(c->pendingProgress);
            }
            auto s = sink.lock();
            if (s && latest) s->onProgress(latest->sent, latest->sendTotal, latest->received, latest->receiveTotal);
        });
    }

    static size_t readFile(char* buffer, size_t size, size_t nitems, void* userdata) {
        auto* t = static_cast<Transfer*>(userdata);
        size_t n = std::fread(buffer, 1, size * nitems, t->file);
        if (n > 0) t->touch();
        if (n == 0) {
            if (std::ferror(t->file)) return CURL_READFUNC_ABORT;
            t->uploadDone = true;
            t->phase = Phase::receiving;
            t->touch();
        }
        return n;
    }

    static bool willFollow(const Transfer& t) {
        if (!t.spec.followRedirects) return false;
        if (t.status != 301 && t.status != 302 && t.status != 303 && t.status != 307 && t.status != 308) return false;
        return t.headers.has("Location") && static_cast<int>(t.redirects.size()) < t.spec.maxRedirects;
    }

    // Where the redirect being read would lead: its Location resolved
    // against the address it answered.
    static std::optional<std::string> hopTarget(const Transfer& t) {
        char* current = nullptr;
        if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &current) != CURLE_OK || !current) return std::nullopt;
        const std::string location = t.headers.value("Location").value_or("");
        CURLU* u = curl_url();
        if (!u) return std::nullopt;
        std::optional<std::string> target;
        char* out = nullptr;
        if (curl_url_set(u, CURLUPART_URL, current, 0) == CURLUE_OK &&
            curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_URL, &out, 0) == CURLUE_OK && out)
            target = out;
        curl_free(out);
        curl_url_cleanup(u);
        return target;
    }

    // Why the hop being read must not be followed, if it must not.
    static std::optional<std::string> refusedHop(const Transfer& t) {
        auto target = hopTarget(t);
        auto first = uriOrigin(t.spec.url);
        auto hop = target ? uriOrigin(*target) : std::nullopt;
        if (!first || !hop) return std::string("redirect refused: not an http(s) address");
        if (first->scheme == "https" && hop->scheme != "https") return std::string("redirect refused: it leaves https");
        if (t.spec.sameOriginHops && !(*hop == *first))
            return std::string("redirect refused: the request's body or credential would go to another origin");
        if (t.spec.redirectRule && !t.spec.redirectRule(*target))
            return std::string("redirect refused: the address is not allowed");
        return std::nullopt;
    }

    // Opens the download's temporary file for a 2xx answer; other answers
    // keep their body in memory for the failure.
    static void openDownload(Transfer& t) {
        if (t.spec.downloadPath.empty() || t.status < 200 || t.status >= 300) return;
        std::string temp;
        int fd = createTempBeside(t.spec.downloadPath, temp);
        if (fd < 0) {
            t.fail(TransferFailure::unknown, "the download file could not be created");
            return;
        }
        t.downloadFd = fd;
        t.download = std::make_shared<DownloadedFile>(t.spec.downloadPath, temp);
    }

    static void deliverHead(Transfer& t) {
        if (t.headDelivered) return;
        t.headDelivered = true;
        openDownload(t);
        if (t.spec.responseType != ResponseType::stream) return;
        HeadEvent ev{t.status, t.statusMessage, t.headers, connectionOf(t.easy)};
        post(t, [ev = std::move(ev)](TransferSink& s) mutable { s.onHead(std::move(ev)); });
    }

    static size_t onHeaderLine(char* buffer, size_t size, size_t nitems, void* userdata) {
        auto* t = static_cast<Transfer*>(userdata);
        size_t n = size * nitems;
        t->uploadDone = t->uploadDone || t->phase == Phase::receiving;
        t->phase = Phase::receiving;
        t->touch();
        if (t->headDelivered) return n;  // trailers
        // Read in place: only the parts kept are copied.
        const std::string_view line(buffer, n);
        if (line.substr(0, 5) == "HTTP/") {
            t->headers = Headers();
            // Most answers carry a handful of fields: room for them at once.
            t->headers.reserve(12);
            t->statusMessage.clear();
            auto sp = line.find(' ');
            if (sp != std::string_view::npos) {
                t->status = 0;
                for (std::size_t i = sp + 1; i < line.size() && i < sp + 10 && line[i] >= '0' && line[i] <= '9'; ++i)
                    t->status = t->status * 10 + (line[i] - '0');
                auto sp2 = line.find(' ', sp + 1);
                if (sp2 != std::string_view::npos) t->statusMessage = asciiTrim(line.substr(sp2 + 1));
            }
            return n;
        }
        const std::string_view trimmed = trimmedView(line);
        if (trimmed.empty()) {
            if (t->status >= 100 && t->status < 200) return n;
            if (willFollow(*t)) {
                if (auto refused = refusedHop(*t)) {
                    // Stopped before the next hop goes out.
                    t->fail(TransferFailure::redirectRefused, std::move(*refused));
                    return 0;
                }
                t->redirects.push_back(RedirectRecord{t->status, t->method, t->headers.value("Location").value_or("")});
                if (t->status == 303 || ((t->status == 301 || t->status == 302) && t->method == "POST"))
                    t->method = "GET";
                return n;
            }
            deliverHead(*t);
            return t->localFailure == TransferFailure::none ? n : 0;
        }
        auto colon = trimmed.find(':');
        if (colon != std::string_view::npos)
            t->headers.add(asciiTrim(trimmed.substr(0, colon)), asciiTrim(trimmed.substr(colon + 1)));
        return n;
    }

    static size_t onBody(char* buffer, size_t size, size_t nitems, void* userdata) {
        auto* t = static_cast<Transfer*>(userdata);
        size_t n = size * nitems;
        t->phase = Phase::receiving;
        t->touch();
        deliverHead(*t);
        if (t->localFailure != TransferFailure::none) return 0;
        StreamFlow* flow = t->spec.responseType == ResponseType::stream ? t->spec.flow.get() : nullptr;
        // libcurl hands the same bytes again after the pause.
        if (flow && FlowAccess::pauseNow(*flow)) {
            t->paused = true;
            t->channel->release();
            return CURL_WRITEFUNC_PAUSE;
        }
        if (std::int64_t cap = t->spec.maxBodyBytes; cap > 0) {
            std::int64_t announced = -1;
            if (t->bodyBytes == 0) {
                curl_off_t length = -1;
                if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
                    announced = length;
            }
            if (announced > cap || t->bodyBytes + static_cast<std::int64_t>(n) > cap) {
                t->fail(TransferFailure::bodyTooLarge, "the answer passed its byte cap");
                return 0;
            }
        }
        t->bodyBytes += static_cast<std::int64_t>(n);
        if (t->spec.responseType == ResponseType::stream) {
            if (flow) FlowAccess::delivered(*flow, n);
            postChunk(*t, buffer, n);
        } else if (t->downloadFd >= 0) {
            if (!writeAll(t->downloadFd, buffer, n)) {
                t->fail(TransferFailure::unknown, "the download file could not be written");
                return 0;
            }
        } else {
            if (t->body.empty()) reserveAnnounced(*t);
            t->body.append(buffer, n);
        }
        return n;
    }

    // A body of announced length is read into one buffer: growing it by
    // doubling leaves the smaller buffers behind in the heap, a large answer
    // then holding some 1.7 times its size.
    static void reserveAnnounced(Transfer& t) {
        constexpr curl_off_t kLargestReserve = 1LL << 30;
        curl_off_t length = -1;
        if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return;
        if (length <= 0 || length > kLargestReserve) return;
        if (t.spec.maxBodyBytes > 0 && length > t.spec.maxBodyBytes) return;
        t.body.reserve(static_cast<std::size_t>(length));
    }

    static CURLcode sslContext(CURL*, void* sslctx, void* userdata) {
        auto* t = static_cast<Transfer*>(userdata);
        std::FILE* f = std::fopen(t->spec.trustedRootsFile.c_str(), "r");
        if (!f) return CURLE_SSL_CACERT_BADFILE;
        X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
        int added = 0;
        while (X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr)) {
            if (X509_STORE_add_cert(store, cert) == 1) ++added;
            X509_free(cert);
        }
        std::fclose(f);
        ERR_clear_error();
        return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
    }

    // --- I/O thread ---

    // The callbacks' data: this transfer.
    static void setTransferData(Transfer& t) {
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    }

    // Calls `line` with each header line the request sends, in order.
    template <class F>
    static void forEachHeaderLine(const TransferSpec& s, F line) {
        s.headerLines.forEach(line);
        // No "Expect: 100-continue" wait before bodies (a request without
        // one is never held for it).
        if (s.body != TransferSpec::Body::none) line("Expect:");
        if (!s.plainHeaders) return;
        // "Name:" keeps libcurl from adding its own field of that name.
        auto given = [&](const char* name) {
            std::size_t len = std::strlen(name);
            bool found = false;
            s.headerLines.forEach([&](const char* l) {
                found = found || (strncasecmp(l, name, len) == 0 && (l[len] == ':' || l[len] == ';'));
            });
            return found;
        };
        if (!given("Accept")) line("Accept:");
        // A multipart body's type carries its boundary: libcurl's own.
        if (!given("Content-Type") && s.body != TransferSpec::Body::multipart) line("Content-Type:");
    }

    // The list a kept handle came with serves again when it holds the same
    // lines; otherwise a new one is built.
    static void setHeaderList(Transfer& t) {
        if (t.headerList) {
            curl_slist* at = t.headerList;
            bool same = true;
            forEachHeaderLine(t.spec, [&](const char* line) {
                if (!same) return;
                if (!at || std::strcmp(at->data, line) != 0)
                    same = false;
                else
                    at = at->next;
            });
            if (!same || at) {
                curl_slist_free_all(t.headerList);
                t.headerList = nullptr;
            }
        }
        if (!t.headerList)
            forEachHeaderLine(t.spec, [&](const char* line) { t.headerList = curl_slist_append(t.headerList, line); });
        curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, t.headerList);
    }

    // Uses the handle the transfer was given, if any (one kept by the wire,
    // reset unless its last transfer was a plain GET), or a new one.
    static bool setUp(Transfer& t) {
        CURL* e = t.easy ? t.easy : curl_easy_init();
        if (!e) return false;
        t.easy = e;
        const TransferSpec& s = t.spec;
        t.method = s.method;
        const std::optional<HandleProfile> profile = HandleProfile::of(s);
        const bool same = t.kept && profile && *t.kept == *profile;
        if (t.kept && !same) curl_easy_reset(e);
        t.kept = profile;
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(e, CURLOPT_URL, s.url.c_str());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
        if (same) {
            t.handleKept = true;
            setTransferData(t);
            setHeaderList(t);
            return true;
        }
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        // Wait for a connection that may multiplex only where HTTP/2 can be
        // offered (TLS); plain HTTP/1.1 would queue behind a slow request.
        if (s.url.rfind("https://", 0) == 0) curl_easy_setopt(e, CURLOPT_PIPEWAIT, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        const bool https = s.url.rfind("https://", 0) == 0;
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, s.httpsOnly ? "https" : "http,https");
        // A hop never drops TLS.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, s.httpsOnly || https ? "https" : "http,https");
        if (!s.plainHeaders) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        if (!s.hostMappings.empty()) {
            for (const auto& m : s.hostMappings) t.resolveList = curl_slist_append(t.resolveList, m.c_str());
            curl_easy_setopt(e, CURLOPT_RESOLVE, t.resolveList);
        }
        if (!s.trustedRootsFile.empty()) {
            curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &WireOps::sslContext);
            curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &t);
        }
        long connectMs = s.connectTimeoutMs > 0 ? static_cast<long>(std::min<std::int64_t>(s.connectTimeoutMs, LONG_MAX))
                                                : LONG_MAX / 2;
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, s.followRedirects ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(s.maxRedirects));
        curl_easy_setopt(e, CURLOPT_POSTREDIR, 0L);
        curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &WireOps::prereq);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &WireOps::xferinfo);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &WireOps::onHeaderLine);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WireOps::onBody);
        setTransferData(t);
        setHeaderList(t);

        std::string method = s.method;
        switch (s.body) {
            case TransferSpec::Body::none:
                if (method == "GET") {
                    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
                } else if (method == "HEAD") {
                    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
                } else if (method == "POST" || method == "PUT" || method == "PATCH") {
                    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
                    curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
                    if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
                } else {
                    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
                }
                break;
            case TransferSpec::Body::memory:
                t.hasBody = true;
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s.memorySize()));
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, s.memoryData());
                if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
                if (s.memorySize() == 0) t.hasBody = false;
                break;
            case TransferSpec::Body::file: {
                t.file = std::fopen(s.filePath.c_str(), "rb");
                if (!t.file) return false;
                std::fseek(t.file, 0, SEEK_END);
                long size = std::ftell(t.file);
                std::fseek(t.file, 0, SEEK_SET);
                t.hasBody = size > 0;
                curl_easy_setopt(e, CURLOPT_POST, 1L);
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
                curl_easy_setopt(e, CURLOPT_READFUNCTION, &WireOps::readFile);
                curl_easy_setopt(e, CURLOPT_READDATA, &t);
                if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
                break;
            }
            case TransferSpec::Body::multipart: {
                t.hasBody = true;
                t.mime = curl_mime_init(e);
                for (const auto& p : s.parts) {
                    curl_mimepart* part = curl_mime_addpart(t.mime);
                    curl_mime_name(part, p.name.c_str());
                    if (p.isFile && !p.filePath.empty()) {
                        if (curl_mime_filedata(part, p.filePath.c_str()) != CURLE_OK) return false;
                    } else {
                        curl_mime_data(part, p.value.data(), p.value.size());
                    }
                    if (!p.filename.empty()) curl_mime_filename(part, p.filename.c_str());
                    if (!p.contentType.empty()) curl_mime_type(part, p.contentType.c_str());
                }
                curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime);
                if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
                break;
            }
        }
        // Progress is read for an upload's end and for a caller's figures; a
        // request without either moves on its header and body callbacks.
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, t.hasBody || s.wantProgress ? 0L : 1L);
        return true;
    }

    static TransferFailure classify(CURLcode code, const Transfer& t) {
        switch (code) {
            case CURLE_OPERATION_TIMEDOUT:
                return t.phase == Phase::connecting ? TransferFailure::connectionTimeout
                                                    : TransferFailure::receiveTimeout;
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            case CURLE_SSL_ISSUER_ERROR:
                return TransferFailure::badCertificate;
            case CURLE_COULDNT_RESOLVE_PROXY:
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_CONNECT:
            case CURLE_HTTP2:
            case CURLE_HTTP2_STREAM:
            case CURLE_PARTIAL_FILE:
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_GOT_NOTHING:
            case CURLE_SEND_ERROR:
            case CURLE_RECV_ERROR:
            case CURLE_WEIRD_SERVER_REPLY:
                return TransferFailure::connectionError;
            default:
                return TransferFailure::unknown;
        }
    }

    // The transfer's last step: what it read is handed on, not copied.
    static void finish(Transfer& t, TransferFailure failure, std::string message) {
        DoneEvent ev;
        ev.failure = failure;
        ev.errorMessage = std::move(message);
        ev.status = t.status;
        ev.statusMessage = std::move(t.statusMessage);
        ev.headers = std::move(t.headers);
        ev.redirects = std::move(t.redirects);
        char* effective = nullptr;
        if (t.easy && curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
            // Most answers come from the address asked: the transfer is done
            // with its own copy, which goes on rather than a new one.
            if (t.spec.url == effective)
                ev.realUri = std::move(t.spec.url);
            else
                ev.realUri = effective;
        }
        if (t.easy) ev.connection = connectionOf(t.easy);
        if (failure != TransferFailure::none && t.downloadFd >= 0) {
            // Gone before the caller hears of the failure.
            ::close(t.downloadFd);
            t.downloadFd = -1;
            t.download.reset();
        }
        if (failure == TransferFailure::none && t.downloadFd >= 0) {
            bool written = ::fsync(t.downloadFd) == 0;
            written = ::close(t.downloadFd) == 0 && written;
            t.downloadFd = -1;
            if (written) {
                ev.download = std::move(t.download);
            } else {
                ev.failure = TransferFailure::unknown;
                ev.errorMessage = "the download file could not be written";
            }
        } else if (failure == TransferFailure::none && t.spec.responseType != ResponseType::stream) {
            if (t.channel->wire && t.spec.responseType == ResponseType::json && t.body.size() > largeJson) {
                decodeAway(t, std::move(ev));
                return;
            }
            ev.data = decodeBody(t.spec.responseType, contentTypeOf(ev.headers), std::move(t.body));
        }
        postDone(t, std::move(ev));
    }

    // A large JSON answer read on a loop's wire is parsed on the I/O thread,
    // as every answer was before the wire ran on the loop.
    static constexpr std::size_t largeJson = 64 * 1024;
    static void decodeAway(Transfer& t, DoneEvent ev);
};

// One libcurl multi handle and the transfers it drives, all on one thread.
struct MultiCore : WireOps {
    CURLM* multi = nullptr;
    // By id, in the order they started: a handful at a time, so a list
    // serves without a node each.
    std::vector<std::pair<std::uint64_t, std::unique_ptr<Transfer>>> transfers;
    auto findTransfer(std::uint64_t id) {
        return std::find_if(transfers.begin(), transfers.end(), [id](const auto& e) { return e.first == id; });
    }
    // Told when libcurl closes a socket (a loop's wire, which keeps watching
    // the sockets of kept connections).
    curl_closesocket_callback closeSocket = nullptr;
    void* closeSocketData = nullptr;

    // Sets the transfer up and hands it to libcurl; one that cannot start
    // is answered at once.
    void add(std::unique_ptr<Transfer> transfer) {
        Transfer& t = *transfer;
        if (!setUp(t)) {
            finish(t, TransferFailure::unknown,
                   t.spec.body == TransferSpec::Body::none ? "could not start the transfer"
                                                           : "could not read the request body");
            return;
        }
        t.touch();
        // A handle kept as set up is still told of its wire's closes.
        if (closeSocket && !t.handleKept) {
            curl_easy_setopt(t.easy, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
            curl_easy_setopt(t.easy, CURLOPT_CLOSESOCKETDATA, closeSocketData);
        }
        std::uint64_t id = t.id;
        curl_multi_add_handle(multi, t.easy);
        transfers.emplace_back(id, std::move(transfer));
    }

    void remove(std::uint64_t id) {
        auto it = findTransfer(id);
        if (it == transfers.end()) return;
        Transfer& t = *it->second;
        curl_multi_remove_handle(multi, t.easy);
        if (spares && spares->size() < maxSpares) {
            SpareHandle spare{std::exchange(t.easy, nullptr), nullptr, t.kept};
            if (spare.profile) {
                // Kept as set up, its header list with it; what it points at
                // in the transfer is set again before it is used.
                spare.headerList = std::exchange(t.headerList, nullptr);
            } else {
                // Reset before the transfer's lists and buffers it points at go.
                curl_easy_reset(spare.easy);
            }
            spares->push_back(spare);
        }
        transfers.erase(it);
    }

    // Handles of finished transfers for the next ones (a loop's wire).
    struct SpareHandle {
        CURL* easy;
        curl_slist* headerList;
        std::optional<HandleProfile> profile;  // none: reset
    };
    std::vector<SpareHandle>* spares = nullptr;
    static constexpr std::size_t maxSpares = 8;

    // Hands on the transfers libcurl reports finished.
    void collectDone() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            if (!t) continue;
            CURLcode code = msg->data.result;
            if (t->localFailure != TransferFailure::none) {
                finish(*t, t->localFailure, t->localMessage);
            } else if (code == CURLE_OK) {
                finish(*t, TransferFailure::none, {});
            } else {
                std::string text = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code);
                finish(*t, classify(code, *t), text);
            }
            remove(t->id);
        }
    }

    // Ends transfers that made no progress within their send or receive limit;
    // answers how long until the next limit may be reached.
    Clock::duration checkInactivity(Clock::time_point now = Clock::now()) {
        // With no transfer nothing can time out: the thread sleeps until a
        // command wakes it (libcurl's own timers still shorten the wait), so
        // an idle program is not woken every second.
        Clock::duration wait = transfers.empty() ? Clock::duration(std::chrono::hours(1)) : std::chrono::milliseconds(1000);
        std::vector<std::pair<std::uint64_t, TransferFailure>> expired;
        for (auto& [id, tp] : transfers) {
            Transfer& t = *tp;
            if (t.active) {
                t.lastActivity = now;
                t.active = false;
            }
            // A transfer paused for its reader is not silent on its own account.
            if (t.paused) continue;
            std::int64_t limitMs = 0;
            TransferFailure kind = TransferFailure::none;
            if (t.phase == Phase::sending) {
                limitMs = t.spec.sendTimeoutMs;
                kind = TransferFailure::sendTimeout;
            } else if (t.phase == Phase::receiving) {
                limitMs = t.spec.receiveTimeoutMs;
                kind = TransferFailure::receiveTimeout;
            }
            if (limitMs <= 0) continue;
            auto deadline = t.lastActivity + std::chrono::milliseconds(limitMs);
            if (now >= deadline)
                expired.emplace_back(id, kind);
            else
                wait = std::min<Clock::duration>(wait, deadline - now);
        }
        for (auto& [id, kind] : expired) {
            // An answer handed on in place may have ended another meanwhile.
            auto it = findTransfer(id);
            if (it == transfers.end()) continue;
            Transfer& t = *it->second;
            finish(t, kind, kind == TransferFailure::sendTimeout ? "send timed out" : "receive timed out");
            remove(id);
        }
        return wait;
    }
};

// The I/O thread's wire: commands from the loops, answers posted back.
struct CurlTransport::Impl : MultiCore {
    struct Command {
        enum class Kind { start, abort, resume, job } kind;
        std::unique_ptr<Transfer> transfer;
        std::uint64_t id = 0;
        Task job;  // work a loop's wire hands off
    };

    std::mutex mutex;
    std::deque<Command> commands;
    bool stopping = false;
    std::atomic<std::uint64_t> nextId{1};
    std::thread thread;

    Impl() {
        setUpCurl();
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
        thread = std::thread([this] { run(); });
    }

    ~Impl() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        thread.join();
        for (auto& [id, t] : transfers) curl_multi_remove_handle(multi, t->easy);
        transfers.clear();
        commands.clear();
        curl_multi_cleanup(multi);
        curl_global_cleanup();
    }

    void push(Command c) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            commands.push_back(std::move(c));
        }
        curl_multi_wakeup(multi);
    }

    void resume(std::uint64_t id) {
        auto it = findTransfer(id);
        if (it == transfers.end()) return;
        Transfer& t = *it->second;
        if (!t.paused || !t.spec.flow) return;
        if (!FlowAccess::resumeNow(*t.spec.flow)) {
            // Held again before the wake came through: still waiting.
            t.channel->release();
            return;
        }
        t.paused = false;
        t.touch();
        // May hand the held bytes to the write callback right here.
        curl_easy_pause(t.easy, CURLPAUSE_CONT);
    }

    void takeCommands(bool& stop) {
        std::deque<Command> batch;
        {
            std::lock_guard<std::mutex> lock(mutex);
            batch.swap(commands);
            stop = stopping;
        }
        for (auto& c : batch) {
            if (c.kind == Command::Kind::start) {
                add(std::move(c.transfer));
            } else if (c.kind == Command::Kind::resume) {
                resume(c.id);
            } else if (c.kind == Command::Kind::job) {
                c.job();
            } else {
                remove(c.id);
            }
        }
    }

    void run() {
        for (;;) {
            bool stop = false;
            takeCommands(stop);
            if (stop) return;
            int running = 0;
            curl_multi_perform(multi, &running);
            collectDone();
            auto wait = checkInactivity();
            int waitMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) + 1;
            curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        }
    }
};

// The wire of one loop that can wait on descriptors, run on the loop's own
// thread: libcurl's sockets are watched by the loop and its timer is a loop
// timer, so an answer reaches its sink without crossing threads.
struct LoopWire final : MultiCore, EventLoop::Attachment {
    EventLoop& loop;
    // A socket's watch stays while the socket lives: a kept connection is
    // watched for nothing between its transfers rather than dropped and
    // watched again by the next one.
    struct Watch {
        std::unique_ptr<FdWatch> fd;
        bool idle = false;  // libcurl waits on nothing from it
    };
    std::map<curl_socket_t, Watch> watches;
    // libcurl's timer. It is set again only when it would come too late for
    // what libcurl asks: one that comes early finds what is asked by then, so
    // requests in turn reuse one timer instead of setting and cancelling one
    // each.
    TimerHandle curlTimer;
    Clock::time_point curlTimerAt;
    std::optional<Clock::time_point> curlDue;
    // The inactivity check, armed for the earliest limit that may be reached;
    // left to come when the last transfer ends, it then finds nothing to do.
    TimerHandle checkTimer;
    std::optional<Clock::time_point> checkDue;
    bool closing = false;
    std::vector<SpareHandle> spareHandles;

    explicit LoopWire(EventLoop& l) : loop(l) {
        spares = &spareHandles;
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &LoopWire::onSocket);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &LoopWire::onTimer);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
        closeSocket = &LoopWire::onCloseSocket;
        closeSocketData = this;
    }

    // With the loop, while it is still whole: transfers still open end
    // without a last event.
    ~LoopWire() override {
        closing = true;
        curlTimer.cancel();
        checkTimer.cancel();
        for (auto& [id, t] : transfers) {
            {
                std::lock_guard<std::mutex> lock(t->channel->mutex);
                if (EventLoop* l = t->channel->loop) {
                    t->channel->loop = nullptr;
                    t->channel->endWork(l);
                }
            }
            curl_multi_remove_handle(multi, t->easy);
        }
        transfers.clear();
        for (SpareHandle& h : spareHandles) {
            curl_easy_cleanup(h.easy);
            curl_slist_free_all(h.headerList);
        }
        spareHandles.clear();
        curl_multi_cleanup(multi);
        watches.clear();
    }

    static const void* key() {
        static const char k = 0;
        return &k;
    }

    static LoopWire& of(EventLoop& loop) {
        if (auto* a = loop.attachment(key())) return static_cast<LoopWire&>(*a);
        auto wire = std::make_unique<LoopWire>(loop);
        LoopWire& w = *wire;
        loop.attach(key(), std::move(wire));
        return w;
    }

    // What must go on while the loop is busy stays on the I/O thread: disk
    // writes and reads, a stream ahead of its reader, an upload whose
    // progress is shown. A small request is answered on the loop anyway.
    static constexpr std::size_t smallBody = 64 * 1024;
    static bool suits(const TransferSpec& spec) {
        return spec.downloadPath.empty() && spec.responseType != ResponseType::stream && !spec.wantProgress &&
               (spec.body == TransferSpec::Body::none ||
                (spec.body == TransferSpec::Body::memory && spec.memorySize() <= smallBody));
    }

    // The request goes out at once rather than on libcurl's first timer, a
    // turn of the loop later.
    void start(std::unique_ptr<Transfer> t) {
        if (!spareHandles.empty()) {
            SpareHandle& h = spareHandles.back();
            t->easy = h.easy;
            t->headerList = h.headerList;
            t->kept = h.profile;
            spareHandles.pop_back();
        }
        starting = true;
        adding = true;
        add(std::move(t));
        adding = false;
        act(CURL_SOCKET_TIMEOUT, 0);
        starting = false;
    }
    // While a transfer is being added: libcurl asks to be called at once,
    // which the call right after does, so no timer is set for it.
    bool adding = false;
    // While a caller starts a transfer, answers wait for a later turn: the
    // caller has not yet set up what an answer reaches.
    bool starting = false;

    void abort(std::uint64_t id) {
        remove(id);
        armCheck();
    }

    static int onSocket(CURL*, curl_socket_t s, int what, void* userp, void*) {
        auto* w = static_cast<LoopWire*>(userp);
        const unsigned events = what == CURL_POLL_REMOVE ? 0u
                                                         : ((what & CURL_POLL_IN) ? fdReadable : 0u) |
                                                               ((what & CURL_POLL_OUT) ? fdWritable : 0u);
        if (auto it = w->watches.find(s); it != w->watches.end()) {
            it->second.fd->setEvents(events);
            it->second.idle = what == CURL_POLL_REMOVE;
            return 0;
        }
        if (w->closing || what == CURL_POLL_REMOVE) return 0;
        auto watch = w->loop.watchFd(s, events, [w, s](unsigned ready) { w->socketReady(s, ready); });
        if (!watch) return -1;
        w->watches.emplace(s, Watch{std::move(watch), false});
        return 0;
    }

    static int onCloseSocket(void* userp, curl_socket_t s) {
        static_cast<LoopWire*>(userp)->watches.erase(s);
        return ::close(s);
    }

    // libcurl asks to be called back in `ms` (0: as soon as possible, -1: not).
    static int onTimer(CURLM*, long ms, void* userp) {
        auto* w = static_cast<LoopWire*>(userp);
        if (ms < 0 || w->closing || (ms == 0 && w->adding)) {
            w->curlDue.reset();
            return 0;
        }
        const auto due = Clock::now() + std::chrono::milliseconds(ms);
        w->curlDue = due;
        if (!w->curlTimer.isActive() || w->curlTimerAt > due) w->armCurlTimer(due);
        return 0;
    }

    void armCurlTimer(Clock::time_point due) {
        curlTimer.cancel();
        curlTimerAt = due;
        const auto wait = std::chrono::duration_cast<Duration>(due - Clock::now());
        curlTimer = loop.postDelayedOnRealClock(std::max(wait, Duration::zero()), [this] { curlTimerCame(); });
    }

    void curlTimerCame() {
        if (!curlDue || closing) return;
        if (Clock::now() < *curlDue) {
            armCurlTimer(*curlDue);
            return;
        }
        curlDue.reset();
        act(CURL_SOCKET_TIMEOUT, 0);
    }

    void socketReady(curl_socket_t s, unsigned ready) {
        // A kept connection hung up or failed between transfers: libcurl
        // finds it dead when it would reuse it; the watch goes, or it would
        // be reported again on every turn.
        if (auto it = watches.find(s); it != watches.end() && it->second.idle) {
            watches.erase(it);
            return;
        }
        int mask = 0;
        if (ready & fdReadable) mask |= CURL_CSELECT_IN;
        if (ready & fdWritable) mask |= CURL_CSELECT_OUT;
        if (ready & fdFailed) mask |= CURL_CSELECT_ERR;
        act(s, mask);
    }

    void act(curl_socket_t s, int mask) {
        // The wire's events belong to no caller's context (a timer set
        // while a call started would carry that call's).
        CallContext::Scope none{CallContext()};
        int running = 0;
        curl_multi_socket_action(multi, s, mask, &running);
        collectDone();
        armCheck();
    }

    void armCheck() {
        if (closing || transfers.empty()) return;
        // One reading of the clock serves both: a check that comes a little
        // early finds nothing due and arms again.
        const auto now = Clock::now();
        const auto wait = checkInactivity(now);
        const auto due = now + wait;
        if (checkDue && *checkDue <= due && checkTimer.isActive()) return;
        checkTimer.cancel();
        checkDue = due;
        checkTimer = loop.postDelayedOnRealClock(
            std::chrono::duration_cast<Duration>(wait) + Duration(1000), [this] {
                CallContext::Scope none{CallContext()};
                checkDue.reset();
                armCheck();
            });
    }
};

bool WireOps::answersInPlace(const LoopWire& wire) { return !wire.starting && !wire.closing; }

void WireOps::decodeAway(Transfer& t, DoneEvent ev) {
    std::shared_ptr<EventLoop::ThreadLink> link;
    {
        std::lock_guard<std::mutex> lock(t.channel->mutex);
        if (!t.channel->loop) return;
        link = t.channel->loop->threadLink();
    }
    CurlTransport::Impl::Command c{CurlTransport::Impl::Command::Kind::job, nullptr, 0, {}};
    c.job = [channel = t.channel, link, type = t.spec.responseType, body = std::move(t.body),
             ev = std::move(ev)]() mutable {
        ev.data = decodeBody(type, contentTypeOf(ev.headers), std::move(body));
        std::lock_guard<std::mutex> lock(channel->mutex);
        // Aborted meanwhile, or its loop is gone: the link reaches nothing then.
        if (!channel->loop) return;
        channel->loop = nullptr;
        std::weak_ptr<TransferSink> sink = channel->sink;
        link->post([sink, ev = std::move(ev)]() mutable {
            if (auto s = sink.lock()) s->onDone(std::move(ev));
        });
        link->endWork();
    };
    t.channel->transport->push(std::move(c));
}

void TransferHandle::abort() {
    CurlTransport::Impl* transport = nullptr;
    LoopWire* wire = nullptr;
    {
        std::lock_guard<std::mutex> lock(channel_->mutex);
        if (!channel_->loop) return;
        EventLoop* loop = channel_->loop;
        channel_->loop = nullptr;
        transport = channel_->transport;
        wire = channel_->wire;
        channel_->endWork(loop);
    }
    if (wire) {
        wire->abort(id_);
        return;
    }
    CurlTransport::Impl::Command c{CurlTransport::Impl::Command::Kind::abort, nullptr, id_};
    transport->push(std::move(c));
}

CurlTransport& CurlTransport::instance() {
    static CurlTransport transport;
    return transport;
}

CurlTransport::CurlTransport() : impl_(std::make_unique<Impl>()) {}
CurlTransport::~CurlTransport() = default;

TransferHandle CurlTransport::start(TransferSpec&& spec, EventLoop& loop, std::weak_ptr<TransferSink> sink) {
    auto channel = std::make_shared<TransferHandle::Channel>();
    channel->loop = &loop;
    channel->sink = std::move(sink);
    channel->transport = impl_.get();
    auto t = std::make_unique<Transfer>(impl_->nextId++, std::move(spec), channel);
    std::uint64_t id = t->id;
    if (loop.watchesFds() && LoopWire::suits(t->spec)) {
        LoopWire& wire = LoopWire::of(loop);
        channel->wire = &wire;
        loop.beginExternalWork();
        wire.start(std::move(t));
        return TransferHandle(std::move(channel), id);
    }
    if (t->spec.flow) {
        Impl* impl = impl_.get();
        std::weak_ptr<TransferHandle::Channel> weak = channel;
        FlowAccess::setWake(*t->spec.flow, [impl, id, weak] {
            if (auto ch = weak.lock()) ch->reclaim();
            impl->push(Impl::Command{Impl::Command::Kind::resume, nullptr, id});
        });
    }
    loop.beginExternalWork();
    impl_->push(Impl::Command{Impl::Command::Kind::start, std::move(t), 0});
    return TransferHandle(std::move(channel), id);
}

const std::string& contentTypeOf(const Headers& headers) {
    static const std::string none;
    const std::string* type = headers.find("Content-Type");
    return type ? *type : none;
}

ResponseData decodeBody(ResponseType type, const std::string& contentType, std::string body) {
    switch (type) {
        case ResponseType::bytes:
            return ResponseData::fromBytes(std::vector<std::uint8_t>(body.begin(), body.end()));
        case ResponseType::text:
        case ResponseType::stream:
            return ResponseData::fromText(std::move(body));
        case ResponseType::json:
            break;
    }
    if (body.empty()) return ResponseData();
    if (isJsonContentType(contentType)) {
        nlohmann::ordered_json read;
        if (readJsonBody(body, read)) return ResponseData::fromJson(shareDocument(std::move(read)));
        auto parsed = nlohmann::ordered_json::parse(body, nullptr, false);
        if (!parsed.is_discarded()) return ResponseData::fromJson(shareDocument(std::move(parsed)));
    }
    return ResponseData::fromText(std::move(body));
}

}  // namespace platform::http_detail
