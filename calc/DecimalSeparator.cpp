/*
 * Holds the process-wide separator in an atomic; relaxed order is enough because no other data is
 * published through it.
 */
#include "calc/DecimalSeparator.h"

#include <atomic>

namespace vorn {

namespace {
std::atomic<char> separator{'.'};
}

char DecimalSeparator() {
    return separator.load(std::memory_order_relaxed);
}

void SetDecimalSeparator(char value) {
    separator.store(value, std::memory_order_relaxed);
}

char DecimalSeparatorFromSymbol(const char* symbol) {
    if (symbol == nullptr) {
        return '.';
    }
    // Unsigned, so bytes from 0x80 up fail the range test; an empty symbol's terminator fails it
    // too.
    const auto c = static_cast<unsigned char>(symbol[0]);
    const bool printableAscii = c > 0x20 && c < 0x7F;
    const bool meaningful = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E';
    return printableAscii && !meaningful ? static_cast<char>(c) : '.';
}

} // namespace vorn
