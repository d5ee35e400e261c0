// render-progress on Windows: the picture is taken from the simulated desktop's screen, which
// the Windows build does not have; the command says so instead of writing a picture that is
// not the window's.
#include <memory>
#include <string>

#include "command.h"

namespace kx::tool {

namespace {

void AddRenderProgress(CLI::App& tool) {
  auto args = std::make_shared<std::vector<std::string>>();
  CLI::App* sub = AddLeaf(
      tool, "render-progress",
      "a PNG picture of the progress window (the simulated desktop's build only)", [args] {
        return Fail("",
                    "render-progress needs the simulated desktop's screen; on Windows it is "
                    "not available yet (run it in the Linux build)");
      });
  sub->add_option("ARGS", *args, "SKINDIR POS OUT.png");
}

}  // namespace

KX_TOOL_COMMAND(render_progress, AddRenderProgress);

}  // namespace kx::tool
