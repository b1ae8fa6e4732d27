# Packaging: what the packages say of the project, read from the Debian
# changelog and set by whoever builds them, and the CPack rules of the Windows
# ZIP and the Debian packages. Included from the top-level CMakeLists.txt.

# The Debian revision and the release's date come from the Debian changelog's
# latest entry, which must be of this version.
file(READ ${PROJECT_SOURCE_DIR}/app/changelog.Debian latestChange LIMIT 4000)
string(REPLACE "." "\\." versionPattern "${PROJECT_VERSION}")
if(NOT latestChange MATCHES "^[a-z0-9.+-]+ \\(${versionPattern}-([A-Za-z0-9.+~]+)\\)")
  message(FATAL_ERROR "app/changelog.Debian: the latest entry is not of version ${PROJECT_VERSION}")
endif()
set(PLC_DEBIAN_REVISION ${CMAKE_MATCH_1})
if(NOT latestChange MATCHES
   "\n -- [^\n]*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])")
  message(FATAL_ERROR "app/changelog.Debian: the latest entry has no date")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
# The packages' files carry the release's time, so that a build of one
# source gives the same bytes wherever it runs (days from 1970 by the civil
# calendar, then the time of day less its offset from UTC).
set(y ${year})
if(month LESS_EQUAL 2)
  math(EXPR y "${y} - 1")
  math(EXPR shifted "${month} + 9")
else()
  math(EXPR shifted "${month} - 3")
endif()
math(EXPR era "${y} / 400")
math(EXPR yoe "${y} - ${era} * 400")
math(EXPR doy "(153 * ${shifted} + 2) / 5 + ${day} - 1")
math(EXPR days "${era} * 146097 + ${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy} - 719468")
# Two digits each; a leading 1 keeps a leading 0 from reading as octal.
math(EXPR PLC_RELEASE_EPOCH "${days} * 86400 + (1${CMAKE_MATCH_4} - 100) * 3600 \
     + (1${CMAKE_MATCH_5} - 100) * 60 + (1${CMAKE_MATCH_6} - 100) \
     - (${CMAKE_MATCH_7}1) * ((1${CMAKE_MATCH_8} - 100) * 3600 + (1${CMAKE_MATCH_9} - 100) * 60)")
string(REGEX REPLACE "^([0-9])$" "0\\1" month ${month})
string(REGEX REPLACE "^([0-9])$" "0\\1" day ${day})
set(PLC_RELEASE_DATE "${year}-${month}-${day}")

# The placeholders a distributor replaces, each in one variable: the
# maintainer (the packages' field and the changelog's signature), the home
# page and the AppStream id (the window's desktop entry, metadata and MIME
# types are named by it, and the window tells it to the desktop).
# Whoever builds packages for others passes their own: -DPLC_MAINTAINER="Name <mail>".
set(PLC_MAINTAINER "Playlist converter maintainers <maintainers@playlist-converter.invalid>"
    CACHE STRING "Maintainer field of the Debian packages")
# Placeholders until the project has a domain of its own: the AppStream id is
# that domain reversed, and the screenshot is published beside the home page.
set(PLC_HOMEPAGE "https://playlist-converter.example.org"
    CACHE STRING "Home page named by the window's AppStream metadata")
set(PLC_APP_ID "org.example.playlist_converter"
    CACHE STRING "AppStream id of the window, and the name of its desktop entry")

# Compresses `source` as Debian keeps manual pages and changelogs; `output`
# is set to the compressed file, made in the current build folder.
function(plc_gzip source output)
  get_filename_component(name ${source} NAME)
  set(gz ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(
    OUTPUT ${gz}
    COMMAND gzip -9nc ${source} > ${gz}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(gzip-${name} ALL DEPENDS ${gz})
  set(${output} ${gz} PARENT_SCOPE)
endfunction()

# Two Debian packages from one build, as CPack components: `cli` for
# playlist-convert, which needs no Qt, and `window` for the window. The
# command line's install rules name no component.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME cli)

# cpack stamps the packages' files with SOURCE_DATE_EPOCH: the release's
# time unless the builder sets another.
function(plc_release_time)
  set(file ${CMAKE_BINARY_DIR}/CPackReleaseTime.cmake)
  file(WRITE ${file} "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${PLC_RELEASE_EPOCH})
endif()
")
  set(CPACK_PROJECT_CONFIG_FILE ${file} PARENT_SCOPE)
endfunction()

# The packages, made by `cpack` in the build folder; called once every
# install rule is known.
function(plc_packages)
  # For Windows: a ZIP and an installer (`cpack` in the build folder), each
  # with every program, whichever component it belongs to, a read-me of the
  # Windows steps alone and the licence, as plain text with CR LF.
  if(WIN32)
    configure_file(${PROJECT_SOURCE_DIR}/app/README-Windows.txt
                   ${CMAKE_BINARY_DIR}/windows/README.txt @ONLY NEWLINE_STYLE CRLF)
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/windows/LICENSE.txt
                   COPYONLY)
    file(READ ${CMAKE_BINARY_DIR}/windows/LICENSE.txt licence)
    # The window's panes are built in: their licence asks to go with them.
    if(PLC_SCINTILLA_LICENSE)
      file(READ ${PLC_SCINTILLA_LICENSE} panes)
      string(APPEND licence "\n\nThe window's panes are Scintilla ${PLC_SCINTILLA_VERSION}, "
             "under its own licence:\n\n${panes}")
    endif()
    string(REGEX REPLACE "\r?\n" "\r\n" licence "${licence}")
    file(WRITE ${CMAKE_BINARY_DIR}/windows/LICENSE.txt "${licence}")
    install(FILES ${CMAKE_BINARY_DIR}/windows/README.txt ${CMAKE_BINARY_DIR}/windows/LICENSE.txt
            DESTINATION .)
    set(CPACK_GENERATOR ZIP NSIS)
    set(CPACK_PACKAGE_NAME "playlist-converter")
    set(CPACK_PACKAGE_VENDOR "Playlist converter maintainers")
    set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
    set(CPACK_PACKAGE_FILE_NAME "playlist-converter-${PROJECT_VERSION}-windows-x86_64")
    set(CPACK_MONOLITHIC_INSTALL ON)
    set(CPACK_STRIP_FILES ON)
    # The installer's script is the project's own (cmake/nsis), per user.
    set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/nsis)
    set(CPACK_PACKAGE_INSTALL_DIRECTORY "Playlist converter")
    set(CPACK_NSIS_PACKAGE_NAME "Playlist converter")
    set(CPACK_NSIS_DISPLAY_NAME "Playlist converter")
    set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/app/playlist-converter.ico)
    set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_BINARY_DIR}/windows/LICENSE.txt)
    plc_release_time()
    include(CPack)
    return()
  endif()

  # Every package documents itself (the copyright file and the Debian
  # changelog) and carries the lintian tags that do not apply to it.
  set(components cli)
  set(packages playlist-convert)
  if(PLC_BUILD_UI)
    list(APPEND components window)
    list(APPEND packages playlist-converter)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/app/changelog.Debian
                 ${CMAKE_BINARY_DIR}/changelog/changelog.Debian @ONLY)
  plc_gzip(${CMAKE_BINARY_DIR}/changelog/changelog.Debian changelog)
  # The overrides of every package, then those of the component's own
  # (app/lintian-overrides.COMPONENT), each with its reason.
  file(READ ${PROJECT_SOURCE_DIR}/app/lintian-overrides commonOverrides)
  foreach(component package IN ZIP_LISTS components packages)
    install(FILES app/copyright ${changelog}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
    set(overrides "${commonOverrides}")
    set(own ${PROJECT_SOURCE_DIR}/app/lintian-overrides.${component})
    if(EXISTS ${own})
      file(READ ${own} ownOverrides)
      string(APPEND overrides "${ownOverrides}")
    endif()
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/lintian/${package} CONTENT "${overrides}" @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/lintian/${package}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component})
  endforeach()

  # A stripped program loses the compiler's .comment note too, as Debian's
  # own packages do; it runs after the programs' install rules.
  set(programs ${CMAKE_INSTALL_BINDIR}/playlist-convert)
  if(PLC_BUILD_UI)
    list(APPEND programs ${CMAKE_INSTALL_BINDIR}/Playlist-converter)
  endif()
  foreach(component program IN ZIP_LISTS components programs)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program}\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT ${component})
  endforeach()

  # `cpack -G DEB` in the build directory makes the Debian packages, one per
  # component; scripts/package.sh builds them with Debian's flags and checks them.
  set(CPACK_PACKAGE_NAME "playlist-converter")
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
  set(CPACK_DEBIAN_PACKAGE_RELEASE "${PLC_DEBIAN_REVISION}")
  set(CPACK_DEBIAN_PACKAGE_SOURCE "playlist-converter")
  set(CPACK_PACKAGE_CONTACT "${PLC_MAINTAINER}")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL ${components})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION "video")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  plc_release_time()
  # CPack puts the project's summary before each package's description unless
  # it is left at CPack's default; each description opens with its own synopsis.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")

  set(CPACK_DEBIAN_CLI_PACKAGE_NAME "playlist-convert")
  set(CPACK_DEBIAN_CLI_DESCRIPTION "command-line converter of TV channel lists between TXT, M3U and DPL
playlist-convert converts TV channel lists (live-stream lists) between a TXT
list of names and addresses, an extended M3U playlist and a DPL playlist. It
reads one list from a file or standard input and writes it to standard
output or a file, or converts many lists into a folder, reading and writing
as it goes, so lists of any size convert in little memory. An optional
extended reading takes the looser lists found on the web.

It converts by the same rules as the Playlist-converter window (package
playlist-converter), and needs no graphical libraries.")

  # The link check opens libcurl when it first runs, so the libraries'
  # dependencies do not name it (7.85 for CURLOPT_PROTOCOLS_STR).
  set(curl "libcurl4 (>= 7.85.0)")
  set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "${curl}")

  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME "playlist-converter")
  set(CPACK_DEBIAN_WINDOW_DESCRIPTION "desktop converter of TV channel lists between TXT, M3U and DPL
Playlist-converter is a Qt window that converts TV channel lists
(live-stream lists) between a TXT list of names and addresses, an extended
M3U playlist and a DPL playlist. A list is opened from a file, dropped or
pasted into the left pane; the result shows in the right pane and is saved
in the locale's character set, never leaving a file cut off. An optional
extended reading takes the looser lists found on the web. The window's
captions are in Chinese; Qt's menus and dialogs follow the user's language.

The same conversion for scripts is playlist-convert, in its own package.")
  # The window's captions are Chinese; without a CJK font they show as boxes.
  # The window runs nothing of the command line's package, so only suggests it.
  set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS
      "fonts-wqy-microhei | fonts-noto-cjk, qt6-qpa-plugins, qt6-translations-l10n, ${curl}")
  set(CPACK_DEBIAN_WINDOW_PACKAGE_SUGGESTS "playlist-convert")
  include(CPack)
endfunction()
