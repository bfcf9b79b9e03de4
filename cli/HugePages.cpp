// orvitools-cli's own operator new: big blocks ask for transparent huge pages.

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

// Big texts live in a few big buffers (the input, the workspace text, the operation's result),
// each written once from end to end. With 4 KiB pages every one of them costs a page fault per
// 4 KiB, which took about half the run time of a 50 MB text; so every big allocation of this
// program asks the kernel for transparent huge pages (2 MiB), where it grants them on request.
// The program's output does not depend on it. Sanitizer builds keep their own operator new.
//
// To measure again whether it still pays: build in Release, then compare
//   bench/compare.sh            (BENCH_ONLY=ascii-hex or hex-to-char; the big-buffer operations)
// with this file left out of the orvitools-cli target, and look at the page faults of one run:
//   /usr/bin/time -v build-release/cli/orvitools-cli ascii-hex < 50MB.txt > /dev/null
// ("Minor (reclaiming a frame) page faults"). It paid while those faults were a large share.
#if defined(__SANITIZE_ADDRESS__)
#define ORVITOOLS_CLI_OWN_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVITOOLS_CLI_OWN_NEW 0
#endif
#endif
#ifndef ORVITOOLS_CLI_OWN_NEW
#define ORVITOOLS_CLI_OWN_NEW 1
#endif

#if ORVITOOLS_CLI_OWN_NEW
namespace {

constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

void AdviseHugePages(void* block, std::size_t size)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (begin + kHugePageSize - 1) & ~(kHugePageSize - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePageSize - 1);
    if (first < last)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // a refusal costs nothing
}

}  // namespace

void* operator new(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    if (size >= 2 * kHugePageSize)
        AdviseHugePages(block, size);
    return block;
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
#endif
