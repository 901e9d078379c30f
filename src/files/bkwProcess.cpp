#include "files/bkwProcess.h"

#include <new>

namespace bkw::files {

TEndingError EndingError(const std::exception_ptr& error) noexcept {
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return {true, "Out of memory."};
    } catch (const std::exception& other) {
        return {false, other.what()};
    } catch (...) {
        return {};
    }
}

TCheckedOutput::TCheckedOutput(int fd) : FFd(fd) {
    setp(FBuffer.data(), FBuffer.data() + FBuffer.size());
}

bool TCheckedOutput::Drain() {
    // After the first failure nothing goes out: the output would go on after a gap.
    if (!FError)
        FError = WriteToDescriptor(FFd, pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(FBuffer.data(), FBuffer.data() + FBuffer.size());
    return !FError;
}

TCheckedOutput::int_type TCheckedOutput::overflow(int_type c) {
    if (!Drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
}

int TCheckedOutput::sync() {
    return Drain() ? 0 : -1;
}

std::error_code TCheckedOutput::Close() {
    sync();
    const std::error_code closed = CloseDescriptor(FFd);
    return FError ? FError : closed;
}

} // namespace bkw::files
