// Which bus client holds which window title: one holder per title; a client may hold several.
// The bus thread changes it; the user-interface thread takes the changes to make or remove the
// windows that stand for the titles.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kx::linux_platform {

class WindowClaims {
 public:
  // False when the title is empty, is one of the refused titles (the agent's own), or another
  // client holds it. A client claiming what it holds keeps it.
  bool Claim(const std::string& title, const std::string& holder);
  // Only the holder releases a title.
  void Release(const std::string& title, const std::string& holder);
  // Everything a client held (it left the bus).
  void ReleaseAll(const std::string& holder);
  // The holder of a title; empty when none.
  std::string Holder(const std::string& title) const;
  // Titles nobody may claim.
  void Refuse(const std::string& title);

  // The titles held now, for the windows to follow (compared without regard to the order).
  std::map<std::string, std::string> Held() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> holders_;  // title -> holder
  std::set<std::string> refused_;
};

}  // namespace kx::linux_platform
