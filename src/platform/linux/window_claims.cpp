/*
 * Keeps each title's holder behind one mutex, which every method holds for its whole body, so the
 * bus thread's claims and releases and the user-interface thread's copy from Held never see the
 * table half-changed.
 */
#include "platform/linux/window_claims.h"

namespace kx::linux_platform {

bool WindowClaims::Claim(const std::string& title, const std::string& holder) {
  std::lock_guard lock(mutex_);
  if (title.empty() || holder.empty() || refused_.count(title) > 0) return false;
  auto [it, inserted] = holders_.emplace(title, holder);
  // emplace leaves an existing entry untouched, so a repeat claim by the same holder returns true
  // and a claim by another client returns false without taking the title.
  return inserted || it->second == holder;
}

void WindowClaims::Release(const std::string& title, const std::string& holder) {
  std::lock_guard lock(mutex_);
  auto it = holders_.find(title);
  if (it != holders_.end() && it->second == holder) holders_.erase(it);
}

void WindowClaims::ReleaseAll(const std::string& holder) {
  std::lock_guard lock(mutex_);
  for (auto it = holders_.begin(); it != holders_.end();)
    it = it->second == holder ? holders_.erase(it) : std::next(it);
}

std::string WindowClaims::Holder(const std::string& title) const {
  std::lock_guard lock(mutex_);
  auto it = holders_.find(title);
  return it == holders_.end() ? std::string() : it->second;
}

void WindowClaims::Refuse(const std::string& title) {
  std::lock_guard lock(mutex_);
  refused_.insert(title);
}

std::map<std::string, std::string> WindowClaims::Held() const {
  std::lock_guard lock(mutex_);
  return holders_;
}

}  // namespace kx::linux_platform
