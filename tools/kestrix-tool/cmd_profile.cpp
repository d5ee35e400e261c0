// kestrix-tool profile show, render, export, import and validate: profile files read as stored
// (no repair), and written back through the agent's INI engine. The commands that change single
// records are in cmd_profile_set.cpp.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "core/key_tables.h"
#include "picture/keyboard_picture.h"
#include "picture/png_file.h"
#include "platform/text_util.h"
#include "profile_command.h"
#include "profile_json.h"
#include "profile_validate.h"
#include "profiles/fixed_text.h"

namespace kx::tool {

namespace {

using namespace kx::profiles;

// A JSON string: UTF-8, a lone surrogate half as U+FFFD, control characters escaped.
std::string JsonText(std::u16string_view text) {
  std::string out = "\"";
  for (char c : ToUtf8(text)) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A COLORREF (red in the low byte) as "#RRGGBB".
std::string JsonColor(COLORREF color) {
  // The output includes the JSON quotes. For example, 0x00332211 gives "#112233".
  char text[16];
  std::snprintf(text, sizeof text, "\"#%02X%02X%02X\"", color & 0xFF, (color >> 8) & 0xFF,
                (color >> 16) & 0xFF);
  return text;
}

// A JSON array of count items; rows puts each item on a line of its own.
template <typename Item, typename Format>
std::string JsonList(const Item* items, std::size_t count, Format format, bool rows = false) {
  // An empty list gives "[]", or "[\n  ]" with rows. Three items give "[a, b, c]" without rows,
  // and one item per indented line with rows.
  std::string out = rows ? "[\n  " : "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += rows ? ",\n  " : ", ";
    out += format(items[i], i);
  }
  return out + "]";
}

// index is the position in the profile's array, and matrixCode is the keyboard's code for that
// position, taken from core's tables.
std::string JsonKey(const BUTTON_INFO& key, int index, int matrixCode) {
  return "{\"index\": " + std::to_string(index) +
         ", \"matrixCode\": " + std::to_string(matrixCode) +
         ", \"kind\": " + std::to_string(key.Kind) +
         ", \"function\": " + std::to_string(key.Function) +
         ", \"programPath\": " + JsonText(FixedText(key.ProgramPath)) +
         ", \"macroOption0\": " + std::to_string(key.MacroOption0) +
         ", \"macroOption1\": " + std::to_string(key.MacroOption1) + "}";
}

// The profile's JSON in a fixed field order: name, linkExe, keys, gKeys, lightInfo, layouts. Keys,
// G keys and layouts go one per line, and each layout's colour lists stay inline. The text ends
// with a newline.
std::string ProfileJson(std::u16string_view name, const PROFILE_DATA& p) {
  std::string out = "{\"name\": " + JsonText(name) + ", \"linkExe\": ";
  out += JsonList(p.LinkExe, LINK_EXE_COUNT,
                  [](const TextField& link, std::size_t) { return JsonText(FixedText(link)); });
  out += ",\n \"keys\": ";
  out += JsonList(
      p.Keys, KEY_COUNT,
      [](const BUTTON_INFO& key, std::size_t i) {
        // Main keys take their matrix code from the main key table, and G keys below from the G
        // key table, both by array index.
        return JsonKey(key, static_cast<int>(i), core::MainKeyMatrixCode(i));
      },
      true);
  out += ",\n \"gKeys\": ";
  out += JsonList(
      p.GKeys, G_KEY_COUNT,
      [](const BUTTON_INFO& key, std::size_t i) {
        return JsonKey(key, static_cast<int>(i), core::GKeyMatrixCode(i));
      },
      true);
  const LIGHT_INFO& info = p.LightInfo;
  out += ",\n \"lightInfo\": {\"effect\": " + std::to_string(info.Effect) +
         ", \"effectOption\": " + std::to_string(info.EffectOption) +
         ", \"effectLevel\": " + std::to_string(info.EffectLevel) +
         ", \"effectParam\": " + std::to_string(info.EffectParam) +
         ", \"color\": " + JsonColor(info.Color) + "},\n \"layouts\": ";
  auto color = [](COLORREF c, std::size_t) { return JsonColor(c); };
  out += JsonList(
      p.LightData, LIGHT_DATA_COUNT,
      [&](const LIGHT_DATA& layout, std::size_t) {
        return "{\"name\": " + JsonText(FixedText(layout.Name)) +
               ", \"keyColors\": " + JsonList(layout.KeyColor, KEY_COUNT, color) +
               ", \"gKeyColors\": " + JsonList(layout.GKeyColor, G_KEY_COUNT, color) + "}";
      },
      true);
  return out + "}\n";
}

// The warning Show passes to WarnUnreadable when a record could not be read.
constexpr char kShownAsZeros[] = "its records are shown as zeros";

// The JSON is printed even when a record is unreadable. The exit status of 1 then marks that case.
int Show(const std::string& name) {
  ToolFile file(name);
  auto profile = OpenProfile(file);
  if (!profile) return kExitFailed;
  std::cout << ProfileJson(profile->nameAsRead, *profile->data);
  return WarnUnreadable(file, *profile, kShownAsZeros) ? kExitFailed : kExitOk;
}

struct RenderArgs {
  std::string file;
  std::string out;
  int layout = 0;
};

int Render(const RenderArgs& args) {
  ToolFile file(args.file);
  auto profile = OpenProfile(file);
  if (!profile) return kExitFailed;
  const bool unreadable = WarnUnreadable(file, *profile, "its keys are drawn as zeros");
  std::u16string name = profile->nameAsRead;
  // When the profile holds no name, the file's stem is used, for example "work/game.ini" gives
  // "game". Standard input has no file name, so the name then stays empty.
  if (name.empty() && !file.IsStandardInput()) {
    const std::u8string stem = std::filesystem::u8path(args.file).stem().u8string();
    name = FromUtf8(std::string(stem.begin(), stem.end()));
  }
  // The command line checks the range 0 to LIGHT_DATA_COUNT-1, so the LightData index below is in
  // bounds.
  const int layout = args.layout;
  picture::KeyboardPictureInfo info;
  const sim::Pixels picture = picture::DrawKeyboard(*profile->data, layout, ToUtf8(name), &info);
  const std::string png = picture::EncodePng(picture);
  if (png.empty() || !WriteOutput(args.out, png)) return Fail(args.out, "cannot write the picture");
  // With the picture on standard output, the account goes to standard error.
  std::ostream& account = args.out == "-" ? std::cerr : std::cout;
  account << "wrote " << args.out << ": " << picture.width << " x " << picture.height << ", "
          << info.keys << " keys in the colours of layout " << layout << " \""
          << ToUtf8(FixedText(profile->data->LightData[layout].Name)) << "\", " << info.marked
          << " with a function mark\n";
  // A missing font only warns. The exit status still reflects only unreadable records.
  if (!info.text) Complain(file.Name(), "warning: no font found; the keys are not labelled");
  return unreadable ? kExitFailed : kExitOk;
}

int Export(const std::string& name, const std::string& out) {
  ToolFile file(name);
  auto profile = OpenProfile(file);
  if (!profile) return kExitFailed;
  std::vector<std::string> lossy;
  const std::string json = ExportProfileJson(*profile, &lossy);
  for (const std::string& where : lossy) {
    Complain(file.Name(), "warning: " + where +
                              " holds a lone surrogate, which JSON cannot carry; it is exported "
                              "as U+FFFD");
  }
  if (!WriteOutput(out, json)) return Fail(out, "cannot write");
  // The JSON is written even when text was replaced by U+FFFD, but the exit status of 1 signals
  // the loss.
  return lossy.empty() ? kExitOk : kExitFailed;
}

int Import(const std::string& in, const std::string& name) {
  // Both arguments would read the same standard input.
  if (in == "-" && name == "-") UsageError("profile import: IN.json and FILE cannot both be -");
  const auto json = ReadInput(in);
  if (!json) return Fail(in, "cannot read");
  ToolFile file(name);
  // The changes gather in write. CommitProfile is reached only when ImportProfileJson succeeds, so
  // a bad document returns before any commit.
  auto profile = OpenProfile(file, true);
  if (!profile) return kExitFailed;
  ProfileWrite write(file.WindowsPath());
  std::string error;
  if (!ImportProfileJson(*json, *profile, write, &error)) return Fail(in, error);
  return CommitProfile(file, write);
}

int Validate(const std::string& name) {
  ToolFile file(name);
  auto profile = OpenProfile(file);
  if (!profile) return kExitFailed;
  int problems = 0;
  // Notes are printed but not counted. For example, one problem and two notes give "1 problem" and
  // exit 1.
  for (const Finding& finding : ValidateProfile(*profile)) {
    std::cout << file.Name() << ": " << (finding.problem ? "" : "note: ") << finding.where << ": "
              << finding.what << "\n";
    problems += finding.problem ? 1 : 0;
  }
  std::cout << file.Name() << ": "
            << (problems == 0
                    ? std::string("no problems")
                    : std::to_string(problems) + (problems == 1 ? " problem" : " problems"))
            << "\n";
  return problems == 0 ? kExitOk : kExitFailed;
}

CLI::Option* AddFile(CLI::App* sub, std::string& file) {
  return sub->add_option("FILE", file, "the profile file (- for standard input)")->required();
}

void AddProfile(CLI::App& tool) {
  CLI::App* profile = AddGroup(tool, "profile", "look into and change profile files");
  // Shared by show, export, import and validate. Only one subcommand runs per call. render has its
  // own file in RenderArgs.
  auto file = std::make_shared<std::string>();
  // "-" by default, so export writes to standard output unless -o is given.
  auto out = std::make_shared<std::string>("-");

  AddFile(
      AddLeaf(*profile, "show", "the profile as JSON, as stored (exit 1: a record was unreadable)",
              [=] { return Show(*file); }),
      *file);

  auto render = std::make_shared<RenderArgs>();
  CLI::App* renderSub = AddLeaf(*profile, "render",
                                "a PNG picture of the keyboard in a layout's colours, with the "
                                "keys' functions marked",
                                [=] { return Render(*render); });
  AddFile(renderSub, render->file);
  renderSub->add_option("OUT", render->out, "the PNG file (- for standard output)")->required();
  renderSub->add_option("LAYOUT", render->layout, "the lighting layout, 0 (default) to 4")
      ->check(CLI::Range(0, LIGHT_DATA_COUNT - 1));

  CLI::App* exportSub =
      AddLeaf(*profile, "export", "everything the file holds as JSON (docs/profile.schema.json)",
              [=] { return Export(*file, *out); });
  AddFile(exportSub, *file);
  exportSub->add_option("-o,--output", *out, "the JSON file (default: - for standard output)");

  auto in = std::make_shared<std::string>();
  CLI::App* importSub = AddLeaf(*profile, "import",
                                "writes what a JSON document holds into the file (keys the "
                                "document omits stay as they are)",
                                [=] { return Import(*in, *file); });
  importSub->add_option("IN", *in, "the JSON document (- for standard input)")->required();
  // Added directly rather than through AddFile, because import's FILE has its own help text.
  importSub
      ->add_option("FILE", *file,
                   "the profile file, created when missing (- for standard input, the result on "
                   "standard output)")
      ->required();

  AddFile(AddLeaf(*profile, "validate",
                  "checks every record's form, checksum and values (exit 1: problems found)",
                  [=] { return Validate(*file); }),
          *file);
  AddProfileSetCommands(profile);
}

}  // namespace

KX_TOOL_COMMAND(profile, AddProfile);

}  // namespace kx::tool
