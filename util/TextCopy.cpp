#include "util/TextCopy.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "util/TwoHalves.h"

namespace util {

namespace {

// Asks the system to fault in [begin, begin + bytes) for writing, as writing to each page would,
// without touching the contents. Older kernels lack the request and some memory refuses it:
// then the copy faults the pages in itself, as it always did.
void MakeReadyForWriting(char* begin, std::size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    static const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin) & ~(pageSize - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(begin) + bytes;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)bytes;
#endif
}

}  // namespace

std::u16string CopyOfText(std::u16string_view text, std::size_t room)
{
    std::u16string copy;
    copy.reserve(text.size() + room);
    const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);  // with the terminating unit
    if (bytes >= kReadyAheadBytes) {
        char* const block = reinterpret_cast<char*>(copy.data());
        const std::size_t half = bytes / 2;
        RunHalvesAtOnce([&] { MakeReadyForWriting(block, half); },
                        [&] { MakeReadyForWriting(block + half, bytes - half); });
    }
    copy.assign(text);
    return copy;
}

}  // namespace util
