#pragma once
// The heap's traffic while a measure watches it: every `new` of this process is counted, with the
// bytes it asked for, while an `AllocationCount` lives.

namespace KvBench {

/// Counts from its construction until it is destroyed; counts may not overlap.
class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    long long allocations() const;
    long long bytes() const;
};

} // namespace KvBench
