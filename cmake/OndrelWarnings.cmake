# JUCE's recommended warnings for Ondrel's own code; JUCE's module code keeps its own. With
# ONDREL_WARNINGS_AS_ERRORS (on in CI, see scripts/test.sh) a warning fails the build.
option(ONDREL_WARNINGS_AS_ERRORS "Treat warnings in Ondrel's own code as errors" OFF)

add_library(ondrel_warnings INTERFACE)
target_link_libraries(ondrel_warnings INTERFACE juce::juce_recommended_warning_flags)
if(ONDREL_WARNINGS_AS_ERRORS)
    target_compile_options(ondrel_warnings INTERFACE $<IF:$<CXX_COMPILER_ID:MSVC>,/WX,-Werror>)
endif()
