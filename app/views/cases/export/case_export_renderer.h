#pragma once
// The export card as a file: the card a mounted canvas shows, captured at
// its preset's size at a pixel ratio of 1 (whatever the screen's density)
// and encoded as PNG off the UI thread; and the decoding of image bytes for
// the card.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/views/cases/export/case_export_card.h"
#include "platform/async/future.h"

namespace quorvane {

class CaseExportRenderException : public std::runtime_error {
public:
    explicit CaseExportRenderException(std::string message)
        : std::runtime_error("CaseExportRenderException: " + message), message_(std::move(message)) {}
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

struct CaseExportRenderer {
    // The PNG of the canvas that carries `key`; fails with
    // CaseExportRenderException when none is mounted or encoding gives
    // nothing.
    static platform::Future<std::vector<std::uint8_t>> capture(const std::string& key);
    // The PNG of an image (for capture, and for what draws cards without a
    // canvas); empty when the encoder gives nothing.
    static std::vector<std::uint8_t> encodePng(const CaseExportImage& image);
    // The first frame of encoded image bytes; none for anything that does
    // not decode, never an error.
    static platform::Future<CaseExportImage> decodeImage(std::vector<std::uint8_t> bytes);
};

}  // namespace quorvane
