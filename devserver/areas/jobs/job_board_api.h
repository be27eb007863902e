#pragma once
// The jobs area over REST: GET/POST "/jobs", the single listing's reads and
// writes, interest and the poster's list of interested members, all answered
// under "data". The setting "jobs" switches every route (and the gRPC
// service) to 503 jobs_unavailable.
#include "devserver/areas/jobs/job_board.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

class JobBoardApi : public Area {
public:
    explicit JobBoardApi(AreaContext& context);
    static std::vector<AreaSetting> settings();
    std::string name() const override { return "jobs"; }
    void seed(const SeedOptions& options) override;
    // "job listing": a listing the member may read (what GET "/jobs/:id"
    // answers 200 for); any other id does not exist.
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;
    void addGrpc(GrpcServices& services) override;

private:
    ApiReply list(const ApiRequest& request) const;
    ApiReply create(const ApiRequest& request);
    ApiReply get(const ApiRequest& request) const;
    ApiReply update(const ApiRequest& request);
    ApiReply renew(const ApiRequest& request);
    ApiReply interests(const ApiRequest& request);
    ApiReply answer(const JobOutcome& outcome, const ApiRequest& request, int status = 200) const;

    JobStore& jobs_;
    const MemberStore& members_;
    const SpaceStore& spaces_;
    JobBoard board_;
};

}  // namespace quorvane::devserver
