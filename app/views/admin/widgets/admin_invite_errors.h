#pragma once
// The error banner's text when an administrator's invitation is not sent:
// the server's patient-data refusal, a fixed sentence for the kinds of
// failure a person can act on, the server's own words, or a plain sentence
// for a failure that reached no server.
#include <exception>
#include <string>

namespace quorvane {

std::string adminInvitePlainError(const std::exception_ptr& error);

}  // namespace quorvane
