#pragma once
// Reading one page of the member list from the answer's bytes: parsing and
// decoding 500 full records is heavy, so the repository runs it on a worker
// and the UI loop only receives the finished members.
#include <string_view>
#include <vector>

#include "app/models/user/user_model.h"
#include "platform/async/future.h"

namespace quorvane {

// A JSON list of member records, bare or under "data"; empty when the
// answer holds no list. Throws for bytes that are not JSON.
std::vector<UserModel> decodeMemberList(std::string_view bytes);

// decodeMemberList on the member decoding worker; completes on the calling
// loop.
platform::Future<std::vector<UserModel>> decodeMemberListOnWorker(std::string bytes);

}  // namespace quorvane
