#pragma once
// The assistant area of the local backend (area "assistant"): chat sessions
// and messages over REST, the two answer streams as real server-sent events
// and as gRPC server streams (assistant_grpc.cpp), the tools' preview and
// execution, and the plans. Sessions and plans belong to the member whose
// token made them; anyone else is answered 404. Confirmed writes are kept
// in the area's own store.
#include "devserver/areas/assistant/assistant_script.h"
#include "devserver/areas/assistant/assistant_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quorvane::devserver {

inline constexpr const char* kAssistantService = "vorn.v1.AssistantService";

// A stream about to be played: the script fixed under the lock, or why it
// cannot begin (the REST refusal and the in-band code the gRPC stream sends).
struct ChatOpening {
    std::optional<ApiReply> refusal;
    std::string refusalCode;
    Script script;
};

// Reads the store, writes the turn and its answer, and fixes the script.
// Under the lock. `body` as the REST stream endpoints take it.
ChatOpening openChat(Store& store, AssistantEngine& engine, const std::string& member, const nlohmann::ordered_json& body,
                     bool generalChat);

class AssistantApi : public Area {
public:
    explicit AssistantApi(AreaContext& context);
    static std::vector<AreaSetting> settings();
    std::string name() const override { return "assistant"; }
    void seed(const SeedOptions&) override;
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;
    void addGrpc(GrpcServices& services) override;

private:
    bool takeFault(const char* counter);
    ApiReply listSessions(const ApiRequest& request);
    ApiReply createSession(const ApiRequest& request);
    ApiReply renameSession(const ApiRequest& request);
    ApiReply deleteSession(const ApiRequest& request);
    ApiReply listMessages(const ApiRequest& request);
    ApiReply sendMessage(const ApiRequest& request);
    ApiReply regenerate(const ApiRequest& request);
    ApiReply stream(const ApiRequest& request, bool generalChat);
    ApiReply preview(const ApiRequest& request);
    ApiReply execute(const ApiRequest& request);
    // The writes of create_case, update_case, tag_case_procedures and
    // invite_colleague; a refusal when the arguments break the owning
    // area's rules.
    std::optional<ApiReply> runCaseTool(const std::string& member, const std::string& tool,
                                        const nlohmann::ordered_json& arguments, nlohmann::ordered_json& data);
    ApiReply plan(const ApiRequest& request, const std::string& action);

    Store& store_;
    AssistantStore& assistant_;
    Clock clock_;
    std::shared_ptr<AssistantEngine> engine_;
    // Session lists are reads, so the title fault's count of them is kept
    // here: the lists read since the fault (named by its marker) was set.
    std::mutex titleHoldMutex_;
    std::int64_t titleHoldMarker_ = -1;
    std::int64_t titleHoldReads_ = 0;
};

// "/test/assistant" under --test-faults: POST {"grpcStatus", "grpcFirstError",
// "count"} makes the next gRPC streams fail with that status (UNAVAILABLE,
// UNIMPLEMENTED, ...) or begin with that error event; the REST stream, the
// answer without streaming and the session titles have faults of their own
// (README); {} clears them.
class AssistantControlsArea : public Area {
public:
    explicit AssistantControlsArea(AreaContext& context) : assistant_(context.store.part<AssistantStore>()) {}
    std::string name() const override { return "test_assistant"; }
    void addRoutes(Router& router) override;

private:
    AssistantStore& assistant_;
};

}  // namespace quorvane::devserver
