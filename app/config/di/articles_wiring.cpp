#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/articles.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/router_hooks.h"
#include "app/providers/articles/articles_provider.h"
#include "app/views/articles/article_editor.h"
#include "app/views/articles/article_page.h"
#include "app/views/articles/article_provider.h"
#include "app/views/postable/postable_controller.h"
#include "platform/router/route.h"

namespace quorvane {

// The article page, its editor and a new article on their routes; the
// articles among the loaded posts.
void wireArticles(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    wiring.overrides.push_back(articlesProvider.overrideWith(
        [](platform::Ref ref) { return articlesOf(ref.watch(postableControllerProvider)); }));
    auto& pages = wiring.router.pages;
    pages[ArticlePageRoute::kName] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<ArticlePage>(ctx.container(), routeParam(s, "articleId"));
    };
    pages[EditArticlePageRoute::kName] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<EditArticleRouteEntry>(ctx.container(), routeParam(s, "articleId"),
                                                        extraIf<ArticleModel>(s));
    };
    pages[CreateArticlePageRoute::kName] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<CreateArticlePage>(ctx.container(), s.queryParameter("space-id"));
    };
}

}  // namespace quorvane
