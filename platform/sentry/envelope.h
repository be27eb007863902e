#pragma once
// The wire form of events: JSON payloads inside an envelope.
#include <string>

#include "platform/sentry/event.h"
#include "platform/sentry/transport.h"

namespace platform::sentry {

// Event payload as JSON text. Text that is not valid UTF-8 is repaired.
std::string eventToJson(const SentryEvent& event);
std::string transactionToJson(const SentryTransaction& transaction);

// One envelope of one item: header line, item header line, payload.
Envelope makeEnvelope(const std::string& eventId, const std::string& itemType, const std::string& payload,
                      const SdkInfo& sdk, WallTime sentAt);

// "2024-01-15T10:20:30.123Z" (six fraction digits when there are microseconds).
std::string formatTimestamp(WallTime t);

}  // namespace platform::sentry
