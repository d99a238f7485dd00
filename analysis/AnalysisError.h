#pragma once

#include "calc/Exception.h"

namespace vorn::analysis {

// A measured curve that cannot be read, settings that cannot be fitted, or a fit that failed.
// The message is the user-facing Japanese text of analysis/Messages.h; both front ends show it
// as they show every vorn::Exception.
class EAnalysisError : public Exception {
    using Exception::Exception;
};

// Settings that cannot be fitted to this curve: a peak count, a held value or a start that the
// curve does not allow, a heating rate or area that is not positive. The command line reports it
// as a usage error.
class ESettingsError : public EAnalysisError {
    using EAnalysisError::EAnalysisError;
};

// A fit that ended because its observer asked it to stop. Like every EAbort it is shown to
// nobody: the window simply forgets the fit.
class EFitCancelled : public EAbort {};

// A read of a file that ended because its caller asked it to stop (the window's Cancel, or its
// close while it reads).
class EReadCancelled : public EAbort {};

} // namespace vorn::analysis
