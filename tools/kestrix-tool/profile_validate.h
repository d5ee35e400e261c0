// The checks of "profile validate": every struct value's form and checksum, and every value
// against the range the agent and the keyboard accept.
#pragma once

#include <string>
#include <vector>

#include "stored_profile.h"

namespace kx::tool {

struct Finding {
  bool problem = true;  // false: a note (a record that is simply not stored)
  std::string where;    // the file's key, and the key or layout in it
  std::string what;
};

std::vector<Finding> ValidateProfile(const StoredProfile& profile);

}  // namespace kx::tool
