// Two pages from the kernel whose readability a test sets by their protection: the processes
// contract's memory on every POSIX host backend.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include "contracts/contract_backend.h"

namespace kx::contracts {

class HostPages final : public TwoPages {
 public:
  HostPages() : size_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
    void* mapped =
        ::mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = mapped == MAP_FAILED ? nullptr : static_cast<unsigned char*>(mapped);
    if (base_ != nullptr) SetReadable(1, false);
  }
  ~HostPages() override {
    if (base_ != nullptr) ::munmap(base_, 2 * size_);
  }
  const unsigned char* Base() const override { return base_; }
  std::size_t PageSize() const override { return size_; }
  bool SetReadable(int page, bool readable) override {
    return ::mprotect(base_ + static_cast<std::size_t>(page) * size_, size_,
                      readable ? PROT_READ : PROT_NONE) == 0;
  }

  // Two fresh pages, or null when the kernel gave none.
  static std::unique_ptr<TwoPages> Allocate() {
    auto pages = std::make_unique<HostPages>();
    return pages->Base() != nullptr ? std::move(pages) : nullptr;
  }

 private:
  std::size_t size_;
  unsigned char* base_ = nullptr;
};

}  // namespace kx::contracts
