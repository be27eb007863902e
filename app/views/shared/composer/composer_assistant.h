#pragma once
// What the composer needs of the assistant in its assistant mode: send a
// question, stop the answer, pin and unpin a case, whether it is answering,
// the pinned case and the answer-effort control. The app's own is over the
// conversation controller; tests give a fake.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/future.h"
#include "platform/state/provider.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

struct ComposerPinnedCase {
    std::optional<std::string> caseId;
    std::optional<std::string> caseTitle;
    bool operator==(const ComposerPinnedCase&) const = default;
};

class ComposerAssistant {
public:
    virtual ~ComposerAssistant() = default;
    // Completes when the answer has ended.
    virtual platform::Future<void> sendMessageStreaming(std::string text) = 0;
    virtual platform::Future<void> stopGenerating() = 0;
    virtual void pinCase(std::string caseId, std::string caseTitle) = 0;
    virtual void unpinCase() = 0;
    virtual ComposerPinnedCase pinnedCase() const = 0;
    virtual bool isAnswering() const = 0;
    // Calls `changed` after every change of the answering flag or the pinned
    // case while `owner` lives.
    virtual void watch(Gtk::Widget& owner, std::function<void()> changed) = 0;
    // The answer-effort control (a managed widget), or none.
    virtual Gtk::Widget* makeEffortControl() = 0;
};

// The conversation with Veska of the container it is read from.
extern const platform::Provider<std::shared_ptr<ComposerAssistant>> composerAssistantProvider;

}  // namespace quorvane
