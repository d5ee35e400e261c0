// kestrix-tool text decode FILE | text cat FILE: decodes a file as the agent's text reader does.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "platform/text_util.h"
#include "text/text_file.h"
#include "tool_file.h"

namespace kx::tool {
namespace {

// Prints four lines: whether loading worked, the flags in hex, the result text, and each decoded
// UTF-16 unit as four hex digits ("Hi" gives "0048 0069"). These are printed even when loading
// fails; the exit status then is kExitFailed.
int Decode(const std::string& file) {
  ToolFile desktop(file);
  std::u16string text, result;
  std::uint32_t flags = 0;
  const bool ok = text::LoadTextFile(desktop.WindowsPath(), text, &result, &flags);
  // 16 chars hold the at most 8 hex digits of a 32-bit value and the terminator.
  char hex[16];
  std::snprintf(hex, sizeof(hex), "%x", flags);
  std::cout << "ok " << (ok ? 1 : 0) << "\n";
  std::cout << "flags 0x" << hex << "\n";
  std::cout << "result " << ToUtf8(result) << "\n";
  std::cout << "units ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::snprintf(hex, sizeof(hex), "%04x", static_cast<unsigned>(text[i]));
    std::cout << (i > 0 ? " " : "") << hex;
  }
  std::cout << "\n";
  return ok ? kExitOk : kExitFailed;
}

int Cat(const std::string& file) {
  ToolFile desktop(file);
  std::u16string text, result;
  // On failure the result text is the message.
  if (!text::LoadTextFile(desktop.WindowsPath(), text, &result)) {
    return Fail(file, ToUtf8(result));
  }
  std::cout << ToUtf8(text);
  return kExitOk;
}

void Add(CLI::App& tool) {
  CLI::App* group = AddGroup(tool, "text", "decode a text file as the agent does");
  // Both leaves share one file string. The group takes exactly one of them, so only one fills it.
  auto file = std::make_shared<std::string>();
  AddLeaf(*group, "decode", "the decoding's result, flags and UTF-16 units",
          [file] { return Decode(*file); })
      ->add_option("FILE", *file, "the file (- for standard input)")
      ->required();
  AddLeaf(*group, "cat", "the text as UTF-8", [file] { return Cat(*file); })
      ->add_option("FILE", *file, "the file (- for standard input)")
      ->required();
}

}  // namespace

KX_TOOL_COMMAND(text, Add);

}  // namespace kx::tool
