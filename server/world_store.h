// SPDX-License-Identifier: GPL-3.0-or-later
// The world table's records, on any database of the seam: recordings (kept
// whole, one per digest) and the runs their replays confirmed, each run
// once however many recordings of its session hold it.
#pragma once

#include "server/database.h"
#include "server/session_inputs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

// The schema this server makes and reads; a database of a later one (made by
// a newer server) is refused rather than changed.
inline constexpr int kSchemaVersion = 2;

// Makes the schema or brings it up to kSchemaVersion, in one transaction that
// several servers starting at once take in turn. Throws DatabaseError for a
// database of a newer schema.
void migrateSchema(Connection& connection);
// The schema version the database holds now (0 for an empty database).
int schemaVersion(Connection& connection);

struct ConfirmedRun {
    std::string nameCp437;  // as the table holds it
    int seconds = 0;
};

struct NewRecording {
    std::string digest;  // SHA-256 of the text, hex
    std::string game;
    std::string version;
    std::string text;
    int64_t sessionUs = 0;
    int64_t receivedAt = 0;  // Unix seconds
    std::vector<ConfirmedRun> runs;
};

struct StoredRun {
    int64_t id = 0;
    std::string game;
    std::string name;  // UTF-8, as the game shows it
    int seconds = 0;
    int64_t receivedAt = 0;
    bool hidden = false;
    std::string version;
    std::string digest;
};

struct StoredRecording {
    bool added = false;  // stored by this call, not found stored before
    std::vector<StoredRun> runs;
};

class WorldStore {
public:
    explicit WorldStore(Connection& connection) : db_(connection) {}

    // Stores the recording with its runs in one transaction, unless a
    // recording of the same digest is stored: then that one's runs. A run
    // that another recording of the same session holds (one begins with the
    // other's input, and the run is at the same place with the same name and
    // time) is that run, not another. Returns once the transaction is
    // committed.
    StoredRecording add(const NewRecording& recording);
    std::optional<StoredRecording> find(const std::string& digest);

    // The best visible runs of a game received at or after sinceUnix, best
    // first; ties in the order they were received.
    std::vector<StoredRun> table(const std::string& game, int64_t sinceUnix, int limit);
    // Place 1, 2, ... of a run among the visible runs of its game received
    // at or after sinceUnix, by the same rule.
    int64_t place(const StoredRun& run, int64_t sinceUnix);
    std::optional<StoredRun> run(int64_t id);
    // The recording of a run; none for a hidden run.
    std::optional<std::string> recordingOf(int64_t runId);
    // False when there is no such run.
    bool setHidden(int64_t runId, bool hidden);

private:
    std::vector<StoredRun> runsOf(int64_t recordingId);
    // The runs, in order, of another recording of the session of text:
    // one whose input text begins with, or one that begins with the input
    // of text (none where there is no such recording).
    struct SessionRun {
        int64_t id;
        std::string nameCp437;
        int seconds;
    };
    std::vector<SessionRun> runsOfSession(const std::string& game, const std::string& text,
                                          const SessionInputs& inputs, int64_t recordingId);

    Connection& db_;
};

// The name as the game shows it: code page 437 decoded to UTF-8, the blanks
// at its end left out.
std::string shownName(const std::string& nameCp437);

}  // namespace server
