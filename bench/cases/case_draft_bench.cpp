// A case draft save through the store, on the database worker, against a
// bare prepared INSERT OR REPLACE of the same row on the same database, in
// the same run. Target: the save within 1.5x of the bare write.
#include <nlohmann/json.hpp>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/repositories/cases/case_draft_store.h"
#include "bench/cases/bench_timing.h"
#include "platform/async/test_event_loop.h"
#include "platform/db/database.h"

namespace {

using namespace quorvane;

CaseDraft sampleDraft(const platform::Clock& clock) {
    CaseDraft d;
    d.savedAt = clock.now();
    d.description = std::string(600, 'x') + " fractured distal cusp, restored with a ceramic onlay";
    d.category = "restorative";
    d.cdtCode = std::make_shared<const nlohmann::ordered_json>(
        nlohmann::ordered_json{{"code", "D2740"}, {"category", "restorative"}, {"shortLabel", "Ceramic crown"}});
    d.spaceIds = {"space-1", "space-2", "space-3"};
    d.spacesTouched = true;
    for (int i = 0; i < 6; ++i)
        d.photos.push_back({"/home/member/Pictures/case/photo-" + std::to_string(i) + ".jpg",
                            "photo-" + std::to_string(i) + ".jpg", "image/jpeg", "pre_op", "Buccal view"});
    return d;
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/qv-draft-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    platform::TestEventLoop loop;
    auto opened = platform::DatabaseFactory::open(dir + "/bench.db");
    loop.runUntilIdle();
    std::shared_ptr<platform::Database> db = opened.get();
    const platform::Clock& clock = platform::Clock::system();
    SqlboxCaseDraftStore store([db] { return platform::makeReadyFuture(db); }, clock);

    const std::string member = "5b1e8f52-7c3a-4d8e-9f10-6a2b3c4d5e6f";
    const CaseDraft draft = sampleDraft(clock);
    const std::string key = SqlboxCaseDraftStore::draftKey(member);
    const std::string json = draft.toJson().dump();
    bool failed = false;

    auto save = [&] {
        auto saved = store.save(member, draft);
        loop.runUntilIdle();
        if (!saved.isReady() || !saved.get()) failed = true;
    };
    auto bare = [&] {
        auto written = db->execute(
            "INSERT OR REPLACE INTO case_create_drafts (key, draft_json, updated_at) VALUES (?1, ?2, ?3)",
            platform::sqlArgs(key, json, clock.now().millisecondsSinceEpoch()));
        loop.runUntilIdle();
        if (!written.isReady() || written.hasError()) failed = true;
    };
    save();  // makes the table
    std::printf("draft row of %zu bytes\n", json.size());
    const auto r = bench::compareRuns(301, save, bare);

    auto closed = platform::DatabaseFactory::closeAll();
    loop.runUntilIdle();
    std::filesystem::remove_all(dir);
    const bool ok = bench::report("draft save", "store save", "bare write", r, 1.5);
    if (failed) std::printf("FAIL a write did not complete\n");
    return ok && !failed ? 0 : 1;
}
