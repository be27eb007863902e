#include "platform/image/image_disk_cache.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>

#include "platform/async/errors.h"
#include "platform/async/worker_pool.h"
#include "platform/base/ascii.h"
#include "platform/db/database.h"
#include "platform/http/vexo.h"

namespace platform::image {

namespace {

constexpr int kIndexVersion = 1;
constexpr std::int64_t kMaxImageBytes = 64 * 1024 * 1024;

std::int64_t micros(WallTime t) { return t.time_since_epoch().count(); }
WallTime fromMicros(std::int64_t us) { return WallTime(Duration(us)); }

bool validStoreKey(const std::string& key) {
    if (key.empty() || key.size() > 64) return false;
    for (unsigned char c : key)
        if (!std::isalnum(c) && c != '_' && c != '-') return false;
    return true;
}

// A real folder of ours, 0700; never reached through a symbolic link.
void ensurePrivateDirectory(const std::string& path) {
    if (g_mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make the image cache folder");
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        throw std::runtime_error("the image cache folder is not a folder of this user");
    if ((st.st_mode & 0777) != 0700 && chmod(path.c_str(), 0700) != 0)
        throw std::runtime_error("cannot make the image cache folder private");
}

std::string fileNameFor(const std::string& key) {
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, key.c_str(), static_cast<gssize>(key.size()));
    std::string name = std::string(digest) + ".img";
    g_free(digest);
    return name;
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
    std::vector<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(contents),
                                    reinterpret_cast<std::uint8_t*>(contents) + length);
    g_free(contents);
    return bytes;
}

void writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    GError* error = nullptr;
    const bool ok = g_file_set_contents_full(path.c_str(), reinterpret_cast<const gchar*>(bytes.data()),
                                             static_cast<gssize>(bytes.size()), G_FILE_SET_CONTENTS_CONSISTENT, 0600,
                                             &error);
    if (!ok) {
        std::string why = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw std::runtime_error("cannot write the cached image: " + why);
    }
}

// RFC 7231 IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT").
std::optional<WallTime> parseHttpDate(const std::string& text) {
    std::tm tm{};
    const char* end = strptime(asciiTrim(text).c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    if (!end) return std::nullopt;
    const std::time_t t = timegm(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return WallTime(std::chrono::duration_cast<Duration>(std::chrono::seconds(t)));
}

}  // namespace

std::string imageCacheRoot() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : g_get_home_dir()) + "/.cache";
    }
    return base + "/quorvane";
}

std::optional<WallTime> responseValidUntil(const Headers& headers, WallTime now) {
    if (auto cc = headers.value("Cache-Control")) {
        std::string text = asciiLower(*cc);
        std::size_t start = 0;
        std::optional<std::int64_t> maxAge;
        while (start <= text.size()) {
            std::size_t comma = text.find(',', start);
            if (comma == std::string::npos) comma = text.size();
            const std::string directive = asciiTrim(text.substr(start, comma - start));
            if (directive == "no-store" || directive == "no-cache") return now;
            if (directive.rfind("max-age=", 0) == 0) {
                const std::string value = directive.substr(8);
                char* endp = nullptr;
                long long n = std::strtoll(value.c_str(), &endp, 10);
                if (endp && *endp == '\0' && !value.empty() && n >= 0) maxAge = n;
            }
            start = comma + 1;
        }
        if (maxAge) return now + std::chrono::duration_cast<Duration>(std::chrono::seconds(*maxAge));
    }
    if (auto expires = headers.value("Expires")) {
        // An unreadable date means "already expired".
        auto when = parseHttpDate(*expires);
        return when ? *when : now;
    }
    return std::nullopt;
}

Headers downloadHeaders(const Headers& requested) {
    Headers out;
    for (const auto& [name, value] : requested)
        if (Headers::nameEquals(name, "Accept") || Headers::nameEquals(name, "Accept-Language")) out.add(name, value);
    return out;
}

struct ImageDiskCache::State {
    ImageDiskCacheConfig config;
    std::string dir;
    std::shared_ptr<Database> db;
    std::shared_ptr<Vexo> client;
    // Reads and writes of the image files.
    WorkerPool files{1};
    int inFlight = 0;
    std::deque<Promise<void>> waitingForSlot;
    struct Pending {
        std::uint64_t id;
        Future<CachedImageFile> future;
    };
    std::map<std::string, Pending> pending;
    std::uint64_t nextFetchId = 0;
    // Bumped by clear(): a fetch that began before does not write back.
    std::uint64_t generation = 0;
    std::int64_t sequence = 0;

    std::string pathOf(const std::string& file) const { return dir + "/" + file; }
};

namespace {

using StatePtr = std::shared_ptr<ImageDiskCache::State>;

Future<void> acquireSlot(StatePtr s) {
    if (s->inFlight < static_cast<int>(s->config.maxConcurrentDownloads)) {
        ++s->inFlight;
        return makeReadyFuture();
    }
    Promise<void> p;
    s->waitingForSlot.push_back(p);
    return p.future();
}

void releaseSlot(const StatePtr& s) {
    if (!s->waitingForSlot.empty()) {
        Promise<void> next = s->waitingForSlot.front();
        s->waitingForSlot.pop_front();
        next.setValue();  // the slot passes on
        return;
    }
    --s->inFlight;
}

struct SlotGuard {
    StatePtr s;
    ~SlotGuard() {
        if (s) releaseSlot(s);
    }
};

Future<void> deleteFiles(StatePtr s, std::vector<std::string> names) {
    if (names.empty()) return makeReadyFuture();
    std::vector<std::string> paths;
    for (const auto& n : names) paths.push_back(s->pathOf(n));
    return s->files.run([paths] {
        for (const auto& p : paths) g_unlink(p.c_str());
    });
}

std::vector<std::string> fileColumn(const SqlResult& rows) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.rows.size(); ++i)
        if (auto f = rows.text(i, "file")) out.push_back(*f);
    return out;
}

// Stale entries, then the least recently used beyond the cap.
Future<void> trim(StatePtr s) {
    const std::int64_t staleBefore = micros(EventLoop::current().wallNow() - s->config.stalePeriod);
    auto staleF = s->db->query("SELECT file FROM entries WHERE touched < ?", sqlArgs(staleBefore));
    SqlResult stale = co_await std::move(staleF);
    auto dropStaleF = s->db->execute("DELETE FROM entries WHERE touched < ?", sqlArgs(staleBefore));
    co_await std::move(dropStaleF);
    auto overF = s->db->query("SELECT key, file FROM entries ORDER BY seq DESC LIMIT -1 OFFSET ?",
                              sqlArgs(static_cast<std::int64_t>(s->config.maxEntries)));
    SqlResult over = co_await std::move(overF);
    for (std::size_t i = 0; i < over.rows.size(); ++i) {
        auto dropF = s->db->execute("DELETE FROM entries WHERE key = ?", sqlArgs(*over.text(i, "key")));
        co_await std::move(dropF);
    }
    std::vector<std::string> gone = fileColumn(stale);
    for (auto& f : fileColumn(over)) gone.push_back(std::move(f));
    auto deleteF = deleteFiles(s, std::move(gone));
    co_await std::move(deleteF);
}

WallTime cappedValidity(const StatePtr& s, const Headers& headers, WallTime now) {
    std::optional<WallTime> valid = responseValidUntil(headers, now);
    if (s->config.maxValidity.count() > 0) {
        const WallTime cap = now + s->config.maxValidity;
        return valid && *valid < cap ? *valid : cap;
    }
    return valid.value_or(now);
}

Future<void> removeEntry(StatePtr s, std::string key, std::string file) {
    auto dropF = s->db->execute("DELETE FROM entries WHERE key = ?", sqlArgs(key));
    co_await std::move(dropF);
    auto deleteF = deleteFiles(s, {file});
    co_await std::move(deleteF);
}

struct Entry {
    std::string file;
    std::string etag;
    std::string lastModified;
    WallTime validUntil;
};

Future<CachedImageFile> fetchNow(StatePtr s, std::string url, std::string key, Headers requested) {
    const std::uint64_t generation = s->generation;
    auto rowF = s->db->query("SELECT file, etag, last_modified, valid_until FROM entries WHERE key = ?",
                             sqlArgs(key));
    SqlResult row = co_await std::move(rowF);
    std::optional<Entry> entry;
    std::optional<std::vector<std::uint8_t>> onDisk;
    if (!row.empty()) {
        entry = Entry{row.text(0, "file").value_or(""), row.text(0, "etag").value_or(""),
                      row.text(0, "last_modified").value_or(""),
                      fromMicros(row.integer(0, "valid_until").value_or(0))};
        const std::string path = s->pathOf(entry->file);
        auto readF = s->files.run([path] { return readWholeFile(path); });
        onDisk = co_await std::move(readF);
        if (!onDisk) entry.reset();  // the file went: fetch afresh
    }
    WallTime now = EventLoop::current().wallNow();
    if (entry && entry->validUntil > now) {
        // The touch only orders later trims; the photo does not wait for
        // its write (the index runs its statements in order).
        auto touchF = s->db->execute("UPDATE entries SET touched = ?, seq = ? WHERE key = ?",
                                     sqlArgs(micros(now), ++s->sequence, key));
        touchF.ignore();
        co_return CachedImageFile{s->pathOf(entry->file), std::move(*onDisk), CachedImageFile::Origin::disk};
    }

    Options options;
    options.headers = downloadHeaders(requested);
    if (entry) {
        if (!entry->etag.empty()) options.headers.set("If-None-Match", entry->etag);
        if (!entry->lastModified.empty()) options.headers.set("If-Modified-Since", entry->lastModified);
    }
    options.responseType = ResponseType::bytes;
    options.validateStatus = [](int status) { return status == 200 || status == 304; };
    options.maxBodyBytes = kMaxImageBytes;

    auto slotF = acquireSlot(s);
    co_await std::move(slotF);
    std::optional<Response> response;
    std::exception_ptr failure;
    {
        SlotGuard guard{s};
        auto getF = s->client->get(url, {}, options);
        try {
            response = co_await std::move(getF);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        // A refusal means the image is gone or no longer ours to see.
        // No reply, so no status: the entry stays.
        const auto* reply = errorAs<VexoException>(failure);
        const int status = reply ? reply->statusCode() : 0;
        if (entry && status >= 400 && status < 500) {
            auto removeF = removeEntry(s, key, entry->file);
            co_await std::move(removeF);
        }
        std::rethrow_exception(failure);
    }

    now = EventLoop::current().wallNow();
    const WallTime validUntil = cappedValidity(s, response->headers, now);
    if (response->statusCode == 304) {
        if (!entry) throw std::runtime_error("a 304 answer without a cached image");
        if (generation == s->generation) {
            auto renewF = s->db->execute("UPDATE entries SET valid_until = ?, touched = ?, seq = ? WHERE key = ?",
                                         sqlArgs(micros(validUntil), micros(now), ++s->sequence, key));
            co_await std::move(renewF);
        }
        co_return CachedImageFile{s->pathOf(entry->file), std::move(*onDisk), CachedImageFile::Origin::revalidated};
    }

    const auto* body = response->data.bytes();
    std::vector<std::uint8_t> bytes = body ? *body : std::vector<std::uint8_t>{};
    if (bytes.empty()) throw std::runtime_error("the image download was empty");
    const std::string file = fileNameFor(key);
    const std::string path = s->pathOf(file);
    if (generation == s->generation) {
        auto writeF = s->files.run([path, bytes] { writeFileAtomically(path, bytes); });
        co_await std::move(writeF);
        if (generation == s->generation) {
            auto upsertF = s->db->execute(
                "INSERT OR REPLACE INTO entries (key, file, url, etag, last_modified, valid_until, touched, seq, "
                "length) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                sqlArgs(key, file, url, response->headers.value("ETag").value_or(""),
                        response->headers.value("Last-Modified").value_or(""), micros(validUntil), micros(now),
                        ++s->sequence, static_cast<std::int64_t>(bytes.size())));
            co_await std::move(upsertF);
            auto trimF = trim(s);
            co_await std::move(trimF);
        } else {
            auto deleteF = deleteFiles(s, {file});
            co_await std::move(deleteF);
        }
    }
    co_return CachedImageFile{path, std::move(bytes), CachedImageFile::Origin::downloaded};
}

}  // namespace

ImageDiskCache::ImageDiskCache(std::shared_ptr<State> state) : state_(std::move(state)) {}
ImageDiskCache::~ImageDiskCache() = default;

Future<std::shared_ptr<ImageDiskCache>> ImageDiskCache::open(ImageDiskCacheConfig config) {
    if (!validStoreKey(config.storeKey)) throw std::invalid_argument("an image cache store key must be a plain name");
    auto state = std::make_shared<State>();
    const std::string root = config.root.empty() ? imageCacheRoot() : config.root;
    state->dir = root + "/" + config.storeKey;
    auto dir = state->dir;
    auto makeF = state->files.run([root, dir] {
        ensurePrivateDirectory(root);
        ensurePrivateDirectory(dir);
    });
    co_await std::move(makeF);

    DatabaseOpenOptions options;
    options.version = kIndexVersion;
    options.onCreate = [](std::shared_ptr<Database> db, int) {
        return db->execute(
            "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY, file TEXT NOT NULL, url TEXT, etag TEXT, "
            "last_modified TEXT, valid_until INTEGER NOT NULL, touched INTEGER NOT NULL, seq INTEGER NOT NULL, "
            "length INTEGER NOT NULL)");
    };
    // A damaged index only costs the cached images: start a new one.
    options.onDamagedFileSetAside = [](const DamagedDatabaseReport&) {};
    auto dbF = DatabaseFactory::open(state->dir + "/index.db", options);
    state->db = co_await std::move(dbF);
    auto seqF = state->db->query("SELECT COALESCE(MAX(seq), 0) AS top FROM entries");
    SqlResult top = co_await std::move(seqF);
    state->sequence = top.integer(0, "top").value_or(0);

    if (config.client) {
        state->client = config.client;
    } else {
        BaseOptions b;
        b.timeouts.connect = std::chrono::seconds(15);
        b.timeouts.receive = std::chrono::seconds(30);
        b.wire.plainHeaders = true;
        // Images may move; the wire keeps the bearer of an API image on the
        // API's origin.
        b.followRedirects = true;
        state->client = Vexo::create(std::move(b));
    }
    state->config = std::move(config);
    auto trimF = trim(state);
    co_await std::move(trimF);
    co_return std::shared_ptr<ImageDiskCache>(new ImageDiskCache(state));
}

Future<CachedImageFile> ImageDiskCache::fetch(std::string url, std::string key, Headers headers) {
    auto s = state_;
    if (auto it = s->pending.find(key); it != s->pending.end()) return it->second.future;
    Future<CachedImageFile> f = fetchNow(s, std::move(url), key, std::move(headers));
    const std::uint64_t id = ++s->nextFetchId;
    s->pending.insert_or_assign(key, State::Pending{id, f});
    std::weak_ptr<State> weak = s;
    f.onResult([weak, key, id](const CachedImageFile*, const std::exception_ptr&) {
        auto st = weak.lock();
        if (!st) return;
        auto it = st->pending.find(key);
        // Only this fetch's own entry: a clear may have let a newer one in.
        if (it != st->pending.end() && it->second.id == id) st->pending.erase(it);
    });
    return f;
}

Future<void> ImageDiskCache::clear() {
    auto s = state_;
    ++s->generation;
    s->pending.clear();
    auto allF = s->db->query("SELECT file FROM entries");
    SqlResult all = co_await std::move(allF);
    auto dropF = s->db->execute("DELETE FROM entries");
    co_await std::move(dropF);
    auto deleteF = deleteFiles(s, fileColumn(all));
    co_await std::move(deleteF);
}

Future<void> ImageDiskCache::remove(std::string key) {
    auto s = state_;
    auto rowF = s->db->query("SELECT file FROM entries WHERE key = ?", sqlArgs(key));
    SqlResult row = co_await std::move(rowF);
    if (row.empty()) co_return;
    auto removeF = removeEntry(s, key, *row.text(0, "file"));
    co_await std::move(removeF);
}

Future<std::int64_t> ImageDiskCache::entryCount() {
    auto s = state_;
    auto countF = s->db->query("SELECT COUNT(*) AS n FROM entries");
    SqlResult n = co_await std::move(countF);
    co_return n.integer(0, "n").value_or(0);
}

const std::string& ImageDiskCache::directory() const { return state_->dir; }
std::shared_ptr<Database> ImageDiskCache::database() const { return state_->db; }
int ImageDiskCache::downloadsInFlight() const { return state_->inFlight; }

}  // namespace platform::image
