// kestrix-tool on Windows: the real platform, installed once for the whole run by the first
// command that needs it.
#pragma once

namespace kx::tool {

void InstallWindowsPlatform();

}  // namespace kx::tool
