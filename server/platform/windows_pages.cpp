// Windows side of the page advice for large buffers. Windows gives large
// pages only to memory reserved for them up front (VirtualAlloc with
// MEM_LARGE_PAGES, which needs a privilege), and has no hint for memory
// already allocated: the advice does nothing here.
#include "platform.h"

namespace aquor::platform {

void adviseLargePages(void*, std::size_t) {}

}  // namespace aquor::platform
