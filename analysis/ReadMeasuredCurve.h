#pragma once

#include "analysis/MeasuredCurve.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace vorn::analysis {

// 0 °C in kelvin: a temperature given in degrees Celsius plus this.
inline constexpr double CelsiusZero = 273.15;

// Where a channel of an instrument's TL record lies on its heating: at the middle of its step of
// temperature (the default: a channel's counts are the glow's mean over the step, which on a
// linear heating is its value at the middle) or at its end, as some programs put it.
enum class ChannelTemperature { Middle, End };

struct ReadOptions {
    // The temperature and value columns counted from 1, as a spreadsheet user counts them; by
    // default the first two columns that hold numbers on the first data line.
    std::optional<int> temperatureColumn;
    std::optional<int> valueColumn;
    // Temperatures in degrees Celsius, converted to kelvin.
    bool celsius = false;
    // The column of the time each temperature was read at, counted from 1, in seconds (in
    // minutes with `minutes`): the curve then carries its measured heating
    // (MeasuredCurve::times). The columns chosen by default are then the first two others.
    std::optional<int> timeColumn;
    bool minutes = false;
    // The channels of an instrument's TL records.
    ChannelTemperature channelTemperature = ChannelTemperature::Middle;
    // The decimal separator of the user's locale, given by the front end. A decimal comma is
    // always read in fields separated by semicolons or tabs; elsewhere only when this is ','.
    char decimalSeparator = '.';
};

// Reads a measured curve from the bytes of a file. `fileName` is used only in messages.
//
// Accepted: two or more columns separated by commas, tabs, semicolons or blanks; header and
// comment ('#', '%') lines before the data, quoted fields ("V1","V2"); UTF-8 with or without a
// byte-order mark, or Shift-JIS (code page 932) header lines; LF, CR LF or CR line ends; and a
// results file saved by Vorn, whose header gives the heating rate, the area and the unit of its
// currents (`unit`, from the value column's heading) and whose peak report after the data is not
// read. A heating rate or area there that is not a positive number is kept as text in
// unreadableHeatingRate / unreadableArea. Any other file says nothing of its unit.
//
// The curve comes out in rising temperature order, equal temperatures allowed. Temperatures that
// fall throughout are read from the last point to the first (`reversed`); temperatures that step
// back here and there are sorted, points of equal temperature in the order of the file, and
// `reorderedPoints` counts the points that moved. Values and line numbers move with their
// temperatures.
//
// Throws EAnalysisError naming the file, and the line where there is one, for: an empty file, a
// file without data lines, a data line whose chosen column is missing, is not a number or is
// NaN/infinite, a temperature that is not positive, fewer than 3 points; and with
// messages::OutOfMemory when memory runs out. A stop requested through `stop` ends the read
// within a few thousand lines with EReadCancelled.
MeasuredCurve ReadMeasuredCurve(std::string_view bytes, std::string_view fileName,
                                const ReadOptions& options = {}, std::stop_token stop = {});

// The most bytes a measured file may have. Instruments record 10^3 to 10^5 points in a heating,
// and even 10^7 points in lines of 26 bytes stay under it; an endless stream (/dev/zero, a pipe
// that is never closed) or a file chosen by mistake (a disk image) is refused here instead of
// taking all memory, as reading, decoding and the points together take a few times the file.
inline constexpr std::size_t MaxMeasuredFileBytes = std::size_t{256} << 20;

// Reads the file at `path`; messages name the path as given. A FIFO is read when a program
// writes into it or comes to within two seconds. Throws EAnalysisError when the file cannot be
// read, is a FIFO nobody writes to or has more than `maxBytes` bytes (ReadFileBytes), and
// everything ReadMeasuredCurve throws.
MeasuredCurve ReadMeasuredCurveFile(const std::filesystem::path& path,
                                    const ReadOptions& options = {},
                                    std::size_t maxBytes = MaxMeasuredFileBytes);

// Reads the curve from an open descriptor, such as standard input, to its end; `name` stands
// for it in messages. Throws as ReadMeasuredCurveFile.
MeasuredCurve ReadMeasuredCurveFrom(int fd, std::string_view name, const ReadOptions& options = {},
                                    std::size_t maxBytes = MaxMeasuredFileBytes);

} // namespace vorn::analysis
