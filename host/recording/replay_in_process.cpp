// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/recording/replay_in_process.h"

#include "host/backend.h"
#include "host/headless/headless_backend.h"
#include "host/pc/machine.h"
#include "host/recording/recording_checks.h"

#include <strings.h>

namespace host {

namespace {

// The data file an output of the script would name in the current folder,
// in any case of letters (as a headless run refuses it), or null.
const char* dataFileNamedBy(const std::string& path, const char* const* dataFiles) {
    // Only leading "./" pairs are stripped, so "././X" is compared as "X", while "../X" and
    // "sub/X" keep their slash and are turned away below.
    std::string_view name = path;
    while (name.substr(0, 2) == "./") name.remove_prefix(2);
    if (name.find('/') != std::string_view::npos) return nullptr;
    // The list ends at a null entry, and a null list counts as empty.
    for (const char* const* data = dataFiles; data != nullptr && *data != nullptr; ++data)
        if (strcasecmp(std::string(name).c_str(), *data) == 0) return *data;
    return nullptr;
}

// The script's outputs, which may name no data file.
bool outputsSpareTheData(const Script& script, const ProgramInfo& program, std::string& error) {
    // Every output is gathered with the words its error will use, so one loop can check them all;
    // the first clash ends the check.
    std::vector<std::pair<const char*, std::string>> outputs{{"the tone log", script.toneLogPath}};
    for (const ScriptEvent& event : script.events)
        if (event.kind == EventKind::Shot || event.kind == EventKind::Cells)
            outputs.emplace_back(event.kind == EventKind::Shot ? "the shot" : "the cell dump", script.text(event));
    for (const auto& [what, path] : outputs) {
        if (const char* data = dataFileNamedBy(path, program.dataFiles)) {
            error = std::string(what) + " " + path + " would overwrite " + data + ", which the game reads";
            return false;
        }
    }
    return true;
}

}  // namespace

ReplayResult replayRecording(const std::string& scriptText, const ProgramInfo& program, void (*gameMain)(),
                             const ReplayOptions& options) {
    // The status starts at 2, so the early returns below report a broken or refused script without
    // setting it.
    ReplayResult result;
    Script script;
    std::string error;
    // The order matters: the output check reads the paths and events that parsing fills in, and is
    // skipped when parsing fails.
    if (!parseScript(scriptText, script, error, ScriptRules{program.name, program.dataFiles}) ||
        !outputsSpareTheData(script, program, error)) {
        result.messages.push_back(error);
        return result;
    }
    const std::string shown = "the recording";
    MemoryFolder folder(true);
    // The notes and the seeding need the script whole, so both come before it is moved into the
    // backend.
    std::vector<RecordingNote> notes = recordingNotes(script, shown);
    seedMemoryFolder(script, shown, program.builtInFiles, folder, notes);
    for (const RecordingNote& note : notes) {
        result.messages.push_back(note.said(options.strict));
        // A strict replay stops at the first note, still with status 2 and before the game starts;
        // otherwise all the notes are passed on and the run continues.
        if (options.strict) return result;
    }

    // The folder is a local, so both returns below first take its pointer back.
    useMemoryFolder(&folder);
    resetMachine();
    std::unique_ptr<HeadlessBackend> backend = HeadlessBackend::create(std::move(script), "", error);
    if (!backend) {
        useMemoryFolder(nullptr);
        result.messages.push_back(error);
        result.exitStatus = 1;
        return result;
    }
    // This 0 stands when gameMain returns by itself; a ProgramEnd replaces it with its own status.
    result.exitStatus = 0;
    installBackend(backend.get());
    try {
        gameMain();
    } catch (const ProgramEnd& end) {
        result.exitStatus = end.exitStatus;
        if (!end.message.empty()) result.messages.push_back(end.message);
    }
    // Reached after a plain return and after a ProgramEnd alike, while the backend is still
    // installed.
    backend->programEnded();
    installBackend(nullptr);
    if (!backend->closeLogs(error)) {
        if (!error.empty()) result.messages.push_back(error);
        // A log that fails to close turns 0 into 1 but leaves a status the game itself ended with.
        if (result.exitStatus == 0) result.exitStatus = 1;
    }
    useMemoryFolder(nullptr);
    result.endTimeUs = backend->virtualTimeUs();
    result.finalFiles = folder.files();
    result.saves = folder.saves();
    if (options.keepOutputs) result.outputs = folder.outputs();
    return result;
}

}  // namespace host
