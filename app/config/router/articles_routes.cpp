#include "app/config/router/records/articles.h"

#include "app/widgets/shared/placeholder_page.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/router_hooks.h"

namespace quorvane {

using namespace platform;

ArticlePageRoute ArticlePageRoute::fromState(const RouterState& s) {
    ArticlePageRoute r;
    r.articleId = pathParam(s, "articleId");
    return r;
}

std::string ArticlePageRoute::location() const { return LocationBuilder().path("/article").segment(articleId).build(); }

Gtk::Widget* ArticlePageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "ArticlePage", {{"articleId", articleId}});
}

EditArticlePageRoute EditArticlePageRoute::fromState(const RouterState& s) {
    EditArticlePageRoute r;
    r.articleId = pathParam(s, "articleId");
    r.article = s.extra;
    return r;
}

std::string EditArticlePageRoute::location() const {
    return LocationBuilder().path("/article").segment(articleId).path("/edit").build();
}

Gtk::Widget* EditArticlePageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "EditArticleRouteEntry",
                                {{"articleId", articleId}, {"article", article.has_value() ? "given" : "(none)"}});
}

Future<bool> EditArticlePageRoute::onExit(RouteContext& ctx, const RouterState& s) const {
    return routerHooksOf(ctx)->confirmRouteExit(ctx, s);
}

CreateArticlePageRoute CreateArticlePageRoute::fromState(const RouterState& s) {
    CreateArticlePageRoute r;
    r.spaceId = queryText(s, "space-id");
    return r;
}

std::string CreateArticlePageRoute::location() const {
    return LocationBuilder().path("/create-article").query("space-id", spaceId).build();
}

Gtk::Widget* CreateArticlePageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "CreateArticlePage", {{"spaceId", orNone(spaceId)}});
}

Future<bool> CreateArticlePageRoute::onExit(RouteContext& ctx, const RouterState& s) const {
    return routerHooksOf(ctx)->confirmRouteExit(ctx, s);
}

}  // namespace quorvane
