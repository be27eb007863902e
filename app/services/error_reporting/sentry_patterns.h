#pragma once
// The regular expressions of the reporting rules, compiled once on first use
// and shared for the life of the process.
#include <memory>
#include <string>

#include "app/utils/regex.h"

namespace quorvane::sentry_patterns {

struct Patterns {
    Regex base64Jpeg;
    Regex assessmentResponse;
    Regex jsonObject;
    Regex jsonArray;
    Regex email;
    // An address without a top-level domain ("jane.doe@clinic"); the part
    // after "@" starts with a letter, so "quorvane@1.4.0" is none.
    Regex localEmail;
    Regex handle;
    Regex phone;
    // Seven digits in a row anywhere, or five straight after a letter or "_"
    // ("MRN4471923", "jane_5035550142").
    Regex digitRun;
    Regex date;
    // A local number of seven digits ("555-0142").
    Regex localPhone;
    // A date with the month's name ("15Jan1980", "Jan 15, 1980") or a
    // two-digit year between points ("01.15.80").
    Regex monthDate;
    Regex shortDate;
    // A short record or chart number after its label ("MRN:447192",
    // "chart-88213"): the match is the number, the label stays.
    Regex labelledNumber;
    // A tooth glued to a name ("Okafor-tooth-14-MOD", "tooth14-Okafor").
    Regex toothName;
    Regex jwt;
    // A long run of letters and digits mixed: a key, a signature or a token
    // that no detector can read.
    Regex opaqueRun;
    Regex url;
    Regex path;
    Regex queryString;
    Regex urlQuery;
    Regex whitespace;
    Regex phiKey;
    Regex diagnosticToken;
    Regex functionName;
    Regex sourceFile;
    Regex uuid;
    Regex symbol;
    Regex fileName;
    Regex wrappedSignInFailure;
    Regex wrappedExpectedVexoStatus;
    Regex transportType;
    Regex machineErrorCode;
    Patterns();
};

const Patterns& get();

// The storage-link pattern for the configured storage host.
std::shared_ptr<const Regex> gcsUrl();
void setStorageHost(const std::string& host);
std::string storageHost();

}  // namespace quorvane::sentry_patterns
