// Another program that holds a file open for a while, the way the platform's private-profile
// functions hold it while they read (read access, read and write sharing, no delete sharing):
//   kx_file_holder FILE MILLISECONDS READY-EVENT
// It sets the named event once the file is open, and lets go after the time.
#include <cwchar>

#include <windows.h>

#include <shellapi.h>

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 4) return 2;
  ::HANDLE file = ::CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  if (::HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3])) {
    ::SetEvent(ready);
    ::CloseHandle(ready);
  }
  ::Sleep(static_cast<::DWORD>(std::wcstoul(argv[2], nullptr, 10)));
  ::CloseHandle(file);
  ::LocalFree(argv);
  return 0;
}
