#pragma once
// What one repaint boundary shows, as PNG bytes at the display's full
// resolution (the annotation view flattens a photo and its marks with it).
#include <gtkmm/bin.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/future.h"

namespace quorvane {

class CaptureBoundary;

// Names one boundary; the boundary carrying it may come and go.
class CaptureBoundaryKey {
public:
    CaptureBoundaryKey();
    CaptureBoundary* boundary() const;

private:
    friend class CaptureBoundary;
    std::shared_ptr<CaptureBoundary*> slot_;
};

// A container whose contents can be captured through its key.
class CaptureBoundary : public Gtk::Bin {
public:
    explicit CaptureBoundary(const CaptureBoundaryKey& key);
    ~CaptureBoundary() override;

private:
    std::shared_ptr<CaptureBoundary*> slot_;
};

// The PNG of what the boundary of `key` shows, at the window's scale; none
// only when the encoder gives no bytes. Fails with std::logic_error when no
// boundary carries the key or it is not on screen.
platform::Future<std::optional<std::vector<std::uint8_t>>> captureWidget(const CaptureBoundaryKey& key);

}  // namespace quorvane
