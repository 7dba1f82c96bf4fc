// SPDX-License-Identifier: GPL-3.0-or-later
// The functions of the page's own JavaScript library (library_korvalinx.js)
// that the back end calls. Those marked "sleeps" give the browser control
// until they return (Asyncify unwinds the program's stack meanwhile).
#pragma once

#include <cstdint>

extern "C" {

// Lets the page run once. Sleeps.
void kl_yield(void);
// Sleeps until the wall clock (emscripten_get_now() in whole microseconds)
// has reached wallUs.
void kl_sleep_until_us(double wallUs);
// Sleeps until kl_wake is called or the wall clock has reached wallUs.
void kl_wait_events_until_us(double wallUs);
// Ends a sleep of kl_wait_events_until_us soon after (not at once: it is called
// while the program runs, from an event).
void kl_wake(void);

// Stores the current folder in the page's storage. Sleeps. Returns 1 when
// stored; else 0 with a reason in error (and the folder as stored before).
int kl_commit_files(char* error, int errorSize);
// Takes the lock that every tab of the site shares for its stored files
// (waiting a few seconds at most) and reads the stored files into the
// current folder again. Sleeps. Returns 1 when held; else 0 with a reason
// in error.
int kl_lock_files(char* error, int errorSize);
// Lets go of that lock.
void kl_unlock_files(void);

// The game steers by the mouse now (1), or has stopped reading it (0).
void kl_mouse_steering(int steering);
// The same for any steering device: the mouse, the SHIFT keys, the stick.
void kl_steering(int steering);
// The game has asked for a tone (whether or not the page may sound yet).
void kl_tone_heard(int frequencyHz, int durationUnits);

// The program has ended.
void kl_program_finished(int exitStatus);

// The session's recording is in the page's memory at path (UTF-8), whole
// as of now; whole: the session has ended. An empty path: it could not be
// kept (the reason went to standard error).
void kl_recording_kept(const char* path, int whole);
// How a watched replay stands: paused, fast-forwarding, ended (its last
// picture shows), and how far it is of how long it lasts, in machine
// milliseconds.
void kl_replay_state(int paused, int fast, int ended, double atMs, double lengthMs);

// The picture: the shown canvas is canvasWidth x canvasHeight device
// pixels, at CSS pixel cssX, cssY of the stage (the canvas is cleared).
void kl_video_layout(int cssX, int cssY, int canvasWidth, int canvasHeight);
// The program shows its picture: the page copies the rectangles that
// copies lists (a count, then x, y, width, height of each) from pixels (the
// canvas's RGBA, row by row) into the canvas at its next frame, or at once
// (now: the program's last picture), and then sets the count to 0. Both
// stay where they are until the next call.
void kl_video_show(const uint8_t* pixels, int32_t* copies, int now);

// Sound: whether the browser has an audio output (it is opened at the
// player's first click or key press), its sample rate (0 until opened), its
// clock in seconds (-1 while sound may not play), and samples to play from
// startSeconds on.
int kl_audio_open(void);
double kl_audio_rate(void);
double kl_audio_time(void);
void kl_audio_play(const float* samples, int frames, double startSeconds);
void kl_audio_stand_still(int still);
}
