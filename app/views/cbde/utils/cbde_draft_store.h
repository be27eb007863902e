#pragma once
// The device's unsent education answers: self-assessment drafts and the
// grade outbox, one table (cbde_drafts) of the local database. The
// statements run on the database's thread; no operation fails: an error
// reads as no draft, or as nothing written or deleted.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/db/db_helper.h"
#include "app/widgets/cbde/assessment_draft_storage.h"
#include "platform/async/future.h"
#include "platform/time/clock.h"

namespace platform {
class Database;
}

namespace quorvane {

class CbdeDraftStore final : public AssessmentDraftStorage {
public:
    using DatabaseSource = std::function<platform::Future<std::shared_ptr<platform::Database>>()>;

    explicit CbdeDraftStore(DatabaseSource database, const platform::Clock& clock = platform::Clock::system());
    explicit CbdeDraftStore(DBHelper database, const platform::Clock& clock = platform::Clock::system());

    // The stored object of `key`; none when there is none or it is unreadable.
    platform::Future<std::optional<nlohmann::ordered_json>> loadDraft(std::string key) override;
    platform::Future<void> saveDraft(std::string key, nlohmann::ordered_json response) override;
    platform::Future<void> clearDraft(std::string key) override;
    // As the three above, but telling what happened: the read fails on a
    // database error (rather than reading as no entry), and the writes answer
    // true only once committed.
    platform::Future<std::optional<nlohmann::ordered_json>> readEntry(std::string key);
    platform::Future<bool> writeEntry(std::string key, nlohmann::ordered_json value);
    platform::Future<bool> deleteEntry(std::string key);
    // With no row of `key` here, the row of the newest damaged copy set aside
    // from this database, read without writing to the copy, once: it is
    // written here as it is read. A key written here since that copy was set
    // aside is never read from it again (writeEntry and deleteEntry note it),
    // so nothing deleted or delivered comes back from an old copy. Fails when
    // this database cannot be read or written; a copy that cannot be read
    // reads as no row.
    platform::Future<std::optional<nlohmann::ordered_json>> adoptSetAsideEntry(std::string key);
    // Every row of the member: drafts and the grade outbox entry.
    platform::Future<void> purgeDraftsForUser(std::string userId);
    // How many rows purgeDraftsForUser would delete; fails on a database error.
    platform::Future<std::int64_t> countForUser(std::string userId);

    // scope + "_" + user id + "_" + name.
    static std::string userScopedKey(const std::string& scope, const std::string& name, const std::string& userId);
    // The row key of `key`.
    static std::string rowKey(const std::string& key) { return "cbde_draft_" + key; }

private:
    platform::Future<std::shared_ptr<platform::Database>> db() const;

    DatabaseSource database_;
    const platform::Clock& clock_;
};

// A store over the container's local database.
std::shared_ptr<CbdeDraftStore> cbdeDraftStoreOf(platform::ProviderContainer& container);

}  // namespace quorvane
