#pragma once
// Moved to the shared widgets; kept so older includes still build.
#include "app/widgets/password_field.h"
