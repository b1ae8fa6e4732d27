# The editor component of the Windows window's panes: the one the Qt window
# uses, in its own Win32 layer. Debian packages no build of it for mingw-w64,
# but its source package of the SciTE editor carries it whole, Win32 layer
# included; the archive is taken from Debian's pool, checked against the hash
# below, and built here. Offline, PLC_SCINTILLA_ARCHIVE names a copy of it.
set(PLC_SCINTILLA_VERSION 5.3.3)
set(PLC_SCINTILLA_SHA256 79275a4a7e01bf429ff05e0fd699b79dc016d705335b393905b4f2cc43799a64)
set(PLC_SCINTILLA_URL
  "http://deb.debian.org/debian/pool/main/s/scite/scite_${PLC_SCINTILLA_VERSION}.orig.tar.gz")
set(PLC_SCINTILLA_ARCHIVE "" CACHE FILEPATH
  "A copy of Debian's scite_${PLC_SCINTILLA_VERSION}.orig.tar.gz, instead of fetching it")

set(archive ${CMAKE_BINARY_DIR}/_deps/scite_${PLC_SCINTILLA_VERSION}.orig.tar.gz)
set(source ${CMAKE_BINARY_DIR}/_deps/scite-${PLC_SCINTILLA_VERSION})
if(PLC_SCINTILLA_ARCHIVE)
  set(archive ${PLC_SCINTILLA_ARCHIVE})
endif()
if(NOT EXISTS ${source}/scintilla/win32/ScintillaWin.cxx)
  if(NOT EXISTS ${archive})
    # http, as apt fetches from the pool: the hash is what makes it trusted.
    file(DOWNLOAD ${PLC_SCINTILLA_URL} ${archive}.part
      EXPECTED_HASH SHA256=${PLC_SCINTILLA_SHA256} STATUS status)
    list(GET status 0 code)
    if(NOT code EQUAL 0)
      file(REMOVE ${archive}.part)
      message(FATAL_ERROR "Could not fetch ${PLC_SCINTILLA_URL} (${status}); "
        "set PLC_SCINTILLA_ARCHIVE to a copy of it")
    endif()
    file(RENAME ${archive}.part ${archive})
  else()
    file(SHA256 ${archive} hash)
    if(NOT hash STREQUAL PLC_SCINTILLA_SHA256)
      message(FATAL_ERROR "${archive} is not the archive expected (SHA-256 ${hash})")
    endif()
  endif()
  file(REMOVE_RECURSE ${source})
  file(ARCHIVE_EXTRACT INPUT ${archive} DESTINATION ${source}
    PATTERNS scintilla/src scintilla/include scintilla/win32 scintilla/License.txt)
endif()

set(root ${source}/scintilla)
file(GLOB core_sources CONFIGURE_DEPENDS ${root}/src/*.cxx)
add_library(scintilla STATIC ${core_sources}
  ${root}/win32/PlatWin.cxx
  ${root}/win32/ScintillaWin.cxx
  ${root}/win32/HanjaDic.cxx)
target_include_directories(scintilla SYSTEM PUBLIC ${root}/include PRIVATE ${root}/src)
target_compile_definitions(scintilla PRIVATE NDEBUG UNICODE _UNICODE)
# Its own code, built as its makefile builds it: its warnings are not ours.
target_compile_options(scintilla PRIVATE -w)
set_target_properties(scintilla PROPERTIES CXX_STANDARD 17)
target_link_libraries(scintilla PUBLIC gdi32 user32 imm32 ole32 uuid oleaut32 msimg32)
set(PLC_SCINTILLA_LICENSE ${root}/License.txt)
