// render-progress SKINDIR POS OUT.png: the progress window made from the skins in SKINDIR,
// shown as the agent shows it while it writes a profile, its bar moved to POS, and a picture of
// it. Each build shows the window on its own desktop (the simulated one, or the real Windows
// one) and takes the picture there; the command around it is the same everywhere.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/sim/pixels.h"
#include "platform/types.h"

namespace kx::ui {
class CProgressDlg;
}

namespace kx::tool {

// The picture and what it shows. Pixels are 0xAARRGGBB, transparent where the window's shape
// cuts it away.
struct ProgressPicture {
  sim::Pixels pixels;
  std::u16string title;
  RECT placed{};
  SIZE screen{};
  std::optional<std::size_t> shapeRects;  // none: the window is rectangular
  int pos = 0;
  int min = 0;
  int max = 0;
  int filledWidth = 0;
  int barWidth = 0;
};

// This build's desktop: shows the window from the skin files in skins at pos and takes its
// picture; nothing, with the reason, when it cannot.
std::optional<ProgressPicture> ShowProgressWindow(const std::filesystem::path& skins, int pos,
                                                  std::string* why);

// The parts every desktop shares, for ShowProgressWindow. Says which skin files in the agent's
// folder are unusable, so a plain drawn bar in the picture is no surprise.
void ReportSkins(const std::u16string& agentFolder);
// What the picture shows, read from the window once its bar is at its place; pixels are left
// to the caller.
ProgressPicture DescribeProgressWindow(const ui::CProgressDlg& dlg);

}  // namespace kx::tool
