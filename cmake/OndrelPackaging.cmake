# What a desktop needs around the programs and plug-ins, installed by `cmake --install` with them, and the Debian
# package of all of it: `cpack -G DEB` in the build folder (scripts/package.sh does the whole job).
#
# Made at build time: the manual page of ondrel-render from its --help (help2man), the PNG icons from the SVG
# drawings (rsvg-convert) and the Debian changelog from CHANGELOG.md (python3). Without those tools the build leaves
# them out and says so; scripts/install-deps.sh installs them.

set(ONDREL_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(ONDREL_PACKAGING_OUT "${PROJECT_BINARY_DIR}/packaging")
set(ONDREL_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/ondrel")

find_program(ONDREL_HELP2MAN help2man)
find_program(ONDREL_RSVG_CONVERT rsvg-convert)
find_program(ONDREL_GZIP gzip)
find_program(ONDREL_PYTHON3 python3)

set(ondrel_missing_tools "")
foreach(tool HELP2MAN RSVG_CONVERT GZIP PYTHON3)
    if(NOT ONDREL_${tool})
        string(TOLOWER "${tool}" name)
        string(REPLACE "_" "-" name "${name}")
        list(APPEND ondrel_missing_tools ${name})
    endif()
endforeach()
if(ondrel_missing_tools)
    message(WARNING "Ondrel: without ${ondrel_missing_tools} there are no manual pages, icons or changelog to "
                    "install and no package for cpack to build; scripts/install-deps.sh installs them")
    return()
endif()

# Dated by the build (or SOURCE_DATE_EPOCH), as help2man dates its page.
string(TIMESTAMP ONDREL_MAN_DATE "%B %Y" UTC)
configure_file("${ONDREL_PACKAGING_DIR}/ondrel.1.in" "${ONDREL_PACKAGING_OUT}/ondrel.1" @ONLY)

# gzip -n: no name or time stamp inside, so the same input gives the same file.
set(ondrel_packaging_files "")
function(ondrel_gzip input output)
    add_custom_command(OUTPUT "${output}"
        COMMAND "${ONDREL_GZIP}" -9 -n -c "${input}" > "${output}"
        DEPENDS "${input}"
        VERBATIM)
    set(ondrel_packaging_files ${ondrel_packaging_files} "${output}" PARENT_SCOPE)
endfunction()

add_custom_command(OUTPUT "${ONDREL_PACKAGING_OUT}/ondrel-render.1"
    COMMAND "${ONDREL_HELP2MAN}" --no-info --section=1 --include "${ONDREL_PACKAGING_DIR}/ondrel-render.h2m"
            --output "${ONDREL_PACKAGING_OUT}/ondrel-render.1" "$<TARGET_FILE:ondrel-render>"
    DEPENDS ondrel-render "${ONDREL_PACKAGING_DIR}/ondrel-render.h2m"
    VERBATIM)
ondrel_gzip("${ONDREL_PACKAGING_OUT}/ondrel-render.1" "${ONDREL_PACKAGING_OUT}/ondrel-render.1.gz")
ondrel_gzip("${ONDREL_PACKAGING_OUT}/ondrel.1" "${ONDREL_PACKAGING_OUT}/ondrel.1.gz")

set(ONDREL_PACKAGE_MAINTAINER "The Ondrel developers <ondrel@ondrel.invalid>")
add_custom_command(OUTPUT "${ONDREL_PACKAGING_OUT}/changelog"
    COMMAND "${ONDREL_PYTHON3}" "${PROJECT_SOURCE_DIR}/scripts/debian-changelog.py" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
            ondrel "${PROJECT_VERSION}" "${ONDREL_PACKAGE_MAINTAINER}" "${ONDREL_PACKAGING_OUT}/changelog"
    DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_SOURCE_DIR}/scripts/debian-changelog.py"
    VERBATIM)
ondrel_gzip("${ONDREL_PACKAGING_OUT}/changelog" "${ONDREL_PACKAGING_OUT}/changelog.gz")
ondrel_gzip("${PROJECT_SOURCE_DIR}/README.md" "${ONDREL_PACKAGING_OUT}/README.md.gz")

# The small sizes come from a drawing of their own, which keeps the saw wave readable at 16 pixels.
set(ONDREL_ICON_SIZES 16 22 24 32 48 64 128 256 512)
foreach(size IN LISTS ONDREL_ICON_SIZES)
    set(drawing "${ONDREL_PACKAGING_DIR}/ondrel.svg")
    if(size LESS 32)
        set(drawing "${ONDREL_PACKAGING_DIR}/ondrel-small.svg")
    endif()
    set(png "${ONDREL_PACKAGING_OUT}/icons/${size}x${size}/ondrel.png")
    add_custom_command(OUTPUT "${png}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${ONDREL_PACKAGING_OUT}/icons/${size}x${size}"
        COMMAND "${ONDREL_RSVG_CONVERT}" --width ${size} --height ${size} --output "${png}" "${drawing}"
        DEPENDS "${drawing}"
        VERBATIM)
    list(APPEND ondrel_packaging_files "${png}")
    install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

add_custom_target(ondrel_packaging_files ALL DEPENDS ${ondrel_packaging_files})

install(FILES "${ONDREL_PACKAGING_DIR}/ondrel.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
# A preset shows the instrument's icon in file managers.
install(FILES "${ONDREL_PACKAGING_DIR}/ondrel.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes"
        RENAME application-x-ondrel-preset.svg)
install(FILES "${ONDREL_PACKAGING_DIR}/ondrel.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${ONDREL_PACKAGING_DIR}/ondrel.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages")
install(FILES "${ONDREL_PACKAGING_OUT}/ondrel.1.gz" "${ONDREL_PACKAGING_OUT}/ondrel-render.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${ONDREL_PACKAGING_DIR}/copyright" "${ONDREL_PACKAGING_OUT}/changelog.gz"
              "${ONDREL_PACKAGING_OUT}/README.md.gz"
        DESTINATION "${ONDREL_DOC_DIR}")

# The application and the plug-in bundles are installed as files, which `--strip` (and CPack) would not touch;
# ondrel-render loses the compiler's notes as well.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        file(GLOB_RECURSE plugins \"\${root}/lib/vst3/Ondrel.vst3/*.so\" \"\${root}/lib/lv2/Ondrel.lv2/*.so\")
        foreach(binary \"\${root}/${CMAKE_INSTALL_BINDIR}/ondrel\" \"\${root}/${CMAKE_INSTALL_BINDIR}/ondrel-render\"
                       \${plugins})
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                                    --remove-section=.note \"\${binary}\" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ondrel)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Ondrel developers")
set(CPACK_PACKAGE_CONTACT "${ONDREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# CPack indents the lines after the summary and turns the empty one into the paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "groovebox: bass-line synthesizer, drum machine and mixer
Ondrel is a groovebox in one window: a monophonic bass-line synthesizer with a
resonant ladder filter, accents and slides on a 16-step sequencer, sixteen
synthesized drum voices on an 11-row step grid, one clock with tempo, swing
and host sync, and an eight-strip mixer with reverb and tempo-synced delay
sends into a look-ahead limiter. It plays from MIDI too and keeps the work in
preset files (*.ondrel).

This package holds the standalone application (ALSA or JACK), the VST3 and
LV2 plug-ins, and ondrel-render, which renders to WAV files without an audio
device.")
# The libraries the binaries link are found by dpkg-shlibdeps; the framework opens the X11 ones, and JACK when
# it is there, at run time. A font for the window's text comes with fontconfig's configuration, which it reads.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libx11-6, libxext6, libxrandr2, libxinerama1, libxcursor1, libxrender1, fontconfig-config")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack0")
include(CPack)
