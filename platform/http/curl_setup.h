#pragma once
// libcurl's process-wide set-up, shared by every client of it in the program.

namespace platform {

// Sets libcurl up once for the process. OpenSSL's tables of error texts and
// of the ciphers' legacy names are left unloaded: filling them makes some
// 0.9 MB of its pages resident, and
// failures are told by libcurl's codes and texts (a certificate's problem
// included), which keep OpenSSL's error codes. Safe from any thread.
void setUpCurl();

}  // namespace platform
