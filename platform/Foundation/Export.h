#pragma once

/// Marks the platform layer's exported classes and functions; everything else stays hidden.
#define KR_PLATFORM_API __attribute__((visibility("default")))
