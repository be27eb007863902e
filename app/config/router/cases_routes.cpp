#include "app/config/router/records/cases.h"

#include "app/config/router/route_builders.h"
#include "app/config/router/router_hooks.h"

namespace quorvane {

using namespace platform;

CaseDetailPageRoute CaseDetailPageRoute::fromState(const RouterState& s) {
    CaseDetailPageRoute r;
    r.caseId = pathParam(s, "caseId");
    r.scrollToComments = queryBool(s, "scroll-to-comments");
    r.showFeedback = queryBool(s, "show-feedback");
    return r;
}

std::string CaseDetailPageRoute::location() const {
    return LocationBuilder()
        .path("/case")
        .segment(caseId)
        .query("scroll-to-comments", scrollToComments)
        .query("show-feedback", showFeedback)
        .build();
}

Gtk::Widget* CaseDetailPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "CaseDetailPage",
                                {{"caseId", caseId},
                                 {"scrollToComments", boolText(scrollToComments.value_or(false))},
                                 {"showFeedback", boolText(showFeedback.value_or(false))}});
}

EditCasePageRoute EditCasePageRoute::fromState(const RouterState& s) {
    EditCasePageRoute r;
    r.caseId = pathParam(s, "caseId");
    r.caseModel = s.extra;
    return r;
}

std::string EditCasePageRoute::location() const {
    return LocationBuilder().path("/case").segment(caseId).path("/edit").build();
}

Gtk::Widget* EditCasePageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "EditCaseRouteEntry",
                                {{"caseId", caseId}, {"case", caseModel.has_value() ? "given" : "(none)"}});
}

Future<bool> EditCasePageRoute::onExit(RouteContext& ctx, const RouterState& s) const {
    return routerHooksOf(ctx)->confirmRouteExit(ctx, s);
}

ImageCommentViewRoute ImageCommentViewRoute::fromState(const RouterState& s) {
    ImageCommentViewRoute r;
    r.caseId = pathParam(s, "caseId");
    r.arguments = s.extra;
    return r;
}

std::string ImageCommentViewRoute::location() const {
    return LocationBuilder().path("/case").segment(caseId).path("/image-comment").build();
}

Gtk::Widget* ImageCommentViewRoute::build(RouteContext& ctx, const RouterState& s) const {
    if (arguments.has_value()) return arrivedOrPlaceholder(ctx, s, "ImageCommentView", {{"caseId", caseId}});
    // Reached by a link: the registered page offers the case instead.
    return arrivedOrPlaceholder(ctx, s, "ImageCommentRouteEntry", {{"caseId", caseId}, {"arguments", "(none)"}});
}

CreateCasePageRoute CreateCasePageRoute::fromState(const RouterState& s) {
    CreateCasePageRoute r;
    r.spaceId = queryText(s, "space-id");
    r.enableMultiSpace = queryBool(s, "enable-multi-space");
    return r;
}

std::string CreateCasePageRoute::location() const {
    return LocationBuilder()
        .path("/create-case")
        .query("space-id", spaceId)
        .query("enable-multi-space", enableMultiSpace)
        .build();
}

Gtk::Widget* CreateCasePageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "CreateCasePage",
                                {{"spaceId", orNone(spaceId)}, {"multiSpace", boolText(enableMultiSpace.value_or(true))}});
}

Future<bool> CreateCasePageRoute::onExit(RouteContext& ctx, const RouterState& s) const {
    return routerHooksOf(ctx)->confirmRouteExit(ctx, s);
}

}  // namespace quorvane
