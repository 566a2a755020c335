// What reading one cache line costs on this machine, from a working set that fits the
// second-level cache to one far bigger than the last level: the yardstick for the benchmarks
// whose data outgrow the caches as they grow (the scene unload's). A walk that reads N lines
// from memory cannot cost less per line than "random" here once N lines outgrow the caches,
// however few instructions it runs.
//   sequential  lines in address order (the hardware prefetchers stream them)
//   random      lines in a scattered order that no prefetcher follows, each read independent
//               of the last (as many in flight as the core allows)
//   chase       each line names the next one (one miss after another: the latency)
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kLine = 64;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Lines of one working set, on huge pages where the kernel gives them (as the block pool asks).
class Lines {
public:
    explicit Lines(std::size_t bytes) : count_(bytes / kLine) {
        const std::size_t reserved = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        data_ = static_cast<Line*>(std::aligned_alloc(kHugePage, reserved));
        if (data_ == nullptr) throw std::bad_alloc();
        madvise(data_, reserved, MADV_HUGEPAGE);
        // One cycle through every line in a random order (Sattolo's shuffle), for "chase".
        std::vector<std::uint32_t> order(count_);
        for (std::size_t i = 0; i < count_; ++i) order[i] = static_cast<std::uint32_t>(i);
        std::mt19937 random(7);
        for (std::size_t i = count_ - 1; i > 0; --i) {
            std::uniform_int_distribution<std::size_t> pick(0, i - 1);
            std::swap(order[i], order[pick(random)]);
        }
        for (std::size_t i = 0; i < count_; ++i) data_[order[i]].next = order[(i + 1) % count_];
    }
    ~Lines() { std::free(data_); }
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;

    [[nodiscard]] std::size_t count() const noexcept { return count_; }

    [[nodiscard]] std::uint32_t Sequential() const noexcept {
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < count_; ++i) sum += data_[i].next;
        return sum;
    }
    // An odd multiplier modulo a power of two visits every line once, scattered.
    [[nodiscard]] std::uint32_t Random() const noexcept {
        std::uint32_t sum = 0;
        const std::size_t mask = count_ - 1;
        for (std::size_t i = 0; i < count_; ++i) sum += data_[(i * 0x9E3779B1u) & mask].next;
        return sum;
    }
    [[nodiscard]] std::uint32_t Chase() const noexcept {
        std::uint32_t at = 0;
        for (std::size_t i = 0; i < count_; ++i) at = data_[at].next;
        return at;
    }

private:
    struct alignas(kLine) Line {
        std::uint32_t next;
    };
    std::size_t count_;
    Line* data_ = nullptr;
};

// range(0): working set in KiB (a power of two); range(1): 0 sequential, 1 random, 2 chase.
void BM_LineRead(benchmark::State& state) {
    const Lines lines(static_cast<std::size_t>(state.range(0)) << 10);
    const auto pattern = state.range(1);
    for (auto _ : state) {
        const std::uint32_t r = pattern == 0   ? lines.Sequential()
                                : pattern == 1 ? lines.Random()
                                               : lines.Chase();
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel(pattern == 0 ? "sequential" : pattern == 1 ? "random" : "chase");
    state.counters["time_per_line"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(lines.count()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LineRead)
    ->ArgsProduct({{512, 16 << 10, 256 << 10}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
