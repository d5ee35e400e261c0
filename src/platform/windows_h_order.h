// Included by every header of the platform layer, and on purpose without an include guard: the
// system's <windows.h> defines macros with the names of our own constants and types (WM_CREATE,
// ERROR_ACCESS_DENIED, HWND_BROADCAST, INVALID_HANDLE_VALUE ...), so a file that includes both
// must include ours first. The Windows backend and the Windows programs follow this rule; this
// check keeps them to it.
#if defined(_WINDOWS_) || defined(_INC_WINDOWS)
#error "include the platform layer's headers before <windows.h>"
#endif
