// A profile file as JSON and back (the format is docs/profile.schema.json): everything the
// profile keys of the file hold, losslessly, with keys, functions and colours by name. Export
// then import onto an empty file gives the same bytes.
#pragma once

#include <string>

#include "stored_profile.h"

namespace kx::tool {

// The document of a stored profile, pretty-printed. Texts that are not well-formed UTF-16 (a
// lone surrogate) cannot be carried by JSON; they are listed in lossy.
std::string ExportProfileJson(const StoredProfile& profile, std::vector<std::string>* lossy);

// Applies a document to the profile a file holds now (stored; an empty profile for a missing
// file) and gives the writes: only the keys the document names change (see the schema); a
// record given in part takes the rest from the file. False with the reason (a JSON path and
// what is wrong) when the document is not one.
bool ImportProfileJson(const std::string& json, const StoredProfile& current, ProfileWrite& write,
                       std::string* error);

}  // namespace kx::tool
