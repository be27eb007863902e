#pragma once
// The one SessionExpiredException lives with the session code.
#include "app/services/auth/store/session_expired_exception.h"
