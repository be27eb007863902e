// vorn.v1.AssistantService of the local backend: StreamChat and
// StreamCaseChat as real server streams of the assistant's scripted
// answers, through the server's stream registry. The store is read and the
// script fixed under the request lock; the events are written after it.
#include "devserver/areas/assistant/assistant_api.h"
#include "devserver/server/grpc_streams.h"
#include "vorn/v1/assistant_service.grpc.pb.h"

#include <map>

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;
namespace v1 = vorn::v1;

const std::map<std::string, grpc::StatusCode>& faultStatuses() {
    static const std::map<std::string, grpc::StatusCode> statuses{
        {"UNAVAILABLE", grpc::StatusCode::UNAVAILABLE},
        {"UNIMPLEMENTED", grpc::StatusCode::UNIMPLEMENTED},
        {"UNAUTHENTICATED", grpc::StatusCode::UNAUTHENTICATED},
        {"INTERNAL", grpc::StatusCode::INTERNAL},
        {"DEADLINE_EXCEEDED", grpc::StatusCode::DEADLINE_EXCEEDED},
        {"RESOURCE_EXHAUSTED", grpc::StatusCode::RESOURCE_EXHAUSTED},
    };
    return statuses;
}

v1::AssistantEvent eventOf(const ScriptStep& step) {
    v1::AssistantEvent e;
    switch (step.kind) {
        case ScriptStep::Kind::meta: {
            auto* m = e.mutable_meta();
            m->set_tier(step.data.value("tier", ""));
            m->set_effort(step.data.value("effort", ""));
            m->set_label(step.data.value("label", ""));
            break;
        }
        case ScriptStep::Kind::thinking: e.mutable_thinking()->set_text(step.text); break;
        case ScriptStep::Kind::token: e.mutable_token()->set_text(step.text); break;
        case ScriptStep::Kind::toolRun: {
            auto* r = e.mutable_tool_result();
            r->set_tool(step.data.value("tool", ""));
            r->set_arguments_json(step.data.value("arguments", Json::object()).dump());
            r->set_result_json(step.data.value("result", Json::object()).dump());
            r->set_summary(step.data.value("summary", ""));
            break;
        }
        case ScriptStep::Kind::proposal: {
            auto* p = e.mutable_tool_proposal();
            p->set_tool(step.data.value("tool", ""));
            // Written indented on purpose: the client keeps such a frame on one line.
            p->set_arguments_json(step.data.value("arguments", Json::object()).dump(2));
            p->set_preview_json(step.data.value("preview", Json::object()).dump());
            p->set_summary(step.data.value("summary", ""));
            p->set_confirmation_token(step.data.value("confirmation_token", ""));
            p->set_is_write(step.data.value("is_write", true));
            p->set_effect(step.data.value("effect", ""));
            break;
        }
        case ScriptStep::Kind::plan: e.mutable_tool_plan()->set_plan_json(step.data.dump()); break;
        case ScriptStep::Kind::error: e.mutable_error()->set_code("model_unavailable"); break;
        case ScriptStep::Kind::keepAlive: break;
    }
    return e;
}

Json bodyOf(const v1::StreamChatRequest& r) {
    Json messages = Json::array();
    for (const auto& t : r.messages()) messages.push_back(Json{{"role", t.role()}, {"content", t.content()}});
    Json body{{"messages", messages}, {"idempotencyKey", r.idempotency_key()}};
    if (!r.session_id().empty()) body["sessionId"] = r.session_id();
    if (!r.case_id().empty()) body["caseId"] = r.case_id();
    if (!r.effort().empty()) body["effort"] = r.effort();
    return body;
}

Json bodyOf(const v1::StreamCaseChatRequest& r) {
    Json messages = Json::array();
    for (const auto& t : r.messages()) messages.push_back(Json{{"role", t.role()}, {"content", t.content()}});
    return Json{{"caseId", r.case_id()}, {"messages", messages}};
}

class AssistantService final : public v1::AssistantService::Service {
public:
    AssistantService(const GrpcServices& services, Store& store) : services_(services), store_(store) {}

    grpc::Status StreamChat(grpc::ServerContext* context, const v1::StreamChatRequest* request,
                            grpc::ServerWriter<v1::StreamChatResponse>* writer) override {
        return serve<v1::StreamChatResponse>(context, "StreamChat", bodyOf(*request), true, writer);
    }
    grpc::Status StreamCaseChat(grpc::ServerContext* context, const v1::StreamCaseChatRequest* request,
                                grpc::ServerWriter<v1::StreamCaseChatResponse>* writer) override {
        return serve<v1::StreamCaseChatResponse>(context, "StreamCaseChat", bodyOf(*request), false, writer);
    }

private:
    template <class Response>
    static Response responseOf(v1::AssistantEvent event) {
        Response r;
        *r.mutable_event() = std::move(event);
        return r;
    }

    template <class Response>
    grpc::Status serve(grpc::ServerContext* context, const std::string& name, Json body, bool generalChat,
                       grpc::ServerWriter<Response>* writer) {
        const std::string method = std::string("/") + kAssistantService + "/" + name;
        return serveStream<Response>(
            services_, context, method, {}, writer,
            [&](const GrpcCall& call, const std::shared_ptr<ServerStream<Response>>& stream) -> grpc::Status {
                auto& assistant = store_.part<AssistantStore>();
                // A test's fault first, used up one call at a time.
                Json faults = assistant.faults.get();
                std::optional<std::string> firstError;
                if (faults.value("count", 0) > 0) {
                    faults["count"] = faults.value("count", 0) - 1;
                    assistant.faults.set(faults);
                    if (auto s = faults.find("grpcStatus"); s != faults.end() && s->is_string()) {
                        auto it = faultStatuses().find(s->get<std::string>());
                        if (it != faultStatuses().end()) return grpc::Status(it->second, "injected_fault");
                    }
                    if (auto f = faults.find("grpcFirstError"); f != faults.end() && f->is_string()) firstError = f->get<std::string>();
                }
                auto engine = assistant.engine;
                if (!engine) return grpc::Status(grpc::StatusCode::UNAVAILABLE, "assistant not running");
                Script script;
                if (firstError) {
                    script.done = false;
                } else {
                    auto opening = openChat(store_, *engine, call.memberId, body, generalChat);
                    if (opening.refusal) {
                        firstError = opening.refusalCode;
                        script.done = false;
                    } else {
                        script = std::move(opening.script);
                    }
                }
                if (firstError) {
                    v1::AssistantEvent e;
                    e.mutable_error()->set_code(*firstError);
                    stream->tryWrite(responseOf<Response>(std::move(e)));
                    stream->finish();
                    return grpc::Status::OK;
                }
                const std::string sessionId = script.sessionId;
                engine->play<Response>(
                    stream, std::move(script),
                    [](const ScriptStep& step) {
                        std::vector<Response> out;
                        if (step.kind != ScriptStep::Kind::keepAlive) out.push_back(responseOf<Response>(eventOf(step)));
                        return out;
                    },
                    [sessionId, generalChat]() {
                        v1::AssistantEvent e;
                        e.mutable_done()->set_session_id(generalChat ? sessionId : "");
                        return std::vector<Response>{responseOf<Response>(std::move(e))};
                    });
                return grpc::Status::OK;
            });
    }

    const GrpcServices& services_;
    Store& store_;
};

}  // namespace

const GrpcServiceRegistration kAssistantServiceRegistration(
    kAssistantService, [](const GrpcServices& services, Store& store, const Clock&) {
        return std::make_shared<AssistantService>(services, store);
    });

}  // namespace quorvane::devserver
