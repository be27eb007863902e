#pragma once
// The one AuthFailureSignal lives with the session code.
#include "app/services/auth/store/auth_failure_signal.h"
