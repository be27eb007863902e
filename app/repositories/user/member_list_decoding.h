#pragma once
// Reading one page of the member list from the answer's bytes: parsing and
// decoding 500 full records is heavy, so the repository runs it on a worker
// and the UI loop only receives the finished members.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/user/member_list.h"
#include "app/models/user/user_model.h"
#include "platform/async/future.h"
#include "platform/async/owned.h"

namespace quorvane {

// A JSON list of member records, bare or under "data"; empty when the
// answer holds no list. Throws for bytes that are not JSON.
std::vector<UserModel> decodeMemberList(std::string_view bytes);

// decodeMemberList on the member decoding worker; completes on the calling
// loop, handing the members over without a copy.
platform::Future<platform::Owned<std::vector<UserModel>>> decodeMemberListOnWorker(std::string bytes);

// The pages joined in order on the same worker, each id once (its first
// record), so that the UI loop never moves the whole list.
platform::Future<platform::Owned<std::vector<UserModel>>> joinedMemberPagesOnWorker(
    std::vector<std::vector<UserModel>> pages);

// The list without the member `leaveOut`, made shareable on the worker.
platform::Future<MemberList> memberListOnWorker(std::vector<UserModel> members, std::optional<std::string> leaveOut);

// Drops `list` on the worker: freeing tens of thousands of records is a
// stall of its own.
void releaseOnWorker(MemberList list);

// `list` with `change` applied to each member, built on the same worker so
// that copying the whole list never blocks the UI loop. `change` says whether
// it changed the member; when it changed none, the answer is `list` itself.
// It runs on the worker: it must own everything it reads.
platform::Future<MemberList> changedMemberListOnWorker(MemberList list, std::function<bool(UserModel&)> change);

}  // namespace quorvane
