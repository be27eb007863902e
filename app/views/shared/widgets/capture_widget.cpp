#include "app/views/shared/widgets/capture_widget.h"

#include <stdexcept>

#include "platform/ui/capture.h"

namespace quorvane {

CaptureBoundaryKey::CaptureBoundaryKey() : slot_(std::make_shared<CaptureBoundary*>(nullptr)) {}

CaptureBoundary* CaptureBoundaryKey::boundary() const { return *slot_; }

CaptureBoundary::CaptureBoundary(const CaptureBoundaryKey& key) : slot_(key.slot_) {
    set_name("capture-boundary");
    *slot_ = this;
}

CaptureBoundary::~CaptureBoundary() {
    if (*slot_ == this) *slot_ = nullptr;
}

platform::Future<std::optional<std::vector<std::uint8_t>>> captureWidget(const CaptureBoundaryKey& key) {
    using Result = std::optional<std::vector<std::uint8_t>>;
    CaptureBoundary* boundary = key.boundary();
    if (!boundary) return platform::Future<Result>::failed(std::make_exception_ptr(
        std::logic_error("captureWidget: no boundary carries this key")));
    auto image = platform::captureWidget(*boundary);
    if (!image) return platform::Future<Result>::failed(std::make_exception_ptr(
        std::logic_error("captureWidget: the boundary is not on screen")));
    if (image->png.empty()) return platform::makeReadyFuture(Result{});
    return platform::makeReadyFuture(Result(std::vector<std::uint8_t>(image->png.begin(), image->png.end())));
}

}  // namespace quorvane
