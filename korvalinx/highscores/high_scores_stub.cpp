/*
 * Leaves every high-score operation without effect; saving still reports success.
 */
#include "highscores/high_scores.h"

HighScoreTable highScores;

void loadHighScores() {}
bool saveHighScores() { return true; }
void showHighScores(int16_t) {}
void enterHighScore(int16_t) {}
