#include "files/bkwProcess.h"

namespace bkw::files {
namespace {

// Lines are short; a whole message goes out in one write.
constexpr std::size_t BufferSize = 4096;

} // namespace

TCheckedOutput::TCheckedOutput(int fd) : FFd(fd) {
    FBuffer.reserve(BufferSize);
}

bool TCheckedOutput::Drain() {
    if (FError || FClosed) {
        FBuffer.clear();
        return false;
    }
    FError = WriteToDescriptor(FFd, FBuffer.data(), FBuffer.size());
    FBuffer.clear();
    return !FError;
}

TCheckedOutput::int_type TCheckedOutput::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize TCheckedOutput::xsputn(const char* data, std::streamsize count) {
    if (FError || FClosed)
        return 0;
    const auto size = static_cast<std::size_t>(count);
    if (FBuffer.size() + size > BufferSize && !Drain())
        return 0;
    // What does not fit the buffer goes out at once; the buffer never grows.
    if (size >= BufferSize) {
        FError = WriteToDescriptor(FFd, data, size);
        return FError ? 0 : count;
    }
    FBuffer.append(data, size);
    return count;
}

int TCheckedOutput::sync() {
    if (FBuffer.empty())
        return FError || FClosed ? -1 : 0;
    return Drain() ? 0 : -1;
}

std::error_code TCheckedOutput::Close() {
    if (!FClosed) {
        sync();
        FClosed = true;
        const std::error_code closed = CloseDescriptor(FFd);
        if (!FError)
            FError = closed;
    }
    return FError;
}

} // namespace bkw::files
