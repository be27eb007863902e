#pragma once
// Password reset by e-mail, under "/sso/client/public/auth/reset": asking
// for a reset records it and mails its link (to the server's mailbox); the
// link's page sets the new password once, within an hour.
#include "devserver/server/area.h"
#include "devserver/server/store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/router.h"

#include <map>
#include <string>
#include <vector>

namespace quorvane::devserver {

struct PasswordReset {
    std::string memberId;
    std::int64_t expiresAt = 0;
    bool used = false;
    int attempts = 0;
};

// The resets asked for, by correspondence id.
struct PasswordResetStore {
    RecordedMap<std::string, PasswordReset> resets;

    void recordChangesIn(UndoLog& undo) { resets.recordChangesIn(undo); }
};

class PasswordResetApi : public Area {
public:
    static constexpr std::int64_t kLifetimeSeconds = 3600;
    static constexpr int kMaxAttempts = 5;

    explicit PasswordResetApi(AreaContext& context);
    // "reset-link-origins": the app's own origins, which alone a link may open.
    static std::vector<AreaSetting> settings();
    std::string name() const override { return "password_reset"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

    // The correspondence id of the seeded reset that ran out.
    static constexpr const char* kExpiredSeedId = "expired-demo-reset";

    // An origin a link may open: scheme and host in lower case, the port
    // (empty: any).
    struct LinkOrigin {
        std::string scheme;
        std::string host;
        std::string port;
    };

private:
    ApiReply requestReset(const ApiRequest& request);
    ApiReply setPassword(const ApiRequest& request);

    std::vector<LinkOrigin> linkOrigins_;
    // Whether `url` is under one of the app's own origins.
    bool allowedRedirect(const std::string& url) const;

    MemberStore& members_;
    PasswordResetStore& resets_;
    Clock clock_;
    int passwordHashIterations_;
    Mailbox mailbox_;
};

}  // namespace quorvane::devserver
