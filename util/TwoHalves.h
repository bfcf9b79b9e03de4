#pragma once
// Work on a big text in two halves at once: the second half on a thread of its own while the
// calling thread does the first. For the steps that every big text goes through when it is
// shown or changed (its line index, the measure of its lines, a copy's memory, the removal of
// units), where the other processor would otherwise stay idle. An exception from either half is
// thrown here, once both have ended; without a second processor, or when no thread can be
// started, the halves run one after the other.

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

namespace util {

// From this size of text on (in UTF-16 units), the steps above work in two halves.
inline constexpr std::size_t kHalvesUnits = std::size_t{4} << 20;

template <class First, class Second> void RunHalvesAtOnce(First first, Second second)
{
    std::exception_ptr secondFailure;
    std::thread other;
    if (std::thread::hardware_concurrency() >= 2) {
        try {
            other = std::thread([&] {
                try {
                    second();
                } catch (...) {
                    secondFailure = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: the second half runs here after the first.
        }
    }
    try {
        first();
    } catch (...) {
        if (other.joinable())
            other.join();
        throw;
    }
    if (!other.joinable()) {
        second();
        return;
    }
    other.join();
    if (secondFailure)
        std::rethrow_exception(secondFailure);
}

}  // namespace util
