/*
 * Converts a stored profile to a JSON document and applies such a document back as profile writes.
 * Export walks the struct slots: cleanly read slots become structured members (light info,
 * layouts, keys by name), unreadable slots keep their stored text under "unreadable", and fixed
 * text fields fall back to hex when their text would not rebuild the same units. Import checks
 * each object for unknown members and overwrites the working copy record by record. It marks each
 * touched slot and only at the end asks the ProfileWrite to store those slots. Any error throws
 * ImportError, which ImportProfileJson turns into a message.
 */
#include "profile_json.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <stdexcept>

#include "colour_names.h"
#include "core/key_names.h"
#include "core/key_tables.h"
#include "platform/text_util.h"
#include "profiles/fixed_text.h"
#include "profiles/function_names.h"

namespace kx::tool {

using Json = nlohmann::ordered_json;
using namespace kx::profiles;

namespace {

// Written on export and required exactly on import; a document with any other format or version is
// refused.
constexpr char kFormat[] = "kestrix-profile";
constexpr int kVersion = 1;

// ---- Bytes and texts ----

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  // Each byte becomes two lowercase digits, high nibble first: 0x3A gives "3a".
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

bool AllZero(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// Hex of the bytes without their trailing zeros.
std::string TrimmedHex(const std::uint8_t* bytes, std::size_t count) {
  // Only trailing zero bytes are dropped, so {0x41, 0, 0x42, 0, 0} gives "410042"; HexBytes pads
  // with zeros again on import, so the whole field comes back.
  while (count > 0 && bytes[count - 1] == 0)
    --count;
  return Hex(bytes, count);
}

// A high surrogate (D800-DBFF) must be followed by a low one (DC00-DFFF), and a low surrogate may
// not stand alone; only texts that pass can go through UTF-8 unchanged.
bool WellFormed(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

template <std::size_t N>
std::vector<std::uint8_t> FieldBytes(const char16_t (&field)[N]) {
  // Little-endian: each unit gives its low byte, then its high byte, so u'A' (0x0041) becomes 41
  // 00.
  std::vector<std::uint8_t> bytes(2 * N);
  for (std::size_t i = 0; i < N; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(field[i]);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(field[i] >> 8);
  }
  return bytes;
}

// A fixed text field: its text, and the whole field in hex when the text alone does not give
// it back (units after the terminator, or a text that is not well-formed).
template <std::size_t N>
void PutField(Json& object, const char* textName, const char* fieldName, const char16_t (&field)[N],
              bool alwaysText) {
  // The field counts as exact only if rebuilding it from its text gives identical units; leftover
  // units after the terminator make the two differ and force the hex form.
  const std::u16string_view text = FixedText(field);
  char16_t rebuilt[N];
  SetFixedText(rebuilt, text);
  const bool exact = WellFormed(text) && std::memcmp(rebuilt, field, sizeof rebuilt) == 0;
  // An empty text is written only when alwaysText is set (layout names); program paths leave it
  // out, and GetField reads a missing text as empty, which gives the same field.
  if (exact && (alwaysText || !text.empty())) object[textName] = ToUtf8(text);
  if (!exact) {
    const auto bytes = FieldBytes(field);
    object[fieldName] = TrimmedHex(bytes.data(), bytes.size());
  }
}

Json ColourJson(COLORREF colour) {
  // Colours that fit in 24 bits are exported through FormatColour; larger values stay a plain
  // number, which Colour accepts up to 0xFFFFFFFF, so the bits come back unchanged.
  if (colour <= 0xFFFFFF) return FormatColour(colour);
  return colour;  // beyond 24 bits: the stored number
}

// ---- Export ----

Json KindJson(BYTE kind) {
  // Kinds without a name are exported as their number, which ReadKey accepts from 0 to 255.
  switch (kind) {
    case KIND_DEFAULT:
      return "default";
    case KIND_DISABLED:
      return "disabled";
    case KIND_FUNCTION:
      return "function";
    default:
      return kind;
  }
}

Json FunctionJson(std::int32_t function) {
  const std::string name = FunctionName(function);
  // A function without a name is exported as its number; ReadKey takes either form.
  if (name.empty()) return function;
  return name;
}

Json KeyJson(const BUTTON_INFO& key, BYTE matrixCode) {
  Json out;
  // ReadKey accepts matrixCode but does not read it; the key is chosen by its name under "keys".
  out["matrixCode"] = matrixCode;
  out["kind"] = KindJson(key.Kind);
  out["function"] = FunctionJson(key.Function);
  PutField(out, "program", "programField", key.ProgramPath, false);
  // Optional members appear only when they are nonzero; ReadKey starts from a cleared record, so
  // on import an absent member means zero.
  if (key.MacroOption1 != 0) out["macroOption1"] = key.MacroOption1;
  if (key.MacroOption0 != 0) out["macroOption0"] = key.MacroOption0;
  if (!AllZero(key.MacroData, sizeof key.MacroData)) {
    out["macroData"] = TrimmedHex(key.MacroData, sizeof key.MacroData);
  }
  // The five reserved bytes go out as one 10-digit hex string, in the order ReadKey unpacks them:
  // Reserved1[0..2], then Reserved2, then Reserved3.
  const std::uint8_t reserved[] = {key.Reserved1[0], key.Reserved1[1], key.Reserved1[2],
                                   key.Reserved2, key.Reserved3};
  if (!AllZero(reserved, sizeof reserved)) out["reserved"] = Hex(reserved, sizeof reserved);
  return out;
}

Json LightInfoJson(const LIGHT_INFO& info) {
  Json out;
  out["effect"] = info.Effect;
  out["effectOption"] = info.EffectOption;
  out["effectLevel"] = info.EffectLevel;
  out["effectParam"] = info.EffectParam;
  if (!AllZero(info.Reserved, sizeof info.Reserved)) {
    out["reserved"] = Hex(info.Reserved, sizeof info.Reserved);
  }
  out["colour"] = ColourJson(info.Color);
  return out;
}

Json LayoutJson(const LIGHT_DATA& layout) {
  Json out;
  PutField(out, "name", "nameField", layout.Name, true);
  Json colours = Json::object();
  // Main keys first, then G keys; the flag given to KeyName tells the two apart, and ReadLayout
  // splits them again through FindKey.
  for (std::size_t i = 0; i < KEY_COUNT; ++i)
    colours[core::KeyName({false, i})] = ColourJson(layout.KeyColor[i]);
  for (std::size_t i = 0; i < G_KEY_COUNT; ++i)
    colours[core::KeyName({true, i})] = ColourJson(layout.GKeyColor[i]);
  out["colours"] = colours;
  return out;
}

Json TextJson(const std::optional<std::u16string>& text, const std::string& where,
              std::vector<std::string>* lossy) {
  // An absent text becomes null. A text with a lone surrogate is still converted, but its path is
  // added to lossy so the caller can report it.
  if (!text) return nullptr;
  if (!WellFormed(*text)) lossy->push_back(where);
  return ToUtf8(*text);
}

// ---- Import ----

class ImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Each message starts with a path such as "keys.<name>.kind" or "layouts[2].colours";
// ImportProfileJson hands back the whole text as the error.
[[noreturn]] void Wrong(const std::string& where, const std::string& what) {
  throw ImportError(where + ": " + what);
}

// Rejects anything that is not an object and any member not in the list, so a misspelt member
// fails instead of being ignored.
void OnlyMembers(const Json& object, const std::string& where,
                 std::initializer_list<const char*> allowed) {
  if (!object.is_object()) Wrong(where, "must be an object");
  for (const auto& [name, value] : object.items()) {
    bool known = false;
    for (const char* a : allowed)
      known = known || name == a;
    if (!known) Wrong(where, "has no member \"" + name + "\"");
  }
}

// Only JSON integers pass, so 1.0 or "1" are refused; both bounds are inclusive.
std::int64_t Integer(const Json& value, const std::string& where, std::int64_t low,
                     std::int64_t high) {
  if (!value.is_number_integer()) Wrong(where, "must be a whole number");
  const std::int64_t n = value.get<std::int64_t>();
  if (n < low || n > high) {
    Wrong(where, "must be from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return n;
}

// An absent member reads as 0.
BYTE Byte(const Json& object, const char* name, const std::string& where) {
  if (!object.contains(name)) return 0;
  return static_cast<BYTE>(Integer(object[name], where + "." + name, 0, 255));
}

std::vector<std::uint8_t> HexBytes(const Json& value, const std::string& where, std::size_t size) {
  if (!value.is_string()) Wrong(where, "must be hex digits in a string");
  const std::string& text = value.get_ref<const std::string&>();
  // Odd-length or too long strings are refused. Shorter ones leave the remaining bytes zero:
  // "0102" with size 4 gives 01 02 00 00.
  if (text.size() % 2 != 0 || text.size() / 2 > size) {
    Wrong(where, "must be at most " + std::to_string(size) + " bytes as pairs of hex digits");
  }
  std::vector<std::uint8_t> bytes(size, 0);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) Wrong(where, "holds a character that is no hex digit");
    bytes[i / 2] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return bytes;
}

std::u16string Text(const Json& value, const std::string& where) {
  if (!value.is_string()) Wrong(where, "must be a text");
  return FromUtf8(value.get_ref<const std::string&>());
}

template <std::size_t N>
void GetField(const Json& object, const char* textName, const char* fieldName, char16_t (&field)[N],
              const std::string& where) {
  // The hex form wins when both members are given; its bytes are paired back into little-endian
  // units.
  if (object.contains(fieldName)) {
    const auto bytes = HexBytes(object[fieldName], where + "." + fieldName, 2 * N);
    for (std::size_t i = 0; i < N; ++i)
      field[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return;
  }
  const std::u16string text =
      object.contains(textName) ? Text(object[textName], where + "." + textName) : u"";
  // At most N-1 units, leaving room for the terminator: a field of 8 units takes texts of up to 7.
  if (text.size() >= N) {
    Wrong(where + "." + textName, "holds more than " + std::to_string(N - 1) + " UTF-16 units");
  }
  SetFixedText(field, text);
}

COLORREF Colour(const Json& value, const std::string& where) {
  // Integers may use the full 32 bits, so numbers stored above 24 bits come back exactly; strings
  // go through ParseColour.
  if (value.is_number_integer()) {
    return static_cast<COLORREF>(Integer(value, where, 0, 0xFFFFFFFF));
  }
  if (value.is_string()) {
    if (auto colour = ParseColour(value.get_ref<const std::string&>())) return *colour;
  }
  Wrong(where, "must be a colour: \"#RRGGBB\", a CSS colour name or the stored number");
}

void ReadKey(const Json& object, const std::string& where, BUTTON_INFO& key) {
  OnlyMembers(object, where,
              {"matrixCode", "kind", "function", "program", "programField", "macroOption1",
               "macroOption0", "macroData", "reserved"});
  // Each key named is rebuilt from zero, so members the object leaves out become 0. Keys of the
  // same slot that the document does not name keep the file's values in the working copy.
  ClearRecord(key);
  // A missing kind reads as 0.
  const Json& kind = object.contains("kind") ? object["kind"] : Json(0);
  if (kind.is_string()) {
    const std::string& k = kind.get_ref<const std::string&>();
    if (k == "default") {
      key.Kind = KIND_DEFAULT;
    } else if (k == "disabled") {
      key.Kind = KIND_DISABLED;
    } else if (k == "function") {
      key.Kind = KIND_FUNCTION;
    } else {
      Wrong(where + ".kind", "must be default, disabled, function or a number");
    }
  } else {
    key.Kind = static_cast<BYTE>(Integer(kind, where + ".kind", 0, 255));
  }
  // Without a function member the cleared value stays.
  if (object.contains("function")) {
    const Json& f = object["function"];
    if (f.is_string()) {
      const auto code = FunctionOfName(f.get_ref<const std::string&>());
      if (!code) Wrong(where + ".function", "\"" + f.get<std::string>() + "\" is no function");
      key.Function = *code;
    } else {
      key.Function =
          static_cast<std::int32_t>(Integer(f, where + ".function", INT32_MIN, INT32_MAX));
    }
  }
  GetField(object, "program", "programField", key.ProgramPath, where);
  key.MacroOption1 = Byte(object, "macroOption1", where);
  key.MacroOption0 = Byte(object, "macroOption0", where);
  if (object.contains("macroData")) {
    const auto data = HexBytes(object["macroData"], where + ".macroData", sizeof key.MacroData);
    std::memcpy(key.MacroData, data.data(), sizeof key.MacroData);
  }
  if (object.contains("reserved")) {
    const auto r = HexBytes(object["reserved"], where + ".reserved", 5);
    std::memcpy(key.Reserved1, r.data(), 3);
    key.Reserved2 = r[3];
    key.Reserved3 = r[4];
  }
}

void ReadLightInfo(const Json& object, LIGHT_INFO& info) {
  const std::string where = "lightInfo";
  OnlyMembers(object, where,
              {"effect", "effectOption", "effectLevel", "effectParam", "reserved", "colour"});
  // Cleared, so effect values, reserved bytes and colour that the object leaves out read as zero;
  // ReadLayout does the same for names and colours.
  ClearRecord(info);
  info.Effect = Byte(object, "effect", where);
  info.EffectOption = Byte(object, "effectOption", where);
  info.EffectLevel = Byte(object, "effectLevel", where);
  info.EffectParam = Byte(object, "effectParam", where);
  if (object.contains("reserved")) {
    const auto r = HexBytes(object["reserved"], where + ".reserved", 4);
    std::memcpy(info.Reserved, r.data(), 4);
  }
  if (object.contains("colour")) info.Color = Colour(object["colour"], where + ".colour");
}

void ReadLayout(const Json& object, const std::string& where, LIGHT_DATA& layout) {
  OnlyMembers(object, where, {"name", "nameField", "colours"});
  ClearRecord(layout);
  GetField(object, "name", "nameField", layout.Name, where);
  if (!object.contains("colours")) return;
  const Json& colours = object["colours"];
  if (!colours.is_object()) Wrong(where + ".colours", "must be an object of key names");
  for (const auto& [name, value] : colours.items()) {
    const auto key = core::FindKey(name);
    if (!key) Wrong(where + ".colours", "\"" + name + "\" is no key");
    // FindKey tells G keys from main keys, and its index picks the entry in the matching array.
    COLORREF& slot = key->gKey ? layout.GKeyColor[key->index] : layout.KeyColor[key->index];
    slot = Colour(value, where + ".colours." + name);
  }
}

// Linear search, comparing each slot's stored key converted to UTF-8.
const StructSlot* SlotNamed(const std::string& name) {
  for (const StructSlot& slot : StructSlots()) {
    if (ToUtf8(slot.key) == name) return &slot;
  }
  return nullptr;
}

void Import(const Json& doc, const StoredProfile& current, ProfileWrite& write) {
  OnlyMembers(doc, "the document",
              {"$schema", "format", "version", "name", "links", "lightInfo", "layouts", "keys",
               "unreadable"});
  if (!doc.contains("format") || doc["format"] != kFormat) {
    Wrong("format", std::string("must be \"") + kFormat + "\"");
  }
  if (!doc.contains("version") || doc["version"] != kVersion) {
    Wrong("version", "must be " + std::to_string(kVersion));
  }
  // Edits go straight into the data the profile points to; the const on StoredProfile does not
  // reach that data.
  PROFILE_DATA& data = *current.data;  // a working copy the caller gave away
  // One flag per struct slot, indexed by the slot's position in StructSlots().
  std::vector<bool> changed(StructSlots().size(), false);
  auto mark = [&](const StructSlot& slot) {
    // The pointer difference from the table's start gives the index, so the slot passed in must be
    // an element of StructSlots() itself.
    changed[static_cast<std::size_t>(&slot - StructSlots().data())] = true;
  };

  // An absent or null name leaves the name as it is; null links do the same for their position.
  if (doc.contains("name") && !doc["name"].is_null()) write.SetName(Text(doc["name"], "name"));
  if (doc.contains("links")) {
    const Json& links = doc["links"];
    if (!links.is_array() || links.size() != LINK_EXE_COUNT) {
      Wrong("links", "must be a list of 5 texts or nulls");
    }
    for (int i = 0; i < LINK_EXE_COUNT; ++i) {
      const Json& link = links[static_cast<std::size_t>(i)];
      if (!link.is_null()) write.SetLink(i, Text(link, "links[" + std::to_string(i) + "]"));
    }
  }
  if (doc.contains("lightInfo") && !doc["lightInfo"].is_null()) {
    ReadLightInfo(doc["lightInfo"], data.LightInfo);
    mark(LightInfoSlot());
  }
  if (doc.contains("layouts")) {
    const Json& layouts = doc["layouts"];
    if (!layouts.is_array() || layouts.size() != LIGHT_DATA_COUNT) {
      Wrong("layouts", "must be a list of 5 layouts or nulls");
    }
    for (int i = 0; i < LIGHT_DATA_COUNT; ++i) {
      const Json& layout = layouts[static_cast<std::size_t>(i)];
      if (layout.is_null()) continue;
      ReadLayout(layout, "layouts[" + std::to_string(i) + "]", data.LightData[i]);
      mark(LayoutSlot(i));
    }
  }
  if (doc.contains("keys")) {
    const Json& keys = doc["keys"];
    if (!keys.is_object()) Wrong("keys", "must be an object of key names");
    for (const auto& [name, value] : keys.items()) {
      const auto key = core::FindKey(name);
      if (!key) Wrong("keys", "\"" + name + "\" is no key");
      ReadKey(value, "keys." + name, key->gKey ? data.GKeys[key->index] : data.Keys[key->index]);
      // Each main key maps to its slot through SlotOfMainKey, so several keys may mark the same
      // slot; all G keys share one slot.
      mark(key->gKey ? GKeySlot() : SlotOfMainKey(key->index));
    }
  }
  if (doc.contains("unreadable")) {
    const Json& raw = doc["unreadable"];
    if (!raw.is_object()) Wrong("unreadable", "must be an object of stored texts");
    for (const auto& [name, value] : raw.items()) {
      const StructSlot* slot = SlotNamed(name);
      if (slot == nullptr) Wrong("unreadable", "\"" + name + "\" is no struct key of a profile");
      // Raw text is written only for slots the document does not also give in structured form; the
      // structured record takes precedence.
      if (!changed[static_cast<std::size_t>(slot - StructSlots().data())]) {
        write.SetRawSlot(*slot, Text(value, "unreadable." + name));
      }
    }
  }
  // Changed slots are written last, once each, from the finished working copy, so all edits to one
  // slot end up in a single write.
  for (std::size_t i = 0; i < changed.size(); ++i) {
    if (changed[i]) write.SetSlot(StructSlots()[i], data);
  }
}

}  // namespace

std::string ExportProfileJson(const StoredProfile& profile, std::vector<std::string>* lossy) {
  const PROFILE_DATA& data = *profile.data;
  Json doc;
  doc["format"] = kFormat;
  doc["version"] = kVersion;
  // The name is left out when absent, while every link position is always present, null when
  // missing, so import keeps each link in place.
  if (profile.name) doc["name"] = TextJson(profile.name, "name", lossy);
  Json links = Json::array();
  for (int i = 0; i < LINK_EXE_COUNT; ++i) {
    links.push_back(TextJson(profile.links[static_cast<std::size_t>(i)],
                             "links[" + std::to_string(i) + "]", lossy));
  }
  doc["links"] = links;
  // Only cleanly read slots are exported structured. Missing and unreadable ones are left out, or
  // null for layouts, so a later import leaves them untouched.
  if (profile.StateOf(LightInfoSlot()) == SlotState::kRead) {
    doc["lightInfo"] = LightInfoJson(data.LightInfo);
  }
  Json layouts = Json::array();
  for (int i = 0; i < LIGHT_DATA_COUNT; ++i) {
    layouts.push_back(profile.StateOf(LayoutSlot(i)) == SlotState::kRead
                          ? LayoutJson(data.LightData[i])
                          : Json(nullptr));
  }
  doc["layouts"] = layouts;
  Json keys = Json::object();
  for (std::size_t i = 0; i < KEY_COUNT; ++i) {
    if (profile.StateOf(SlotOfMainKey(i)) != SlotState::kRead) continue;
    keys[core::KeyName({false, i})] = KeyJson(data.Keys[i], core::MainKeyMatrixCode(i));
  }
  // The G keys share one slot, so they are exported all together or not at all.
  if (profile.StateOf(GKeySlot()) == SlotState::kRead) {
    for (std::size_t i = 0; i < G_KEY_COUNT; ++i)
      keys[core::KeyName({true, i})] = KeyJson(data.GKeys[i], core::GKeyMatrixCode(i));
  }
  doc["keys"] = keys;
  Json raw = Json::object();
  for (std::size_t i = 0; i < StructSlots().size(); ++i) {
    // Unreadable slots keep their stored text under the slot's stored name; import writes it back
    // unchanged through SetRawSlot.
    if (profile.states[i] != SlotState::kUnreadable) continue;
    raw[ToUtf8(StructSlots()[i].key)] =
        TextJson(profile.raw[i], "unreadable." + ToUtf8(StructSlots()[i].key), lossy);
  }
  if (!raw.empty()) doc["unreadable"] = raw;
  // Two-space indent and a final newline; ordered_json keeps members in the order they were
  // inserted.
  return doc.dump(2) + "\n";
}

bool ImportProfileJson(const std::string& json, const StoredProfile& current, ProfileWrite& write,
                       std::string* error) {
  Json doc;
  try {
    // Syntax errors get a "not JSON" prefix; errors in the content come from Import.
    doc = Json::parse(json);
  } catch (const Json::exception& e) {
    *error = std::string("not JSON: ") + e.what();
    return false;
  }
  try {
    Import(doc, current, write);
  } catch (const ImportError& e) {
    *error = e.what();
    return false;
  } catch (const Json::exception& e) {
    *error = e.what();
    return false;
  }
  return true;
}

}  // namespace kx::tool
