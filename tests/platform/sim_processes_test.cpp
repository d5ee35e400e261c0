/*
 * Checks Processes::IsReadableMemory against real memory: a local variable, the null address, a
 * low address, and a range that runs past the top of the address space. A two-page mapping whose
 * second page is then made unreadable and finally unmapped tests ranges at and across the page
 * boundary.
 */
#include "platform/sim/sim_processes.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/sim/desktop.h"
#include "platform/sim/temp_folder.h"

namespace kx::sim {
namespace {

TEST(SimProcesses, ReadableMemoryIsMappedAndReadableAllTheWay) {
  TempFolder folder;
  Desktop desktop{DesktopOptions{folder.Path()}};
  const Processes& processes = desktop.Processes();
  const int local = 7;
  EXPECT_TRUE(processes.IsReadableMemory(&local, sizeof local));
  EXPECT_FALSE(processes.IsReadableMemory(nullptr, 4));
  EXPECT_FALSE(processes.IsReadableMemory(reinterpret_cast<const void*>(0x1234), 16));
  // Starting 7 bytes below the top address, 16 bytes would wrap around past zero, so the range is
  // refused.
  EXPECT_FALSE(
      processes.IsReadableMemory(reinterpret_cast<const void*>(~std::uintptr_t{0} - 7), 16));
  // Two pages: the first readable, the second not.
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Two private anonymous pages, both readable at first; mprotect below turns the second one into
  // a guard.
  void* mapped =
      ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* base = static_cast<unsigned char*>(mapped);
  ASSERT_EQ(::mprotect(base + page, page, PROT_NONE), 0);
  // The last 16 bytes of the first page end exactly at the boundary and are accepted.
  EXPECT_TRUE(processes.IsReadableMemory(base + page - 16, 16));
  // The range starts 8 bytes before the boundary and its other 8 bytes fall in the PROT_NONE page,
  // so the range as a whole is refused.
  EXPECT_FALSE(processes.IsReadableMemory(base + page - 8, 16));
  ASSERT_EQ(::munmap(base + page, page), 0);
  // Once the second page is unmapped, even a single byte there is refused.
  EXPECT_FALSE(processes.IsReadableMemory(base + page, 1));
  ::munmap(base, page);
}

}  // namespace
}  // namespace kx::sim
