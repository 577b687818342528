# The web build: Debian's emscripten, with the libraries scripts/web-libs built from Debian's
# sources under VEGGO_WEB_PREFIX and the header-only packages copied under VEGGO_WEB_HEADERS.
# scripts/web passes all three; the native build never reads this file.
#
#   cmake -S . -B build-web/cmake -DCMAKE_TOOLCHAIN_FILE=cmake/web-toolchain.cmake \
#         -DVEGGO_WEB_PREFIX=... -DVEGGO_WEB_HEADERS=... -DVEGGO_WEB_PACK=...
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

foreach(var VEGGO_WEB_PREFIX VEGGO_WEB_HEADERS VEGGO_WEB_PACK)
  if(NOT ${var})
    message(FATAL_ERROR "the web build needs -D${var}=... (run scripts/web)")
  endif()
endforeach()
# Try-compiles see the same values.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEGGO_WEB_PREFIX VEGGO_WEB_HEADERS VEGGO_WEB_PACK)

# Before emscripten's own sysroot, whose SDL2 package would summon the downloading port.
list(PREPEND CMAKE_FIND_ROOT_PATH ${VEGGO_WEB_PREFIX} ${VEGGO_WEB_HEADERS})
list(APPEND CMAKE_PREFIX_PATH ${VEGGO_WEB_PREFIX} ${VEGGO_WEB_HEADERS})
# emcmake's default emulator passes node a flag it refuses; plain node runs the test programs.
find_program(VEGGO_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VEGGO_NODE} CACHE FILEPATH "node runs the built programs" FORCE)

# Exceptions on: the loaders report broken content by throwing. No fused multiply-add, so the
# physics adds up as in the native build.
# Its clang finds the coroutine traits in <experimental/coroutine> and says so at every use.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -ffp-contract=off -Wno-deprecated-experimental-coroutine")
set(CMAKE_C_FLAGS_INIT "-ffp-contract=off")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
