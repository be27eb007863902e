#pragma once
// One capture of CE certificates, one file or a hundred: each file becomes a
// review item that is hashed on a worker, uploaded as a vault document and
// read by the backend into a draft entry, then flagged (duplicates,
// incomplete or uncertain readings), edited, ticked and saved by patching
// and confirming its draft. Backend sequences, reads and saves alike, run
// through one queue of three. Every change notifies the listeners, after
// the flags are worked out again from the whole list.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/credential_vault/vault_records.h"
#include "app/views/settings/credentials/bulk/ce_task_queue.h"
#include "app/views/settings/credentials/widgets/vault_documents.h"
#include "platform/async/future.h"
#include "platform/time/civil_date.h"

namespace quorvane {

class CredentialVaultApi;

enum class CeBulkStatus { queued, reading, ready, failed };
enum class CeBulkSave { none, saving, saved, failed };

// A file handed to a capture: its size is known before its bytes, and a
// file over the limit comes without bytes (it is never read).
struct CeCaptureFile {
    std::string name;
    std::string contentType;
    std::uint64_t sizeBytes = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};

struct CeBulkItem {
    int id = 0;
    CeCaptureFile file;
    std::string method;
    // Lower-case hex; empty until the worker has hashed the bytes.
    std::string sha256;
    CeBulkStatus status = CeBulkStatus::queued;
    std::optional<std::string> error;
    std::optional<std::string> documentId;
    std::optional<CeEntry> entry;
    std::optional<double> confidence;
    std::string title;
    std::string provider;
    std::string sponsor;
    std::string instructor;
    std::optional<std::string> completedOn;
    std::optional<std::string> category;
    std::optional<std::string> format;
    std::string hoursText;
    bool edited = false;
    bool checked = false;
    bool checkedByUser = false;
    bool duplicate = false;
    CeBulkSave save = CeBulkSave::none;
    std::optional<std::string> saveError;

    std::optional<double> hours() const;
    bool missingHours() const;
    bool futureDated(const platform::CivilDate& today) const;
    bool missingRequired(const platform::CivilDate& today) const;
    bool needsLook(const platform::CivilDate& today) const;
    // "Date missing", "Date is in the future", "Hours missing", "Details
    // missing" or "Low confidence"; none unless the item needs a look.
    std::optional<std::string> lookReason(const platform::CivilDate& today) const;
    // What saving sends.
    nlohmann::ordered_json body() const;
};

using CeBulkItemPtr = std::shared_ptr<CeBulkItem>;

struct CeBulkYearGroup {
    std::optional<int> year;
    std::vector<CeBulkItemPtr> items;
    double hours = 0;
};

struct CeBulkGrouping {
    std::vector<CeBulkYearGroup> groups;
    std::vector<CeBulkItemPtr> pending;
};

// "title|yyyy-MM-dd|hours": the title trimmed, lower-cased, its white space
// runs made one space; the hours in their shortest round-trip form, always
// with a fractional part ("2.0", "1.5").
std::string dupKeyFor(const std::string& title, const std::optional<std::string>& completedOn,
                      std::optional<double> hours);
// Undated ready items first, then years newest first, each newest first;
// the items not ready yet apart, in list order.
CeBulkGrouping groupCeBulkByYear(const std::vector<CeBulkItemPtr>& items);

// The backend calls a capture makes; built over the vault client, or a
// test's fake.
struct CeBulkVault {
    // Sign, PUT and confirm one document.
    std::function<platform::Future<VaultDocument>(const std::string& contentType,
                                                  std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                                  const std::string& title)>
        upload;
    std::function<platform::Future<CeExtractResult>(const std::string& documentId)> extract;
    // The ledger of every year.
    std::function<platform::Future<CeLedger>()> ledger;
    std::function<platform::Future<CeEntry>(const std::string& id, nlohmann::ordered_json body)> update;
    std::function<platform::Future<CeEntry>(const std::string& id)> confirm;
    std::function<platform::Future<void>(const std::string& id)> remove;
    // The file's SHA-256 in lower-case hex, worked out off the UI loop.
    std::function<platform::Future<std::string>(std::shared_ptr<const std::vector<std::uint8_t>> bytes)> hash;

    static CeBulkVault over(std::shared_ptr<CredentialVaultApi> api);
};

// The SHA-256 of `bytes` on a worker of the capture's own pool.
platform::Future<std::string> ceSha256OnWorker(std::shared_ptr<const std::vector<std::uint8_t>> bytes);
std::string ceSha256Hex(const std::vector<std::uint8_t>& bytes);

class CeBulkController : public std::enable_shared_from_this<CeBulkController> {
public:
    using Track = std::function<void(const std::string& name, const nlohmann::ordered_json& properties)>;

    static constexpr std::size_t kMaxItems = 100;
    static constexpr std::uint64_t kMaxBytes = 5242880;
    static constexpr double kHighConfidence = 0.8;
    static constexpr const char* kDocumentTitle = "CE certificate";
    static constexpr const char* kTooLarge = "Over 5 MB. Remove it or choose a smaller file.";

    static std::shared_ptr<CeBulkController> create(CeBulkVault vault, std::string source, Track track,
                                                    std::function<platform::CivilDate()> today = {});

    // How many of `files` were taken (the list holds at most 100).
    std::size_t addFiles(std::vector<CeCaptureFile> files, const std::string& method);
    void retry(const CeBulkItemPtr& item);
    void remove(const CeBulkItemPtr& item);
    void setChecked(const CeBulkItemPtr& item, bool checked);
    struct Edit {
        std::optional<std::string> title;
        std::optional<std::string> provider;
        std::optional<std::string> hoursText;
        std::optional<std::string> completedOn;
        std::optional<std::string> category;
    };
    void edit(const CeBulkItemPtr& item, Edit values);
    // The number of items this call saved.
    platform::Future<int> saveAll();
    // Deletes the drafts of what was not saved, without waiting.
    void discardUnsaved();
    void dispose();

    int addListener(std::function<void()> listener);
    void removeListener(int id);

    int readingCount() const;
    int doneCount() const;
    int failedCount() const;
    std::vector<CeBulkItemPtr> readyRows() const;
    std::vector<CeBulkItemPtr> needsLookRows() const;
    std::vector<CeBulkItemPtr> duplicateRows() const;
    std::vector<CeBulkItemPtr> toSave() const;
    bool allSaved() const;
    const std::vector<CeBulkItemPtr>& items() const { return items_; }
    int savedCount() const { return savedCount_; }
    bool disposed() const { return disposed_; }
    const std::string& source() const { return source_; }
    platform::CivilDate today() const;
    const CeTaskQueue& queue() const { return queue_; }

private:
    CeBulkController(CeBulkVault vault, std::string source, Track track, std::function<platform::CivilDate()> today);
    bool holds(const CeBulkItemPtr& item) const;
    void notify();
    void recomputeFlags();
    void enqueueRead(const CeBulkItemPtr& item);
    platform::Future<void> read(CeBulkItemPtr item);
    platform::Future<void> loadLedgerKeys();
    platform::Future<void> saveOne(CeBulkItemPtr item, std::shared_ptr<int> count);
    void fill(CeBulkItem& item, const CeExtractResult& result) const;
    void deleteDraft(const std::string& entryId);
    bool highConfidence(const CeBulkItem& item) const;

    CeBulkVault vault_;
    std::string source_;
    Track track_;
    std::function<platform::CivilDate()> today_;
    CeTaskQueue queue_{3};
    std::vector<CeBulkItemPtr> items_;
    std::set<std::string> ledgerKeys_;
    bool ledgerLoaded_ = false;
    int nextId_ = 0;
    int savedCount_ = 0;
    bool disposed_ = false;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 0;
};

}  // namespace quorvane
