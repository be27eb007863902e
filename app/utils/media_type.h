#pragma once
// What a member attaches to a message: a photo from the camera or the
// library, a case or an article.
namespace quorvane {

enum class MediaType { camera, gallery, cases, article };

}  // namespace quorvane
