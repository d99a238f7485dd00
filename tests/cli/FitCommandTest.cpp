/*
 * Drives RunFitCommand with a real data file but a replaced fit, a lambda that throws or returns a
 * prepared FitResult, and checks the exit status and the text on standard error. The report goes
 * through a StandardOutput opened on /dev/null or on a temporary file. Where standard error is
 * checked, its capture starts before the call and is fetched right after it.
 */
#include "cli/FitCommand.h"

#include "analysis/AnalysisError.h"
#include "cli/CommandLineProgram.h"
#include "cli/FitOptions.h"

#include <gtest/gtest.h>

#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

namespace vorn::cli {
namespace {

// What the fit throws decides the exit status: settings the curve does not allow are a usage
// error, every other failure of the fit is reported and ends with 1, never in std::terminate.
TEST(RunFitCommand, TheFitsExceptionsBecomeExitStatuses) {
    const auto file = std::filesystem::temp_directory_path() / "vorn-fit-command-test.csv";
    // The unnamed stream is destroyed at the semicolon, so the data is flushed and closed before
    // the command reads the file.
    std::ofstream(file) << "T,I\n300,1\n301,2\n302,3\n303,2\n304,1\n";
    // Follows the message only for the settings error; a failed fit prints its message alone,
    // without the program's name.
    const std::string usage =
        std::string(FitSynopsisText) + "Try 'vorn-cli fit --help' for more.\n";
    struct Case {
        const char* name;
        // Lets one table hold exceptions of different types; rethrowing keeps the type, on which
        // the exit status depends.
        std::exception_ptr fault;
        int status;
        std::string error;
    };
    const Case cases[] = {
        {"settings the curve does not allow",
         std::make_exception_ptr(
             analysis::ESettingsError("開始温度 100 K がデータの温度範囲の外にあります")),
         ExitUsage, "vorn-cli fit: 開始温度 100 K がデータの温度範囲の外にあります\n" + usage},
        {"a fit that fails",
         std::make_exception_ptr(analysis::EAnalysisError(
             "フィットに失敗しました: どの開始値からも使える解が得られません")),
         ExitFailure, "フィットに失敗しました: どの開始値からも使える解が得られません\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandardOutput out(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        testing::internal::CaptureStderr();
        // The lambda names its return type because its body returns nothing, and void would be
        // deduced otherwise.
        const int status = RunFitCommand({file.string(), "--peaks", "1"}, out,
                                         [&](const analysis::MeasuredCurve&,
                                             const analysis::FitSettings&) -> analysis::FitResult {
                                             std::rethrow_exception(c.fault);
                                         });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
        EXPECT_EQ(status, c.status);
        out.Close();
    }

    // Running out of memory is the program's to report, as for the calculation.
    StandardOutput out(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    // The exception has to leave RunFitCommand unchanged, so here no status is returned to
    // compare.
    EXPECT_THROW(RunFitCommand({file.string()}, out,
                               [](const analysis::MeasuredCurve&, const analysis::FitSettings&)
                                   -> analysis::FitResult { throw std::bad_alloc(); }),
                 std::bad_alloc);
    out.Close();
    std::filesystem::remove(file);
}

// A fit with warnings is a fit: reported, its warnings also on standard error, exit 0; --strict
// ends it with 3. The report is written either way.
TEST(RunFitCommand, WarningsGoToStandardErrorAndStrictEndsWithThree) {
    const auto file = std::filesystem::temp_directory_path() / "vorn-fit-warnings-test.csv";
    std::ofstream(file) << "T,I\n300,1\n301,2\n302,3\n303,2\n304,1\n";
    analysis::FitResult warned;
    // One warning belongs to peak 1 and one to no peak. Both are expected as the prefix and the
    // message alone, so the "ピーク 1" in the output comes from the message and not from the peak
    // number.
    warned.warnings = {{1, analysis::WarningCode::EmptyPeak, "ピーク 1: 高さが雑音の範囲内です"},
                       {std::nullopt, analysis::WarningCode::PointsReordered,
                        "温度が前の点より低い点が 1 点あり、温度の順に並べ替えました"}};
    const std::string said = "警告: ピーク 1: 高さが雑音の範囲内です\n"
                             "警告: 温度が前の点より低い点が 1 点あり、温度の順に並べ替えました\n";
    struct Case {
        const char* name;
        bool strict;
        bool withWarnings;
        int status;
        std::string error;
    };
    // The last case shows that --strict by itself changes nothing: without warnings the status
    // stays ExitSuccess.
    const Case cases[] = {
        {"warnings", false, true, ExitSuccess, said},
        {"warnings, strict", true, true, ExitWarnings, said},
        {"none, strict", true, false, ExitSuccess, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = std::filesystem::temp_directory_path() / "vorn-fit-warnings-report";
        // O_TRUNC empties a report left by an interrupted run, whose old header could otherwise
        // pass the check below.
        StandardOutput out(::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        std::vector<std::string> arguments = {file.string(), "--peaks", "1", "--format", "csv"};
        if (c.strict) {
            arguments.push_back("--strict");
        }
        testing::internal::CaptureStderr();
        const int status = RunFitCommand(
            arguments, out, [&](const analysis::MeasuredCurve&, const analysis::FitSettings&) {
                return c.withWarnings ? warned : analysis::FitResult{};
            });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
        EXPECT_EQ(status, c.status);
        // Closed before the report is read back, so that the file is complete by then.
        out.Close();
        std::ifstream written(report);
        std::string header;
        std::getline(written, header);
        // Only the start of the header is compared, so columns added behind tm_K do not disturb
        // this test.
        EXPECT_TRUE(header.starts_with("peak,kinetics,tm_K,")) << header;
        std::filesystem::remove(report);
    }
    std::filesystem::remove(file);
}

} // namespace
} // namespace vorn::cli
