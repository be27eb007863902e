#pragma once
// The toolkit's popover accessible reads its popover's modal flag whenever
// an assistive client asks for its states, also after the popover is gone,
// and logs a critical for every such question. This gives popovers an
// accessible that answers "defunct" once its popover is gone. Once per
// process; popovers made before it keep the toolkit's accessible.
namespace platform {
void guardPopoverAccessibles();
}  // namespace platform
