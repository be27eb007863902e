#include "platform/sentry/default_contexts.h"

#include <gnu/libc-version.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <map>

namespace platform::sentry {
namespace {

std::map<std::string, std::string> osRelease() {
    std::map<std::string, std::string> out;
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) value = value.substr(1, value.size() - 2);
        out[line.substr(0, eq)] = value;
    }
    return out;
}

}  // namespace

Contexts defaultContexts(WallTime appStart) {
    Contexts c;
    utsname u{};
    bool haveUname = uname(&u) == 0;

    DeviceContext device;
    device.family = "Desktop";
    if (haveUname) device.arch = u.machine;
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    if (cpus > 0) device.processorCount = cpus;
    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) device.memorySize = static_cast<std::int64_t>(pages) * pageSize;
    device.simulator = false;
    c.device = device;

    OsContext os;
    auto rel = osRelease();
    os.name = rel.count("ID") ? rel["ID"] : std::string("linux");
    if (rel.count("VERSION_ID")) os.version = rel["VERSION_ID"];
    if (rel.count("PRETTY_NAME")) os.rawDescription = rel["PRETTY_NAME"];
    if (haveUname) os.kernelVersion = u.release;
    c.os = os;

    AppContext app;
    app.startTime = appStart;
    app.inForeground = true;
    c.app = app;

    RuntimeContext libc;
    libc.name = "glibc";
    libc.version = gnu_get_libc_version();
    c.runtimes.push_back(libc);
    RuntimeContext cxx;
    cxx.name = "libstdc++";
    cxx.version = std::to_string(_GLIBCXX_RELEASE);
    c.runtimes.push_back(cxx);
    return c;
}

}  // namespace platform::sentry
