#pragma once
// One article by id: the loaded one when the post controller holds it,
// otherwise read from the backend with its photos and likes. The article
// page and the editor's route watch it; an update invalidates it.
#include <stdexcept>
#include <string>

#include "app/models/postable/article_model.h"
#include "platform/state/providers.h"

namespace quorvane {

class ArticleNotFoundException : public std::runtime_error {
public:
    explicit ArticleNotFoundException(const std::string& id);
};

extern const platform::FutureProviderFamily<ArticleModel, std::string> articleProvider;

}  // namespace quorvane
