// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/run_desk.h"

#include "server/digest.h"
#include "server/games.h"
#include "server/replay_job.h"
#include "server/world_page.h"

#include <chrono>
#include <cstdio>

namespace server {

namespace {

// Takes a submitted recording through its checks, a replay and the store, and turns what comes of
// it into an HTTP status with a JSON body. submit looks the recording up by its SHA-256 digest
// first, and one that is stored already is answered without a replay. A new one is replayed, its
// runs are compared with the claim, and only then is it stored. Both paths end in answerFor, so
// both get the same form of answer. No database connection is held while a replay runs.
int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Shortens its own copy, so the claim keeps its blanks for the text of a refusal. Blanks in front
// stay: " ANN  " becomes " ANN".
std::string trimmedEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// Whole seconds, the fraction dropped: 30000000 gives "30", 1999999 gives "1".
std::string seconds(int64_t us) { return std::to_string(us / 1000000); }

// The run a claim names: the best of those that fit it (any run fits no
// claim). Null when none does.
const StoredRun* claimedRun(const std::vector<StoredRun>& runs, const Submission& submission) {
    // Points into runs, so the result is good only while that vector lives unchanged.
    const StoredRun* chosen = nullptr;
    for (const StoredRun& run : runs) {
        const bool nameFits = !submission.claimedName || trimmedEnd(*submission.claimedName) == run.name;
        const bool secondsFit = !submission.claimedSeconds || *submission.claimedSeconds == run.seconds;
        // Name and seconds must fit the same run. More seconds is better, and the strict
        // comparison keeps the first of equals: of 90, 120 and 120 s with no claim, the first 120
        // is chosen.
        if (nameFits && secondsFit && (!chosen || run.seconds > chosen->seconds)) chosen = &run;
    }
    return chosen;
}

Answer claimRefused(const std::vector<StoredRun>& runs, const Submission& submission) {
    std::string given = "the replay gives";
    for (size_t i = 0; i < runs.size(); ++i)
        given += std::string(i == 0 ? " " : ", ") + "\"" + runs[i].name + "\" " + std::to_string(runs[i].seconds) + " s";
    std::string claim = "the claimed run";
    if (submission.claimedName) claim += " \"" + *submission.claimedName + "\"";
    if (submission.claimedSeconds) claim += " of " + std::to_string(*submission.claimedSeconds) + " s";
    return refusal(422, claim + " is not one the recording replays to: " + given);
}

}  // namespace

// The inner braces make a JSON object of one pair. The 0 is retryAfterSeconds, which submit sets
// afterwards on its 503 answers.
Answer refusal(int status, const std::string& reason) { return Answer{status, {{"error", reason}}, 0}; }

std::string recordingPath(int64_t runId) { return "/api/v1/runs/" + std::to_string(runId) + "/recording"; }

std::string watchUrl(const StoredRun& run, const ServerConfig& config) {
    std::string base = config.webUrl;
    // With webUrl "/web", the game "g" and run 7 this gives "/web/g.html?replay=" and then the
    // encoded address of the recording. It is encoded because it stands as a value in a query.
    if (!base.empty() && base.back() != '/') base += '/';
    if (base.empty()) base = "/";
    return base + run.game + ".html?replay=" + urlEncoded(config.publicUrl + recordingPath(run.id));
}

nlohmann::json runJson(const StoredRun& run, const ServerConfig& config) {
    return {{"id", run.id},
            {"game", run.game},
            {"name", run.name},
            {"seconds", run.seconds},
            {"time", shownTime(run.seconds)},
            {"received", run.receivedAt},
            {"date", shownDate(run.receivedAt)},
            {"version", run.version},
            {"url", "/api/v1/runs/" + std::to_string(run.id)},
            {"recording", recordingPath(run.id)},
            {"watch", watchUrl(run, config)}};
}

Answer RunDesk::answerFor(const std::string& digest, const StoredRecording& stored, const Submission& submission,
                          WorldStore& store, const nlohmann::json& replay) {
    // Comes before the claim is looked at: one hidden run refuses the whole recording, even when
    // the claim names another run of it.
    for (const StoredRun& run : stored.runs)
        if (run.hidden) return refusal(422, "a moderator has hidden a run of this recording");
    // The claim, where one is made, must be a run the replay gives.
    const StoredRun* chosen = claimedRun(stored.runs, submission);
    // A new recording has passed this test in submit already; for one found by its digest this is
    // the only test of the claim.
    if (!chosen) return claimRefused(stored.runs, submission);
    Answer answer;
    answer.status = stored.added ? 201 : 200;
    nlohmann::json runs = nlohmann::json::array();
    nlohmann::json best;
    for (const StoredRun& run : stored.runs) {
        nlohmann::json shown = runJson(run, config_);
        shown["place"] = store.place(run, 0);
        // Compares addresses, not values, so two runs with the same name and seconds are still
        // told apart. The loop must go by reference over the same vector that claimedRun searched;
        // with copies no run would match and best would stay empty.
        if (&run == chosen) best = shown;
        runs.push_back(shown);
    }
    answer.body = {{"recording", digest},
                   {"new", stored.added},
                   {"seconds", chosen->seconds},
                   {"place", best["place"]},
                   {"run", best},
                   {"runs", runs}};
    // Null for a recording that was stored before, as nothing was replayed for it.
    if (!replay.is_null()) answer.body["replay"] = replay;
    return answer;
}

Answer RunDesk::submit(std::string_view contentType, std::string_view body) {
    Submission submission;
    Refusal refused;
    if (!parseSubmission(contentType, body, config_.submission, submission, refused))
        return refusal(refused.status, refused.reason);
    RecordingFacts facts;
    if (!checkRecording(submission.recording, config_.submission, facts, refused))
        return refusal(refused.status, refused.reason);
    if (facts.version != KL_VERSION)
        return refusal(422, "the run was recorded by " + facts.program + " " + facts.version +
                                "; this server checks runs of version " + KL_VERSION);
    // Covers the recording's bytes but not the claim, so the same recording sent with another
    // claim is still found.
    const std::string digest = sha256Hex(submission.recording);
    {
        // The block gives the connection back before the replay, which with the default limits can
        // wait 30 s for a worker and then run for 30 s.
        ConnectionPool::Lease connection = connections_.borrow();
        WorldStore store(*connection);
        if (std::optional<StoredRecording> stored = store.find(digest))
            return answerFor(digest, *stored, submission, store, nullptr);
    }

    const ReplayOutcome outcome = replays_.run(replayRequest(facts.program, submission.recording));
    const ReplayLimits& limits = replays_.limits();
    switch (outcome.ending) {
    case ReplayOutcome::Ending::Answered:
        break;
    case ReplayOutcome::Ending::Busy: {
        Answer busy = refusal(503, "every replay worker is busy; send the run again later");
        busy.retryAfterSeconds = 30;
        return busy;
    }
    case ReplayOutcome::Ending::Unavailable: {
        Answer gone = refusal(503, "the replay workers are not running");
        gone.retryAfterSeconds = 60;
        return gone;
    }
    case ReplayOutcome::Ending::OutOfCpu:
        return refusal(422, "the replay took more than " + std::to_string(limits.cpuSeconds) + " s of CPU time");
    case ReplayOutcome::Ending::OutOfTime:
        // Widened before the multiplication: the longest wall time the options allow, 3600000 ms,
        // is 3600000000 us, too much for a 32-bit int.
        return refusal(422, "the replay took longer than " + seconds(int64_t{limits.wallMs} * 1000) + " s");
    case ReplayOutcome::Ending::Crashed:
        std::fprintf(stderr, "korvalinx-server: a replay ended without an answer (%s %d)\n",
                     outcome.signal ? "signal" : "status", outcome.signal ? outcome.signal : outcome.exitStatus);
        return refusal(422, "the recording could not be replayed (its replay ended without an answer)");
    }
    ReplayAnswer replay;
    // An answer that cannot be read is the server's trouble, hence 500; a recording that does not
    // play is the sender's, hence 422.
    if (!readReplayAnswer(outcome.answer, replay)) return refusal(500, "the replay worker's answer cannot be read");
    if (!replay.played) return refusal(422, "the recording does not replay: " + replay.reason);
    if (replay.runs.empty())
        return refusal(422, "the session confirmed no name: no run of it was saved to the table");

    NewRecording recording{digest, facts.program, facts.version, submission.recording, facts.sessionUs, unixNow(),
                           replay.runs};
    // A claim the replay does not give is refused before anything is stored.
    std::vector<StoredRun> found;
    // Only the name and the seconds are filled in, as claimedRun and claimRefused read nothing
    // else. The name goes through shownName first, because the replay gives it in code page 437.
    for (const ConfirmedRun& run : replay.runs) {
        StoredRun shown;
        shown.name = shownName(run.nameCp437);
        shown.seconds = run.seconds;
        found.push_back(shown);
    }
    if (!claimedRun(found, submission)) return claimRefused(found, submission);
    ConnectionPool::Lease connection = connections_.borrow();
    WorldStore store(*connection);
    // Another request may have stored the same recording during this replay, so answerFor chooses
    // between 201 and 200 by stored.added.
    const StoredRecording stored = store.add(recording);
    return answerFor(digest, stored, submission, store,
                     {{"cpuUs", outcome.cpuUs}, {"wallUs", outcome.wallUs}, {"sessionUs", facts.sessionUs}});
}

}  // namespace server
