#pragma once
// Moved to the shared controls; kept so older includes still build.
#include "app/views/shared/widgets/input_field.h"
