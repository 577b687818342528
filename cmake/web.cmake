# The web targets, included by the top level when building with cmake/web-toolchain.cmake:
#   veggo       the page's script and .wasm, with the packed files (veggo.data) at /veggo
#   veggo-node  the same game for node: the native command line, the host's files, one .js file
# web.js also pulls in what an SDL2 built outside emscripten's ports needs from the JS library
# ($autoResumeAudioContext, $dynCall).
set(VEGGO_WEB_COMMON_LINK -fexceptions -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576)

target_link_options(veggo PRIVATE ${VEGGO_WEB_COMMON_LINK}
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS']" "-sEXPORTED_FUNCTIONS=['_main','_fflush']" -sMINIFY_HTML=0
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/engine/platform/web/web.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/veggo/content"
  "SHELL:--preload-file ${VEGGO_WEB_PACK}/generated@/veggo/generated")
set_target_properties(veggo PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/engine/platform/web/web.js)

add_executable(veggo-node ${VEGGO_APP_SOURCES})
target_link_libraries(veggo-node PRIVATE game engine_headless engine_sdl)
# One file (the .wasm inside, since this node's fetch cannot load it), the host's files as they
# are, and the exit code of main.
target_link_options(veggo-node PRIVATE ${VEGGO_WEB_COMMON_LINK}
  -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sSINGLE_FILE=1
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/engine/platform/web/web.js")
set_target_properties(veggo-node PROPERTIES OUTPUT_NAME veggo RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/node)
