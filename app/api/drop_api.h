#pragma once
// The REST client of the drop inbox: the proposed items, and filing,
// retyping, dismissing and undoing them, alone or a batch at once. It owns
// the wire format of an item (app/models/drop) and turns every transport or
// HTTP failure into DropException; other failures pass through.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/drop/drop_item.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
class Vexo;
}

namespace quorvane {

class DropException : public std::runtime_error {
public:
    DropException(int status, std::optional<std::string> error, std::string message);
    // The answer's status, 0 when none arrived.
    int status;
    // The server's error code.
    std::optional<std::string> error;
    // What the member is shown.
    std::string message;
};

class DropApi {
public:
    explicit DropApi(std::shared_ptr<platform::Vexo> api) : api_(std::move(api)) {}
    virtual ~DropApi() = default;

    // The proposed items, in the answer's order.
    virtual platform::Future<std::vector<DropItem>> inbox();
    // Files the item; `fields` holds the member's edits only (sent only when
    // not empty). The answer is not read.
    virtual platform::Future<void> confirm(std::string itemId, std::optional<nlohmann::ordered_json> fields);
    // Refuses, before sending, a clinical image, a radiograph, a patient
    // record, a refusal and a bare credential (std::invalid_argument).
    virtual platform::Future<DropItem> retype(std::string itemId, DropItemType type);
    virtual platform::Future<DropItem> dismiss(std::string itemId);
    virtual platform::Future<DropItem> undo(std::string itemId);
    virtual platform::Future<std::vector<DropBatchConfirmEntry>> confirmBatch(std::string batchId,
                                                                              std::vector<std::string> itemIds);

private:
    std::shared_ptr<platform::Vexo> api_;
};

// One DropApi over the shared REST client of the API base.
extern const platform::Provider<std::shared_ptr<DropApi>> dropApiProvider;

}  // namespace quorvane
