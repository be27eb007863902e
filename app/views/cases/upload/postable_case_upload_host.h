#pragma once
// The case upload queue's host over the post controller of a container: the
// controller is looked up at each use, so the queue never holds it.
#include <memory>

#include "app/views/cases/upload/case_upload_ports.h"

namespace quorvane {

std::shared_ptr<CaseUploadHost> postableCaseUploadHost(platform::ProviderContainer& container);

}  // namespace quorvane
