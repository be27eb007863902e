#include "app/config/router/records/articles.h"

#include "app/widgets/shared/placeholder_page.h"
#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

ArticlePageRoute ArticlePageRoute::fromState(const RouterState& s) {
    ArticlePageRoute r;
    r.articleId = pathParam(s, "articleId");
    return r;
}

std::string ArticlePageRoute::location() const { return LocationBuilder().path("/article").segment(articleId).build(); }

Gtk::Widget* ArticlePageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("ArticlePage", {{"articleId", articleId}});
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

Gtk::Widget* EditArticlePageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("EditArticleRouteEntry",
                           {{"articleId", articleId}, {"article", article.has_value() ? "given" : "(none)"}});
}

CreateArticlePageRoute CreateArticlePageRoute::fromState(const RouterState& s) {
    CreateArticlePageRoute r;
    r.spaceId = queryText(s, "space-id");
    return r;
}

std::string CreateArticlePageRoute::location() const {
    return LocationBuilder().path("/create-article").query("space-id", spaceId).build();
}

Gtk::Widget* CreateArticlePageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("CreateArticlePage", {{"spaceId", orNone(spaceId)}});
}

}  // namespace quorvane
