#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::text {

// A converter between two encodings with the C library's iconv, kept open so that a long text
// can be converted piece by piece as it is produced. Nothing is replaced or dropped: the
// conversion stops at the first sequence it cannot convert, and says where.
class IconvConverter {
public:
    // `to` and `from` are iconv's names ("CP932", "UTF-8"); Opened() says whether the C library
    // has such a converter.
    IconvConverter(const char* to, const char* from);
    ~IconvConverter();
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    bool Opened() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Appends the conversion of `in` to `out` and returns how many bytes of `in` it converted:
    // all of them, or fewer when a sequence has no conversion or is cut off at the end (EILSEQ,
    // EINVAL). Then `out` holds the conversion of the bytes before it, and the converter starts
    // afresh on the next call.
    std::size_t Append(std::string_view in, std::string& out);

private:
    iconv_t handle_;
};

} // namespace vorn::text
