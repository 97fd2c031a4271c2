# Run as a script (cmake -DPRESETS_DIR=... -DOUTPUT=... -P EmbedPresets.cmake): writes a C++ file that holds every
# presets/<Style>/<Name>.ondrel byte for byte, so each plug-in format and tool carries the factory library without
# installing anything. Styles and names come from the folders and the file names.
file(GLOB preset_files RELATIVE "${PRESETS_DIR}" "${PRESETS_DIR}/*/*.ondrel")
list(SORT preset_files)

set(text "// Written by cmake/EmbedPresets.cmake from the files in presets/; do not edit.\n\n")
string(APPEND text "#include \"engine/FactoryPresetData.h\"\n\n")
string(APPEND text "namespace\n{\n")

set(table "")
set(index 0)
foreach(relative IN LISTS preset_files)
    get_filename_component(style "${relative}" DIRECTORY)
    get_filename_component(name "${relative}" NAME_WLE)
    foreach(field style name)
        if("${${field}}" MATCHES "[\"\\\\]")
            message(FATAL_ERROR "${relative}: quotes and backslashes cannot be part of a preset's ${field}")
        endif()
    endforeach()

    # As bytes, so the text arrives exactly as written, line ends and all.
    file(READ "${PRESETS_DIR}/${relative}" content HEX)
    string(LENGTH "${content}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
    string(APPEND text "const unsigned char text${index}[] = { ${bytes} 0 };\n")
    string(APPEND table "    { \"${style}\", \"${name}\", reinterpret_cast<const char*> (text${index}), ${size} },\n")
    math(EXPR index "${index} + 1")
endforeach()

string(APPEND text "} // namespace\n\n")
if(index EQUAL 0)
    string(APPEND text "const FactoryPresetData* const factoryPresetData = nullptr;\n")
else()
    string(APPEND text "const FactoryPresetData factoryPresetTable[] = {\n${table}};\n")
    string(APPEND text "const FactoryPresetData* const factoryPresetData = factoryPresetTable;\n")
endif()
string(APPEND text "const int numFactoryPresetData = ${index};\n")

# Only a changed file is rewritten, so an unchanged library compiles nothing again.
set(previous "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
