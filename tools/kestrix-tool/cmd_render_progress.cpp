// render-progress SKINDIR POS OUT.png: the picture of the progress window, written as PNG by our
// own encoder so every build writes the same bytes for the same pixels.
#include <iostream>
#include <memory>

#include "command.h"
#include "picture/png_file.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/system_settings.h"
#include "platform/text_util.h"
#include "platform/window_system.h"
#include "render_progress.h"
#include "tool_file.h"
#include "ui/progress_dlg.h"
#include "ui/skin_image.h"

namespace kx::tool {

// Loads each of the three skin images the progress dialog uses and prints its size, or that it is
// missing. The path is the folder text and the file name joined as they are, with no separator
// added.
void ReportSkins(const std::u16string& agentFolder) {
  for (std::u16string_view file : {ui::CProgressDlg::kMaskFile, ui::CProgressDlg::kEmptyBarFile,
                                   ui::CProgressDlg::kFullBarFile}) {
    ui::Bitmap bitmap;
    SIZE size;
    if (ui::LoadSkinImage(agentFolder + std::u16string(file), bitmap, &size)) {
      std::cout << ToUtf8(file) << ": " << size.cx << " x " << size.cy << "\n";
    } else {
      std::cout << ToUtf8(file) << ": missing or not a picture\n";
    }
  }
}

// Reads the window's title and screen rectangle through the platform layer, the screen size from
// system metrics, and the bar's position, range and filled width from its marker. The pixels and
// shapeRects are left as a default ProgressPicture has them.
ProgressPicture DescribeProgressWindow(const ui::CProgressDlg& dlg) {
  ProgressPicture picture;
  picture.title = os::Windows().GetText(dlg.Handle());
  picture.placed = os::Windows().GetWindowRect(dlg.Handle());
  picture.screen =
      SIZE{os::System().GetSystemMetrics(SM_CXSCREEN), os::System().GetSystemMetrics(SM_CYSCREEN)};
  picture.pos = dlg.m_marker.m_nPos;
  picture.min = dlg.m_marker.m_nMin;
  picture.max = dlg.m_marker.m_nMax;
  picture.filledWidth = dlg.m_marker.FilledWidth();
  picture.barWidth = dlg.m_marker.m_rcBar.Width();
  return picture;
}

namespace {

struct RenderArgs {
  std::string skins;
  int pos = 0;
  std::string out;
};

int RenderProgress(const RenderArgs& args) {
  // The folder is checked before the window is shown. After that, a failure reason from
  // ShowProgressWindow arrives in why.
  if (!std::filesystem::is_directory(args.skins)) return Fail(args.skins, "no such folder");
  std::string why;
  const auto picture = ShowProgressWindow(args.skins, args.pos, &why);
  if (!picture) return Fail("", why);
  const std::string png = picture::EncodePng(picture->pixels);
  // An empty encoding counts as a failed write too.
  if (png.empty() || !WriteOutput(args.out, png)) {
    return Fail(args.out == "-" ? "standard output" : args.out, "cannot write");
  }
  // With the picture on standard output, the account goes to standard error.
  std::ostream& account = args.out == "-" ? std::cerr : std::cout;
  const RECT& placed = picture->placed;
  account << "\"" << ToUtf8(picture->title) << "\": " << placed.Width() << " x " << placed.Height()
          << " at (" << placed.left << ", " << placed.top << ") on a " << picture->screen.cx
          << " x " << picture->screen.cy << " screen, top-most\n"
          << "shape: "
          << (picture->shapeRects
                  ? "cut by the mask (" + std::to_string(*picture->shapeRects) + " rectangles)"
                  : std::string("rectangular"))
          << "\n"
          << "bar: position " << picture->pos << " of " << picture->min << ".." << picture->max
          << ", " << picture->filledWidth << " of " << picture->barWidth << " pixels full\n"
          << "wrote " << args.out << "\n";
  return kExitOk;
}

void AddRenderProgress(CLI::App& tool) {
  auto args = std::make_shared<RenderArgs>();
  CLI::App* sub = AddLeaf(tool, "render-progress",
                          "a PNG picture of the progress window made from skins, its bar at POS",
                          [args] { return RenderProgress(*args); });
  sub->add_option("SKINDIR", args->skins, "the folder of the skin images")->required();
  // POS is passed on as given; nothing here clamps it to 0-100.
  sub->add_option("POS", args->pos, "the bar's position (0-100 is its range)")->required();
  sub->add_option("OUT", args->out, "the PNG file (- for standard output)")->required();
}

}  // namespace

// Registers the subcommand during static initialization.
KX_TOOL_COMMAND(render_progress, AddRenderProgress);

}  // namespace kx::tool
