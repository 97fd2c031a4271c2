#pragma once

// What a desktop host sets up before it loads a plug-in with an editor: Xlib in thread-safe mode, an X error handler
// that reports instead of ending the process (Xlib's default ends it), and the window-manager atoms a desktop session
// always has (a bare Xvfb has none, and JUCE's windows expect them). Call first thing in main; harmless without X.
void prepareDesktopSession();
