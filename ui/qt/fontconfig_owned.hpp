#pragma once

#include <fontconfig/fontconfig.h>

#include <memory>

namespace varnel::ui::qt {

// Fontconfig's configurations and patterns, released when their owner goes.
struct DestroyConfig {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct DestroyPattern {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using OwnedConfig = std::unique_ptr<FcConfig, DestroyConfig>;
using OwnedPattern = std::unique_ptr<FcPattern, DestroyPattern>;

} // namespace varnel::ui::qt
