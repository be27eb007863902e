#pragma once
// Runs one of the accessibility-bus probes against this process and gives
// back what it printed. The probe asks this process over the bus, so
// `wait` must keep the GTK loop running until its condition holds.
#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quorvane::a11y_probe {

inline std::optional<std::string> run(const std::string& probe, const std::vector<std::string>& args,
                                      const std::function<bool(const std::function<bool()>&)>& wait,
                                      std::string* failure = nullptr) {
    const std::string pid = std::to_string(getpid());
    std::vector<char*> argv{const_cast<char*>(probe.c_str()), const_cast<char*>(pid.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    GPid child = 0;
    gint out = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &child,
                                  nullptr, &out, nullptr, &error)) {
        if (failure) *failure = error ? error->message : "the probe did not start";
        g_clear_error(&error);
        return std::nullopt;
    }
    struct Ended {
        bool done = false;
        int status = 0;
    } ended;
    g_child_watch_add(
        child,
        [](GPid, gint status, gpointer data) {
            auto* e = static_cast<Ended*>(data);
            e->status = status;
            e->done = true;
        },
        &ended);
    const bool finished = wait([&] { return ended.done; });
    if (!finished) {
        // Not left running, nor its watch left pointing here.
        kill(child, SIGKILL);
        while (!ended.done) g_main_context_iteration(nullptr, TRUE);
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; finished && (n = read(out, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(out);
    g_spawn_close_pid(child);
    if (!finished || !g_spawn_check_wait_status(ended.status, nullptr)) {
        if (failure) *failure = finished ? "the probe did not find it" : "the probe did not end";
        return std::nullopt;
    }
    return text;
}

// One node as atspi_tree_probe prints it.
struct TreeNode {
    int depth = 0;
    std::string role, id, name, checked, text;
};

// The nodes of atspi_tree_probe's output, in its order.
inline std::vector<TreeNode> treeNodesOf(const std::string& printed) {
    std::vector<TreeNode> nodes;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::size_t at = 0;
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
            f.push_back(line.substr(at, tab - at));
        f.push_back(line.substr(at));
        if (f.size() != 7 || f[0] != "node") continue;
        nodes.push_back({std::stoi(f[1]), f[2], f[3], f[4], f[5], f[6]});
    }
    return nodes;
}

// What atspi_tree_probe reads of the part under `id` ("-": all of this
// process on screen); none when it did not find it, with why in `failure`.
inline std::optional<std::vector<TreeNode>> readTree(const std::string& probe, const std::string& id,
                                                     const std::function<bool(const std::function<bool()>&)>& wait,
                                                     std::string* failure = nullptr) {
    auto text = run(probe, {id}, wait, failure);
    if (!text) return std::nullopt;
    return treeNodesOf(*text);
}

// Why a button's name over the bus does not say what it does ("no name",
// "an icon's name", "an id", "a key"), or empty when it does. `icons` holds
// the names and texts of the icons on screen.
inline std::string unfitName(const std::string& name, const std::set<std::string>& icons) {
    static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
    static const std::regex snake("^[a-z0-9]+([_.-][a-z0-9]+)+$");
    if (name.empty()) return "no name";
    if (icons.count(name)) return "an icon's name";
    if (std::regex_search(name, uuid)) return "an id";
    if (std::regex_match(name, snake)) return "a key";
    return {};
}

}  // namespace quorvane::a11y_probe
