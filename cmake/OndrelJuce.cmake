# Finds JUCE: a source tree given in ONDREL_JUCE_DIR, else the installed package.
if(ONDREL_JUCE_DIR)
    add_subdirectory("${ONDREL_JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
    # JUCE's project() sets its version in JUCE's own directory scope only.
    get_directory_property(JUCE_VERSION DIRECTORY "${ONDREL_JUCE_DIR}" DEFINITION JUCE_VERSION)
else()
    # The installed package accepts only an exact version request, so ask for none.
    find_package(JUCE CONFIG REQUIRED)
endif()

if(NOT JUCE_VERSION)
    message(FATAL_ERROR "Ondrel: the JUCE found has no version")
endif()
message(STATUS "Ondrel: building against JUCE ${JUCE_VERSION}")
if(JUCE_VERSION VERSION_LESS 7.0.5)
    message(FATAL_ERROR "Ondrel needs JUCE 7.0.5 or later")
endif()

# JUCE 8 has no splash screen and ignores the switch; earlier versions need it off.
set(ONDREL_JUCE_SPLASH_SCREEN_OFF "")
if(JUCE_VERSION VERSION_LESS 8)
    set(ONDREL_JUCE_SPLASH_SCREEN_OFF JUCE_DISPLAY_SPLASH_SCREEN=0)
endif()

# Distribution builds of JUCE link no bundled codecs; the image and audio-format code still needs them.
set(ONDREL_CODEC_LIBS "")
if(NOT ONDREL_JUCE_DIR)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(ONDREL_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
    set(ONDREL_CODEC_LIBS PkgConfig::ONDREL_CODECS)
endif()
