#include "app/services/grpc/contract/in_band_error.h"
#include "platform/base/ascii.h"

#include <glib.h>

#include <array>
#include <utility>

namespace quorvane {

namespace {

constexpr std::array<std::pair<CanonicalReason, std::string_view>, 5> kNames{{
    {CanonicalReason::notFound, "not_found"},
    {CanonicalReason::permissionDenied, "permission_denied"},
    {CanonicalReason::invalidArgument, "invalid_argument"},
    {CanonicalReason::alreadyExists, "already_exists"},
    {CanonicalReason::failedPrecondition, "failed_precondition"},
}};

using platform::isAsciiSpace;

std::string lowerCase(std::string_view text) {
    // Outside text: fold with GLib when it is valid UTF-8, byte-wise ASCII
    // otherwise (no canonical reason can match such text anyway).
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        gchar* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
        std::string out(lowered);
        g_free(lowered);
        return out;
    }
    return platform::asciiLower(text);
}

}  // namespace

std::string_view canonicalReasonName(CanonicalReason reason) {
    for (const auto& [r, name] : kNames)
        if (r == reason) return name;
    return {};
}

GrpcStatusCode canonicalReasonStatusCode(CanonicalReason reason) {
    switch (reason) {
        case CanonicalReason::notFound:
            return GrpcStatusCode::notFound;
        case CanonicalReason::permissionDenied:
            return GrpcStatusCode::permissionDenied;
        case CanonicalReason::invalidArgument:
            return GrpcStatusCode::invalidArgument;
        case CanonicalReason::alreadyExists:
            return GrpcStatusCode::alreadyExists;
        case CanonicalReason::failedPrecondition:
            return GrpcStatusCode::failedPrecondition;
    }
    return GrpcStatusCode::unknown;
}

std::optional<CanonicalReason> canonicalReasonFromName(std::string_view name) {
    for (const auto& [r, n] : kNames)
        if (n == name) return r;
    return std::nullopt;
}

std::string normalizeErrorReason(std::string_view errorText) {
    const std::string head = platform::asciiTrim(errorText.substr(0, errorText.find(':')));
    std::string lowered = lowerCase(head);
    std::string out;
    out.reserve(lowered.size());
    bool inRun = false;
    for (char c : lowered) {
        if (isAsciiSpace(c) || c == '_') {
            if (!inRun) out.push_back('_');
            inRun = true;
        } else {
            out.push_back(c);
            inRun = false;
        }
    }
    return out;
}

bool InBandError::isMiss() const {
    return canonical == CanonicalReason::notFound || canonical == CanonicalReason::permissionDenied;
}

std::optional<InBandError> parseInBandError(std::string_view errorText) {
    if (errorText.empty()) return std::nullopt;
    InBandError e;
    e.text = std::string(errorText);
    e.reason = normalizeErrorReason(errorText);
    e.canonical = canonicalReasonFromName(e.reason);
    if (auto colon = errorText.find(':'); colon != std::string_view::npos)
        e.detail = std::string(errorText.substr(colon + 1));
    return e;
}

std::optional<CanonicalReason> canonicalReasonOf(std::string_view errorText) {
    if (errorText.empty()) return std::nullopt;
    return canonicalReasonFromName(normalizeErrorReason(errorText));
}

std::optional<GrpcStatusError> inBandErrorToGrpcError(std::string_view errorText) {
    auto reason = canonicalReasonOf(errorText);
    if (!reason) return std::nullopt;
    std::string message = "gRPC response error: ";
    message += canonicalReasonName(*reason);
    return GrpcStatusError(canonicalReasonStatusCode(*reason), std::move(message));
}

void throwForGrpcResponseError(std::string_view errorText) {
    if (errorText.empty()) return;
    if (auto error = inBandErrorToGrpcError(errorText)) throw std::move(*error);
    throw GrpcResponseStateError();
}

bool inBandErrorIsMiss(std::string_view errorText) {
    auto reason = canonicalReasonOf(errorText);
    return reason == CanonicalReason::notFound || reason == CanonicalReason::permissionDenied;
}

}  // namespace quorvane
