#pragma once
// Claiming or changing the signed-in member's handle: the shared handle
// field, seeded with the member's handle (or one suggested from the name,
// checked at once) once the member record is known, checked and saved for
// the member, apart from the page's save.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/repositories/handle/handle_repository.h"
#include "app/widgets/shared/handle_field.h"
#include "platform/async/future.h"

namespace Gtk {
class Label;
}  // namespace Gtk

namespace quorvane {

inline constexpr auto kMemberHandleCheckDelay = kHandleFieldCheckDelay;

class HandleSettingsField : public HandleField {
public:
    struct Inputs {
        std::string userId;
        std::optional<std::string> currentHandle;
        bool handleKnown = false;
        std::optional<std::string> firstName;
        std::optional<std::string> lastName;
        // Awaited after a save; the owner refreshes the member with it.
        std::function<platform::Future<void>(std::string)> onSaved;
    };
    // The repository is asked afresh for each check and each save.
    using RepositorySource = std::function<std::shared_ptr<HandleRepository>()>;
    HandleSettingsField(RepositorySource repository, Inputs inputs);

    // The owner's inputs again: only `handleKnown` turning true re-seeds.
    void setInputs(Inputs inputs);

    std::optional<std::string> supportingText() const;
    Gtk::Label* supportingLabel() const { return hintLabel(); }

private:
    // Built before the field is: it keeps only the field's address.
    static HandleFieldOptions memberHandleOptions(HandleSettingsField* self);
    void seed();

    RepositorySource repository_;
    Inputs inputs_;
};

}  // namespace quorvane
