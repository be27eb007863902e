#include "platform/prefs/file_preferences.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/async/combinators.h"
#include "platform/async/developer_lines.h"
#include "platform/async/worker_pool.h"
#include "platform/fs/set_aside.h"

namespace platform {

namespace {

using json = nlohmann::ordered_json;
using CorruptFileReport = FilePreferences::CorruptFileReport;

void devLog(const std::string& line) { DeveloperLines::write("[prefs] " + line); }

// ---- values ---------------------------------------------------------------

json toJson(const PreferenceValue& value) {
    return std::visit([](const auto& v) { return json(v); }, value);
}

std::optional<PreferenceValue> fromJson(const json& j) {
    if (j.is_string()) return PreferenceValue(j.get<std::string>());
    if (j.is_boolean()) return PreferenceValue(j.get<bool>());
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return PreferenceValue(static_cast<std::int64_t>(u));
    }
    if (j.is_number_integer()) return PreferenceValue(j.get<std::int64_t>());
    if (j.is_number_float()) return PreferenceValue(j.get<double>());
    if (j.is_array()) {
        std::vector<std::string> list;
        list.reserve(j.size());
        for (const auto& e : j) {
            if (!e.is_string()) return std::nullopt;
            list.push_back(e.get<std::string>());
        }
        return PreferenceValue(std::move(list));
    }
    return std::nullopt;
}

// The JSON writer refuses text that is not valid UTF-8; ask it, so the two
// always agree.
bool validText(const std::string& s) {
    try {
        (void)json(s).dump();
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

bool storable(const std::string& key, const PreferenceValue& value) {
    if (!validText(key)) return false;
    if (auto* s = std::get_if<std::string>(&value)) return validText(*s);
    if (auto* d = std::get_if<double>(&value)) return std::isfinite(*d);
    if (auto* list = std::get_if<std::vector<std::string>>(&value))
        return std::all_of(list->begin(), list->end(), validText);
    return true;
}

// ---- changes --------------------------------------------------------------

struct Op {
    enum class Kind { Set, Remove, RemovePrefix };
    Kind kind;
    std::string key;  // the prefix for RemovePrefix
    PreferenceValue value;
};

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Whether `later` makes `earlier` irrelevant to the outcome.
bool supersedes(const Op& later, const Op& earlier) {
    if (later.kind == Op::Kind::RemovePrefix) return startsWith(earlier.key, later.key);
    return earlier.kind != Op::Kind::RemovePrefix && earlier.key == later.key;
}

// Appends `op`, dropping the earlier changes it overrides, so a burst of
// writes (or writes piling up while the file cannot be written) stays as
// small as the set of keys it touches.
void append(std::vector<Op>& ops, Op op) {
    std::erase_if(ops, [&](const Op& earlier) { return supersedes(op, earlier); });
    ops.push_back(std::move(op));
}

void applyTo(json& doc, const Op& op) {
    switch (op.kind) {
        case Op::Kind::Set:
            doc[op.key] = toJson(op.value);
            break;
        case Op::Kind::Remove:
            doc.erase(op.key);
            break;
        case Op::Kind::RemovePrefix: {
            std::vector<std::string> doomed;
            for (const auto& [k, v] : doc.items())
                if (startsWith(k, op.key)) doomed.push_back(k);
            for (const auto& k : doomed) doc.erase(k);
            break;
        }
    }
}

using View = std::map<std::string, PreferenceValue, std::less<>>;

void applyTo(View& view, const Op& op) {
    switch (op.kind) {
        case Op::Kind::Set:
            view.insert_or_assign(op.key, op.value);
            break;
        case Op::Kind::Remove:
            view.erase(op.key);
            break;
        case Op::Kind::RemovePrefix: {
            auto it = view.lower_bound(op.key);
            while (it != view.end() && startsWith(it->first, op.key)) it = view.erase(it);
            break;
        }
    }
}

// ---- files ----------------------------------------------------------------

std::string parentOf(const std::string& path) {
    auto pos = path.rfind('/');
    if (pos == std::string::npos) return ".";
    if (pos == 0) return "/";
    return path.substr(0, pos);
}

std::string baseOf(const std::string& path) {
    auto pos = path.rfind('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

bool isDir(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates `dir` and its missing parents, each 0700.
bool ensureDir(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (errno != ENOENT) return false;
    std::string parent = parentOf(dir);
    if (parent != dir && !ensureDir(parent)) return false;
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return isDir(dir);
}

// An exclusive advisory lock shared by every instance that uses the file;
// released when closed.
class FileLock {
public:
    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool acquire(const std::string& lockPath) {
        fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return false;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return false;
            }
        }
        return true;
    }

private:
    int fd_ = -1;
};

enum class DiskState { Ok, Missing, Corrupt, Unreadable };

struct DiskRead {
    DiskState state = DiskState::Missing;
    json doc;
    std::string reason;
};

DiskRead readDisk(const std::string& path) {
    DiskRead r;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.state = (errno == ENOENT || errno == ENOTDIR) ? DiskState::Missing : DiskState::Unreadable;
        return r;
    }
    std::string text;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            r.state = DiskState::Unreadable;
            return r;
        }
    }
    ::close(fd);
    r.doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (r.doc.is_discarded()) {
        r.state = DiskState::Corrupt;
        r.reason = "not valid JSON";
    } else if (!r.doc.is_object()) {
        r.state = DiskState::Corrupt;
        r.reason = "not a JSON object";
    } else {
        r.state = DiskState::Ok;
    }
    return r;
}

// Temporary files of a writer that died mid-write. Only called under the lock,
// so no live writer owns one.
void removeStaleTemps(const std::string& path) {
    DIR* d = ::opendir(parentOf(path).c_str());
    if (!d) return;
    std::string prefix = baseOf(path) + ".tmp-";
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (startsWith(name, prefix)) ::unlinkat(::dirfd(d), name.c_str(), 0);
    }
    ::closedir(d);
}

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Temporary file beside the target, fsync, rename over it, fsync the folder:
// readers see the old content or the new, never a part.
bool writeAtomically(const std::string& path, const std::string& text) {
    std::string name = path + ".tmp-XXXXXX";
    std::vector<char> tmpl(name.begin(), name.end());
    tmpl.push_back('\0');
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return false;
    std::string tmp(tmpl.data());
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    int dfd = ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// ---- background jobs --------------------------------------------------------

// All file work of every store runs on this one thread, first come first
// served: the jobs of one store run in the order they were made. It is never
// joined, so releasing a store from any thread never waits on itself.
WorkerPool*& fileWorkerSlot() {
    static WorkerPool* pool = nullptr;
    return pool;
}

WorkerPool& fileWorker() {
    WorkerPool*& pool = fileWorkerSlot();
    if (!pool) pool = new WorkerPool(1);
    return *pool;
}

// What a store last knew to be in its file. Touched only by its jobs, which
// run one after another; the mutex only makes that plain to the compiler.
struct DiskMemory {
    std::mutex mutex;
    json doc = json::object();
};

struct DiskResult {
    bool ok = false;
    json doc = json::object();
    std::optional<CorruptFileReport> corrupt;
};

std::string dumpDoc(const json& doc) { return doc.dump(2) + "\n"; }

DiskResult loadJob(const std::string& path, const std::string& stamp, DiskMemory& memory) {
    DiskResult r;
    FileLock lock;
    bool locked = isDir(parentOf(path)) && lock.acquire(path + ".lock");
    if (locked) removeStaleTemps(path);
    DiskRead d = readDisk(path);
    switch (d.state) {
        case DiskState::Ok:
            r.doc = std::move(d.doc);
            r.ok = true;
            break;
        case DiskState::Missing:
            r.ok = true;
            break;
        case DiskState::Corrupt:
            r.corrupt = CorruptFileReport{path, setAsideCorrupt(path, stamp), d.reason};
            r.ok = true;
            break;
        case DiskState::Unreadable:
            devLog("could not read the preferences file; starting empty");
            break;
    }
    std::lock_guard<std::mutex> g(memory.mutex);
    memory.doc = r.doc;
    return r;
}

DiskResult reloadJob(const std::string& path, const std::string& stamp, DiskMemory& memory) {
    DiskResult r;
    std::lock_guard<std::mutex> g(memory.mutex);
    FileLock lock;
    bool locked = isDir(parentOf(path)) && lock.acquire(path + ".lock");
    DiskRead d = readDisk(path);
    switch (d.state) {
        case DiskState::Ok:
            r.doc = std::move(d.doc);
            r.ok = true;
            break;
        case DiskState::Missing:
            // Only a readable file changes what we know.
            r.doc = memory.doc;
            r.ok = true;
            break;
        case DiskState::Corrupt: {
            std::string aside = locked ? setAsideCorrupt(path, stamp) : std::string();
            r.corrupt = CorruptFileReport{path, aside, d.reason};
            // Put back what was last known, so no instance builds on nothing.
            r.doc = memory.doc;
            r.ok = !aside.empty() && writeAtomically(path, dumpDoc(r.doc));
            break;
        }
        case DiskState::Unreadable:
            break;
    }
    if (r.ok) memory.doc = r.doc;
    return r;
}

DiskResult flushJob(const std::string& path, const std::string& stamp, const std::vector<Op>& ops,
                    DiskMemory& memory) {
    DiskResult r;
    std::lock_guard<std::mutex> g(memory.mutex);
    FileLock lock;
    if (!ensureDir(parentOf(path)) || !lock.acquire(path + ".lock")) return r;
    DiskRead d = readDisk(path);
    json base;
    switch (d.state) {
        case DiskState::Ok:
            base = std::move(d.doc);
            break;
        case DiskState::Missing:
            base = memory.doc;
            break;
        case DiskState::Corrupt: {
            std::string aside = setAsideCorrupt(path, stamp);
            r.corrupt = CorruptFileReport{path, aside, d.reason};
            // Never write over content that could not be moved away.
            if (aside.empty()) return r;
            base = memory.doc;
            break;
        }
        case DiskState::Unreadable:
            // Never replace a file we could not read.
            return r;
    }
    for (const auto& op : ops) applyTo(base, op);
    if (!writeAtomically(path, dumpDoc(base))) return r;
    memory.doc = base;
    r.doc = std::move(base);
    r.ok = true;
    return r;
}

}  // namespace

// ---- the store ------------------------------------------------------------

struct FilePreferences::Impl : std::enable_shared_from_this<FilePreferences::Impl> {
    EventLoop* loop = nullptr;
    std::string path;
    std::function<void(const CorruptFileReport&)> onCorruptFile;
    std::shared_ptr<DiskMemory> memory = std::make_shared<DiskMemory>();

    View view;
    // The file content of the last job that completed.
    json disk = json::object();
    // Changes not yet handed to the writer, including ones whose write failed.
    std::vector<Op> pending;
    // Answered by the next write.
    std::vector<Promise<bool>> waiting;
    // Changes of the write in progress.
    std::vector<Op> inflight;
    bool flushScheduled = false;
    bool flushing = false;

    // Completes when nothing is left to write: at once when idle, else with
    // the next write (which takes whatever is pending along).
    Future<void> settled() {
        Promise<void> done(*loop);
        if (!flushing && !flushScheduled && waiting.empty() && pending.empty()) {
            done.setValue();
            return done.future();
        }
        Promise<bool> p(*loop);
        waiting.push_back(p);
        schedule();
        p.future().onResult([done](const bool*, std::exception_ptr) mutable { done.setValue(); });
        return done.future();
    }

    void rebuildView() {
        view.clear();
        for (const auto& [k, v] : disk.items())
            if (auto value = fromJson(v)) view.emplace(k, std::move(*value));
        for (const auto& op : inflight) applyTo(view, op);
        for (const auto& op : pending) applyTo(view, op);
    }

    void report(const std::optional<CorruptFileReport>& r) {
        if (!r) return;
        devLog("the preferences file was corrupt (" + r->reason + ") and was set aside");
        if (!onCorruptFile) return;
        try {
            onCorruptFile(*r);
        } catch (...) {
            reportUnhandledError(std::current_exception(), "preferences corrupt-file callback");
        }
    }

    Future<bool> refuse() {
        Promise<bool> p(*loop);
        p.setValue(false);
        return p.future();
    }

    Future<bool> write(Op op) {
        applyTo(view, op);
        append(pending, std::move(op));
        Promise<bool> p(*loop);
        waiting.push_back(p);
        schedule();
        return p.future();
    }

    // Writes made before the posted task runs share one file write.
    void schedule() {
        if (flushScheduled || flushing) return;
        flushScheduled = true;
        loop->post([self = shared_from_this()] { self->startFlush(); });
    }

    void startFlush() {
        flushScheduled = false;
        if (flushing || waiting.empty()) return;
        inflight = std::move(pending);
        pending.clear();
        auto promises = std::move(waiting);
        waiting.clear();
        flushing = true;
        auto job = [path = path, stamp = utcFileStamp(loop->wallNow()), ops = inflight, memory = memory] {
            return flushJob(path, stamp, ops, *memory);
        };
        fileWorker().run(std::move(job)).onResult(
            [self = shared_from_this(), promises = std::move(promises)](DiskResult* r, std::exception_ptr) mutable {
                self->finishFlush(r, promises);
            });
    }

    void finishFlush(const DiskResult* r, std::vector<Promise<bool>>& promises) {
        flushing = false;
        bool ok = r && r->ok;
        if (r) report(r->corrupt);
        if (ok) {
            disk = r->doc;
            inflight.clear();
            rebuildView();
        } else {
            // Still in the view; goes along with the next write.
            std::vector<Op> carried = std::move(inflight);
            inflight.clear();
            for (auto& op : pending) append(carried, std::move(op));
            pending = std::move(carried);
        }
        for (auto& p : promises) p.setValue(ok);
        if (!waiting.empty()) schedule();
    }

    Future<bool> reload() {
        Promise<bool> out(*loop);
        auto job = [path = path, stamp = utcFileStamp(loop->wallNow()), memory = memory] {
            return reloadJob(path, stamp, *memory);
        };
        fileWorker().run(std::move(job)).onResult(
            [self = shared_from_this(), out](DiskResult* r, std::exception_ptr) mutable {
                if (r) self->report(r->corrupt);
                bool ok = r && r->ok;
                if (ok) {
                    self->disk = r->doc;
                    self->rebuildView();
                }
                out.setValue(ok);
            });
        return out.future();
    }
};

Future<std::shared_ptr<FilePreferences>> FilePreferences::open(Options options) {
    EventLoop& loop = EventLoop::current();
    auto impl = std::make_shared<Impl>();
    impl->loop = &loop;
    impl->path = options.path.empty() ? defaultPath() : std::move(options.path);
    impl->onCorruptFile = std::move(options.onCorruptFile);
    Promise<std::shared_ptr<FilePreferences>> out(loop);
    auto job = [path = impl->path, stamp = utcFileStamp(loop.wallNow()), memory = impl->memory] {
        return loadJob(path, stamp, *memory);
    };
    fileWorker().run(std::move(job)).onResult([impl, out](DiskResult* r, std::exception_ptr) mutable {
        if (r) {
            impl->disk = r->doc;
            impl->rebuildView();
            impl->report(r->corrupt);
        }
        out.setValue(std::shared_ptr<FilePreferences>(new FilePreferences(impl)));
    });
    return out.future();
}

std::string FilePreferences::defaultPath() {
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        std::string h = home && *home ? home : "";
        if (h.empty()) {
            struct passwd pw {};
            struct passwd* found = nullptr;
            char buf[4096];
            if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
                h = found->pw_dir;
        }
        base = h + "/.local/share";
    }
    return base + "/quorvane/preferences.json";
}

FilePreferences::FilePreferences(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {
    liveStores().push_back(impl_);
}

// Stores that may still have writes to make, for shutdown(); loop thread only.
std::vector<std::weak_ptr<FilePreferences::Impl>>& FilePreferences::liveStores() {
    static auto* stores = new std::vector<std::weak_ptr<Impl>>();
    return *stores;
}

Future<void> FilePreferences::shutdown() {
    std::vector<Future<void>> writes;
    auto& stores = liveStores();
    std::erase_if(stores, [](const std::weak_ptr<Impl>& w) { return w.expired(); });
    for (auto& w : stores)
        if (auto impl = w.lock()) writes.push_back(impl->settled());
    auto pendingWrites = allSettled(std::move(writes));
    co_await std::move(pendingWrites);
    // Every write was answered, so the thread has nothing left but to end.
    WorkerPool*& pool = fileWorkerSlot();
    delete pool;
    pool = nullptr;
}

// Writes still under way keep the state alive until they are answered.
FilePreferences::~FilePreferences() = default;

const std::string& FilePreferences::path() const { return impl_->path; }

std::optional<PreferenceValue> FilePreferences::get(const std::string& key) const {
    auto it = impl_->view.find(key);
    if (it == impl_->view.end()) return std::nullopt;
    return it->second;
}

bool FilePreferences::containsKey(const std::string& key) const { return impl_->view.count(key) > 0; }

std::vector<std::string> FilePreferences::getKeys() const {
    std::vector<std::string> keys;
    keys.reserve(impl_->view.size());
    for (const auto& [k, v] : impl_->view) keys.push_back(k);
    return keys;
}

Future<bool> FilePreferences::set(const std::string& key, PreferenceValue value) {
    if (!storable(key, value)) return impl_->refuse();
    return impl_->write(Op{Op::Kind::Set, key, std::move(value)});
}

Future<bool> FilePreferences::remove(const std::string& key) {
    if (!validText(key)) return impl_->refuse();
    return impl_->write(Op{Op::Kind::Remove, key, {}});
}

Future<bool> FilePreferences::removeByPrefix(const std::string& prefix) {
    if (!validText(prefix)) return impl_->refuse();
    return impl_->write(Op{Op::Kind::RemovePrefix, prefix, {}});
}

Future<bool> FilePreferences::clear() { return impl_->write(Op{Op::Kind::RemovePrefix, "", {}}); }

Future<bool> FilePreferences::reload() { return impl_->reload(); }

}  // namespace platform
