#pragma once
// The member's own data on the privacy page: a copy of it by e-mail link,
// and deleting the account for good.
#include <gtkmm/box.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/repositories/privacy/privacy_controls_repository.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}  // namespace platform

namespace quorvane {

// What the row says of the latest export at `now`.
std::string downloadMyDataSubtitle(const std::optional<DataExportState>& state,
                                   std::chrono::system_clock::time_point now);
// The snackbar of each way a request ends, and whether it is an error.
std::string dataExportRequestMessage(DataExportRequest outcome);

// Asks the backend for a copy of the member's data after saying what it
// holds; the export's state is read when shown and after each request.
class DownloadMyDataRow : public Gtk::Box {
public:
    explicit DownloadMyDataRow(platform::ProviderContainer& container);
    ~DownloadMyDataRow() override;
    bool requesting() const { return requesting_; }
    bool tappable() const;
    platform::Future<void> request();

private:
    void render();
    std::optional<DataExportState> state() const;
    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    bool requesting_ = false;
};

// Deletes the member's own account after the typed confirmation, then
// signs this device out. One deletion at a time: the account is gone after
// the first, so a second would only fail.
class DeleteAccountSettingsRow : public Gtk::Box {
public:
    explicit DeleteAccountSettingsRow(platform::ProviderContainer& container);
    ~DeleteAccountSettingsRow() override;
    bool deleting() const { return deleting_; }
    platform::Future<void> showDeleteAccountDialog();

private:
    void render();
    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    bool deleting_ = false;
};

}  // namespace quorvane
