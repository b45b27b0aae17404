// A notification with 1, 8 and 64 subscribers against the bare calls of as many functions, as a
// client's program built against the installed package measures them.

#include "Common/Notification.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

/// What one subscriber adds to, on a cache line of its own.
struct alignas(64) Sum {
    long long value = 0;
};

void notification(benchmark::State& state)
{
    auto notification = Kv::Notification<int>::make();
    std::vector<Sum> sums(static_cast<std::size_t>(state.range(0)));
    for (auto& sum : sums)
        notification->subscribe(&sum, [&sum](int value) { sum.value += value; });
    for (auto _ : state)
        notification->notify(1);
    benchmark::DoNotOptimize(sums.data());
}

void bareFunctions(benchmark::State& state)
{
    std::vector<Sum> sums(static_cast<std::size_t>(state.range(0)));
    std::vector<std::function<void(int)>> functions;
    for (auto& sum : sums)
        functions.emplace_back([&sum](int value) { sum.value += value; });
    for (auto _ : state)
        for (const auto& function : functions)
            function(1);
    benchmark::DoNotOptimize(sums.data());
}

} // namespace

BENCHMARK(notification)->Name("notify/Notification")->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(bareFunctions)->Name("notify/Function")->Arg(1)->Arg(8)->Arg(64);
