#pragma once
// A staging controller on doubles: previews, rotations, composites and the
// filter page answer when the test says so, on the test loop.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/views/photo/uploader_controller.h"
#include "platform/async/test_event_loop.h"

namespace quorvane::testing {

struct PendingPreview {
    ImageBytes bytes;
    platform::Promise<EnhancePreviewResponse> promise;
};
struct PendingRotation {
    ImageBytes bytes;
    int turns = 0;
    platform::Promise<std::optional<ImageBytes>> promise;
};
struct PendingComposite {
    AnnotationDrawing drawing;
    ImageBytes bytes;
    platform::Promise<std::optional<ImageBytes>> promise;
};
struct PendingFilter {
    FilterPickerRequest request;
    platform::Promise<std::optional<PickedFile>> promise;
};

class StagingDoubles {
public:
    explicit StagingDoubles(platform::EventLoop& loop) : clock(std::make_shared<platform::LoopClock>(loop)) {}

    UploaderServices services() {
        UploaderServices s;
        s.preview = [this](ImageBytes b) {
            auto p = std::make_shared<PendingPreview>(PendingPreview{std::move(b), {}});
            previews.push_back(p);
            return p->promise.future();
        };
        s.rotate = [this](ImageBytes b, int turns) {
            auto p = std::make_shared<PendingRotation>(PendingRotation{std::move(b), turns, {}});
            rotations.push_back(p);
            return p->promise.future();
        };
        s.composite = [this](AnnotationDrawing d, ImageBytes b) {
            auto p = std::make_shared<PendingComposite>(PendingComposite{std::move(d), std::move(b), {}});
            composites.push_back(p);
            return p->promise.future();
        };
        s.decodeForFilter = [](ImageBytes bytes, int width) {
            FilterPickerRequest r;
            r.width = width;
            r.height = width / 2;
            if (bytes.empty() || bytes[0] == 'X') return platform::makeReadyFuture(std::optional<FilterPickerRequest>());
            return platform::makeReadyFuture(std::optional<FilterPickerRequest>(r));
        };
        s.pickFilter = [this](FilterPickerRequest r) {
            auto p = std::make_shared<PendingFilter>(PendingFilter{std::move(r), {}});
            filters.push_back(p);
            return p->promise.future();
        };
        s.clock = clock;
        return s;
    }

    std::shared_ptr<platform::LoopClock> clock;
    std::vector<std::shared_ptr<PendingPreview>> previews;
    std::vector<std::shared_ptr<PendingRotation>> rotations;
    std::vector<std::shared_ptr<PendingComposite>> composites;
    std::vector<std::shared_ptr<PendingFilter>> filters;
};

}  // namespace quorvane::testing
