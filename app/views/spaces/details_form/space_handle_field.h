#pragma once
// Claiming, changing or removing a space's handle: the shared handle field
// checking against the space, saving through the space's handle write, and
// removing the handle after a confirmation.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/space/space_model.h"
#include "app/repositories/handle/handle_repository.h"
#include "app/widgets/shared/handle_field.h"
#include "platform/async/future.h"

namespace quorvane {

inline constexpr auto kHandleCheckDelay = kHandleFieldCheckDelay;

class SpaceHandleField : public HandleField {
public:
    using AfterSave = std::function<platform::Future<void>(std::optional<std::string>)>;
    SpaceHandleField(std::shared_ptr<HandleRepository> repository, SpaceModel space, AfterSave afterSave = nullptr);

    // A reloaded space; its handle is taken over only while the text is unedited.
    void setSpace(SpaceModel space);

    std::string hintText() const;

private:
    // Built before the field is: it keeps only the field's address.
    static HandleFieldOptions spaceHandleOptions(SpaceHandleField* self, AfterSave afterSave);

    std::shared_ptr<HandleRepository> repository_;
    SpaceModel space_;
};

}  // namespace quorvane
