/*
 * Loads an ini file into an IniDocument once, applies writes in memory, and on Commit writes the
 * whole file back atomically, retrying while another program holds it. IniEdit records whether the
 * file was missing, loaded or unusable, and whether a write was refused, and Commit turns these
 * into its answer. IniFile makes every read and write a separate IniEdit, so each call rereads the
 * file and each write is committed at once.
 */
#include "profiles/ini/ini_file.h"

#include <vector>

#include "platform/files.h"
#include "platform/platform.h"
#include "platform/text_util.h"
#include "profiles/ini/busy_file_retry.h"

namespace kx::profiles {

namespace {

// A drive path ("C:\...") or a network path ("\\server\share\..."). Anything else would be
// resolved against whatever folder the process happens to be in.
bool IsFullPath(std::u16string_view path) {
  // Either slash may follow the drive letter, so C:/x counts while the drive-relative C:x does
  // not. A network path must start with two backslashes.
  bool drive = path.size() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/') &&
               ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
  bool network = path.size() >= 3 && path[0] == u'\\' && path[1] == u'\\';
  return drive || network;
}

}  // namespace

IniEdit::IniEdit(std::u16string path) : path_(std::move(path)) {
  if (!IsFullPath(path_)) {
    state_ = State::Unusable;
    return;
  }
  FileSystem& files = os::Files();
  DWORD attributes = files.GetAttributes(path_);
  if (attributes == INVALID_FILE_ATTRIBUTES) return;  // missing
  // Unusable is set before the checks, so every early return below leaves the file closed to
  // writes. Only a successful read reaches Loaded.
  state_ = State::Unusable;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
  std::vector<std::uint8_t> bytes;
  if (!RetryWhileBusy([&] { return ReadWhole(files, bytes); })) return;
  document_ = IniDocument::Parse(std::move(bytes));
  state_ = State::Loaded;
}

bool IniEdit::ReadWhole(FileSystem& files, std::vector<std::uint8_t>& bytes) const {
  auto stream = files.OpenRead(path_);
  if (!stream) return false;
  std::int64_t size = stream->Size();
  // A negative size, a size over kMaxIniFileSize or a short read fails the attempt.
  if (size < 0 || size > kMaxIniFileSize) return false;
  bytes.resize(static_cast<std::size_t>(size));
  return stream->Read(bytes.data(), bytes.size()) == bytes.size();
}

void IniEdit::EnsureFile() {
  // Only a missing file is marked for creation. An existing file, whether loaded or unusable,
  // never is.
  if (state_ == State::Missing) create_ = true;
}

void IniEdit::Record(IniDocument::Change change) {
  EnsureFile();
  // A refusal is remembered and never cleared, so Commit answers false even after writing the
  // other changes.
  if (change == IniDocument::Change::Refused) refused_ = true;
}

void IniEdit::WriteText(std::u16string_view section, std::u16string_view key,
                        std::u16string_view value) {
  Record(document_.SetText(section, key, value));
}

void IniEdit::WriteInt(std::u16string_view section, std::u16string_view key, std::int32_t value) {
  Record(document_.SetText(section, key, Widen(std::to_string(value))));
}

void IniEdit::WriteStruct(std::u16string_view section, std::u16string_view key,
                          std::span<const std::uint8_t> bytes) {
  Record(document_.SetStruct(section, key, bytes));
}

bool IniEdit::Commit() {
  // An unusable file is never written. Commit succeeds only when nothing was asked of it, because
  // writes still change the in-memory document.
  if (state_ == State::Unusable) return !create_ && !document_.Modified() && !refused_;
  if (create_ || document_.Modified()) {
    std::vector<std::uint8_t> bytes = document_.Serialize();
    FileSystem& files = os::Files();
    if (!RetryWhileBusy([&] { return files.WriteFileAtomically(path_, bytes); })) return false;
    // The state changes only after a successful write, so a failed Commit leaves the changes
    // pending for a later call. MarkSaved makes a repeated Commit write nothing.
    state_ = State::Loaded;
    create_ = false;
    document_.MarkSaved();
  }
  return !refused_;
}

bool IniFile::EnsureFile() const {
  // An existing file, readable or not, has nothing modified, so Commit writes nothing and gives
  // true.
  IniEdit edit(path_);
  edit.EnsureFile();
  return edit.Commit();
}

std::u16string IniFile::ReadText(std::u16string_view section, std::u16string_view key,
                                 std::u16string_view defaultText) const {
  return IniEdit(path_).ReadText(section, key, defaultText);
}

UINT IniFile::ReadInt(std::u16string_view section, std::u16string_view key,
                      std::int32_t defaultValue) const {
  return IniEdit(path_).ReadInt(section, key, defaultValue);
}

bool IniFile::ReadStruct(std::u16string_view section, std::u16string_view key,
                         std::span<std::uint8_t> out) const {
  return IniEdit(path_).ReadStruct(section, key, out);
}

bool IniFile::WriteText(std::u16string_view section, std::u16string_view key,
                        std::u16string_view value) const {
  IniEdit edit(path_);
  edit.WriteText(section, key, value);
  return edit.Commit();
}

bool IniFile::WriteInt(std::u16string_view section, std::u16string_view key,
                       std::int32_t value) const {
  IniEdit edit(path_);
  edit.WriteInt(section, key, value);
  return edit.Commit();
}

bool IniFile::WriteStruct(std::u16string_view section, std::u16string_view key,
                          std::span<const std::uint8_t> bytes) const {
  IniEdit edit(path_);
  edit.WriteStruct(section, key, bytes);
  return edit.Commit();
}

}  // namespace kx::profiles
