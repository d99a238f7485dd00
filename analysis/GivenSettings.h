#pragma once

#include "analysis/FitSettings.h"
#include "analysis/ReadMeasuredCurve.h"
#include "analysis/RelaxationSeries.h"
#include "analysis/SeriesFit.h"

#include <string>
#include <string_view>

namespace vorn::analysis {

// The settings of a reading and a fit as a front end takes them, each as a text: the options of
// `vorn-cli fit` and the keyword arguments of the Python module. One reader of each value serves
// both, so that a value means the same in either and is refused with the same message.
struct GivenSettings {
    ReadOptions read;
    FitSettings fit;
    SeriesMethod method = SeriesMethod::EachCurve;
    // The relaxation methods' own: nu, compensation, regularisation, loss-temperatures.
    RelaxationSettings relaxation;
    bool backgroundGiven = false;
};

// Whether `name` is a setting that takes a value, by the command line's option without its
// dashes: peaks, max-peaks, beta, area, unit, columns, time-column, heating, channel-temperature,
// background, kinetics (order is the same), weights, sign, range, start, fix, bounds, method,
// lifetime-at, and the relaxation methods' nu, compensation, regularisation and
// loss-temperatures.
bool IsSettingName(std::string_view name);

// Reads `value` into the setting `name` (one that IsSettingName knows). Numbers are read as in
// the window (TextToNumber, with DecimalSeparator()). Returns the empty text when the value is
// taken, else the message that refuses it, such as
// "option --peaks takes a whole number from 1 to 13 or auto: 0". A range is read in the unit of
// the file's temperatures, which CompleteSettings turns into kelvin.
std::string ReadSetting(std::string_view name, const std::string& value, GivenSettings& given);

// What follows once every setting is read: an automatic peak count chooses the background too,
// unless one was given, and a fit range of a file read in degrees Celsius is put in kelvin.
void CompleteSettings(GivenSettings& given);

} // namespace vorn::analysis
