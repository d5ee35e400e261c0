// kestrix-tool profile set-key, set-macro, set-colour, set-effect, link and unlink: each changes
// one record (or one text key) of a profile file through the agent's INI engine; every other
// byte of the file stays as it was.
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "colour_names.h"
#include "command.h"
#include "core/key_names.h"
#include "platform/text_util.h"
#include "profile_command.h"
#include "profiles/defaults.h"
#include "profiles/fixed_text.h"
#include "profiles/function_names.h"
#include "profiles/key_functions.h"
#include "profiles/lighting_codes.h"

namespace kx::tool {

namespace {

using namespace kx::profiles;

// Puts the FUNCTION words back together with one space between them, so {"macro", "600"} becomes
// "macro 600" for FunctionOfName to look up.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words)
    text += (text.empty() ? "" : " ") + word;
  return text;
}

// Resolves a key's name or matrix code through core::FindKey. UsageError never returns, so the
// dereference at the end is reached only with a found key.
core::ProfileKey KeyArgument(const std::string& text) {
  const auto key = core::FindKey(text);
  if (!key) {
    UsageError("\"" + text +
               "\" is no key: give its name (Esc, A, G1, KpEnter ...) or its "
               "matrix code (see kestrix-tool profile set-key --help)");
  }
  return *key;
}

// Follows the same pattern as KeyArgument with ParseColour. A bad colour ends the run as a usage
// error before any file is opened.
COLORREF ColourArgument(const std::string& text) {
  const auto colour = ParseColour(text);
  if (!colour) UsageError("\"" + text + "\" is no colour: give #RRGGBB or a CSS colour name");
  return *colour;
}

// A record the command changes must be readable (or simply missing): an unreadable one would
// be lost.
bool Changeable(const ToolFile& file, const StoredProfile& profile, const StructSlot& slot) {
  // Only an unreadable record blocks the change; a readable record or a missing one passes.
  if (profile.StateOf(slot) != SlotState::kUnreadable) return true;
  Fail(file.Name(),
       ToUtf8(slot.key) +
           " cannot be read, so it is not changed (see kestrix-tool profile validate)");
  // Fail has already reported the problem and set the status to kExitFailed, so callers just
  // return kExitFailed.
  return false;
}

// Returns a reference into profile.data, so edits made through it are what SetSlot later writes.
// key.gKey picks the G-key array or the main array, and key.index indexes it.
BUTTON_INFO& KeyRecord(StoredProfile& profile, core::ProfileKey key) {
  return key.gKey ? profile.data->GKeys[key.index] : profile.data->Keys[key.index];
}

// GKeySlot takes no index, so every G key goes through that one slot. Each main key has the slot
// of its own index.
const StructSlot& SlotOfKey(core::ProfileKey key) {
  return key.gKey ? GKeySlot() : SlotOfMainKey(key.index);
}

// ---- set-key ----

struct SetKeyArgs {
  std::string file;
  std::string key;
  // The FUNCTION words as given, which Joined makes into one name.
  std::vector<std::string> function;
  // An absent optional means the option was not given, which differs from an empty text.
  std::optional<std::string> program;
  std::optional<std::string> sends;
};

// Every argument is checked before the file is opened, so a usage error leaves the file untouched.
// Only then is the record changed and its one slot written and committed.
int SetKey(const SetKeyArgs& args) {
  const core::ProfileKey key = KeyArgument(args.key);
  const std::string function = Joined(args.function);
  // "default" and "disabled" only change Kind and leave Function at 0. A name FunctionOfName knows
  // keeps KIND_FUNCTION and takes its code.
  BYTE kind = KIND_FUNCTION;
  std::int32_t code = 0;
  if (function == "default") {
    kind = KIND_DEFAULT;
  } else if (function == "disabled") {
    kind = KIND_DISABLED;
  } else if (auto named = FunctionOfName(function)) {
    code = *named;
  } else {
    UsageError("\"" + function + "\" is no function (see kestrix-tool profile set-key --help)");
  }
  // Both flags are false for default and disabled, so --program and --sends are refused with
  // those.
  const bool launches =
      kind == KIND_FUNCTION && (code == kFunctionLaunch || code == kFunctionGuardedLaunch);
  const bool sendsKey = kind == KIND_FUNCTION && code == kFunctionSingleKey;
  if (args.program && !launches) UsageError("--program goes with launch and guarded-launch only");
  if (args.sends && !sendsKey) UsageError("--sends goes with single-key only");
  std::optional<BYTE> usage;
  if (args.sends) {
    usage = core::UsageOfName(*args.sends);
    if (!usage) UsageError("\"" + *args.sends + "\" is no key the keyboard sends (Esc, A, F1 ...)");
  }
  std::u16string program = args.program ? FromUtf8(*args.program) : u"";
  // The limit counts UTF-16 units after conversion, and a path of PROGRAM_PATH_CHARS units or more
  // is refused. This leaves at most PROGRAM_PATH_CHARS - 1 units, the count the message gives.
  if (program.size() >= PROGRAM_PATH_CHARS) {
    UsageError("--program: the path holds more than " + std::to_string(PROGRAM_PATH_CHARS - 1) +
               " UTF-16 units");
  }

  ToolFile file(args.file);
  auto profile = OpenProfile(file, true);
  if (!profile || !Changeable(file, *profile, SlotOfKey(key))) return kExitFailed;
  BUTTON_INFO& record = KeyRecord(*profile, key);
  // --program is demanded only when the record has no program path yet. Otherwise a launch
  // function keeps the path already stored.
  if (launches && !args.program && record.ProgramPath[0] == 0) {
    UsageError(function + " needs the program: --program PATH");
  }
  // MacroData[2] holds the key single-key sends, as the line writing usage shows. A nonzero stored
  // value is kept when --sends is absent.
  if (sendsKey && !usage && record.MacroData[2] == 0) {
    UsageError("single-key needs the key it sends: --sends KEY");
  }
  // Only Kind, Function and, when given, ProgramPath and MacroData[2] change; the rest of the
  // record stays as read. "default" and "disabled" store Function 0.
  record.Kind = kind;
  record.Function = code;
  if (args.program) SetFixedText(record.ProgramPath, program);
  if (usage) record.MacroData[2] = *usage;
  // SetSlot takes the whole PROFILE_DATA, and the slot picks which record of it goes into the
  // file. CommitProfile writes it and returns the exit status.
  ProfileWrite write(file.WindowsPath());
  write.SetSlot(SlotOfKey(key), *profile->data);
  return CommitProfile(file, write);
}

// ---- set-macro ----

struct SetMacroArgs {
  std::string file;
  std::string key;
  std::vector<std::string> macro;
  std::optional<std::int32_t> code;
};

// The macro's bytes: pairs of hex digits, spaces between pairs allowed.
std::vector<std::uint8_t> MacroBytes(const std::vector<std::string>& words) {
  std::string digits;
  for (const std::string& word : words) {
    for (char c : word) {
      // Spaces inside a word are skipped, and word boundaries do not matter, so "1" "F" makes the
      // same byte as "1F".
      if (c == ' ') continue;
      // Any other character, a comma for example, is a usage error.
      if (HexDigitValue(c) < 0) UsageError("MACRO: \"" + std::string(1, c) + "\" is no hex digit");
      digits += c;
    }
  }
  if (digits.size() % 2 != 0) UsageError("MACRO: an odd number of hex digits");
  std::vector<std::uint8_t> bytes;
  // Each pair becomes one byte, high digit first. For example "1F 0A 41" gives digits "1F0A41" and
  // bytes 0x1F, 0x0A and 0x41.
  for (std::size_t i = 0; i < digits.size(); i += 2)
    bytes.push_back(
        static_cast<std::uint8_t>(HexDigitValue(digits[i]) * 16 + HexDigitValue(digits[i + 1])));
  // The first two bytes are the option bytes, so at least 2 are needed. At most 2 plus the size of
  // MacroData are allowed, which keeps the later copy inside MacroData.
  const std::size_t most = 2 + sizeof(BUTTON_INFO::MacroData);
  if (bytes.size() < 2 || bytes.size() > most) {
    UsageError("MACRO: the two option bytes and up to " +
               std::to_string(sizeof(BUTTON_INFO::MacroData)) + " bytes of macro data, in hex");
  }
  return bytes;
}

// The lowest macro code no key of the profile uses.
std::int32_t FreeMacroCode(const PROFILE_DATA& data) {
  // Codes are tried in ascending order against every main and G key. A key counts as using a code
  // only when its Kind is KIND_FUNCTION, so leftover Function values of default or disabled keys
  // do not.
  for (std::int32_t code = kMacroFunctions.first; code <= kMacroFunctions.last; ++code) {
    bool used = false;
    for (const BUTTON_INFO& key : data.Keys)
      used = used || (key.Kind == KIND_FUNCTION && key.Function == code);
    for (const BUTTON_INFO& key : data.GKeys)
      used = used || (key.Kind == KIND_FUNCTION && key.Function == code);
    if (!used) return code;
  }
  // When every code in the range is taken, the first code is reused, so two keys can then share
  // it.
  return kMacroFunctions.first;
}

int SetMacro(const SetMacroArgs& args) {
  const core::ProfileKey key = KeyArgument(args.key);
  const std::vector<std::uint8_t> bytes = MacroBytes(args.macro);
  if (args.code && !IsMacroFunction(*args.code)) {
    UsageError("--code: a macro's code is from 512 to 65535");
  }
  ToolFile file(args.file);
  auto profile = OpenProfile(file, true);
  if (!profile || !Changeable(file, *profile, SlotOfKey(key))) return kExitFailed;
  BUTTON_INFO& record = KeyRecord(*profile, key);
  // An explicit --code wins. Otherwise the key keeps its own macro code when it already has one,
  // so setting a new macro on it does not move the code. Only a key without a macro gets the
  // lowest free code.
  std::int32_t code = args.code.value_or(0);
  if (!args.code) {
    code = record.Kind == KIND_FUNCTION && IsMacroFunction(record.Function)
               ? record.Function
               : FreeMacroCode(*profile->data);
  }
  record.Kind = KIND_FUNCTION;
  record.Function = code;
  // The first byte given goes to MacroOption1 and the second to MacroOption0. For "1F 0A 41",
  // MacroOption1 is 0x1F, MacroOption0 is 0x0A and MacroData[0] is 0x41.
  record.MacroOption1 = bytes[0];
  record.MacroOption0 = bytes[1];
  // Zeroing first clears the tail of a longer macro the key had before.
  std::fill(std::begin(record.MacroData), std::end(record.MacroData), 0);
  std::copy(bytes.begin() + 2, bytes.end(), record.MacroData);
  ProfileWrite write(file.WindowsPath());
  write.SetSlot(SlotOfKey(key), *profile->data);
  const int status = CommitProfile(file, write);
  // The report names the code that was picked. It is skipped with standard input, because then the
  // profile goes to standard output and the line would mix into it.
  if (status == kExitOk && !file.IsStandardInput()) {
    std::cout << core::KeyName(key) << ": macro " << code << "\n";
  }
  return status;
}

// ---- set-colour ----

struct SetColourArgs {
  std::string file;
  int layout = 0;
  std::string key;
  std::string colour;
};

int SetColour(const SetColourArgs& args) {
  // "all" is tested before KeyArgument so it is never looked up as a key name. The default
  // ProfileKey is not used in that case.
  const bool all = args.key == "all";
  const core::ProfileKey key = all ? core::ProfileKey{} : KeyArgument(args.key);
  const COLORREF colour = ColourArgument(args.colour);
  ToolFile file(args.file);
  auto profile = OpenProfile(file, true);
  // --layout is range-checked by CLI11 to 0..LIGHT_DATA_COUNT-1, so this slot and the LightData
  // index below are valid.
  const StructSlot& slot = LayoutSlot(args.layout);
  if (!profile || !Changeable(file, *profile, slot)) return kExitFailed;
  LIGHT_DATA& layout = profile->data->LightData[args.layout];
  // The reset runs before the colours are stored, so it cannot overwrite the colour set here.
  if (profile->StateOf(slot) == SlotState::kMissing) {
    // A layout the file lacks starts as the agent makes one: named, all colours 0.
    ResetUnnamedLayouts(*profile->data);
  }
  // "all" sets every main-key and G-key colour of this one layout; the other layouts keep theirs.
  if (all) {
    std::fill(std::begin(layout.KeyColor), std::end(layout.KeyColor), colour);
    std::fill(std::begin(layout.GKeyColor), std::end(layout.GKeyColor), colour);
  } else {
    (key.gKey ? layout.GKeyColor[key.index] : layout.KeyColor[key.index]) = colour;
  }
  ProfileWrite write(file.WindowsPath());
  write.SetSlot(slot, *profile->data);
  return CommitProfile(file, write);
}

// ---- set-effect ----

struct SetEffectArgs {
  std::string file;
  std::string effect;
  std::optional<int> option;
  std::optional<int> level;
  std::optional<std::string> colour;
};

int SetEffect(const SetEffectArgs& args) {
  // -1 marks text that names no effect. Numeric text must be used up entirely: "4" gives 4, "4x"
  // stops after one character and gives -1, and "abc" or a number too big for int throws and gives
  // -1.
  int effect = -1;
  if (args.effect == "single-colour") {
    effect = kEffectSingleColour;
  } else if (args.effect == "per-key") {
    effect = kEffectPerKeyColours;
  } else {
    try {
      std::size_t used = 0;
      effect = std::stoi(args.effect, &used);
      if (used != args.effect.size()) effect = -1;
    } catch (const std::exception&) {
      effect = -1;
    }
  }
  // A parsed negative number such as "-3" is refused here as well.
  if (effect < 0 || effect > kHighestStoredEffect) {
    UsageError("EFFECT is 0 to 10, single-colour (4) or per-key (10), not \"" + args.effect + "\"");
  }
  const bool setColour = args.colour.has_value();
  // The colour is checked before the file is opened, so a bad colour is a usage error that leaves
  // the file as it was.
  const COLORREF colour = setColour ? ColourArgument(*args.colour) : 0;
  ToolFile file(args.file);
  auto profile = OpenProfile(file, true);
  if (!profile || !Changeable(file, *profile, LightInfoSlot())) return kExitFailed;
  LIGHT_INFO& info = profile->data->LightInfo;
  // A missing LightInfo record first goes through RepairLightInfo. Fields not given on the command
  // line keep what that leaves in them.
  if (profile->StateOf(LightInfoSlot()) == SlotState::kMissing) RepairLightInfo(info);
  info.Effect = static_cast<BYTE>(effect);
  // CLI11 range checks limit --option and --level, so these casts to BYTE get in-range values.
  if (args.option) info.EffectOption = static_cast<BYTE>(*args.option);
  if (args.level) info.EffectLevel = static_cast<BYTE>(*args.level);
  if (setColour) info.Color = colour;
  ProfileWrite write(file.WindowsPath());
  write.SetSlot(LightInfoSlot(), *profile->data);
  return CommitProfile(file, write);
}

// ---- link, unlink ----

int Link(const std::string& name, const std::string& program, bool link) {
  const std::u16string wanted = FromUtf8(program);
  // An empty name is refused. A name of TEXT_FIELD_CHARS units or more is also refused, leaving at
  // most TEXT_FIELD_CHARS - 1 units.
  if (wanted.empty() || wanted.size() >= TEXT_FIELD_CHARS) {
    UsageError("PROGRAM is a program's name or path of 1 to " +
               std::to_string(TEXT_FIELD_CHARS - 1) + " UTF-16 units");
  }
  ToolFile file(name);
  auto profile = OpenProfile(file, link);
  if (!profile) return kExitFailed;
  std::optional<int> found;
  std::optional<int> free;
  // One pass finds the first entry that equals PROGRAM, ignoring case, and the first empty entry.
  // "Racer.EXE" matches "racer.exe", but a full path does not match a bare file name.
  for (int i = 0; i < LINK_EXE_COUNT; ++i) {
    const std::u16string_view entry = FixedText(profile->data->LinkExe[i]);
    if (!found && !entry.empty() && EqualsIgnoreCase(entry, wanted)) found = i;
    if (!free && entry.empty()) free = i;
  }
  ProfileWrite write(file.WindowsPath());
  // On each Fail nothing is committed, so the file stays as it was.
  if (link) {
    if (found)
      return Fail(file.Name(),
                  program + " is linked already (LinkExe" + std::to_string(*found) + ")");
    if (!free) return Fail(file.Name(), "all five links are taken; unlink one first");
    // A new link takes the lowest empty entry. Unlinking only empties the matched entry, so a gap
    // can stay, and the next link fills it first.
    write.SetLink(*free, wanted);
  } else {
    if (!found) return Fail(file.Name(), program + " is not linked");
    write.SetLink(*found, u"");
  }
  return CommitProfile(file, write);
}

// ---- The subcommands ----

CLI::Option* AddFile(CLI::App* sub, std::string& file) {
  return sub
      ->add_option("FILE", file,
                   "the profile file, created when missing (- for standard input, the result "
                   "on standard output)")
      ->required();
}

// Builds the set-key help footer with one indented line for each entry of FunctionNameList.
std::string FunctionHelp() {
  std::string text =
      "Functions: default (the key types what it says), disabled, or one of these (a name "
      "that takes N is followed by it, as in \"macro 600\"), or a function code:\n";
  for (const std::string& line : FunctionNameList())
    text += "  " + line + "\n";
  return text;
}

}  // namespace

void AddProfileSetCommands(CLI::App* profile) {
  // Each subcommand's arguments live in a shared_ptr that the callback captures by value.
  // add_option binds to its fields by reference, so they stay alive after this function returns.
  auto key = std::make_shared<SetKeyArgs>();
  CLI::App* setKey = AddLeaf(*profile, "set-key",
                             "gives a key a function (writes its Kind and Function, and the "
                             "program or the key it sends when given)",
                             [=] { return SetKey(*key); });
  AddFile(setKey, key->file);
  setKey->add_option("KEY", key->key, "the key's name (Esc, A, G1 ...) or matrix code")->required();
  setKey->add_option("FUNCTION", key->function, "the function's name or code")->required();
  setKey->add_option("--program", key->program, "the program launch and guarded-launch start");
  setKey->add_option("--sends", key->sends, "the key single-key sends (its name)");
  setKey->footer(FunctionHelp());

  auto macro = std::make_shared<SetMacroArgs>();
  CLI::App* setMacro = AddLeaf(*profile, "set-macro",
                               "gives a key a macro: its option bytes and data, and a macro code",
                               [=] { return SetMacro(*macro); });
  AddFile(setMacro, macro->file);
  setMacro->add_option("KEY", macro->key, "the key's name or matrix code")->required();
  setMacro
      ->add_option("MACRO", macro->macro,
                   "hex bytes: MacroOption1, MacroOption0 (in the order they go to the "
                   "keyboard), then up to 240 bytes of macro data; the rest of the data is 0")
      ->required();
  setMacro->add_option("--code", macro->code,
                       "the macro's function code, 512-65535 (default: the key's own macro code, "
                       "else the lowest one the profile does not use)");

  auto colour = std::make_shared<SetColourArgs>();
  CLI::App* setColour = AddLeaf(*profile, "set-colour",
                                "sets the colour of a key, or of all keys, in a lighting layout",
                                [=] { return SetColour(*colour); });
  AddFile(setColour, colour->file);
  // The layout defaults to 0, and the range check keeps it a valid LightData index.
  setColour->add_option("--layout", colour->layout, "the lighting layout, 0 (default) to 4")
      ->check(CLI::Range(0, LIGHT_DATA_COUNT - 1));
  setColour->add_option("KEY", colour->key, "the key's name or matrix code, or all")->required();
  setColour->add_option("COLOUR", colour->colour, "#RRGGBB or a CSS colour name")->required();

  auto effect = std::make_shared<SetEffectArgs>();
  CLI::App* setEffect =
      AddLeaf(*profile, "set-effect", "sets the lighting effect, and its option, level and colour",
              [=] { return SetEffect(*effect); });
  AddFile(setEffect, effect->file);
  setEffect
      ->add_option("EFFECT", effect->effect,
                   "0 to 10; single-colour (4) shows the colour, per-key (10) layout 0's colours")
      ->required();
  setEffect->add_option("--option", effect->option, "the effect's option, 0 to 2")
      ->check(CLI::Range(0, static_cast<int>(kHighestStoredEffectOption)));
  setEffect->add_option("--level", effect->level, "the effect's level, 1 to 5")
      ->check(
          CLI::Range(static_cast<int>(kLowestEffectLevel), static_cast<int>(kHighestEffectLevel)));
  setEffect->add_option("--colour,--color", effect->colour, "#RRGGBB or a CSS colour name");

  // Builds link and unlink from one loop. Each gets its own file and program strings, and its
  // lambda copies the bool.
  for (const bool link : {true, false}) {
    auto file = std::make_shared<std::string>();
    auto program = std::make_shared<std::string>();
    CLI::App* sub = AddLeaf(*profile, link ? "link" : "unlink",
                            link ? "links a program: in front, it selects this profile's mode"
                                 : "removes a program's link",
                            [=] { return Link(*file, *program, link); });
    AddFile(sub, *file);
    sub->add_option("PROGRAM", *program, "the program's file name, as in racer.exe")->required();
  }
}

}  // namespace kx::tool
