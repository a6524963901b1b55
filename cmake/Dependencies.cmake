# Libraries from Debian's packages (scripts/packages.txt installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(json-c CONFIG REQUIRED)
find_package(PNG REQUIRED)
find_package(GIF REQUIRED)
find_package(JPEG REQUIRED)
find_package(BZip2 REQUIRED)
find_package(CURL REQUIRED)
# TLS for the secure WebSocket client (Debian's libssl-dev, OpenSSL 3).
find_package(OpenSSL 3 REQUIRED)
find_package(SDL2 REQUIRED)
# The integer Ogg Vorbis decoder (Tremor) and Ogg framing.
pkg_check_modules(TREMOR REQUIRED IMPORTED_TARGET vorbisidec ogg)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
if(KK_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KK_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
find_package(Freetype REQUIRED)
# The fonts the build renders through FreeType (Debian's fonts-dejavu-core).
set(KK_FONT_DIR /usr/share/fonts/truetype/dejavu)
# Dear ImGui (libimgui-dev, with the stb library it is built over).
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
