#pragma once
// Preferences kept in one JSON file, by default
// $XDG_DATA_HOME/quorvane/preferences.json (~/.local/share when unset).
//
// - File I/O runs on a background thread; writes made in one turn of the loop
//   are coalesced into one file write, and file writes happen in the order the
//   writes were made.
// - The file is replaced atomically (temporary file, fsync, rename, fsync of
//   the folder), created 0600 in a folder created 0700, so a crash leaves the
//   old file or the new one, never a half-written one.
// - A file that is not a JSON object is renamed to
//   "<file>.corrupt-<UTC time>", reported through onCorruptFile, and the store
//   starts empty: a broken file never keeps the program from starting.
// - Entries of a kind this store does not hold (objects, null, ...) are not
//   shown but are kept in the file.
// - A write that could not be persisted answers false and stays in the
//   in-memory view; it is tried again with the next write.
// - A file deleted while the store is open is written again, whole, by the
//   next write; only a readable file changes what the store knows.
// - Use a store only on the loop that opened it.
//
// Several instances (processes) may share the file. The rule is last writer
// wins per key: each write is merged into the file under an advisory lock on
// "<file>.lock" -- the file is read afresh, this instance's changes are applied
// to it in the order they were made, and the result replaces the file. So an
// instance never erases keys it did not change (clear and removeByPrefix apply
// to the keys in the file at that moment). After each of its writes, and on
// reload(), an instance adopts the file's values for every key it has no
// unsaved change of; in between its view may hold another instance's older
// values.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/prefs/preferences.h"

namespace platform {

class FilePreferences final : public Preferences {
public:
    struct CorruptFileReport {
        std::string path;
        // Where the unreadable content now lives; empty when it could not be moved.
        std::string setAsidePath;
        // A short fixed text ("not valid JSON", "not a JSON object"); never file content.
        std::string reason;
    };

    struct Options {
        // Empty: defaultPath().
        std::string path;
        // Called on the loop whenever a corrupt file was found and set aside.
        std::function<void(const CorruptFileReport&)> onCorruptFile;
    };

    // Loads the file on a background thread; never fails. Call on a loop.
    static Future<std::shared_ptr<FilePreferences>> open(Options options = {});

    // $XDG_DATA_HOME/quorvane/preferences.json; $HOME/.local/share when
    // XDG_DATA_HOME is unset, empty or relative.
    static std::string defaultPath();

    ~FilePreferences() override;
    FilePreferences(const FilePreferences&) = delete;
    FilePreferences& operator=(const FilePreferences&) = delete;

    const std::string& path() const;

    std::optional<PreferenceValue> get(const std::string& key) const override;
    bool containsKey(const std::string& key) const override;
    std::vector<std::string> getKeys() const override;

    // Refuses (answers false at once, changes nothing) a key or text that is
    // not valid UTF-8 and a double that is not finite: JSON holds neither.
    Future<bool> set(const std::string& key, PreferenceValue value) override;
    Future<bool> remove(const std::string& key) override;
    Future<bool> removeByPrefix(const std::string& prefix) override;
    Future<bool> clear() override;
    // Answers false when the file could not be read; the view is then unchanged.
    Future<bool> reload() override;

    // For the program's shutdown: completes once every store of this loop has
    // written what it was given, then joins the file thread, so nothing is
    // lost and no "<file>.tmp-*" is left half-written when the process ends.
    // A write made afterwards starts the thread again.
    static Future<void> shutdown();

private:
    struct Impl;
    explicit FilePreferences(std::shared_ptr<Impl> impl);
    static std::vector<std::weak_ptr<Impl>>& liveStores();
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform
