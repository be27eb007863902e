#pragma once
// The regular expressions of the reporting rules, compiled once on first use
// and shared for the life of the process.
#include <memory>
#include <string>

#include "app/services/error_reporting/regex.h"

namespace quorvane::sentry_patterns {

struct Patterns {
    Regex base64Jpeg;
    Regex assessmentResponse;
    Regex jsonObject;
    Regex jsonArray;
    Regex email;
    Regex phone;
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
