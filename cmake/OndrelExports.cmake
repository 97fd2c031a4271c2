# The plug-in binaries export their entry points only. Everything else stays inside: the standard library's template
# code is otherwise exported with default visibility, and a host that loads two plug-ins built against different
# libraries would bind one plug-in's calls to the other's copy.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    foreach(format VST3 LV2)
        string(TOLOWER ${format} map_name)
        set(map "${CMAKE_CURRENT_LIST_DIR}/${map_name}-exports.map")
        if(TARGET Ondrel_${format})
            target_link_options(Ondrel_${format} PRIVATE "LINKER:--version-script=${map}")
            set_property(TARGET Ondrel_${format} APPEND PROPERTY LINK_DEPENDS "${map}")
        endif()
    endforeach()
endif()
