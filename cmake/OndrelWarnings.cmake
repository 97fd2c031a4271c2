# JUCE's recommended warnings for Ondrel's own code; JUCE's module code keeps its own. With
# ONDREL_WARNINGS_AS_ERRORS (on in CI, see scripts/test.sh) a warning fails the build.
option(ONDREL_WARNINGS_AS_ERRORS "Treat warnings in Ondrel's own code as errors" OFF)

# Our own changes to JUCE's list, in a library of their own so that they come after it on the command line.
# Newer JUCE versions recommend -Wfloat-equal; the DSP compares floats exactly on purpose (a settled smoother, exact
# silence, a value that has not moved), so that one stays off whichever JUCE the build uses.
add_library(ondrel_warning_choices INTERFACE)
target_compile_options(ondrel_warning_choices INTERFACE $<$<NOT:$<CXX_COMPILER_ID:MSVC>>:-Wno-float-equal>)
if(ONDREL_WARNINGS_AS_ERRORS)
    target_compile_options(ondrel_warning_choices INTERFACE $<IF:$<CXX_COMPILER_ID:MSVC>,/WX,-Werror>)
endif()

add_library(ondrel_warnings INTERFACE)
target_link_libraries(ondrel_warnings INTERFACE juce::juce_recommended_warning_flags ondrel_warning_choices)
