// kestrix-tool codepage NAME: the code page an encoding name stands for (-1: unknown).
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "platform/text_util.h"
#include "text/encoding_names.h"

namespace kx::tool {
namespace {

void AddCodepage(CLI::App& tool) {
  auto name = std::make_shared<std::string>();
  CLI::App* sub =
      AddLeaf(tool, "codepage", "the code page an encoding name stands for (-1: unknown)", [name] {
        std::cout << text::CodePageFromName(FromUtf8(*name)) << "\n";
        return kExitOk;
      });
  sub->add_option("NAME", *name, "an encoding name, as in a language file's declaration")
      ->required();
}

}  // namespace

KX_TOOL_COMMAND(codepage, AddCodepage);

}  // namespace kx::tool
