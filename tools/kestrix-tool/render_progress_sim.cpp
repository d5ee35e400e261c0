// The progress window on a simulated desktop of its own, the skin folder mounted as the agent's
// "skins"; the picture is the desktop's composition of the window and its bar.
#include <filesystem>

#include "harness/recording_window.h"
#include "platform/sim/desktop.h"
#include "platform/sim/temp_folder.h"
#include "render_progress.h"
#include "ui/progress_dlg.h"
#include "ui/resources.h"

namespace kx::tool {

std::optional<ProgressPicture> ShowProgressWindow(const std::filesystem::path& skins, int pos,
                                                  std::string* why) {
  sim::TempFolder root("kestrix-render");
  sim::Desktop desktop(sim::DesktopOptions{root.Path()});
  const std::u16string agentFolder = desktop.ProgramFolder() + u"\\";
  desktop.Files().Mount(agentFolder + u"skins", std::filesystem::absolute(skins));
  ReportSkins(agentFolder);

  // The agent's hidden main window owns the progress window.
  harness::RecordingWindow mainWindow;
  ui::CProgressDlg dlg;
  if (!mainWindow.Open(u"Kestrix_Hid") || !dlg.Create(ui::IDD_PROGRESS, &mainWindow)) {
    *why = "the progress window could not be created";
    return std::nullopt;
  }
  dlg.ShowCentred();
  desktop.RunUntilIdle();
  dlg.SetProgress(pos);
  desktop.RunUntilIdle();

  ProgressPicture picture = DescribeProgressWindow(dlg);
  picture.pixels = desktop.Graphics().RenderWindow(dlg.Handle());
  if (const auto region = desktop.Graphics().WindowRegion(dlg.Handle())) {
    picture.shapeRects = region->Rects().size();
  }
  return picture;
}

}  // namespace kx::tool
