#pragma once

/// Marks the library's exported classes and functions; everything else stays hidden.
#define KV_API __attribute__((visibility("default")))
