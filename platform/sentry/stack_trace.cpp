#include "platform/sentry/stack_trace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace platform::sentry {
namespace {

std::string hexAddr(std::uintptr_t a) {
    char buf[2 + sizeof(std::uintptr_t) * 2 + 1];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(a));
    return buf;
}

std::string selfExe() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = 0;
    return buf;
}

std::string baseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where an object's lowest loaded segment starts, and how far its segments
// reach; false for an object with nothing loaded.
bool loadedRange(const dl_phdr_info* info, std::uintptr_t& start, std::uintptr_t& size) {
    std::uintptr_t lo = UINTPTR_MAX, hi = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        lo = std::min<std::uintptr_t>(lo, ph.p_vaddr);
        hi = std::max<std::uintptr_t>(hi, ph.p_vaddr + ph.p_memsz);
    }
    if (lo == UINTPTR_MAX) return false;
    start = info->dlpi_addr + lo;
    size = hi - lo;
    return true;
}

// Where the program itself is mapped (the first object the loader lists).
// dladdr names the program by its argv[0], which is a path only when it was
// started by one, so the program is told by its address, not its name.
std::uintptr_t programBase() {
    static const std::uintptr_t base = [] {
        std::uintptr_t start = 0;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) -> int {
                std::uintptr_t size = 0;
                loadedRange(info, *static_cast<std::uintptr_t*>(data), size);
                return 1;
            },
            &start);
        return start;
    }();
    return base;
}

// Our own code: the program itself and the application library.
bool isOwnImage(const std::string& path, std::uintptr_t imageBase) {
    if (imageBase != 0 && imageBase == programBase()) return true;
    std::string name = baseName(path);
    return name.rfind("libapp", 0) == 0;
}

struct ImageInfo {
    std::string path;
    std::uintptr_t base = 0;
    std::uintptr_t size = 0;
    std::string buildId;  // hex
};

int collectImage(dl_phdr_info* info, size_t, void* data) {
    auto* out = static_cast<std::vector<ImageInfo>*>(data);
    ImageInfo img;
    img.path = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : selfExe();
    if (!loadedRange(info, img.base, img.size)) return 0;
    for (int i = 0; i < info->dlpi_phnum && img.buildId.empty(); ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_NOTE) {
            const char* p = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
            const char* end = p + ph.p_memsz;
            while (p + sizeof(ElfW(Nhdr)) <= end) {
                auto* nh = reinterpret_cast<const ElfW(Nhdr)*>(p);
                const char* name = p + sizeof(ElfW(Nhdr));
                const char* desc = name + ((nh->n_namesz + 3) & ~3u);
                if (desc + nh->n_descsz > end) break;
                if (nh->n_type == NT_GNU_BUILD_ID && nh->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                    static const char* digits = "0123456789abcdef";
                    for (unsigned k = 0; k < nh->n_descsz; ++k) {
                        auto b = static_cast<unsigned char>(desc[k]);
                        img.buildId += digits[b >> 4];
                        img.buildId += digits[b & 15];
                    }
                    break;
                }
                p = desc + ((nh->n_descsz + 3) & ~3u);
            }
        }
    }
    out->push_back(std::move(img));
    return 0;
}

// The debug id form of a build id: its first 16 bytes as a GUID whose first
// three fields are little-endian.
std::string debugIdOf(const std::string& buildId) {
    std::string b = buildId;
    if (b.size() < 32) b.append(32 - b.size(), '0');
    auto swap = [&](std::size_t off, std::size_t bytes) {
        std::string s;
        for (std::size_t i = bytes; i-- > 0;) s += b.substr(off + i * 2, 2);
        return s;
    };
    return swap(0, 4) + "-" + swap(8, 2) + "-" + swap(12, 2) + "-" + b.substr(16, 4) + "-" + b.substr(20, 12);
}

}  // namespace

std::string demangle(const char* mangled) {
    if (!mangled) return {};
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    if (status == 0 && out) return out.get();
    return mangled;
}

std::string typeName(const std::type_info& type) { return demangle(type.name()); }

[[gnu::noinline]] StackTrace captureStackTrace(int skip, int maxFrames) {
    // A few frames more than asked: a sanitizer's interceptor of backtrace()
    // adds frames of its own above this one.
    constexpr int kSpare = 8;
    std::vector<void*> addrs(static_cast<std::size_t>(std::max(1, maxFrames + skip + 1 + kSpare)));
    int n = backtrace(addrs.data(), static_cast<int>(addrs.size()));
    // The caller's frame is the one that returns to where it called us;
    // everything above it is this function and whatever backtrace() went through.
    void* caller = __builtin_extract_return_addr(__builtin_return_address(0));
    int first = 1;
    for (int i = 0; i < n && i <= kSpare + 1; ++i)
        if (addrs[static_cast<std::size_t>(i)] == caller) {
            first = i;
            break;
        }
    n = std::min(n, first + skip + maxFrames);
    StackTrace trace;
    for (int i = n - 1; i >= first + skip; --i) {
        auto addr = reinterpret_cast<std::uintptr_t>(addrs[static_cast<std::size_t>(i)]);
        StackFrame f;
        f.instructionAddr = hexAddr(addr);
        f.platform = "native";
        f.native = true;
        Dl_info info{};
        if (dladdr(addrs[static_cast<std::size_t>(i)], &info) != 0) {
            if (info.dli_sname) f.function = demangle(info.dli_sname);
            if (info.dli_saddr) f.symbolAddr = hexAddr(reinterpret_cast<std::uintptr_t>(info.dli_saddr));
            const auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
            std::string path = info.dli_fname ? info.dli_fname : "";
            // The program's own path, as its debug image names it.
            static const std::string programPath = selfExe();
            if (base != 0 && base == programBase()) path = programPath;
            if (!path.empty()) f.package = path;
            if (base != 0) f.imageAddr = hexAddr(base);
            f.inApp = isOwnImage(path, base);
        }
        trace.frames.push_back(std::move(f));
    }
    return trace;
}

std::vector<DebugImage> debugImagesFor(const StackTrace& trace) {
    std::vector<ImageInfo> images;
    dl_iterate_phdr(&collectImage, &images);
    std::set<std::string> wanted;
    for (const auto& f : trace.frames)
        if (f.imageAddr) wanted.insert(*f.imageAddr);
    std::vector<DebugImage> out;
    for (const auto& img : images) {
        if (!wanted.count(hexAddr(img.base))) continue;
        DebugImage d;
        d.type = "elf";
        d.codeFile = img.path;
        d.imageAddr = hexAddr(img.base);
        d.imageSize = static_cast<std::int64_t>(img.size);
        if (!img.buildId.empty()) {
            d.codeId = img.buildId;
            d.debugId = debugIdOf(img.buildId);
        }
#if defined(__x86_64__)
        d.arch = "x86_64";
#elif defined(__aarch64__)
        d.arch = "arm64";
#endif
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace platform::sentry
