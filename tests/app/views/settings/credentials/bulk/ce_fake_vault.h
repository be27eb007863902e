#pragma once
// A vault for capture tests on the test loop: each file's bytes are its
// name, readings are set per name, and calls can be held to answer later.
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/repositories/credentials/credential_vault_api.h"
#include "app/views/settings/credentials/bulk/ce_bulk_controller.h"
#include "platform/async/test_event_loop.h"

namespace quorvane::cetest {

using Json = nlohmann::ordered_json;

inline const platform::CivilDate kToday(2026, 5, 10);

// Each file's bytes are its name; readings are set per name.
class FakeVault {
public:
    struct Reading {
        std::string title = "Implant complications";
        std::optional<std::string> date = std::string("2026-03-02");
        double hours = 2;
        std::optional<double> confidence = 0.9;
        std::string category = "clinical";
    };

    CeBulkVault vault() {
        CeBulkVault v;
        v.upload = [this](const std::string&, std::shared_ptr<const std::vector<std::uint8_t>> bytes, const std::string& title) {
            uploads.push_back(std::string(bytes->begin(), bytes->end()));
            uploadTitles.push_back(title);
            const std::string id = "doc:" + uploads.back();
            return step<VaultDocument>([id] { return VaultDocument{id, std::string("CE certificate")}; });
        };
        v.extract = [this](const std::string& documentId) {
            extracts.push_back(documentId);
            const std::string name = documentId.substr(4);
            auto answer = [this, name]() -> CeExtractResult {
                if (refusedReads.count(name)) {
                    refusedReads.erase(name);
                    throw CredentialVaultException(422, std::string("unreadable"), std::string("We could not read that certificate."));
                }
                Reading r = readings.count(name) ? readings.at(name) : Reading{};
                if (!readings.count(name)) r.title = "Course " + name;
                CeExtractResult result;
                result.entry.id = "entry:" + name;
                result.entry.confirmed = false;
                result.entry.documentId = "doc:" + name;
                result.extraction.title = r.title;
                result.extraction.completedOn = r.date;
                result.extraction.hours = r.hours;
                result.extraction.confidence = r.confidence;
                result.extraction.category = r.category;
                return result;
            };
            return step<CeExtractResult>(answer);
        };
        v.ledger = [this] {
            ++ledgerReads;
            return platform::makeReadyFuture(ledger);
        };
        v.update = [this](const std::string& id, Json body) {
            updates.push_back({id, body});
            return step<CeEntry>([this, id] {
                if (refusedSaves.count(id)) throw CredentialVaultException(400, std::nullopt, std::string("Hours are out of range."));
                CeEntry e;
                e.id = id;
                return e;
            });
        };
        v.confirm = [this](const std::string& id) {
            confirms.push_back(id);
            return step<CeEntry>([id] {
                CeEntry e;
                e.id = id;
                return e;
            });
        };
        v.remove = [this](const std::string& id) {
            removed.push_back(id);
            return platform::makeReadyFuture();
        };
        v.hash = [](std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
            return platform::makeReadyFuture(ceSha256Hex(*bytes));
        };
        return v;
    }

    // Held: each call waits until the test lets it answer.
    bool hold = false;
    std::size_t inFlight = 0;
    std::size_t mostInFlight = 0;
    std::deque<std::function<void()>> held;
    void releaseOne() {
        auto next = std::move(held.front());
        held.pop_front();
        next();
    }
    // Lets held calls answer, oldest first, until `done` holds.
    void releaseUntil(platform::TestEventLoop& loop, const std::function<bool()>& done) {
        loop.runUntilIdle();
        while (!done() && !held.empty()) {
            releaseOne();
            loop.runUntilIdle();
        }
    }

    std::map<std::string, Reading> readings;
    std::set<std::string> refusedReads;
    std::set<std::string> refusedSaves;
    CeLedger ledger;
    std::vector<std::string> uploads, uploadTitles, extracts, confirms, removed;
    std::vector<std::pair<std::string, Json>> updates;
    int ledgerReads = 0;

private:
    template <class T, class F>
    platform::Future<T> step(F answer) {
        platform::Promise<T> promise;
        ++inFlight;
        mostInFlight = std::max(mostInFlight, inFlight);
        auto settle = [this, promise, answer]() mutable {
            --inFlight;
            try {
                promise.setValue(answer());
            } catch (...) {
                promise.setError(std::current_exception());
            }
        };
        if (hold) held.push_back(settle);
        else settle();
        return promise.future();
    }
};

inline CeCaptureFile fileNamed(const std::string& name, std::uint64_t size = 0) {
    CeCaptureFile f;
    f.name = name;
    f.contentType = "application/pdf";
    f.sizeBytes = size ? size : name.size();
    if (f.sizeBytes <= CeBulkController::kMaxBytes)
        f.bytes = std::make_shared<const std::vector<std::uint8_t>>(name.begin(), name.end());
    return f;
}

}  // namespace quorvane::cetest
