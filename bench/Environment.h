#pragma once
// The benchmark program's own per-user folders and the host it measures through.

#include <string>

namespace KvHost {
class Host;
} // namespace KvHost

namespace KvBench {

/// The host every measure drives; made by `main` before the measures run.
KvHost::Host& host();
void host(KvHost::Host* value);

/// The temporary folder that holds this run's per-user folders.
std::string benchRoot();

/// The resident memory of this process now, in bytes; 0 when it cannot be read.
long long residentBytes();

/// The counter in which a measure that times each of its iterations reports the fastest, in
/// nanoseconds; the table then takes it for the run's figure in place of the mean.
inline constexpr const char* fastestIterationCounter = "fastest_ns";

} // namespace KvBench
