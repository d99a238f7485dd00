#pragma once

#include "calc/CalcState.h"
#include "calc/Extended.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vorn {

// The exponentials of the sweep's trapezoids evaluated ahead of it on helper threads.
//
// The integration temperatures T' of the sweep do not depend on the currents: T'0 = T0 and each
// next one is T' + h rounded to double, whatever the points between them. Their exponentials,
// most of a long sweep's time, can therefore be evaluated before the sweep reaches them, on
// several threads, while the sweep itself still adds the trapezoids one after the other in its
// own order. The sweep takes an evaluated term only when its own checked argument is the one the
// lookahead evaluated, so every value it adds is the one it would have evaluated itself: the
// listing, the faults and the final state stay those of the sweep on one thread.
//
// The trapezoids are handed out in blocks: while the sweep adds the trapezoids of one block, the
// helpers evaluate the next one in chunks, and the sweep, once through its block, evaluates the
// chunks of the next one that nobody has taken yet.
class TrapezoidLookahead {
public:
    struct Terms {
        double upperArgument = 0;
        double lowerArgument = 0;
        Extended upperValue = 0;
        // Evaluated only where the sweep cannot reuse the previous trapezoid's upper value.
        Extended lowerValue = 0;
        bool lowerEvaluated = false;
    };

    // `helpers` threads besides the caller's; fewer when the system refuses to start them.
    TrapezoidLookahead(const CalcState& state, unsigned helpers);
    ~TrapezoidLookahead();
    TrapezoidLookahead(const TrapezoidLookahead&) = delete;
    TrapezoidLookahead& operator=(const TrapezoidLookahead&) = delete;

    // The terms of the sweep's next trapezoid, counted from T0; nullptr once the lookahead has
    // passed the last T' below Tend (the sweep then evaluates what it needs itself).
    const Terms* Next() {
        if (at_ == blocks_[current_].count) [[unlikely]] {
            if (!Advance()) {
                return nullptr;
            }
        }
        return &blocks_[current_].terms[at_++];
    }

    // How many threads a sweep of this state should use, the caller's included, when it may use
    // `allowed` (0: as many as the process may run on): one for a run short enough that starting
    // threads would cost more than they save.
    static unsigned ThreadsFor(const CalcState& state, unsigned allowed);

private:
    struct Block {
        std::vector<double> lowerEnds; // T' of each trapezoid
        std::vector<Terms> terms;
        std::size_t count = 0;
        double before = 0; // the T' before the first, when there is one
        bool hasBefore = false;
        std::atomic<std::uint32_t> chunksDone{0};
        // Atomic because a helper late for a block may read it while the block is filled anew;
        // what it reads then, it does not use.
        std::atomic<std::uint32_t> chunks{0};
    };

    bool Advance();
    void Fill(Block& block);
    void Publish(std::uint32_t generation);
    void Finish(std::uint32_t generation);
    bool TakeChunk(std::uint32_t generation, std::uint32_t& chunk);
    void Evaluate(Block& block, std::uint32_t chunk) const;
    void Help();

    const double activationEnergy_;
    const double boltzmann_;
    const double step_;
    const Extended lastLowerEnd_;
    double nextLowerEnd_;
    double last_ = 0;
    bool hasLast_ = false;
    bool ended_ = false;

    Block blocks_[2];
    std::uint32_t generation_ = 0; // of the block the sweep reads
    std::uint32_t published_ = 0;
    std::size_t current_ = 0;
    std::size_t at_ = 0;
    // The block open to the helpers: its generation in the upper half, the next chunk to take in
    // the lower. Only the newest block is open, so a helper late for one takes nothing of it.
    std::atomic<std::uint64_t> claim_{0};
    std::atomic<bool> quit_{false};
    std::vector<std::thread> helpers_;
};

} // namespace vorn
