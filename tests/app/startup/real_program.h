#pragma once
// The production program of the bundle, started with the given arguments
// and environment changes, its standard error read line by line.
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace startup_testing {

class RealProgram {
public:
    // `env` entries are "NAME=value"; `unset` names are removed.
    RealProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                const std::vector<std::string>& unset = {}) {
        std::vector<std::string> text{PRODUCTION_BUNDLE "/quorvane"};
        text.insert(text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : text) argv.push_back(a.data());
        argv.push_back(nullptr);
        gchar** envp = g_get_environ();
        for (const auto& e : env) {
            const auto eq = e.find('=');
            envp = g_environ_setenv(envp, e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), TRUE);
        }
        for (const auto& name : unset) envp = g_environ_unsetenv(envp, name.c_str());
        gint err = -1;
        GError* error = nullptr;
        started_ = g_spawn_async_with_pipes(
            nullptr, argv.data(), envp, G_SPAWN_DO_NOT_REAP_CHILD, [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGKILL); },
            nullptr, &pid_, nullptr, nullptr, &err, &error);
        g_clear_error(&error);
        g_strfreev(envp);
        if (!started_) return;
        reader_ = std::thread([this, err] {
            std::string pending;
            char buf[512];
            for (ssize_t n; (n = ::read(err, buf, sizeof buf)) > 0;) {
                std::lock_guard lock(mutex_);
                pending.append(buf, static_cast<std::size_t>(n));
                for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
                    lines_.push_back(pending.substr(0, nl));
                    pending.erase(0, nl + 1);
                }
            }
            ::close(err);
        });
    }
    ~RealProgram() {
        stop();
        if (reader_.joinable()) reader_.join();
    }
    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;

    bool started() const { return started_; }
    pid_t pid() const { return pid_; }

    void stop() {
        if (pid_ <= 0 || exited_) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        exited_ = true;
    }

    // The exit status, or -1 when it did not end within `seconds`.
    int waitExit(int seconds) {
        int status = 0;
        const gint64 deadline = g_get_monotonic_time() + gint64(seconds) * G_USEC_PER_SEC;
        while (waitpid(pid_, &status, WNOHANG) != pid_) {
            if (g_get_monotonic_time() > deadline) return -1;
            poll(nullptr, 0, 20);
        }
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Whether the program holds `path` open.
    bool holdsOpen(const std::string& path) const {
        std::error_code ec;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec)) {
            std::error_code linkError;
            if (std::filesystem::read_symlink(fd.path(), linkError) == path) return true;
        }
        return false;
    }

    std::vector<std::string> linesWith(const std::string& text) {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) out.push_back(l);
        return out;
    }
    // Everything it wrote so far, for a failure's message.
    std::string all() {
        std::lock_guard lock(mutex_);
        std::string out;
        for (const auto& l : lines_) out += l + "\n";
        return out;
    }

private:
    bool started_ = false;
    bool exited_ = false;
    GPid pid_ = 0;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace startup_testing
