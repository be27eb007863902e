#pragma once
// The assistant's part of the local backend's store: the members' chat
// sessions and messages, the replies kept by idempotency key, the spent
// confirmation tokens, the plans, what confirmed tools wrote, and the
// test faults of the gRPC streams. Besides them, the area's engine (the
// scripted responder), shared with the gRPC service.
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace quorvane::devserver {

class AssistantEngine;

struct AssistantStore {
    // Session id to {"id","ownerId","title","createdAt","updatedAt"} and,
    // until it is renamed, "pendingTitle" with "retitleAt" (seconds).
    RecordedMap<std::string, nlohmann::ordered_json> sessions;
    // {"id","sessionId","role","content","createdAt"}, in the order written.
    RecordedList<nlohmann::ordered_json> messages;
    // Member and idempotency key to the reply first given.
    RecordedMap<std::string, nlohmann::ordered_json> replies;
    RecordedSet<std::string> spentTokens;
    // Plan id to the plan with its "ownerId".
    RecordedMap<std::string, nlohmann::ordered_json> plans;
    // What confirmed tools wrote: {"memberId","tool","arguments","at"}.
    RecordedList<nlohmann::ordered_json> executions;
    // Member id to the working availability set_my_availability last saved:
    // {"weeks","patterns","exceptions"} as the tool's arguments have them.
    RecordedMap<std::string, nlohmann::ordered_json> availability;
    // Member id to the list of credentials on file, each
    // {"id","type","number","state","issued_at","expires_at","status"}.
    RecordedMap<std::string, nlohmann::ordered_json> credentials;
    // Submission id to {"id","graderId","studentId","criteria","attestation"}
    // and, once graded, "grade".
    RecordedMap<std::string, nlohmann::ordered_json> submissions;
    // Invitations invite_colleague sent: {"id","inviterId","email","note","at"}.
    RecordedList<nlohmann::ordered_json> invites;
    // {"grpcStatus": "UNAVAILABLE"|"UNIMPLEMENTED"|..., "grpcFirstError": code, "count": n}.
    RecordedValue<nlohmann::ordered_json> faults{nlohmann::ordered_json::object()};
    RecordedValue<std::int64_t> nextId{1};

    std::shared_ptr<AssistantEngine> engine;

    void recordChangesIn(UndoLog& undo) {
        sessions.recordChangesIn(undo);
        messages.recordChangesIn(undo);
        replies.recordChangesIn(undo);
        spentTokens.recordChangesIn(undo);
        plans.recordChangesIn(undo);
        executions.recordChangesIn(undo);
        availability.recordChangesIn(undo);
        credentials.recordChangesIn(undo);
        submissions.recordChangesIn(undo);
        invites.recordChangesIn(undo);
        faults.recordChangesIn(undo);
        nextId.recordChangesIn(undo);
    }
};

}  // namespace quorvane::devserver
