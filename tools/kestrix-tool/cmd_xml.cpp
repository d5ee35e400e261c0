// kestrix-tool xml tokens FILE | xml index FILE: the XML reader's tokens and element index of a
// file decoded as the agent decodes its language file.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "platform/text_util.h"
#include "text/text_file.h"
#include "text/xml_document.h"
#include "tool_file.h"

namespace kx::tool {
namespace {

// Each token prints as its kind number, start, length, hex flags and, when it has one, its name.
// The loop stops after printing EndOfText, so that token is always the last line.
int Tokens(const std::string& file) {
  ToolFile desktop(file);
  std::u16string content, result;
  if (!text::LoadTextFile(desktop.WindowsPath(), content, &result)) {
    return Fail(file, ToUtf8(result));
  }
  text::ScanCursor cursor(content, 0);
  text::MarkupToken token;
  for (;;) {
    const text::TokenKind kind = text::NextToken(cursor, token);
    std::printf("%d %d %d 0x%x", static_cast<int>(kind), token.Start, token.Length, token.Flags);
    if (!token.Name.empty()) std::printf(" %s", ToUtf8(token.Name).c_str());
    std::printf("\n");
    if (kind == text::TokenKind::EndOfText) break;
  }
  return kExitOk;
}

// IndexDocument runs only after a successful load. Otherwise wellformed is 0 and the result line
// carries the load's message.
int Index(const std::string& file) {
  ToolFile desktop(file);
  text::XmlDocument doc;
  bool wellFormed = false;
  if (text::LoadTextFile(desktop.WindowsPath(), doc.Text, &doc.Result, &doc.Flags)) {
    wellFormed = doc.IndexDocument();
  }
  std::printf("wellformed %d\n", wellFormed ? 1 : 0);
  std::printf("result %s\n", ToUtf8(doc.Result).c_str());
  // Each element from 0 up to NextFree() - 1 prints as index, start, length, start and end tag
  // lengths, level, flags, then its parent, child, next and previous links.
  for (std::int32_t i = 0; i < doc.NextFree(); ++i) {
    const text::ElementRecord& e = doc.Element(i);
    // FlagsLevel packs the level with flag bits; masking out LevelMask leaves only the flags.
    std::printf("%d %d %d %u %u %u 0x%x %d %d %d %d\n", i, e.Start, e.Length, e.StartTagLength(),
                e.EndTagLength(), e.Level(), e.FlagsLevel & ~text::LevelMask, e.Parent, e.Child,
                e.Next, e.Prev);
  }
  return kExitOk;
}

void Add(CLI::App& tool) {
  CLI::App* group =
      AddGroup(tool, "xml",
               "the XML reader's view of a file decoded as the agent decodes its language file");
  // As in the text group, one string serves both leaves, because only one of them runs.
  auto file = std::make_shared<std::string>();
  AddLeaf(*group, "tokens", "the XML reader's tokens", [file] { return Tokens(*file); })
      ->add_option("FILE", *file, "the file (- for standard input)")
      ->required();
  AddLeaf(*group, "index", "the element index", [file] { return Index(*file); })
      ->add_option("FILE", *file, "the file (- for standard input)")
      ->required();
}

}  // namespace

KX_TOOL_COMMAND(xml, Add);

}  // namespace kx::tool
