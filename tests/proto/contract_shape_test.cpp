// The contract as a whole, read from the generated descriptors: numbering,
// the error field, the services and their RPC kinds, oneofs, maps, enums.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "google/rpc/error_details.pb.h"
#include "google/rpc/status.pb.h"
#include "health/v1/health.pb.h"
#include "vorn/v1/assistant_service.pb.h"
#include "vorn/v1/cbde_service.pb.h"
#include "vorn/v1/chat.pb.h"
#include "vorn/v1/chat_service.pb.h"
#include "vorn/v1/dental_schools.pb.h"
#include "vorn/v1/invite_service.pb.h"
#include "vorn/v1/job_board_service.pb.h"
#include "vorn/v1/location_service.pb.h"
#include "vorn/v1/notifications.pb.h"
#include "vorn/v1/profiles.pb.h"
#include "vorn/v1/realtime.pb.h"
#include "vorn/v1/reference_service.pb.h"
#include "vorn/v1/referral_service.pb.h"
#include "vorn/v1/space_service.pb.h"
#include "vorn/v1/user_service.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// Touching one message of each file links it in and registers its file.
std::vector<const FileDescriptor*> contractFiles() {
    return {
        vorn::v1::ChatRoom::descriptor()->file(),
        vorn::v1::ListChatRoomsRequest::descriptor()->file(),
        vorn::v1::StreamHeartbeat::descriptor()->file(),
        vorn::v1::AssistantTurn::descriptor()->file(),
        vorn::v1::Notification::descriptor()->file(),
        vorn::v1::Follow::descriptor()->file(),
        vorn::v1::FollowerList::descriptor()->file(),
        vorn::v1::CbdeSubmission::descriptor()->file(),
        vorn::v1::CdtCode::descriptor()->file(),
        vorn::v1::DentalSchool::descriptor()->file(),
        vorn::v1::SavedLocation::descriptor()->file(),
        vorn::v1::PendingInvite::descriptor()->file(),
        vorn::v1::ResolveJoinLinkRequest::descriptor()->file(),
        vorn::v1::JobClient::descriptor()->file(),
        vorn::v1::SetUserHandleRequest::descriptor()->file(),
    };
}

void collect(const Descriptor* d, std::vector<const Descriptor*>& out) {
    if (d->options().map_entry()) return;
    out.push_back(d);
    for (int i = 0; i < d->nested_type_count(); ++i) collect(d->nested_type(i), out);
}

std::vector<const Descriptor*> contractMessages() {
    std::vector<const Descriptor*> out;
    for (auto* f : contractFiles())
        for (int i = 0; i < f->message_type_count(); ++i) collect(f->message_type(i), out);
    return out;
}

TEST(ContractShape, FilesBelongToThePackageUnderTheirNames) {
    std::set<std::string> names;
    for (auto* f : contractFiles()) {
        EXPECT_EQ(f->package(), "vorn.v1") << f->name();
        EXPECT_EQ(f->syntax(), FileDescriptor::SYNTAX_PROTO3) << f->name();
        names.insert(f->name());
    }
    EXPECT_EQ(names,
              (std::set<std::string>{
                  "vorn/v1/chat.proto", "vorn/v1/chat_service.proto", "vorn/v1/realtime.proto",
                  "vorn/v1/assistant_service.proto", "vorn/v1/notifications.proto", "vorn/v1/profiles.proto",
                  "vorn/v1/space_service.proto", "vorn/v1/cbde_service.proto", "vorn/v1/reference_service.proto",
                  "vorn/v1/dental_schools.proto", "vorn/v1/location_service.proto", "vorn/v1/invite_service.proto",
                  "vorn/v1/referral_service.proto", "vorn/v1/job_board_service.proto", "vorn/v1/user_service.proto"}));
    EXPECT_EQ(grpc::health::v1::HealthCheckRequest::descriptor()->file()->name(), "health/v1/health.proto");
}

TEST(ContractShape, FieldsAreNumberedInOrderWithoutGaps) {
    auto messages = contractMessages();
    EXPECT_EQ(messages.size(), 227u);
    for (auto* m : messages) {
        if (m->full_name() == "vorn.v1.GetMyReferralResponse") continue;
        for (int i = 0; i < m->field_count(); ++i)
            EXPECT_EQ(m->field(i)->number(), i + 1) << m->full_name() << "." << m->field(i)->name();
        EXPECT_EQ(m->reserved_range_count(), 0) << m->full_name();
    }
}

TEST(ContractShape, TheReferralSummaryReservesTenToTwelve) {
    auto* m = vorn::v1::GetMyReferralResponse::descriptor();
    std::vector<int> numbers;
    for (int i = 0; i < m->field_count(); ++i) numbers.push_back(m->field(i)->number());
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 17}));
    for (int n : {10, 11, 12}) EXPECT_TRUE(m->IsReservedNumber(n)) << n;
    EXPECT_EQ(m->FindFieldByNumber(14)->name(), "shared_cases_30d");
    EXPECT_EQ(m->FindFieldByNumber(14)->camelcase_name(), "sharedCases30d");
}

TEST(ContractShape, RepeatedFieldsHoldOnlyTextOrMessages) {
    for (auto* m : contractMessages())
        for (int i = 0; i < m->field_count(); ++i) {
            auto* f = m->field(i);
            if (!f->is_repeated() || f->is_map()) continue;
            EXPECT_TRUE(f->type() == FieldDescriptor::TYPE_STRING || f->type() == FieldDescriptor::TYPE_MESSAGE)
                << m->full_name() << "." << f->name();
        }
}

TEST(ContractShape, OneMapAndOneBytesField) {
    std::vector<std::string> maps, bytes;
    for (auto* m : contractMessages())
        for (int i = 0; i < m->field_count(); ++i) {
            auto* f = m->field(i);
            if (f->is_map()) maps.push_back(f->full_name());
            if (f->type() == FieldDescriptor::TYPE_BYTES) bytes.push_back(f->full_name());
        }
    EXPECT_EQ(maps, (std::vector<std::string>{"vorn.v1.CalibrationPhoto.urls"}));
    EXPECT_EQ(bytes, (std::vector<std::string>{"vorn.v1.ExportCalibrationRoundResponse.file"}));
    auto* entry = vorn::v1::CalibrationPhoto::descriptor()->FindFieldByName("urls")->message_type();
    EXPECT_EQ(entry->name(), "UrlsEntry");
    EXPECT_EQ(entry->FindFieldByNumber(1)->name(), "key");
    EXPECT_EQ(entry->FindFieldByNumber(2)->name(), "value");
}

TEST(ContractShape, TheOneofsAreTheOnlyOnesOfTheirMessages) {
    std::map<std::string, std::string> oneofs;
    for (auto* m : contractMessages()) {
        EXPECT_LE(m->real_oneof_decl_count(), 1) << m->full_name();
        for (int i = 0; i < m->real_oneof_decl_count(); ++i) oneofs[m->full_name()] = m->oneof_decl(i)->name();
    }
    EXPECT_EQ(oneofs, (std::map<std::string, std::string>{
                          {"vorn.v1.ChatAttachment", "target"},
                          {"vorn.v1.StreamChatEventsResponse", "frame"},
                          {"vorn.v1.StreamUnreadCountsResponse", "frame"},
                          {"vorn.v1.StreamNotificationsResponse", "frame"},
                          {"vorn.v1.StreamFeedEventsResponse", "frame"},
                          {"vorn.v1.AssistantEvent", "event"},
                      }));
    EXPECT_EQ(vorn::v1::AssistantEvent::descriptor()->oneof_decl(0)->field_count(), 9);
    EXPECT_EQ(vorn::v1::StreamChatEventsResponse::descriptor()->oneof_decl(0)->field_count(), 11);
}

TEST(ContractShape, EnumerationsCarryTheirNumbers) {
    auto* join = vorn::v1::JoinState_descriptor();
    EXPECT_EQ(join->FindValueByNumber(0)->name(), "JOIN_STATE_UNSPECIFIED");
    EXPECT_EQ(join->FindValueByNumber(1)->name(), "JOIN_STATE_PENDING");
    EXPECT_EQ(join->FindValueByNumber(2)->name(), "JOIN_STATE_ADMITTED");
    EXPECT_EQ(join->FindValueByNumber(3)->name(), "JOIN_STATE_EXPIRED");
    auto* decision = vorn::v1::StaffDecision_descriptor();
    EXPECT_EQ(decision->FindValueByNumber(0)->name(), "STAFF_DECISION_UNSPECIFIED");
    EXPECT_EQ(decision->FindValueByNumber(1)->name(), "STAFF_DECISION_CONFIRM");
    EXPECT_EQ(decision->FindValueByNumber(2)->name(), "STAFF_DECISION_REJECT");
    EXPECT_EQ(decision->FindValueByNumber(3)->name(), "STAFF_DECISION_DONE");
    auto* serving = grpc::health::v1::HealthCheckResponse_ServingStatus_descriptor();
    EXPECT_EQ(serving->FindValueByNumber(0)->name(), "UNKNOWN");
    EXPECT_EQ(serving->FindValueByNumber(1)->name(), "SERVING");
    EXPECT_EQ(serving->FindValueByNumber(2)->name(), "NOT_SERVING");
    EXPECT_EQ(serving->FindValueByNumber(3)->name(), "SERVICE_UNKNOWN");
}

TEST(ContractShape, ServicesAndTheirRpcKinds) {
    int services = 0, rpcs = 0, streams = 0;
    std::set<std::string> names;
    for (auto* f : contractFiles())
        for (int s = 0; s < f->service_count(); ++s) {
            auto* svc = f->service(s);
            ++services;
            names.insert(svc->name());
            for (int i = 0; i < svc->method_count(); ++i) {
                auto* m = svc->method(i);
                ++rpcs;
                EXPECT_FALSE(m->client_streaming()) << m->full_name();
                if (m->server_streaming()) ++streams;
            }
        }
    // Thirteen of the package; the health service stands beside them.
    EXPECT_EQ(services, 13);
    EXPECT_EQ(rpcs, 77);
    EXPECT_EQ(streams, 6);
    EXPECT_EQ(names, (std::set<std::string>{"ChatService", "ChatStreamService", "NotificationStreamService",
                                            "FeedStreamService", "AssistantService", "SpaceService", "CbdeService",
                                            "ReferenceService", "LocationService", "InviteService", "ReferralService",
                                            "JobBoardService", "UserService"}));
    auto* health = grpc::health::v1::HealthCheckRequest::descriptor()->file()->FindServiceByName("Health");
    ASSERT_NE(health, nullptr);
    ASSERT_EQ(health->method_count(), 1);
    EXPECT_EQ(health->method(0)->name(), "Check");
    EXPECT_FALSE(health->method(0)->server_streaming());
}

TEST(ContractShape, EveryResponseOfThePackageStartsWithTheErrorText) {
    for (auto* f : contractFiles())
        for (int s = 0; s < f->service_count(); ++s) {
            auto* svc = f->service(s);
            for (int i = 0; i < svc->method_count(); ++i) {
                auto* out = svc->method(i)->output_type();
                auto* first = out->FindFieldByNumber(1);
                ASSERT_NE(first, nullptr) << out->full_name();
                if (svc->name() == "AssistantService") {
                    EXPECT_EQ(first->name(), "event") << out->full_name();
                    continue;
                }
                EXPECT_EQ(first->name(), "error") << out->full_name();
                EXPECT_EQ(first->type(), FieldDescriptor::TYPE_STRING) << out->full_name();
            }
        }
}

TEST(ContractShape, TheStandardStatusMessages) {
    auto* status = google::rpc::Status::descriptor();
    EXPECT_EQ(status->full_name(), "google.rpc.Status");
    EXPECT_EQ(status->FindFieldByNumber(1)->name(), "code");
    EXPECT_EQ(status->FindFieldByNumber(2)->name(), "message");
    EXPECT_EQ(status->FindFieldByNumber(3)->message_type()->full_name(), "google.protobuf.Any");
    auto* info = google::rpc::ErrorInfo::descriptor();
    EXPECT_EQ(info->FindFieldByNumber(1)->name(), "reason");
    EXPECT_EQ(info->FindFieldByNumber(2)->name(), "domain");
    EXPECT_TRUE(info->FindFieldByNumber(3)->is_map());
}

}  // namespace
