// SPDX-License-Identifier: GPL-3.0-or-later
// The ball and the falling square, drawn straight into the frame buffer.
#pragma once

void drawBall();
void stepSquare();
