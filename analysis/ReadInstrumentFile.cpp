/*
 * Turns the bytes of a file into glow curves, choosing the reader by content first and by the
 * name's extension second. The public entry points load the bytes and pass them on:
 * ReadInstrumentFile insists on a sequence file, while the two that go through CurvesOf also take
 * text files, which give exactly one curve. ReadInstrumentCurves then turns an outcome without
 * curves into an error, so a caller never gets an empty list. No state is kept between calls.
 */
#include "analysis/ReadInstrumentFile.h"

#include "analysis/AnalysisError.h"
#include "analysis/Messages.h"
#include "analysis/read/BinSequence.h"
#include "analysis/read/ReadFileBytes.h"
#include "analysis/read/XlumSequence.h"
#include "analysis/read/XsygSequence.h"

#include <algorithm>
#include <new>

namespace vorn::analysis {

namespace {

enum class Extension { Other, Bin, Xsyg, Xlum };

// Looks for the last dot or slash together, so that a dot in a directory's name does not count:
// "runs.bin/data" stops at the slash and gives Other, while "runs/A.BINX" gives Bin.
Extension ExtensionOf(std::string_view fileName) {
    const std::size_t dot = fileName.find_last_of("./");
    if (dot == std::string_view::npos || fileName[dot] != '.') {
        return Extension::Other;
    }
    std::string extension(fileName.substr(dot + 1));
    // Lowers ASCII letters only, so the result does not depend on the locale.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    if (extension == "bin" || extension == "binx") {
        return Extension::Bin;
    }
    if (extension == "xlum") {
        return Extension::Xlum;
    }
    return extension == "xsyg" ? Extension::Xsyg : Extension::Other;
}

// The content decides; the extension only where the content is neither format, so that the
// reader of that format says what is wrong with the file.
InstrumentSequence ReadSequence(std::string_view bytes, std::string_view fileName,
                                ChannelTemperature channel) {
    if (LooksLikeBinSequence(bytes)) {
        return ReadBinSequence(bytes, fileName, channel);
    }
    if (LooksLikeXsyg(bytes)) {
        return ReadXsygSequence(bytes, fileName);
    }
    if (LooksLikeXlum(bytes)) {
        return ReadXlumSequence(bytes, fileName);
    }
    switch (ExtensionOf(fileName)) {
    case Extension::Bin:
        return ReadBinSequence(bytes, fileName, channel);
    case Extension::Xsyg:
        return ReadXsygSequence(bytes, fileName);
    case Extension::Xlum:
        return ReadXlumSequence(bytes, fileName);
    case Extension::Other:
        break;
    }
    // Not reached by way of CurvesOf, since IsInstrumentFile makes the same four tests; a direct
    // caller with some other kind of file ends here.
    throw EAnalysisError(messages::FillAll(messages::NotInstrumentFile, {fileName}));
}

} // namespace

bool IsInstrumentFile(std::string_view bytes, std::string_view fileName) {
    // Must accept the same formats as ReadSequence: one added only there would still go to the
    // text reader from CurvesOf.
    return LooksLikeBinSequence(bytes) || LooksLikeXsyg(bytes) || LooksLikeXlum(bytes) ||
           ExtensionOf(fileName) != Extension::Other;
}

std::vector<MeasuredCurve> ReadInstrumentCurves(std::string_view bytes, std::string_view fileName,
                                                ChannelTemperature channel) {
    try {
        if (bytes.empty()) {
            throw EAnalysisError(messages::FillAll(messages::EmptyFile, {fileName}));
        }
        InstrumentSequence sequence = ReadSequence(bytes, fileName, channel);
        // Tested before the general case below, so that a file with three TL records, all without
        // points, is told apart from one with no TL record.
        if (sequence.curves.empty() && sequence.emptyTlRecords > 0) {
            throw EAnalysisError(messages::FillAll(
                messages::NoTlPoints, {fileName, std::to_string(sequence.emptyTlRecords)}));
        }
        if (sequence.curves.empty()) {
            throw EAnalysisError(messages::FillAll(messages::NoTlRecord,
                                                   {fileName, std::to_string(sequence.records)}));
        }
        // A TL record holds the photons the reader's photomultiplier counted in each channel.
        for (MeasuredCurve& curve : sequence.curves) {
            curve.unit = CurrentUnit::Counts;
        }
        // A member of a local variable is not moved implicitly on return; without std::move the
        // curves would be copied.
        return std::move(sequence.curves);
    } catch (const std::bad_alloc&) {
        throw EAnalysisError(vorn::messages::OutOfMemory);
    }
}

std::vector<MeasuredCurve> ReadInstrumentFile(const std::filesystem::path& path,
                                              std::size_t maxBytes) {
    return ReadInstrumentCurves(ReadFileBytes(path, maxBytes), path.string());
}

namespace {

std::vector<MeasuredCurve> CurvesOf(const std::string& bytes, std::string_view name,
                                    const ReadOptions& options, std::stop_token stop = {}) {
    if (IsInstrumentFile(bytes, name)) {
        // Of the options only the channel temperature matters here, and `stop` is not passed on: a
        // stop request does not interrupt a sequence file.
        return ReadInstrumentCurves(bytes, name, options.channelTemperature);
    }
    // Not as a list in braces, which is copied from: the curve is moved, not held twice.
    std::vector<MeasuredCurve> curves;
    curves.push_back(ReadMeasuredCurve(bytes, name, options, std::move(stop)));
    return curves;
}

} // namespace

std::vector<MeasuredCurve> ReadCurvesFile(const std::filesystem::path& path,
                                          const ReadOptions& options, std::size_t maxBytes,
                                          std::stop_token stop) {
    // The temporary bytes and name live until CurvesOf returns, so the views it takes of them stay
    // valid.
    return CurvesOf(ReadFileBytes(path, maxBytes), path.string(), options, std::move(stop));
}

std::vector<MeasuredCurve> ReadCurvesFrom(int fd, std::string_view name, const ReadOptions& options,
                                          std::size_t maxBytes) {
    return CurvesOf(ReadFileBytes(fd, name, maxBytes), name, options);
}

} // namespace vorn::analysis
