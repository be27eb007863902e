// vorn.v1.ReferralService over the join-and-vouch part of the store. Every
// rule the client only states is held here: the vouches a join needs, the
// people a request link takes, a member's open vouches, the lengths of a
// reason, a report and a leaderboard name, and the school code's attempts.
// Refusals are in band, in the error field the client reads.
#include <grpcpp/server_context.h>

#include <algorithm>
#include <cctype>

#include "devserver/areas/referrals/referral_join_store.h"
#include "devserver/areas/share_links/share_links_api.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/crypto.h"
#include "devserver/server/grpc_services.h"
#include "platform/base/ascii.h"
#include "vorn/v1/referral_service.grpc.pb.h"

namespace quorvane::devserver {
namespace {

namespace v1 = ::vorn::v1;
using Json = nlohmann::ordered_json;

constexpr const char* kReferralFlagOff = "failed_precondition:flag_off";

std::string referralTrimmed(const std::string& text) { return platform::asciiTrim(text); }

// Characters, not bytes: a reason in any script counts the same.
std::size_t referralCharacters(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool referralPlausibleEmail(const std::string& email) {
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.size() > 200) return false;
    const auto dot = email.find('.', at);
    return dot != std::string::npos && dot > at + 1 && dot + 1 < email.size() &&
           email.find_first_of(" \t\r\n", 0) == std::string::npos;
}

bool referralSchoolEmail(const std::string& email) {
    const std::string lower = [&] {
        std::string out = email;
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    }();
    return lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".edu") == 0;
}

v1::JoinState referralStateOf(const std::string& status) {
    if (status == "admitted") return v1::JOIN_STATE_ADMITTED;
    if (status == "expired") return v1::JOIN_STATE_EXPIRED;
    return v1::JOIN_STATE_PENDING;
}

void referralSetTime(google::protobuf::Timestamp* out, std::int64_t seconds) { out->set_seconds(seconds); }

std::string referralRecordText(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

class ReferralService final : public v1::ReferralService::Service {
public:
    ReferralService(const GrpcServices& services, Store& store, const Clock& clock)
        : services_(services),
          joins_(store.part<ReferralJoinStore>()),
          links_(store.part<ShareLinkStore>()),
          members_(store.part<MemberStore>()),
          clock_(clock) {}

    grpc::Status ResolveJoinLink(grpc::ServerContext* context, const v1::ResolveJoinLinkRequest* request,
                                 v1::ResolveJoinLinkResponse* response) override {
        return run(context, "ResolveJoinLink", response, [&](const GrpcCall&) {
            const std::string code = referralTrimmed(request->code());
            response->set_valid(wellFormedReferralCode(code) && referralCodeHolder(links_, code).has_value());
        });
    }

    grpc::Status StartJoin(grpc::ServerContext* context, const v1::StartJoinRequest* request,
                           v1::StartJoinResponse* response) override {
        return run(context, "StartJoin", response, [&](const GrpcCall&) {
            StoredJoin join;
            join.email = referralTrimmed(request->email());
            join.firstName = referralTrimmed(request->first_name());
            join.lastName = referralTrimmed(request->last_name());
            join.role = request->role();
            join.state = referralTrimmed(request->state());
            join.npi = referralTrimmed(request->npi());
            static const char* kRoles[] = {"dentist", "resident", "student", "team", "other_clinical"};
            if (!referralPlausibleEmail(join.email)) return response->set_error("invalid_argument:email");
            if (join.firstName.empty() || join.lastName.empty() || referralCharacters(join.firstName) > 100 ||
                referralCharacters(join.lastName) > 100)
                return response->set_error("invalid_argument:name");
            if (std::find(std::begin(kRoles), std::end(kRoles), join.role) == std::end(kRoles))
                return response->set_error("invalid_argument:role");
            if (!join.npi.empty() &&
                (join.npi.size() != 10 || !std::all_of(join.npi.begin(), join.npi.end(), ::isdigit)))
                return response->set_error("invalid_argument:npi");
            if (referralCharacters(join.state) > 40) return response->set_error("invalid_argument:state");
            if (members_.findByEmail(join.email)) return response->set_error("failed_precondition:account_exists");
            for (const Json& member : members_.records())
                if (!join.npi.empty() && referralRecordText(member, "npi") == join.npi)
                    return response->set_error("failed_precondition:npi_on_account");
            for (const StoredJoin& other : joins_.joins)
                if (other.status == "pending" && MemberStore::emailKey(other.email) == MemberStore::emailKey(join.email))
                    return response->set_error("already_exists");
            const std::string code = referralTrimmed(request->referral_code());
            if (auto holder = wellFormedReferralCode(code) ? referralCodeHolder(links_, code) : std::nullopt)
                join.inviterId = *holder;
            join.applicationId = "join-" + randomToken(12);
            join.joinToken = randomToken(16);
            join.requestToken = randomToken(16);
            join.createdAt = clock_();
            join.requestExpiresAt = join.createdAt + kRequestLinkSeconds;
            if (referralSchoolEmail(join.email)) {
                const std::string bytes = randomBytes(4);
                std::uint32_t n = 0;
                for (unsigned char b : bytes) n = (n << 8) | b;
                join.schoolCode = std::to_string(100000 + n % 900000);
                if (joins_.mailbox) joins_.mailbox("school code for " + join.email + ": " + join.schoolCode);
            }
            response->set_join_token(join.joinToken);
            response->set_request_token(join.requestToken);
            referralSetTime(response->mutable_request_expires_at(), *join.requestExpiresAt);
            response->set_school_code_sent(!join.schoolCode.empty());
            response->set_status(v1::JOIN_STATE_PENDING);
            joins_.joins.push_back(std::move(join));
        });
    }

    grpc::Status ConfirmSchoolEmail(grpc::ServerContext* context, const v1::ConfirmSchoolEmailRequest* request,
                                    v1::ConfirmSchoolEmailResponse* response) override {
        return run(context, "ConfirmSchoolEmail", response, [&](const GrpcCall&) {
            const auto place = byJoinToken(request->join_token());
            if (!place) return response->set_error("not_found");
            StoredJoin& join = joins_.joins.edit(*place);
            if (!join.schoolEmailConfirmed) {
                if (join.schoolCode.empty() || join.schoolCodeAttempts >= kSchoolCodeAttempts)
                    return response->set_error("failed_precondition:code_invalid");
                if (!constantTimeEquals(referralTrimmed(request->code()), join.schoolCode)) {
                    ++join.schoolCodeAttempts;
                    return response->set_error("failed_precondition:code_invalid");
                }
                join.schoolEmailConfirmed = true;
            }
            response->set_status(referralStateOf(join.status));
        });
    }

    grpc::Status GetJoinStatus(grpc::ServerContext* context, const v1::GetJoinStatusRequest* request,
                               v1::GetJoinStatusResponse* response) override {
        return run(context, "GetJoinStatus", response, [&](const GrpcCall&) {
            const auto place = byJoinToken(request->join_token());
            if (!place) return response->set_error("not_found");
            const StoredJoin& join = *(joins_.joins.begin() + static_cast<std::ptrdiff_t>(*place));
            response->set_status(referralStateOf(join.status));
            response->set_vouches_received(static_cast<int>(join.vouchers.size()));
            response->set_vouches_needed(join.vouchesNeeded());
            response->set_inviter_vouched(!join.inviterId.empty() &&
                                          std::find(join.vouchers.begin(), join.vouchers.end(), join.inviterId) !=
                                              join.vouchers.end());
            response->set_school_email_confirmed(join.schoolEmailConfirmed);
            if (join.requestExpiresAt) referralSetTime(response->mutable_request_expires_at(), *join.requestExpiresAt);
        });
    }

    grpc::Status RenewVouchLink(grpc::ServerContext* context, const v1::RenewVouchLinkRequest* request,
                                v1::RenewVouchLinkResponse* response) override {
        return run(context, "RenewVouchLink", response, [&](const GrpcCall&) {
            const auto place = byJoinToken(request->join_token());
            if (!place) return response->set_error("not_found");
            StoredJoin& join = joins_.joins.edit(*place);
            if (join.status != "pending") return response->set_error("failed_precondition:not_eligible");
            join.requestToken = randomToken(16);
            join.requestExpiresAt = clock_() + kRequestLinkSeconds;
            join.openedBy.clear();
            response->set_request_token(join.requestToken);
            referralSetTime(response->mutable_request_expires_at(), *join.requestExpiresAt);
        });
    }

    grpc::Status GetMyReferral(grpc::ServerContext* context, const v1::GetMyReferralRequest*,
                               v1::GetMyReferralResponse* response) override {
        return run(context, "GetMyReferral", response, [&](const GrpcCall& call) {
            response->set_code(referralCodeOf(links_, call.memberId));
            response->set_entry_path("/join");
            const bool team = [&] {
                auto record = members_.record(call.memberId);
                return record && record->value("isQuorvaneTeam", false);
            }();
            response->set_can_vouch(!team);
            if (team) response->set_vouch_blocked_reason("team_member");
            response->set_open_vouches(openVouchesOf(joins_, call.memberId));
            response->set_open_vouch_cap(kOpenVouchCap);
            int activated = 0;
            int waiting = 0;
            for (const StoredJoin& join : joins_.joins) {
                if (join.inviterId != call.memberId) continue;
                if (join.status == "admitted") ++activated;
                if (join.status == "pending") ++waiting;
            }
            response->set_activated_invites(activated);
            response->set_pending_invites(waiting);
            if (auto it = joins_.standings.find(call.memberId); it != joins_.standings.end())
                response->set_shared_cases_30d(it->second.cases);
            if (auto it = joins_.badges.find(call.memberId); it != joins_.badges.end())
                for (const std::string& badge : it->second) response->add_badges(badge);
            if (auto it = joins_.leaderboardNames.find(call.memberId); it != joins_.leaderboardNames.end())
                response->set_display_name(it->second);
            response->set_is_staff(members_.isAdmin(call.memberId));
        });
    }

    grpc::Status ListVouchRequests(grpc::ServerContext* context, const v1::ListVouchRequestsRequest*,
                                   v1::ListVouchRequestsResponse* response) override {
        return run(context, "ListVouchRequests", response, [&](const GrpcCall& call) {
            for (const StoredJoin& join : joins_.joins)
                if (join.status == "pending" && asks(join, call.memberId))
                    copyRequest(join, call.memberId, response->add_requests());
        });
    }

    grpc::Status OpenVouchRequest(grpc::ServerContext* context, const v1::OpenVouchRequestRequest* request,
                                  v1::OpenVouchRequestResponse* response) override {
        return run(context, "OpenVouchRequest", response, [&](const GrpcCall& call) {
            const std::string token = request->request_token();
            for (std::size_t i = 0; i < joins_.joins.size(); ++i) {
                const StoredJoin& join = *(joins_.joins.begin() + static_cast<std::ptrdiff_t>(i));
                if (token.empty() || !constantTimeEquals(token, join.requestToken)) continue;
                // A lapsed or settled link answers as none.
                if (join.status != "pending" || (join.requestExpiresAt && *join.requestExpiresAt < clock_())) return;
                if (!join.openedBy.contains(call.memberId) &&
                    static_cast<int>(join.openedBy.size()) >= kPeoplePerRequestLink)
                    return response->set_error("failed_precondition:link_full");
                joins_.joins.edit(i).openedBy.insert(call.memberId);
                copyRequest(join, call.memberId, response->mutable_request());
                return;
            }
        });
    }

    grpc::Status ConfirmVouch(grpc::ServerContext* context, const v1::ConfirmVouchRequest* request,
                              v1::ConfirmVouchResponse* response) override {
        return run(context, "ConfirmVouch", response, [&](const GrpcCall& call) {
            std::optional<std::size_t> place;
            for (std::size_t i = 0; i < joins_.joins.size(); ++i) {
                const StoredJoin& join = *(joins_.joins.begin() + static_cast<std::ptrdiff_t>(i));
                if (join.applicationId == request->application_id() && asks(join, call.memberId)) place = i;
            }
            if (!place) return response->set_error("not_found");
            const StoredJoin& join = *(joins_.joins.begin() + static_cast<std::ptrdiff_t>(*place));
            if (!request->acknowledged()) return response->set_error("invalid_argument:acknowledged");
            const std::string reason = referralTrimmed(request->reason());
            if (reason.empty() || referralCharacters(reason) > kMaxVouchReason || reason.find('\n') != std::string::npos)
                return response->set_error("invalid_argument:reason");
            const auto me = members_.findById(call.memberId);
            if (me && MemberStore::emailKey(referralRecordText(me->record, "email")) == MemberStore::emailKey(join.email))
                return response->set_error("failed_precondition:not_eligible");
            if (std::find(join.vouchers.begin(), join.vouchers.end(), call.memberId) != join.vouchers.end())
                return response->set_error("already_exists");
            if (join.status != "pending") return response->set_error("failed_precondition:not_eligible");
            if (openVouchesOf(joins_, call.memberId) >= kOpenVouchCap)
                return response->set_error("failed_precondition:vouch_cap");
            StoredJoin& edited = joins_.joins.edit(*place);
            edited.vouchers.push_back(call.memberId);
            if (static_cast<int>(edited.vouchers.size()) >= edited.vouchesNeeded()) edited.status = "admitted";
            response->set_status(referralStateOf(edited.status));
        });
    }

    grpc::Status ReportProfile(grpc::ServerContext* context, const v1::ReportProfileRequest* request,
                               v1::ReportProfileResponse* response) override {
        return run(context, "ReportProfile", response, [&](const GrpcCall& call) {
            const std::string target = request->target_user_id();
            if (target.empty() || !members_.contains(target)) return response->set_error("not_found");
            if (target == call.memberId) return response->set_error("invalid_argument:target");
            const std::string reason = referralTrimmed(request->reason());
            if (reason.empty() || referralCharacters(reason) > kMaxReportReason) return response->set_error("invalid_argument:reason");
            StaffReviewItem item;
            item.id = "report-" + randomToken(12);
            item.kind = "report";
            item.subjectUserId = target;
            item.reporterId = call.memberId;
            item.detail = reason;
            item.createdAt = clock_();
            joins_.staffItems.push_back(std::move(item));
        });
    }

    grpc::Status SetLeaderboardName(grpc::ServerContext* context, const v1::SetLeaderboardNameRequest* request,
                                    v1::SetLeaderboardNameResponse* response) override {
        return run(context, "SetLeaderboardName", response, [&](const GrpcCall& call) {
            const std::string name = referralTrimmed(request->display_name());
            if (referralCharacters(name) > kMaxLeaderboardName || name.find_first_of("\r\n") != std::string::npos)
                return response->set_error("invalid_argument:name");
            joins_.leaderboardNames.set(call.memberId, name);
        });
    }

    grpc::Status GetLeaderboard(grpc::ServerContext* context, const v1::GetLeaderboardRequest*,
                                v1::GetLeaderboardResponse* response) override {
        return run(context, "GetLeaderboard", response, [&](const GrpcCall& call) {
            std::vector<std::pair<std::string, LeaderboardStanding>> rows(joins_.standings.begin(), joins_.standings.end());
            std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
                if (a.second.invites != b.second.invites) return a.second.invites > b.second.invites;
                return a.second.cases > b.second.cases;
            });
            int rank = 0;
            for (const auto& [member, standing] : rows) {
                ++rank;
                v1::LeaderboardEntry* entry = response->add_entries();
                entry->set_rank(rank);
                entry->set_display(displayOf(member));
                entry->set_invites(standing.invites);
                entry->set_cases(standing.cases);
                entry->set_is_me(member == call.memberId);
                if (member == call.memberId) {
                    response->set_my_rank(rank);
                    response->set_my_invites(standing.invites);
                    response->set_my_cases(standing.cases);
                }
            }
            response->set_window_days(30);
        });
    }

    grpc::Status ListStaffItems(grpc::ServerContext* context, const v1::ListStaffItemsRequest* request,
                                v1::ListStaffItemsResponse* response) override {
        return run(context, "ListStaffItems", response, [&](const GrpcCall&) {
            for (const StaffReviewItem& item : joins_.staffItems) {
                if (!request->status().empty() && item.status != request->status()) continue;
                v1::StaffItem* out = response->add_items();
                out->set_id(item.id);
                out->set_kind(item.kind);
                out->set_status(item.status);
                out->set_subject_user_id(item.subjectUserId);
                out->set_reporter_id(item.reporterId);
                out->set_detail(item.detail);
                out->set_contact_email(item.contactEmail);
                referralSetTime(out->mutable_created_at(), item.createdAt);
            }
        }, false);
    }

    grpc::Status ResolveStaffItem(grpc::ServerContext* context, const v1::ResolveStaffItemRequest* request,
                                  v1::ResolveStaffItemResponse* response) override {
        return run(context, "ResolveStaffItem", response, [&](const GrpcCall&) {
            const auto decision = request->decision();
            if (decision != v1::STAFF_DECISION_CONFIRM && decision != v1::STAFF_DECISION_REJECT &&
                decision != v1::STAFF_DECISION_DONE)
                return response->set_error("invalid_argument:decision");
            for (std::size_t i = 0; i < joins_.staffItems.size(); ++i) {
                const StaffReviewItem& item = *(joins_.staffItems.begin() + static_cast<std::ptrdiff_t>(i));
                if (item.id != request->item_id()) continue;
                if (item.status != "open") return response->set_error("already_exists");
                joins_.staffItems.edit(i).status = decision == v1::STAFF_DECISION_CONFIRM  ? "confirmed"
                                                   : decision == v1::STAFF_DECISION_REJECT ? "rejected"
                                                                                           : "done";
                return;
            }
            response->set_error("not_found");
        }, false);
    }

private:
    // The flag's refusal first; then the work, which refuses in band.
    template <class Response, class Work>
    grpc::Status run(grpc::ServerContext* context, const char* method, Response* response, Work work,
                     bool behindFlag = true) {
        return services_.run(context, std::string("/vorn.v1.ReferralService/") + method, {}, [&](const GrpcCall& call) {
            if (behindFlag && joins_.flagOff) {
                response->set_error(kReferralFlagOff);
                return grpc::Status::OK;
            }
            work(call);
            return grpc::Status::OK;
        });
    }

    std::optional<std::size_t> byJoinToken(const std::string& token) const {
        if (token.empty()) return std::nullopt;
        for (std::size_t i = 0; i < joins_.joins.size(); ++i)
            if (constantTimeEquals(token, (joins_.joins.begin() + static_cast<std::ptrdiff_t>(i))->joinToken)) return i;
        return std::nullopt;
    }

    // Whom a join asks to vouch: the member whose code brought it, and the
    // members who opened its request link.
    static bool asks(const StoredJoin& join, const std::string& memberId) {
        return join.inviterId == memberId || join.openedBy.contains(memberId);
    }

    void copyRequest(const StoredJoin& join, const std::string& memberId, v1::VouchRequest* out) const {
        out->set_application_id(join.applicationId);
        out->set_first_name(join.firstName);
        out->set_last_name(join.lastName);
        out->set_claimed_role(join.role);
        out->set_vouches(static_cast<int>(join.vouchers.size()));
        out->set_i_vouched(std::find(join.vouchers.begin(), join.vouchers.end(), memberId) != join.vouchers.end());
        out->set_i_am_inviter(join.inviterId == memberId);
    }

    // The chosen name, else first name and initial.
    std::string displayOf(const std::string& memberId) const {
        if (auto it = joins_.leaderboardNames.find(memberId); it != joins_.leaderboardNames.end() && !it->second.empty())
            return it->second;
        auto record = members_.record(memberId);
        if (!record) return "A member";
        const std::string first = referralRecordText(*record, "firstName");
        const std::string last = referralRecordText(*record, "lastName");
        return last.empty() ? first : first + " " + last.substr(0, 1) + ".";
    }

    const GrpcServices& services_;
    ReferralJoinStore& joins_;
    ShareLinkStore& links_;
    const MemberStore& members_;
    Clock clock_;
};

}  // namespace

const GrpcServiceRegistration kReferralServiceRegistration(
    "vorn.v1.ReferralService", [](const GrpcServices& services, Store& store, const Clock& clock) {
        return std::make_shared<ReferralService>(services, store, clock);
    });

}  // namespace quorvane::devserver
