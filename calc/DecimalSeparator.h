#pragma once

namespace vorn {

// The one decimal separator of the process, used both to read the numbers the user types and to
// write numbers. The front ends set it once from the user's locale at start-up; it is '.' until
// then. Tests change it through ScopedDecimalSeparator, which puts the old one back.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

// The separator a locale's decimal symbol gives: its first character when that is a single
// printable ASCII byte other than a digit, a sign or a blank; '.' otherwise (unreadable settings).
char DecimalSeparatorFromSymbol(const char* symbol);

class ScopedDecimalSeparator {
public:
    explicit ScopedDecimalSeparator(char separator) : previous_(DecimalSeparator()) {
        SetDecimalSeparator(separator);
    }
    ~ScopedDecimalSeparator() { SetDecimalSeparator(previous_); }
    ScopedDecimalSeparator(const ScopedDecimalSeparator&) = delete;
    ScopedDecimalSeparator& operator=(const ScopedDecimalSeparator&) = delete;

private:
    char previous_;
};

} // namespace vorn
