#pragma once
// Runs the local backend program as a child process and reads what it prints.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace devserver_program {

struct Child {
    pid_t pid = -1;
    FILE* output = nullptr;  // the child's stdout and stderr

    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (output != nullptr) std::fclose(output);
    }

    std::string readLine() {
        char buffer[1024];
        if (std::fgets(buffer, sizeof buffer, output) == nullptr) return "";
        return buffer;
    }

    int wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// The environment of this process without the server's own settings.
std::vector<std::string> cleanEnvironment(const std::string& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        if (entry.rfind("QUORVANE_DEVSERVER_", 0) == 0 || entry.rfind("HOME=", 0) == 0 ||
            entry.rfind("XDG_STATE_HOME=", 0) == 0) {
            continue;
        }
        env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    return env;
}

void spawn(Child& child, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> argvText = {QUORVANE_DEVSERVER_BINARY};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText = env;
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    int rc = posix_spawn(&child.pid, QUORVANE_DEVSERVER_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ASSERT_EQ(rc, 0);
    child.output = ::fdopen(fds[0], "r");
    ASSERT_NE(child.output, nullptr);
}

}  // namespace devserver_program
