// The processes service on every backend: whether a pointer that another program may have
// made points into readable memory of this process.
#include <cstdint>

#include "contracts/contract_backend.h"
#include "platform/platform.h"
#include "platform/processes.h"

namespace kx::contracts {
namespace {

TEST_P(ProcessesContract, ReadableMemoryIsCommittedAndReadableAllTheWay) {
  const Processes& processes = os::Processes();
  const int local = 7;
  EXPECT_TRUE(processes.IsReadableMemory(&local, sizeof local));
  EXPECT_FALSE(processes.IsReadableMemory(nullptr, 4));
  EXPECT_FALSE(processes.IsReadableMemory(reinterpret_cast<const void*>(0x1234), 16));
  EXPECT_FALSE(processes.IsReadableMemory(reinterpret_cast<const void*>(~std::uintptr_t{0} - 7),
                                          16));
  // Two pages: the first readable, the second not; a range reaching into the second is not.
  const std::unique_ptr<TwoPages> pages = Backend().AllocateTwoPages();
  ASSERT_NE(pages, nullptr);
  const unsigned char* boundary = pages->Base() + pages->PageSize();
  EXPECT_TRUE(processes.IsReadableMemory(boundary - 16, 16));
  EXPECT_FALSE(processes.IsReadableMemory(boundary - 8, 16));
  ASSERT_TRUE(pages->SetReadable(1, true));
  EXPECT_TRUE(processes.IsReadableMemory(boundary - 8, 16));
  ASSERT_TRUE(pages->SetReadable(0, false));
  EXPECT_FALSE(processes.IsReadableMemory(boundary - 8, 16));
  EXPECT_TRUE(processes.IsReadableMemory(boundary, 16));
}

}  // namespace
}  // namespace kx::contracts
