// The progress window on the real Windows desktop. The agent's code finds its skins in
// "skins" beside its executable, so the skin files are copied into such a folder of a scratch
// folder, which the file service names as this program's folder while the window lives. The
// picture is what the window and its bar draw into a device context sent with WM_PRINTCLIENT,
// cut to the window's shape: the screen is never read, so windows in front do not matter.
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/graphics_flags.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/scoped_platform.h"
#include "platform/window.h"
#include "render_progress.h"
#include "tool_file.h"
#include "ui/progress_dlg.h"
#include "ui/resources.h"
#include "windows_platform.h"

// The platform layer first: it defines names that <windows.h> makes macros of.
#include <windows.h>

namespace kx::tool {

namespace {

namespace fs = std::filesystem;

// The installed file service, but with the program's executable in another folder.
class ProgramInFolder final : public FileSystem {
 public:
  ProgramInFolder(FileSystem& files, std::u16string modulePath)
      : files_(files), modulePath_(std::move(modulePath)) {}
  std::u16string ModulePath() const override { return modulePath_; }
  std::optional<std::u16string> RoamingAppDataFolder() override {
    return files_.RoamingAppDataFolder();
  }
  DWORD GetAttributes(std::u16string_view path) const override {
    return files_.GetAttributes(path);
  }
  bool MakeDirectory(std::u16string_view path) override { return files_.MakeDirectory(path); }
  std::unique_ptr<FileStream> OpenRead(std::u16string_view path) override {
    return files_.OpenRead(path);
  }
  std::optional<std::vector<std::uint8_t>> ReadAll(std::u16string_view path) override {
    return files_.ReadAll(path);
  }
  bool WriteFileAtomically(std::u16string_view path, std::span<const std::uint8_t> bytes) override {
    return files_.WriteFileAtomically(path, bytes);
  }

 private:
  FileSystem& files_;
  std::u16string modulePath_;
};

// A hidden window to own the progress window, as the agent's main window does. It has a name of
// its own: a window "Kestrix_Hid" would pass for the agent.
class OwnerWindow final : public Window {
 public:
  bool Open() {
    WindowSpec spec;
    spec.title = u"kestrix-tool render-progress";
    spec.style = WS_POPUP;
    spec.rect = RECT{0, 0, 1, 1};
    return CreateWindowObject(spec);
  }
};

void DispatchPending() {
  ::MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// A 32-bit top-down section selected into a memory device context.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    ::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    section_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (dc_ != nullptr && section_ != nullptr) old_ = SelectObject(dc_, section_);
  }
  ~Canvas() {
    if (old_ != nullptr) SelectObject(dc_, old_);
    if (section_ != nullptr) DeleteObject(section_);
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool Ready() const { return old_ != nullptr && bits_ != nullptr; }
  ::HDC Dc() const { return dc_; }
  // The colours drawn so far, opaque.
  sim::Pixels Pixels() const {
    GdiFlush();
    sim::Pixels out(width_, height_);
    std::memcpy(out.data.data(), bits_, out.data.size() * sizeof(std::uint32_t));
    for (std::uint32_t& p : out.data)
      p = (p & sim::kColourMask) | sim::kAlphaMask;
    return out;
  }

 private:
  int width_;
  int height_;
  ::HDC dc_ = nullptr;
  ::HBITMAP section_ = nullptr;
  ::HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

// Sends WM_PRINTCLIENT to the window with the canvas's origin at the window's place in frame.
void PrintInto(const Canvas& canvas, ::HWND window, const RECT& frame) {
  const RECT place = os::Windows().GetWindowRect(reinterpret_cast<kx::HWND>(window));
  ::POINT old;
  SetViewportOrgEx(canvas.Dc(), place.left - frame.left, place.top - frame.top, &old);
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()),
               PRF_CLIENT | PRF_ERASEBKGND);
  SetViewportOrgEx(canvas.Dc(), old.x, old.y, nullptr);
}

// Clears what the window's shape cuts away; the shape's rectangle count, none when the window
// has no shape.
std::optional<std::size_t> CutToShape(::HWND window, sim::Pixels& pixels) {
  ::HRGN shape = CreateRectRgn(0, 0, 0, 0);
  std::optional<std::size_t> rects;
  if (GetWindowRgn(window, shape) != ERROR) {
    const DWORD size = GetRegionData(shape, 0, nullptr);
    std::vector<std::uint8_t> data(size);
    if (size >= sizeof(::RGNDATAHEADER) &&
        GetRegionData(shape, size, reinterpret_cast<RGNDATA*>(data.data())) == size) {
      rects = reinterpret_cast<const ::RGNDATA*>(data.data())->rdh.nCount;
    }
    for (int y = 0; y < pixels.height; ++y) {
      for (int x = 0; x < pixels.width; ++x) {
        if (!PtInRegion(shape, x, y)) pixels.At(x, y) = 0;
      }
    }
    if (!rects) rects = 0;
  }
  DeleteObject(shape);
  return rects;
}

}  // namespace

std::optional<ProgressPicture> ShowProgressWindow(const std::filesystem::path& skins, int pos,
                                                  std::string* why) {
  InstallWindowsPlatform();
  ScratchFolder program;
  std::error_code error;
  fs::create_directories(program.Path() / "skins", error);
  for (const fs::directory_entry& entry : fs::directory_iterator(skins, error)) {
    if (entry.is_regular_file()) {
      fs::copy_file(entry.path(), program.Path() / "skins" / entry.path().filename(), error);
    }
  }
  ProgramInFolder files(os::Files(), (program.Path() / "kestrix-tool.exe").u16string());
  PlatformServices services = InstalledPlatform();
  services.files = &files;
  ScopedPlatform installed(services);
  ReportSkins((program.Path() / "").u16string());

  OwnerWindow owner;
  ui::CProgressDlg dlg;
  if (!owner.Open() || !dlg.Create(ui::IDD_PROGRESS, &owner)) {
    *why = "the progress window could not be created";
    return std::nullopt;
  }
  dlg.ShowCentred();
  DispatchPending();
  dlg.SetProgress(pos);
  DispatchPending();

  ProgressPicture picture = DescribeProgressWindow(dlg);
  const auto window = reinterpret_cast<::HWND>(dlg.Handle());
  Canvas canvas(picture.placed.Width(), picture.placed.Height());
  if (!canvas.Ready()) {
    *why = "no memory for the picture";
    return std::nullopt;
  }
  PrintInto(canvas, window, picture.placed);
  PrintInto(canvas, reinterpret_cast<::HWND>(dlg.m_marker.Handle()), picture.placed);
  picture.pixels = canvas.Pixels();
  picture.shapeRects = CutToShape(window, picture.pixels);
  return picture;
}

}  // namespace kx::tool
