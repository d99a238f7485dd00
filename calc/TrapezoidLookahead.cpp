#include "calc/TrapezoidLookahead.h"

#include "calc/Exponential.h"

#include <algorithm>
#include <cmath>
#include <sched.h>
#include <system_error>

namespace vorn {

namespace {

// A block is what the sweep adds while the helpers evaluate the next one; a chunk is what one
// thread takes at a time, some tens of microseconds of exponentials, so that taking one costs
// nothing beside it and the last chunk of a block keeps no thread waiting long.
constexpr std::size_t BlockTrapezoids = 8192;
constexpr std::size_t ChunkTrapezoids = 512;
// Below this many trapezoids (a few milliseconds on one thread) a sweep starts no thread.
constexpr double LeastTrapezoidsForThreads = 65536;
constexpr unsigned MostThreads = 8;
constexpr std::uint64_t QuitWord = ~std::uint64_t{0};

unsigned ThreadsOfProcess() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) {
        return 1;
    }
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&cpus)));
}

} // namespace

unsigned TrapezoidLookahead::ThreadsFor(const CalcState& s, unsigned allowed) {
    const double trapezoids = (s.EndTemperature - s.StartTemperature) / s.IntegrationStep;
    if (!(trapezoids >= LeastTrapezoidsForThreads)) {
        return 1;
    }
    return allowed != 0 ? allowed : std::min(MostThreads, ThreadsOfProcess());
}

TrapezoidLookahead::TrapezoidLookahead(const CalcState& s, unsigned helpers)
    : activationEnergy_(s.ActivationEnergyJ), boltzmann_(s.Boltzmann), step_(s.IntegrationStep),
      lastLowerEnd_(Extended{s.EndTemperature} - s.IntegrationStep),
      nextLowerEnd_(s.StartTemperature) {
    for (Block& block : blocks_) {
        block.lowerEnds.resize(BlockTrapezoids);
        block.terms.resize(BlockTrapezoids);
    }
    Publish(0);
    try {
        for (unsigned h = 0; h < helpers; ++h) {
            helpers_.emplace_back([this] { Help(); });
        }
    } catch (const std::system_error&) {
        // The sweep runs on the threads that started, its own at least.
    }
    Finish(0);
    if (!ended_) {
        Publish(1);
    }
}

TrapezoidLookahead::~TrapezoidLookahead() {
    quit_.store(true);
    claim_.store(QuitWord, std::memory_order_release);
    claim_.notify_all();
    for (std::thread& helper : helpers_) {
        helper.join();
    }
}

// The next T' are those of the sweep: T' + h in the extended format, rounded to double, up to
// the last T' at which the last point can start a trapezoid, T' <= Tend - h.
void TrapezoidLookahead::Fill(Block& block) {
    block.hasBefore = hasLast_;
    block.before = last_;
    block.count = 0;
    while (!ended_ && block.count < BlockTrapezoids) {
        const double t = nextLowerEnd_;
        if (!(t <= lastLowerEnd_)) {
            ended_ = true;
            break;
        }
        block.lowerEnds[block.count++] = t;
        nextLowerEnd_ = static_cast<double>(Extended{t} + step_);
        // The temperature checks leave no step that stops T'; a lookahead that met one would stop.
        ended_ = !(nextLowerEnd_ > t);
        last_ = t;
        hasLast_ = true;
    }
}

void TrapezoidLookahead::Publish(std::uint32_t generation) {
    Block& block = blocks_[generation % 2];
    Fill(block);
    block.chunks.store(
        static_cast<std::uint32_t>((block.count + ChunkTrapezoids - 1) / ChunkTrapezoids),
        std::memory_order_relaxed);
    block.chunksDone.store(0, std::memory_order_relaxed);
    published_ = generation;
    claim_.store(std::uint64_t{generation} << 32, std::memory_order_release);
    claim_.notify_all();
}

bool TrapezoidLookahead::TakeChunk(std::uint32_t generation, std::uint32_t& chunk) {
    std::uint64_t word = claim_.load(std::memory_order_acquire);
    for (;;) {
        if (word == QuitWord || (word >> 32) != generation) {
            return false;
        }
        chunk = static_cast<std::uint32_t>(word);
        if (chunk >= blocks_[generation % 2].chunks.load(std::memory_order_relaxed)) {
            return false;
        }
        if (claim_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
            return true;
        }
    }
}

// The arguments as the sweep computes them, each rounded to double, without its checks: where an
// operation would fault, the sweep faults on its own argument before it looks at these.
void TrapezoidLookahead::Evaluate(Block& block, std::uint32_t chunk) const {
    const Extended minusEnergy = -Extended{activationEnergy_};
    auto upperArgument = [&](double t) {
        return static_cast<double>(minusEnergy / ((Extended{t} + step_) * boltzmann_));
    };
    const std::size_t first = std::size_t{chunk} * ChunkTrapezoids;
    const std::size_t end = std::min(block.count, first + ChunkTrapezoids);
    bool hasPrevious = first > 0 || block.hasBefore;
    double previousUpper =
        hasPrevious ? upperArgument(first > 0 ? block.lowerEnds[first - 1] : block.before) : 0;
    for (std::size_t j = first; j < end; ++j) {
        const double t = block.lowerEnds[j];
        Terms& terms = block.terms[j];
        terms.upperArgument = upperArgument(t);
        terms.lowerArgument = static_cast<double>(minusEnergy / (Extended{boltzmann_} * t));
        terms.upperValue = Exponential::Value(terms.upperArgument);
        terms.lowerEvaluated = !(hasPrevious && previousUpper == terms.lowerArgument);
        if (terms.lowerEvaluated) {
            terms.lowerValue = Exponential::Value(terms.lowerArgument);
        }
        previousUpper = terms.upperArgument;
        hasPrevious = true;
    }
}

void TrapezoidLookahead::Finish(std::uint32_t generation) {
    Block& block = blocks_[generation % 2];
    std::uint32_t chunk = 0;
    while (TakeChunk(generation, chunk)) {
        Evaluate(block, chunk);
        block.chunksDone.fetch_add(1, std::memory_order_acq_rel);
    }
    for (;;) {
        const std::uint32_t done = block.chunksDone.load(std::memory_order_acquire);
        if (done == block.chunks.load(std::memory_order_relaxed)) {
            return;
        }
        block.chunksDone.wait(done, std::memory_order_acquire);
    }
}

void TrapezoidLookahead::Help() {
    for (;;) {
        const std::uint64_t word = claim_.load(std::memory_order_acquire);
        if (quit_.load()) {
            return;
        }
        const auto generation = static_cast<std::uint32_t>(word >> 32);
        std::uint32_t chunk = 0;
        if (TakeChunk(generation, chunk)) {
            // The block is this generation's until its last chunk is done: read before then.
            Block& block = blocks_[generation % 2];
            const std::uint32_t chunks = block.chunks.load(std::memory_order_relaxed);
            Evaluate(block, chunk);
            if (block.chunksDone.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks) {
                block.chunksDone.notify_all();
            }
            continue;
        }
        claim_.wait(word, std::memory_order_acquire);
    }
}

bool TrapezoidLookahead::Advance() {
    if (published_ == generation_) {
        return false;
    }
    Finish(generation_ + 1);
    ++generation_;
    current_ = generation_ % 2;
    at_ = 0;
    if (!ended_) {
        Publish(generation_ + 1);
    }
    return blocks_[current_].count > 0;
}

} // namespace vorn
