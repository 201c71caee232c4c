// Linux side of the page advice for large buffers. Apart from linux.cpp so
// that the JSON scanner, which uses it, can be built with this file alone
// (its benchmark, fuzzing and portable tests).
#include <sys/mman.h>

#include <cstdint>

#include "platform.h"

namespace aquor::platform {

void adviseLargePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;  // transparent huge pages on x86-64
  const auto b = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t lo = (b + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t hi = (b + size) & ~(kHuge - 1);
  if (hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace aquor::platform
