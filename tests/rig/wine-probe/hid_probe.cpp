// kx_hid_probe.exe: what a Windows program sees of the uhid keyboard through the system's HID
// functions (SetupAPI, HidD, HidP), run under Wine in the rig. For every HID interface of the
// keyboard (vendor 0x258A) it prints the path, the identity, the usage, the report lengths, the
// link collection nodes and the report ids of every button and value capability; then it tries
// the keyboard's transfers on the interfaces that declare them: the version query as a feature
// set and get (report 0x07), a lighting command as an output report (0x0A, checked in the
// keyboard's memory dump), and an input report (the keyboard is told to select mode 2).
//
//   kx_hid_probe.exe --control UNIXDIR --firmware A B [--expect N]
//
// UNIXDIR is the keyboard's control folder (reached as Z:\...); A B the firmware version the
// keyboard was given; N the keyboard interfaces to wait for (up to two minutes: Wine adds
// devices some time after it starts). Exit status 0 when a keyboard interface was found and
// every transfer did what the keyboard's side expects, else 1.
#include <windows.h>

extern "C" {
#include <hidsdi.h>
}
extern "C" {
#include <hidpi.h>
}
#include <setupapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The only test that tells the keyboard's interfaces from the others, in CountKeyboard, Describe
// and FindKeyboard.
constexpr USHORT kVendorId = 0x258A;
// Report ids of the three transfers tried: the feature query, the output command and the input
// mode report.
constexpr BYTE kOptionReport = 0x07;
constexpr BYTE kCommandReport = 0x0A;
constexpr BYTE kModeReport = 0x0D;
// How long each transfer may take before it is cancelled, in Overlapped and InputRead.
constexpr DWORD kTransferTimeoutMs = 8000;
// Two minutes, polled every 500 ms in main while devices appear.
constexpr DWORD kArrivalLimitMs = 120000;

// The first call asks for the size, terminator included because the length is -1; the string is
// made one shorter, and a failed call (size 0) leaves it empty.
std::string Narrow(const std::wstring& text) {
  if (text.empty()) return "";
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  return out;
}

// Uppercase bytes separated by spaces, e.g. {0x07, 0x80} gives "07 80"; digits holds a space, two
// digits and the terminator.
std::string Hex(const BYTE* bytes, std::size_t count) {
  std::string out;
  char digits[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof(digits), i == 0 ? "%02X" : " %02X", bytes[i]);
    out += digits;
  }
  return out;
}

// The keyboard's control folder, as Windows paths under Z:.
class Control {
 public:
  // Widens the path one char at a time and turns slashes around: "/tmp/kx" becomes "Z:\tmp\kx".
  explicit Control(std::string unixDir) {
    for (char c : unixDir)
      dir_ += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    dir_ = L"Z:" + dir_;
  }
  // An empty folder leaves just "Z:", which counts as invalid.
  bool Valid() const { return dir_.size() > 2; }

  // Gives a command through a command file and waits for its answer.
  std::string Command(const std::string& text) {
    wchar_t name[32];
    // Numbering from 900001 keeps these file names apart from the test's own, which count up from
    // 000001 in the same cmd folder; the text is written to .cmd.tmp and renamed, so a .cmd file
    // only shows up complete.
    std::swprintf(name, 32, L"\\cmd\\%06d", 900000 + ++count_);
    const std::wstring base = dir_ + name;
    {
      std::ofstream out(std::filesystem::path(base + L".cmd.tmp"), std::ios::binary);
      out << text << "\n";
    }
    if (!::MoveFileExW((base + L".cmd.tmp").c_str(), (base + L".cmd").c_str(),
                       MOVEFILE_REPLACE_EXISTING)) {
      return "cannot give the command";
    }
    // Polls about ten seconds (1000 times 10 ms) for the .done file, then drops trailing CR and
    // LF.
    for (int i = 0; i < 1000; ++i) {
      std::ifstream in(std::filesystem::path(base + L".done"), std::ios::binary);
      if (in) {
        std::string answer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
          answer.pop_back();
        return answer;
      }
      ::Sleep(10);
    }
    return "no answer";
  }
  // A missing file gives an empty string.
  std::string Read(const wchar_t* file) const {
    std::ifstream in(std::filesystem::path(dir_ + L"\\" + file), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  std::wstring dir_;
  int count_ = 0;
};

struct Interface {
  std::wstring path;
  HIDD_ATTRIBUTES attributes{};
  HIDP_CAPS caps{};
  // Indexed by HIDP_REPORT_TYPE value: 0 input, 1 output, 2 feature, which the casts in Describe
  // rely on.
  std::set<BYTE> ids[3];  // input, output, feature
};

const char* TypeName(HIDP_REPORT_TYPE type) {
  return type == HidP_Input ? "input" : type == HidP_Output ? "output" : "feature";
}

// Gathers the report id of every value and button capability of one report type; when a capability
// query fails it prints the status and adds no ids of that kind.
void PrintCaps(PHIDP_PREPARSED_DATA data, HIDP_REPORT_TYPE type, USHORT buttons, USHORT values,
               std::set<BYTE>* ids) {
  if (values > 0) {
    std::vector<HIDP_VALUE_CAPS> caps(values);
    // The count goes in as the array size and comes back as the number of entries filled.
    USHORT count = values;
    const NTSTATUS status = ::HidP_GetValueCaps(type, caps.data(), &count, data);
    if (status != HIDP_STATUS_SUCCESS)
      std::printf("    %s value caps: status %08lX\n", TypeName(type), status);
    for (USHORT i = 0; status == HIDP_STATUS_SUCCESS && i < count; ++i) {
      const HIDP_VALUE_CAPS& c = caps[i];
      ids->insert(c.ReportID);
      std::printf(
          "    %s value: report id %02X page %04X usage %04X%s count %u bits %u "
          "logical %ld..%ld link collection %u\n",
          TypeName(type), c.ReportID, c.UsagePage, c.IsRange ? c.Range.UsageMin : c.NotRange.Usage,
          c.IsRange ? " (range)" : "", c.ReportCount, c.BitSize, c.LogicalMin, c.LogicalMax,
          c.LinkCollection);
    }
  }
  if (buttons > 0) {
    std::vector<HIDP_BUTTON_CAPS> caps(buttons);
    USHORT count = buttons;
    const NTSTATUS status = ::HidP_GetButtonCaps(type, caps.data(), &count, data);
    if (status != HIDP_STATUS_SUCCESS)
      std::printf("    %s button caps: status %08lX\n", TypeName(type), status);
    for (USHORT i = 0; status == HIDP_STATUS_SUCCESS && i < count; ++i) {
      ids->insert(caps[i].ReportID);
      std::printf("    %s button: report id %02X page %04X link collection %u\n", TypeName(type),
                  caps[i].ReportID, caps[i].UsagePage, caps[i].LinkCollection);
    }
  }
}

// Every HID interface present now.
std::vector<std::wstring> InterfacePaths() {
  std::vector<std::wstring> paths;
  GUID hidGuid{};
  ::HidD_GetHidGuid(&hidGuid);
  HDEVINFO set =
      ::SetupDiGetClassDevsW(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return paths;
  SP_DEVICE_INTERFACE_DATA interfaceData{};
  interfaceData.cbSize = sizeof(interfaceData);
  for (DWORD index = 0;
       ::SetupDiEnumDeviceInterfaces(set, nullptr, &hidGuid, index, &interfaceData); ++index) {
    DWORD required = 0;
    ::SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, nullptr, 0, &required, nullptr);
    // Storage in 8-byte words keeps the detail struct aligned; e.g. required 100 gives 13 + 1 = 14
    // words, 112 bytes.
    std::vector<std::uint64_t> storage((required + 7) / 8 + 1);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
    // cbSize is the fixed struct size, not the buffer size.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (::SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, detail, required, nullptr,
                                           nullptr)) {
      paths.push_back(detail->DevicePath);
    }
  }
  ::SetupDiDestroyDeviceInfoList(set);
  return paths;
}

// The interface's identity, or why it has none.
std::string Identify(const std::wstring& path, HIDD_ATTRIBUTES* attributes) {
  // No access rights are asked for, enough to query attributes.
  HANDLE handle = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return "cannot open (error " + std::to_string(::GetLastError()) + ")";
  }
  attributes->Size = sizeof(*attributes);
  const bool known = ::HidD_GetAttributes(handle, attributes);
  // The error is taken before CloseHandle, which can change it.
  const DWORD error = ::GetLastError();
  ::CloseHandle(handle);
  return known ? "" : "no attributes (error " + std::to_string(error) + ")";
}

// How many interfaces of the keyboard are present now.
std::size_t CountKeyboard() {
  std::size_t count = 0;
  for (const std::wstring& path : InterfacePaths()) {
    HIDD_ATTRIBUTES attributes{};
    // Interfaces that cannot be opened or identified are not counted.
    if (Identify(path, &attributes).empty() && attributes.VendorID == kVendorId) ++count;
  }
  return count;
}

// Prints one interface of the keyboard and keeps what the transfers need.
bool Describe(const std::wstring& path, Interface* out) {
  HANDLE handle = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  out->path = path;
  out->attributes.Size = sizeof(out->attributes);
  // Only the keyboard's vendor is described; anything else makes this return false.
  bool ours =
      ::HidD_GetAttributes(handle, &out->attributes) && out->attributes.VendorID == kVendorId;
  PHIDP_PREPARSED_DATA data = nullptr;
  if (ours && ::HidD_GetPreparsedData(handle, &data) &&
      ::HidP_GetCaps(data, &out->caps) == HIDP_STATUS_SUCCESS) {
    const HIDP_CAPS& caps = out->caps;
    wchar_t text[256] = L"";
    std::printf("interface %s\n", Narrow(path).c_str());
    std::printf("    vendor %04X product %04X version %04X\n", out->attributes.VendorID,
                out->attributes.ProductID, out->attributes.VersionNumber);
    // The length is in bytes, 512 for this buffer.
    if (::HidD_GetProductString(handle, text, sizeof(text))) {
      std::printf("    product \"%s\"\n", Narrow(text).c_str());
    }
    if (::HidD_GetSerialNumberString(handle, text, sizeof(text))) {
      std::printf("    serial \"%s\"\n", Narrow(text).c_str());
    }
    std::printf("    usage page %04X usage %04X\n", caps.UsagePage, caps.Usage);
    std::printf("    report byte lengths: input %u output %u feature %u\n",
                caps.InputReportByteLength, caps.OutputReportByteLength,
                caps.FeatureReportByteLength);
    std::printf(
        "    caps: %u link collection nodes; input %u buttons %u values; output %u "
        "buttons %u values; feature %u buttons %u values\n",
        caps.NumberLinkCollectionNodes, caps.NumberInputButtonCaps, caps.NumberInputValueCaps,
        caps.NumberOutputButtonCaps, caps.NumberOutputValueCaps, caps.NumberFeatureButtonCaps,
        caps.NumberFeatureValueCaps);
    std::vector<HIDP_LINK_COLLECTION_NODE> nodes(caps.NumberLinkCollectionNodes);
    ULONG nodeCount = static_cast<ULONG>(nodes.size());
    if (nodeCount > 0 &&
        ::HidP_GetLinkCollectionNodes(nodes.data(), &nodeCount, data) == HIDP_STATUS_SUCCESS) {
      for (ULONG i = 0; i < nodeCount; ++i) {
        const HIDP_LINK_COLLECTION_NODE& n = nodes[i];
        std::printf(
            "    link collection %lu: page %04X usage %04X type %lu parent %u children %u "
            "first child %u next sibling %u%s\n",
            i, n.LinkUsagePage, n.LinkUsage, static_cast<unsigned long>(n.CollectionType), n.Parent,
            n.NumberOfChildren, n.FirstChild, n.NextSibling, n.IsAlias ? " alias" : "");
      }
    }
    PrintCaps(data, HidP_Input, caps.NumberInputButtonCaps, caps.NumberInputValueCaps,
              &out->ids[0]);
    PrintCaps(data, HidP_Output, caps.NumberOutputButtonCaps, caps.NumberOutputValueCaps,
              &out->ids[1]);
    PrintCaps(data, HidP_Feature, caps.NumberFeatureButtonCaps, caps.NumberFeatureValueCaps,
              &out->ids[2]);
    // The loop index doubles as the report type, matching the order of ids.
    for (int t = 0; t < 3; ++t) {
      std::printf("    %s report ids:", TypeName(static_cast<HIDP_REPORT_TYPE>(t)));
      for (BYTE id : out->ids[t])
        std::printf(" %02X", id);
      std::printf("\n");
    }
  } else {
    // The keyboard's interface whose capabilities cannot be read is treated as not found.
    ours = false;
  }
  // Preparsed data is freed only when it was obtained.
  if (data != nullptr) ::HidD_FreePreparsedData(data);
  ::CloseHandle(handle);
  return ours;
}

// Every interface present: the keyboard's described in full, the others named.
std::vector<Interface> FindKeyboard() {
  // Only interfaces whose capabilities were read end up in the list.
  std::vector<Interface> found;
  for (const std::wstring& path : InterfacePaths()) {
    HIDD_ATTRIBUTES attributes{};
    const std::string unknown = Identify(path, &attributes);
    if (!unknown.empty()) {
      std::printf("other interface %s: %s\n", Narrow(path).c_str(), unknown.c_str());
      continue;
    }
    if (attributes.VendorID != kVendorId) {
      std::printf("other interface %s: vendor %04X product %04X\n", Narrow(path).c_str(),
                  attributes.VendorID, attributes.ProductID);
      continue;
    }
    Interface info;
    if (Describe(path, &info)) {
      found.push_back(info);
    } else {
      std::printf("interface %s: the keyboard's, but its capabilities cannot be read\n",
                  Narrow(path).c_str());
    }
  }
  return found;
}

// Opened overlapped because Overlapped and InputRead pass an OVERLAPPED to every read and write.
HANDLE OpenForTransfers(const Interface& info) {
  return ::CreateFileW(info.path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

// One overlapped read or write, given up after the timeout; the bytes moved, or -1.
long Overlapped(HANDLE handle, bool write, BYTE* buffer, DWORD length) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const BOOL started = write ? ::WriteFile(handle, buffer, length, nullptr, &overlapped)
                             : ::ReadFile(handle, buffer, length, nullptr, &overlapped);
  long result = -1;
  if (started || ::GetLastError() == ERROR_IO_PENDING) {
    // After a timeout the I/O is cancelled, and the waiting GetOverlappedResult below lets it
    // finish before the buffer and event go away.
    if (::WaitForSingleObject(overlapped.hEvent, kTransferTimeoutMs) != WAIT_OBJECT_0) {
      ::CancelIoEx(handle, &overlapped);
    }
    DWORD done = 0;
    if (::GetOverlappedResult(handle, &overlapped, &done, TRUE)) result = static_cast<long>(done);
  }
  // The transfer's error is kept across CloseHandle so the caller's GetLastError still reports it.
  const DWORD error = ::GetLastError();
  ::CloseHandle(overlapped.hEvent);
  ::SetLastError(error);
  return result;
}

// The first interface whose ids of that type hold the id; type is an index into ids.
const Interface* Declaring(const std::vector<Interface>& interfaces, int type, BYTE id) {
  for (const Interface& info : interfaces) {
    if (info.ids[type].count(id) != 0) return &info;
  }
  return nullptr;
}

// Uses the declared feature length (264 on the keyboard side); it passes only if the set and get
// succeed and bytes 1 to 3 read 80, major, minor, since the answer exists only after the query is
// written.
bool VersionQuery(const std::vector<Interface>& interfaces, int major, int minor) {
  const Interface* info = Declaring(interfaces, 2, kOptionReport);
  if (info == nullptr) {
    std::printf("version query: no interface declares feature report 07\n");
    return false;
  }
  HANDLE handle = OpenForTransfers(*info);
  std::vector<BYTE> report(info->caps.FeatureReportByteLength, 0);
  report[0] = kOptionReport;
  report[1] = 0x80;
  const BOOL set = ::HidD_SetFeature(handle, report.data(), static_cast<ULONG>(report.size()));
  std::printf("version query: HidD_SetFeature(07 80, %zu bytes): %s (error %lu)\n", report.size(),
              set ? "ok" : "failed", set ? 0 : ::GetLastError());
  std::fill(report.begin(), report.end(), BYTE{0});
  report[0] = kOptionReport;
  const BOOL got = ::HidD_GetFeature(handle, report.data(), static_cast<ULONG>(report.size()));
  std::printf("version query: HidD_GetFeature(07, %zu bytes): %s (error %lu): %s\n", report.size(),
              got ? "ok" : "failed", got ? 0 : ::GetLastError(), Hex(report.data(), 8).c_str());
  // A shorter buffer than the declared length, as the agent's 8-byte query would be.
  BYTE shortReport[8] = {kOptionReport, 0x80};
  // This shorter set is printed but plays no part in the result.
  const BOOL shortSet = ::HidD_SetFeature(handle, shortReport, sizeof(shortReport));
  std::printf("version query: HidD_SetFeature with 8 bytes: %s (error %lu)\n",
              shortSet ? "ok" : "failed", shortSet ? 0 : ::GetLastError());
  ::CloseHandle(handle);
  return set && got && report[1] == 0x80 && report[2] == major && report[3] == minor;
}

// Sends one effect with WriteFile and another with HidD_SetOutputReport, then dumps the keyboard's
// memory; only WriteFile's effect 4 in mode 3 decides the result.
bool OutputWrite(const std::vector<Interface>& interfaces, Control& control) {
  const Interface* info = Declaring(interfaces, 1, kCommandReport);
  if (info == nullptr) {
    std::printf("output write: no interface declares output report 0A\n");
    return false;
  }
  HANDLE handle = OpenForTransfers(*info);
  std::vector<BYTE> report(info->caps.OutputReportByteLength, 0);
  const BYTE effect[] = {kCommandReport, 0x0A, 0x03, 0x04};  // mode 3 gets lighting effect 4
  std::memcpy(report.data(), effect, sizeof(effect));
  const long written = Overlapped(handle, true, report.data(), static_cast<DWORD>(report.size()));
  std::printf("output write: WriteFile(0A 0A 03 04, %zu bytes): %ld bytes (error %lu)\n",
              report.size(), written, written < 0 ? ::GetLastError() : 0);
  const BYTE otherEffect[] = {kCommandReport, 0x0A, 0x02, 0x05};  // mode 2 gets effect 5
  std::memcpy(report.data(), otherEffect, sizeof(otherEffect));
  const BOOL set = ::HidD_SetOutputReport(handle, report.data(), static_cast<ULONG>(report.size()));
  std::printf("output write: HidD_SetOutputReport(0A 0A 02 05): %s (error %lu)\n",
              set ? "ok" : "failed", set ? 0 : ::GetLastError());
  ::CloseHandle(handle);
  const std::string dumped = control.Command("dump");
  const std::string memory = control.Read(L"memory.txt");
  // Looks for the line the dump writes for mode 3 with effect 4.
  const bool landed = memory.find("effect 3 4\n") != std::string::npos;
  std::printf("output write: the keyboard's memory %s effect 4 in mode 3 (dump: %s)%s\n",
              landed ? "holds" : "lacks", dumped.c_str(),
              memory.find("effect 2 5\n") != std::string::npos
                  ? "; HidD_SetOutputReport's effect 5 in mode 2 too"
                  : "; not HidD_SetOutputReport's");
  // The byte count is shown, not judged: Wine counts the bytes after the report id.
  return written > 0 && landed;
}

// The read is started before the keyboard is told to select mode 2, so the report cannot come
// before anyone is reading.
bool InputRead(const std::vector<Interface>& interfaces, Control& control) {
  const Interface* info = Declaring(interfaces, 0, kModeReport);
  if (info == nullptr) {
    std::printf("input read: no interface declares input report 0D\n");
    return false;
  }
  HANDLE handle = OpenForTransfers(*info);
  std::vector<BYTE> report(info->caps.InputReportByteLength, 0);
  OVERLAPPED overlapped{};
  overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const BOOL started =
      ::ReadFile(handle, report.data(), static_cast<DWORD>(report.size()), nullptr, &overlapped);
  const bool pending = started || ::GetLastError() == ERROR_IO_PENDING;
  const std::string answer = control.Command("select-mode 2");
  long read = -1;
  if (pending) {
    if (::WaitForSingleObject(overlapped.hEvent, kTransferTimeoutMs) != WAIT_OBJECT_0) {
      ::CancelIoEx(handle, &overlapped);
    }
    DWORD done = 0;
    if (::GetOverlappedResult(handle, &overlapped, &done, TRUE)) read = static_cast<long>(done);
  }
  std::printf("input read: select-mode 2 (%s), ReadFile(%zu bytes): %ld bytes: %s\n",
              answer.c_str(), report.size(), read,
              read > 0 ? Hex(report.data(), static_cast<std::size_t>(read)).c_str() : "-");
  ::CloseHandle(overlapped.hEvent);
  ::CloseHandle(handle);
  // Expects the 9-byte report 0D 03 02, the selected mode in byte 2.
  return read == 9 && report[0] == kModeReport && report[1] == 0x03 && report[2] == 0x02;
}

}  // namespace

// Exit status 2 on bad arguments, 1 when no interface is found or a transfer fails, 0 otherwise.
int main(int argc, char** argv) {
  std::string controlDir;
  int major = -1, minor = -1;
  std::size_t expected = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--control") == 0 && i + 1 < argc) {
      controlDir = argv[++i];
    } else if (std::strcmp(argv[i], "--expect") == 0 && i + 1 < argc) {
      // atoi gives 0 for text that is not a number, so nothing is waited for.
      expected = static_cast<std::size_t>(std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--firmware") == 0 && i + 2 < argc) {
      major = std::atoi(argv[++i]);
      minor = std::atoi(argv[++i]);
    }
  }
  Control control(controlDir);
  if (!control.Valid() || major < 0 || minor < 0) {
    std::fprintf(stderr, "usage: kx_hid_probe.exe --control UNIXDIR --firmware A B [--expect N]\n");
    return 2;
  }
  // Wine adds the devices it finds some time after it starts: wait for as many as expected.
  const DWORD waitStart = ::GetTickCount();
  std::size_t present = 0;
  // Unsigned DWORD subtraction keeps the elapsed time right even if GetTickCount wraps.
  while ((present = CountKeyboard()) < expected && ::GetTickCount() - waitStart < kArrivalLimitMs) {
    ::Sleep(500);
  }
  std::printf("%zu of %zu interfaces of the keyboard after %.1f s\n", present, expected,
              (::GetTickCount() - waitStart) / 1000.0);
  const std::vector<Interface> interfaces = FindKeyboard();
  if (interfaces.empty()) return 1;
  // All three transfers are tried even when an earlier one fails, so the output shows every
  // result.
  const bool version = VersionQuery(interfaces, major, minor);
  const bool output = OutputWrite(interfaces, control);
  const bool input = InputRead(interfaces, control);
  std::printf("result: version query %s, output write %s, input read %s\n",
              version ? "ok" : "FAILED", output ? "ok" : "FAILED", input ? "ok" : "FAILED");
  // Flushed so the log is complete before the process exits.
  std::fflush(stdout);
  return version && output && input ? 0 : 1;
}
