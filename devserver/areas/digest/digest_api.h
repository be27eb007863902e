#pragma once
// The member's e-mail and push digest choices ("/api/me/digest-settings")
// and the test push an administrator sends to their own devices.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "devserver/areas/user/member_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

class DigestApi : public Area {
public:
    explicit DigestApi(AreaContext& context);
    std::string name() const override { return "digest"; }
    void addRoutes(Router& router) override;
    void seed(const SeedOptions& options) override;

    // The answer every test push of one member reports about one device.
    struct PushDevice {
        std::string platform;
        std::string provider;
        std::string error;  // empty: delivered
    };

private:
    struct Choices {
        bool email = true;
        bool push = true;
    };
    nlohmann::ordered_json choicesJson(const std::string& memberId) const;
    ApiReply readChoices(const ApiRequest& request);
    ApiReply updateChoices(const ApiRequest& request);
    ApiReply sendTestPush(const ApiRequest& request);

    const MemberStore& members_;
    Clock clock_;
    std::map<std::string, Choices> choices_;
    std::map<std::string, std::vector<PushDevice>> devices_;
    std::map<std::string, std::int64_t> lastTest_;
};

}  // namespace quorvane::devserver
