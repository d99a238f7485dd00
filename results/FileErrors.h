#pragma once

#include "calc/Exception.h"

namespace vorn {

// The result file cannot be created.
class EFCreateError : public Exception {
    using Exception::Exception;
};

// Writing the result file, or converting its text, failed.
class EWriteError : public Exception {
    using Exception::Exception;
};

} // namespace vorn
