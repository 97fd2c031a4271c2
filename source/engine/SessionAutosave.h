#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

// The standalone application's safety copy of its work, so a kill (or a crash, or a lost power cord) costs at most
// the last few seconds. Each running instance keeps one file, named by its process id, in a folder beside its
// settings; a clean quit deletes it, so a file whose process is gone was left by an unclean exit. The file is the
// settings file's own format (a "filterState" value holding the state blob), written whole to a temporary file that
// is then renamed over the last copy: a kill during the write leaves the previous copy intact.
// Message thread only.
class SessionAutosave
{
public:
    // How long the state must rest after a change before it is written, and how long a run of changes that never
    // rests may go unsaved.
    static constexpr double quietSeconds = 2.0;
    static constexpr double longestWaitSeconds = 10.0;

    SessionAutosave (const juce::File& folder, int processId);

    // Given the state now and then (about once a second, `nowSeconds` from any steady clock). The first call only
    // notes the state the instance started with, which is already kept elsewhere; the state is written once it
    // differs from the last one kept and then rests for quietSeconds, or after longestWaitSeconds of changes.
    // Returns true when it wrote.
    bool update (const juce::MemoryBlock& state, double nowSeconds);

    // Writes the state at once (after a restore: the restored work must not wait for the next change).
    bool saveNow (const juce::MemoryBlock& state);

    // A clean quit: the work is in the settings, the safety copy goes.
    void remove();

    juce::File getFile() const { return file; }

    // A copy left by an instance that is no longer running.
    struct Orphan
    {
        juce::File file;
        juce::MemoryBlock state;
        juce::Time savedAt;
    };

    // The copies in the folder whose process no longer runs, newest first. Files that are not such a copy (a
    // temporary file cut short by a kill, anything else) and copies that cannot be read are passed over and left
    // alone. `isRunning` tells whether a process id still runs.
    static std::vector<Orphan> findOrphans (const juce::File& folder, const std::function<bool (int)>& isRunning);

    // Whether a process of this id runs (or runs for another user, which counts as running: its file is not ours).
    static bool isProcessRunning (int processId);

    // The copy in one file, or nothing when it is not a readable copy.
    static std::optional<Orphan> read (const juce::File& file);

private:
    bool write (const juce::MemoryBlock& state);

    juce::File file;
    juce::MemoryBlock kept;       // the state last written, or the one the instance started with
    bool started = false;
    juce::MemoryBlock lastSeen;   // the state at the last update
    std::optional<double> changedAt;      // when the state last changed, while it differs from the one kept
    std::optional<double> firstUnsavedAt; // when it first differed from the one kept
    bool retryWrite = false;              // the last write failed
};
