// render-progress SKINDIR POS OUT.png: shows the progress window made from the skins in
// SKINDIR on the simulated desktop, as the agent shows it while it writes a profile, moves
// its bar to POS and writes a picture of it.
#include <filesystem>
#include <iostream>
#include <memory>

#include "command.h"
#include "harness/recording_window.h"
#include "platform/messages.h"
#include "platform/sim/desktop.h"
#include "platform/sim/temp_folder.h"
#include "platform/text_util.h"
#include "tool_file.h"
#include "ui/progress_dlg.h"
#include "ui/resources.h"
#include "ui/skin_image.h"

namespace kx::tool {

namespace {

// Says which skin files are unusable, so a plain drawn bar in the picture is no surprise.
void ReportSkins(const std::u16string& folder) {
  for (std::u16string_view file : {ui::CProgressDlg::kMaskFile, ui::CProgressDlg::kEmptyBarFile,
                                   ui::CProgressDlg::kFullBarFile}) {
    ui::Bitmap bitmap;
    SIZE size;
    if (ui::LoadSkinImage(folder + std::u16string(file), bitmap, &size)) {
      std::cout << ToUtf8(file) << ": " << size.cx << " x " << size.cy << "\n";
    } else {
      std::cout << ToUtf8(file) << ": missing or not a picture\n";
    }
  }
}

struct RenderArgs {
  std::string skins;
  int pos = 0;
  std::string out;
};

int RenderProgress(const RenderArgs& args) {
  const std::filesystem::path skins = args.skins;
  const int pos = args.pos;
  if (!std::filesystem::is_directory(skins)) return Fail(args.skins, "no such folder");
  ScratchFolder scratch;
  const std::filesystem::path out =
      args.out == "-" ? scratch.Path() / "out.png" : std::filesystem::path(args.out);

  sim::TempFolder root("kestrix-render");
  sim::Desktop desktop(sim::DesktopOptions{root.Path()});
  const std::u16string agentFolder = desktop.ProgramFolder() + u"\\";
  desktop.Files().Mount(agentFolder + u"skins", std::filesystem::absolute(skins));
  ReportSkins(agentFolder);

  // The agent's hidden main window owns the progress window.
  harness::RecordingWindow mainWindow;
  ui::CProgressDlg dlg;
  if (!mainWindow.Open(u"Kestrix_Hid") || !dlg.Create(ui::IDD_PROGRESS, &mainWindow)) {
    return Fail("", "the progress window could not be created");
  }
  // Shown as the agent shows it: centred by the empty bar's size, top-most, renamed, at 0.
  WindowSystem& windows = desktop.Windows();
  const int screenWidth = desktop.System().GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = desktop.System().GetSystemMetrics(SM_CYSCREEN);
  windows.SetWindowPos(dlg.Handle(), HwndTopmost(), (screenWidth - dlg.m_nWidth) / 2,
                       (screenHeight - dlg.m_nHeight) / 2, 0, 0, SWP_NOSIZE);
  windows.SetText(dlg.Handle(), ui::CProgressDlg::kShownTitle);
  dlg.SetProgress(0);
  windows.Show(dlg.Handle(), SW_SHOW);
  desktop.RunUntilIdle();
  dlg.SetProgress(pos);
  desktop.RunUntilIdle();

  if (!desktop.Graphics().Screenshot(dlg.Handle(), out)) return Fail(args.out, "cannot write");
  if (args.out == "-") {
    const auto png = ReadInput(out.string());
    if (!png || !WriteOutput("-", *png)) return Fail("standard output", "cannot write");
  }
  // With the picture on standard output, the account goes to standard error.
  std::ostream& account = args.out == "-" ? std::cerr : std::cout;
  const RECT placed = windows.GetWindowRect(dlg.Handle());
  const auto region = desktop.Graphics().WindowRegion(dlg.Handle());
  account << "\"" << ToUtf8(windows.GetText(dlg.Handle())) << "\": " << placed.Width() << " x "
          << placed.Height() << " at (" << placed.left << ", " << placed.top << ") on a "
          << screenWidth << " x " << screenHeight << " screen, top-most\n"
          << "shape: "
          << (region ? "cut by the mask (" + std::to_string(region->Rects().size()) + " rectangles)"
                     : std::string("rectangular"))
          << "\n"
          << "bar: position " << dlg.m_marker.m_nPos << " of " << dlg.m_marker.m_nMin << ".."
          << dlg.m_marker.m_nMax << ", " << dlg.m_marker.FilledWidth() << " of "
          << dlg.m_marker.m_rcBar.Width() << " pixels full\n"
          << "wrote " << args.out << "\n";
  return kExitOk;
}

void AddRenderProgress(CLI::App& tool) {
  auto args = std::make_shared<RenderArgs>();
  CLI::App* sub = AddLeaf(tool, "render-progress",
                          "a PNG picture of the progress window made from skins, its bar at POS",
                          [args] { return RenderProgress(*args); });
  sub->add_option("SKINDIR", args->skins, "the folder of the skin images")->required();
  sub->add_option("POS", args->pos, "the bar's position (0-100 is its range)")->required();
  sub->add_option("OUT", args->out, "the PNG file (- for standard output)")->required();
}

}  // namespace

KX_TOOL_COMMAND(render_progress, AddRenderProgress);

}  // namespace kx::tool
