// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings as the recorder writes them, made up by tests: the program and
// its version, the files the session started with, the events, and the end
// line with the digest of all before it.
#pragma once

#include "support/game_runner.h"

#include <string>

namespace test {

// A `file` line: the bytes whole, by their digest, or no file at all.
std::string carriedWhole(const std::string& name, const std::string& bytes);
std::string carriedByDigest(const std::string& name, const std::string& bytes);
std::string carriedNone(const std::string& name);

// program, start, mouse and joystick lines, fileLines, then body.
std::string recordingWithoutEnd(Game game, const std::string& version, const std::string& fileLines,
                                const std::string& body, const std::string& start = "12:00:00");
// The text with its end line.
std::string withEndLine(const std::string& text);
// The same, made by this build.
std::string recording(Game game, const std::string& fileLines, const std::string& body,
                      const std::string& start = "12:00:00");

// korvalinx's title picture as this build makes it (build/play/korvalin.ttl).
std::string ownTitlePicture();

// A korvalin.bst of ten places, the last with 6 s.
const std::string& tenPlaces();
// Events of korvalinx from its start: a run that lasts long enough for the
// table (the quit prompt holds it while its time counts), its end, the name
// " Jörg", the table shown from the menu, F10; shots run-start.png,
// menu.png and table.png.
const std::string& runToNameEntry();

}  // namespace test
