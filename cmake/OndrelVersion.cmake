# The instrument has one version number, the project's (top CMakeLists.txt). The plug-in formats get it through
# juce_add_plugin, the package through CPack, and our own code through OndrelVersion::text, defined in a source
# file made here: the state document's writer, ondrel-render --version and the standalone application's About box.
set(ONDREL_VERSION_SOURCE "${PROJECT_BINARY_DIR}/generated/OndrelVersion.cpp")
configure_file("${CMAKE_CURRENT_LIST_DIR}/OndrelVersion.cpp.in" "${ONDREL_VERSION_SOURCE}" @ONLY)
