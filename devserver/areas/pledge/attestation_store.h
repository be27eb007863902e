#pragma once
// The photo attestations members gave, one part of the store: the pledge
// area records them, the photos area asks for one before it takes a case's
// photos.
#include "devserver/server/store.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quorvane::devserver {

struct Attestation {
    std::string postableId;
    std::string memberId;
    std::string attestation;
    int photoCount = 0;
};

struct AttestationStore {
    RecordedList<Attestation> attestations;

    void recordChangesIn(UndoLog& undo) { attestations.recordChangesIn(undo); }

    bool has(const std::string& postableId) const {
        return std::any_of(attestations.begin(), attestations.end(),
                           [&](const Attestation& a) { return a.postableId == postableId; });
    }
};

}  // namespace quorvane::devserver
