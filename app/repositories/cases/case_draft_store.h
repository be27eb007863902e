#pragma once
// The device's Create Case drafts and photo upload records, one table of
// the local database. Every key holds the member's id, so one member's rows
// are never read or removed for another. No operation fails: errors give
// false, none, or nothing deleted.
#include <memory>
#include <optional>
#include <string>

#include "app/db/db_helper.h"
#include "app/repositories/cases/case_draft.h"
#include "platform/async/future.h"
#include "platform/time/clock.h"

namespace platform {
class Database;
}

namespace quorvane {

class CaseDraftStore {
public:
    virtual ~CaseDraftStore() = default;

    virtual platform::Future<bool> save(std::string memberId, CaseDraft draft) = 0;
    virtual platform::Future<std::optional<CaseDraft>> load(std::string memberId) = 0;
    virtual platform::Future<void> clear(std::string memberId) = 0;

    virtual platform::Future<bool> saveUploadRecord(std::string memberId, CaseUploadRecord record) = 0;
    // An expired record is deleted and reads as none.
    virtual platform::Future<std::optional<CaseUploadRecord>> loadUploadRecord(std::string memberId,
                                                                                std::string caseId) = 0;
    virtual platform::Future<void> clearUploadRecord(std::string memberId, std::string caseId) = 0;
    // Every member's upload records last written over 14 days ago.
    virtual platform::Future<void> purgeExpiredUploadRecords() = 0;
    // The member's draft and upload records.
    virtual platform::Future<void> purgeForUser(std::string memberId) = 0;
};

// Over the app's database (DBHelper), fetched for every operation; the
// statements run on the database's own thread with bound parameters. The
// store must outlive the futures of its operations.
class SqlboxCaseDraftStore final : public CaseDraftStore {
public:
    using DatabaseSource = std::function<platform::Future<std::shared_ptr<platform::Database>>()>;

    // `clock` decides "now".
    explicit SqlboxCaseDraftStore(DatabaseSource database, const platform::Clock& clock = platform::Clock::system());
    // Over the local database `database` opens.
    explicit SqlboxCaseDraftStore(DBHelper database, const platform::Clock& clock = platform::Clock::system());

    platform::Future<bool> save(std::string memberId, CaseDraft draft) override;
    platform::Future<std::optional<CaseDraft>> load(std::string memberId) override;
    platform::Future<void> clear(std::string memberId) override;
    platform::Future<bool> saveUploadRecord(std::string memberId, CaseUploadRecord record) override;
    platform::Future<std::optional<CaseUploadRecord>> loadUploadRecord(std::string memberId,
                                                                        std::string caseId) override;
    platform::Future<void> clearUploadRecord(std::string memberId, std::string caseId) override;
    platform::Future<void> purgeExpiredUploadRecords() override;
    platform::Future<void> purgeForUser(std::string memberId) override;

    static std::string draftKey(const std::string& memberId);
    // "case_upload_" + member id + "_": the part every upload key of the
    // member begins with.
    static std::string uploadPrefix(const std::string& memberId);
    static std::string uploadKey(const std::string& memberId, const std::string& caseId);

private:
    platform::Future<std::shared_ptr<platform::Database>> db() const;
    platform::Future<bool> put(std::string key, std::string json);
    platform::Future<std::optional<std::string>> get(std::string key);
    platform::Future<void> remove(std::string key);
    platform::Future<void> removeByPrefix(std::string prefix, std::optional<std::int64_t> writtenBefore);

    DatabaseSource database_;
    const platform::Clock& clock_;
};

// A new store over the app's database.
std::shared_ptr<CaseDraftStore> caseDraftStore(DBHelper database);

}  // namespace quorvane
