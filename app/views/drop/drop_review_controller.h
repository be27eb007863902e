#pragma once
// The state of one review of the drop inbox: the proposed items, each
// card's state, the member's edits to proposed fields and what was filed
// during this review. Every action changes the card first and puts it back
// when the request fails, and answers one line of text for the page to
// show. Listeners hear every change until dispose(). Held by shared_ptr:
// a request under way keeps the controller alive and, once it is disposed,
// finishes without notifying.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/api/drop_api.h"
#include "app/models/drop/drop_item.h"
#include "platform/async/future.h"

namespace quorvane {

enum class DropCardState { open, busy, filed, discarded };

// One proposed field as a card shows it.
struct DropField {
    std::string key;
    std::string label;
    bool required = false;
    bool editable = false;
    DropFieldKind kind = DropFieldKind::text;
    bool operator==(const DropField&) const = default;
};

// A count and the text to show, none when all went well.
using DropCountResult = std::pair<int, std::optional<std::string>>;

class DropReviewController : public std::enable_shared_from_this<DropReviewController> {
public:
    DropReviewController(std::shared_ptr<DropApi> api, std::optional<std::string> batch);

    // Loads (again); also the page's retry.
    platform::Future<void> start();
    platform::Future<std::optional<std::string>> confirm(DropItem item);
    platform::Future<std::optional<std::string>> discard(DropItem item);
    platform::Future<std::optional<std::string>> retype(DropItem item, DropItemType type);
    // Files every ready row, a batch at once; rows without a batch one by one.
    platform::Future<DropCountResult> confirmReady();
    platform::Future<DropCountResult> undo(std::vector<std::string> ids);
    // The typed text as the field's value; a number field that does not read
    // as a number changes nothing.
    void setField(const DropItem& item, const DropField& field, const std::string& typed);
    // The edited value, else the proposed one; none when neither.
    std::optional<nlohmann::ordered_json> valueOf(const DropItem& item, const std::string& key) const;

    DropCardState stateOf(const DropItem& item) const;
    std::vector<DropItem> openItems() const;
    std::vector<DropItem> readyRows() const;
    std::vector<DropItem> lookRows() const;
    std::vector<std::string> filedIds() const { return filedIds_; }
    std::string summaryText() const;

    DropLoad load() const { return load_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::vector<DropItem>& items() const { return items_; }
    const std::optional<std::string>& batch() const { return batch_; }
    bool hasEdits(const DropItem& item) const;

    std::uint64_t addListener(std::function<void()> listener);
    void removeListener(std::uint64_t id);
    void dispose();
    bool disposed() const { return disposed_; }

private:
    void notify();
    bool isReady(const DropItem& item) const;
    void setState(const std::string& id, DropCardState state) { cards_[id] = state; }

    std::shared_ptr<DropApi> api_;
    std::optional<std::string> batch_;
    DropLoad load_ = DropLoad::loading;
    std::optional<std::string> error_;
    std::vector<DropItem> items_;
    std::map<std::string, DropCardState> cards_;
    std::map<std::string, nlohmann::ordered_json> edits_;
    std::vector<std::string> filedIds_;
    bool disposed_ = false;
    std::map<std::uint64_t, std::function<void()>> listeners_;
    std::uint64_t nextListener_ = 1;
};

// The fields a card shows: a CE certificate's five, else up to six of the
// proposed text or number entries (never "warnings").
std::vector<DropField> dropFieldsFor(const DropItem& item);
// "_" to spaces, trimmed, the first character upper-cased.
std::string dropHumanize(std::string_view text);
// "CE certificate → Credentials & CE, 2026", ...
std::string dropDestinationLine(const DropItem& item);
// The text a field's value shows as; empty for none.
std::string dropDisplayValue(const DropField& field, const std::optional<nlohmann::ordered_json>& value);

}  // namespace quorvane
