// SPDX-License-Identifier: GPL-3.0-or-later
// The functions the back end imports from the page (see page_imports.h).
// They work on the state that runtime.js keeps in KL.
mergeInto(LibraryManager.library, {
  kl_yield: function() {
    return Asyncify.handleSleep(function(wakeUp) { KL.post(wakeUp); });
  },

  kl_sleep_until_us: function(wallUs) {
    return Asyncify.handleSleep(function(wakeUp) { KL.until(wallUs, wakeUp); });
  },

  kl_wait_events_until_us: function(wallUs) {
    return Asyncify.handleSleep(function(wakeUp) { KL.untilEvent(wallUs, wakeUp); });
  },

  kl_wake: function() { KL.wake(); },

  kl_commit_files: function(error, errorSize) {
    return Asyncify.handleSleep(function(wakeUp) {
      KL.commitFiles().then(function() {
        if (Module.klOnStored) Module.klOnStored();
        wakeUp(1);
      }, function(reason) {
        stringToUTF8(String(reason), error, errorSize);
        wakeUp(0);
      });
    });
  },

  kl_lock_files: function(error, errorSize) {
    return Asyncify.handleSleep(function(wakeUp) {
      KL.lockFiles().then(function() { wakeUp(1); }, function(reason) {
        stringToUTF8(String(reason), error, errorSize);
        wakeUp(0);
      });
    });
  },

  kl_unlock_files: function() { KL.unlockFiles(); },

  kl_program_finished: function(status) { KL.programFinished(status); },
  kl_recording_kept: function(path, whole) {
    if (Module.klOnRecording) Module.klOnRecording(UTF8ToString(path), !!whole);
  },
  kl_replay_state: function(paused, fast, ended, atMs, lengthMs) {
    if (Module.klOnReplay) Module.klOnReplay({paused: !!paused, fast: !!fast, ended: !!ended, atMs: atMs, lengthMs: lengthMs});
  },
  kl_mouse_steering: function(steering) { KL.mouseSteering(steering); },
  kl_steering: function(steering) { KL.deviceSteering(steering); },
  kl_tone_heard: function(frequencyHz, durationUnits) {
    if (Module.klOnTone) Module.klOnTone(frequencyHz, durationUnits);
  },

  kl_video_layout: function(x, y, width, height) { KL.videoLayout(x, y, width, height); },
  kl_video_show: function(pixels, copies, now) { KL.videoShow(pixels, copies, now); },

  kl_audio_open: function() { return KL.audioOpen(); },
  kl_audio_rate: function() { return KL.audioRate(); },
  kl_audio_time: function() { return KL.audioTime(); },
  kl_audio_play: function(samples, frames, startSeconds) { KL.audioPlay(samples, frames, startSeconds); },
  kl_audio_stand_still: function(still) { KL.audioStandStill(still); },
});
