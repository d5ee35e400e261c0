# The Windows API as every Windows target of ours compiles against it: the wide-character
# functions, no min and max macros, the lean headers and Windows 7 as the oldest system.
add_library(kx_win32_definitions INTERFACE)
target_compile_definitions(kx_win32_definitions INTERFACE
  UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601)
