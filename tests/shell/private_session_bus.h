#pragma once
// A D-Bus session of the test's own, where a launch of the program finds the
// running one. It starts no services: nothing else (keyring, accessibility
// bus) comes up on it.
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace shell_testing {

class PrivateSessionBus {
public:
    PrivateSessionBus() {
        gchar* dir = g_dir_make_tmp("quorvane-bus-XXXXXX", nullptr);
        dir_ = dir;
        g_free(dir);
        const std::string config = dir_ + "/session.conf";
        std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << dir_
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                 "<allow own=\"*\"/></policy></busconfig>";
        const std::string configArg = "--config-file=" + config;
        gchar* argv[] = {const_cast<gchar*>("dbus-daemon"), const_cast<gchar*>(configArg.c_str()),
                         const_cast<gchar*>("--nofork"), const_cast<gchar*>("--print-address=1"), nullptr};
        gint out = -1;
        GError* error = nullptr;
        if (!g_spawn_async_with_pipes(nullptr, argv, nullptr,
                                      GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                  G_SPAWN_STDERR_TO_DEV_NULL),
                                      [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGKILL); }, nullptr, &pid_, nullptr,
                                      &out, nullptr, &error)) {
            g_clear_error(&error);
            return;
        }
        char c;
        pollfd p{out, POLLIN, 0};
        while (poll(&p, 1, 10000) > 0 && read(out, &c, 1) == 1 && c != '\n') address_ += c;
        close(out);
    }
    ~PrivateSessionBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        gchar* cmd = g_strdup_printf("rm -rf '%s'", dir_.c_str());
        int ignored = system(cmd);
        (void)ignored;
        g_free(cmd);
    }
    const std::string& address() const { return address_; }
    // The program's environment entries for this bus.
    std::string env() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }

private:
    GPid pid_ = -1;
    std::string dir_;
    std::string address_;
};

}  // namespace shell_testing
