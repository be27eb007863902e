#pragma once
// The desktop's save chooser for the journeys that save through the share
// dialog: it answers with a path of the test's and keeps the names it was
// offered; every other chooser is cancelled.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/share_service.h"

namespace quorvane::journeys {

class SavingShareDesktop : public platform::ShareDesktop {
public:
    std::string savePath;
    std::vector<std::string> suggested;
    platform::Future<std::optional<std::string>> chooseSaveLocation(Gtk::Widget&, const std::string& name) override {
        suggested.push_back(name);
        return platform::makeReadyFuture(std::optional<std::string>(savePath));
    }
    platform::Future<std::optional<std::string>> chooseApplication(Gtk::Widget&, const std::string&) override {
        return platform::makeReadyFuture(std::optional<std::string>());
    }
    platform::Future<std::optional<std::string>> chooseFolder(Gtk::Widget&) override {
        return platform::makeReadyFuture(std::optional<std::string>());
    }
    bool launch(const std::string&, const std::vector<std::string>&) override { return false; }
    platform::Future<bool> emailAvailable() override { return platform::makeReadyFuture(false); }
    platform::Future<bool> composeEmail(Gtk::Widget&, const std::string&, const std::string&,
                                        const std::vector<std::string>&) override {
        return platform::makeReadyFuture(false);
    }
};

}  // namespace quorvane::journeys
