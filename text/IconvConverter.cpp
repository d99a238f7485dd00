#include "text/IconvConverter.h"

#include <cerrno>

namespace vorn::text {

IconvConverter::IconvConverter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}

IconvConverter::~IconvConverter() {
    if (Opened()) {
        iconv_close(handle_);
    }
}

std::size_t IconvConverter::Append(std::string_view in, std::string& out) {
    // Room for twice the input to begin with: Shift-JIS from UTF-8 never needs more, and UTF-8
    // from Shift-JIS needs more only for half-width katakana (one byte there, three here), when
    // E2BIG asks for more room.
    std::size_t produced = out.size();
    out.resize(produced + in.size() * 2 + 16);
    char* from = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
        char* at = out.data() + produced;
        std::size_t room = out.size() - produced;
        const std::size_t result = iconv(handle_, &from, &left, &at, &room);
        produced = out.size() - room;
        if (result != static_cast<std::size_t>(-1)) {
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        break;
    }
    out.resize(produced);
    return in.size() - left;
}

} // namespace vorn::text
