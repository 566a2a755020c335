// The platform module: clock and calendar, cultures, web requests, application services and
// the analytics sink.
#pragma once
#include "engine/core/engine.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/culture.hpp"
#include "engine/platform/date_time.hpp"
#include "engine/platform/web_request.hpp"

namespace engine {

/// Adds the WebSystem to `engine` (once: a second call returns the first one).
WebSystem& InstallPlatform(Engine& engine);

}  // namespace engine
