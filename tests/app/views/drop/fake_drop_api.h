#pragma once
// A DropApi that answers from what a test sets, records every call and
// can hold an answer until the test releases it.
#include <map>
#include <string>
#include <vector>

#include "app/api/drop_api.h"

namespace drop_test {

using Json = nlohmann::ordered_json;
using quorvane::DropBatchConfirmEntry;
using quorvane::DropException;
using quorvane::DropItem;

class FakeDropApi : public quorvane::DropApi {
public:
    FakeDropApi() : quorvane::DropApi(nullptr) {}

    std::vector<DropItem> items;
    std::optional<DropException> inboxFailure;
    // By item id (confirm, dismiss, retype, undo) or batch id (confirmBatch).
    std::map<std::string, DropException> failures;
    // Batch id to its results; none: every id confirmed.
    std::map<std::string, std::vector<DropBatchConfirmEntry>> batchResults;
    std::vector<std::string> calls;
    std::vector<std::optional<Json>> confirmedFields;
    // While set, inbox() waits until release().
    bool holdInbox = false;

    platform::Future<std::vector<DropItem>> inbox() override {
        calls.push_back("inbox");
        if (holdInbox) {
            held_.emplace_back();
            return held_.back().future();
        }
        if (inboxFailure) return failed<std::vector<DropItem>>(*inboxFailure);
        return platform::makeReadyFuture(items);
    }
    void release() {
        auto held = std::move(held_);
        held_.clear();
        for (auto& p : held) p.setValue(items);
    }
    platform::Future<void> confirm(std::string itemId, std::optional<Json> fields) override {
        calls.push_back("confirm " + itemId);
        confirmedFields.push_back(fields);
        if (auto it = failures.find(itemId); it != failures.end()) return failed<void>(it->second);
        return platform::makeReadyFuture();
    }
    platform::Future<DropItem> retype(std::string itemId, quorvane::DropItemType type) override {
        calls.push_back("retype " + itemId);
        if (auto it = failures.find(itemId); it != failures.end()) return failed<DropItem>(it->second);
        DropItem changed = find(itemId);
        changed.type = type;
        changed.band = quorvane::DropBand::check;
        return platform::makeReadyFuture(changed);
    }
    platform::Future<DropItem> dismiss(std::string itemId) override {
        calls.push_back("dismiss " + itemId);
        if (auto it = failures.find(itemId); it != failures.end()) return failed<DropItem>(it->second);
        return platform::makeReadyFuture(find(itemId));
    }
    platform::Future<DropItem> undo(std::string itemId) override {
        calls.push_back("undo " + itemId);
        if (auto it = failures.find(itemId); it != failures.end()) return failed<DropItem>(it->second);
        return platform::makeReadyFuture(find(itemId));
    }
    platform::Future<std::vector<DropBatchConfirmEntry>> confirmBatch(std::string batchId,
                                                                      std::vector<std::string> ids) override {
        std::string call = "batch " + batchId + ":";
        for (const auto& id : ids) call += " " + id;
        calls.push_back(call);
        if (auto it = failures.find(batchId); it != failures.end())
            return failed<std::vector<DropBatchConfirmEntry>>(it->second);
        if (auto it = batchResults.find(batchId); it != batchResults.end()) return platform::makeReadyFuture(it->second);
        std::vector<DropBatchConfirmEntry> out;
        for (const auto& id : ids) out.push_back({id, quorvane::DropBatchOutcome::confirmed});
        return platform::makeReadyFuture(out);
    }

private:
    template <class T>
    static platform::Future<T> failed(const DropException& e) {
        return platform::Future<T>::failed(std::make_exception_ptr(e));
    }
    DropItem find(const std::string& id) const {
        for (const auto& i : items)
            if (i.id == id) return i;
        return DropItem{};
    }
    std::vector<platform::Promise<std::vector<DropItem>>> held_;
};

// An item read from its JSON.
inline DropItem dropItem(const std::string& id, const std::string& batch, const std::string& type,
                         const std::string& band, Json proposed = Json::object()) {
    return DropItem::fromJson(
        Json{{"id", id}, {"batch_id", batch}, {"type", type}, {"band", band}, {"proposed", std::move(proposed)}});
}

}  // namespace drop_test
