// SPDX-License-Identifier: GPL-3.0-or-later
// The world table as a page, drawn by the server: both games, the periods,
// each run with its name, time, date and a link that watches it in the web
// edition. Every text is escaped; the page runs no script and loads nothing
// but its own style sheet (see kWorldPagePolicy).
#pragma once

#include "server/games.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct Period {
    const char* name;   // as the query gives it
    const char* title;  // as the page shows it
    int64_t seconds;    // how far back it reaches; 0: all time
};
const std::vector<Period>& allPeriods();
const Period* findPeriod(std::string_view name);

struct PageRow {
    int64_t place = 0;
    std::string name;  // UTF-8
    int seconds = 0;
    int64_t receivedAt = 0;
    std::string watchUrl;
};

std::string worldPage(const GameRules& game, const Period& period, const std::vector<PageRow>& rows);

// The content security policy of the page: its own style sheet and links.
inline constexpr const char* kWorldPagePolicy =
    "default-src 'none'; style-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";
extern const char* const kWorldStyleSheet;

std::string htmlEscaped(std::string_view text);
std::string urlEncoded(std::string_view text);
// 95 -> "1:35", as the games' tables show a time.
std::string shownTime(int seconds);
// The day of a Unix time, in UTC: "2026-12-24".
std::string shownDate(int64_t unixSeconds);

}  // namespace server
