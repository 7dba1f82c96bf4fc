// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/world_page.h"

#include <ctime>

namespace server {

// Built once and never changed, so pointers and references to its elements stay valid while the
// program runs; findPeriod and worldPage rely on that. The order here is the order of the tabs.
const std::vector<Period>& allPeriods() {
    static const std::vector<Period> periods{
        {"all", "All time", 0},
        {"month", "30 days", 30 * 86400},
        {"week", "7 days", 7 * 86400},
        {"day", "24 hours", 86400},
    };
    return periods;
}

// The match is exact, case included. An unknown name gives null, which the caller has to handle
// before drawing a page.
const Period* findPeriod(std::string_view name) {
    for (const Period& period : allPeriods())
        if (name == period.name) return &period;
    return nullptr;
}

// Both kinds of quotes are replaced, so the result fits inside attributes as well as between tags.
// One pass over the input keeps the new ampersands from being escaped again: "a<b" becomes
// "a&lt;b".
std::string htmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Works byte by byte, so a character of several bytes gives several escapes: "ä" is C3 A4 in UTF-8
// and becomes "%C3%A4". A blank becomes "%20", not a plus sign.
std::string urlEncoded(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Minutes are not carried into hours: 3605 gives "60:05".
std::string shownTime(int seconds) {
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    return std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

// gmtime_r fills the local tm, so threads drawing pages at once share no buffer. A date with a
// four-digit year takes 11 of the 16 bytes, its end zero included.
std::string shownDate(int64_t unixSeconds) {
    const std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm day{};
    gmtime_r(&time, &day);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return text;
}

// The current tabs are found by address, so game and period must be the very objects from allGames
// and allPeriods; with a copy no tab would be marked. Rows are drawn in the order given, with the
// places they carry.
std::string worldPage(const GameRules& game, const Period& period, const std::vector<PageRow>& rows) {
    auto link = [](const GameRules& g, const Period& p) {
        // The ampersand is already escaped because the link goes into an attribute. The names are
        // put in unencoded, so they must stay plain URL characters.
        return std::string("world?game=") + g.name + "&amp;period=" + p.name;
    };
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>" + htmlEscaped(game.title) + ": the world table</title>\n"
        "<meta name=\"theme-color\" content=\"#000000\">\n"
        "<link rel=\"stylesheet\" href=\"world.css\">\n</head>\n<body class=\"world\">\n<main>\n<header>\n"
        "<h1>The world table</h1>\n"
        "<p>The best runs sent in from every copy of the games. Each was checked by playing its recording again "
        "with the game's own code: the time is the one the inputs give.</p>\n</header>\n"
        "<nav class=\"tabs\" aria-label=\"Game\">\n";
    // Each game's link keeps the current period, and each period's link below keeps the current
    // game.
    for (const GameRules* other : allGames()) {
        page += "<a href=\"" + link(*other, period) + "\"" + (other == &game ? " aria-current=\"page\"" : "") + ">" +
                htmlEscaped(other->title) + "</a>\n";
    }
    page += "</nav>\n<nav class=\"tabs periods\" aria-label=\"Period\">\n";
    for (const Period& other : allPeriods()) {
        page += "<a href=\"" + link(game, other) + "\"" + (&other == &period ? " aria-current=\"page\"" : "") + ">" +
                htmlEscaped(other.title) + "</a>\n";
    }
    page += "</nav>\n";
    if (rows.empty()) {
        page += "<p class=\"empty\">No run yet in this period.</p>\n";
    } else {
        page += "<table>\n<thead><tr><th>Place</th><th>Name</th><th>Time</th><th>Date</th><th></th></tr></thead>\n"
                "<tbody>\n";
        for (const PageRow& row : rows) {
            // Name and link are escaped here, so callers pass them raw; text escaped beforehand
            // would show its entities.
            page += "<tr><td class=\"place\">" + std::to_string(row.place) + "</td><td class=\"name\" lang=\"de\">" +
                    htmlEscaped(row.name) + "</td><td class=\"time\">" + shownTime(row.seconds) + "</td><td>" +
                    shownDate(row.receivedAt) + "</td><td><a class=\"watch\" href=\"" + htmlEscaped(row.watchUrl) +
                    "\">Watch</a></td></tr>\n";
        }
        page += "</tbody>\n</table>\n";
    }
    page +=
        "<p class=\"small\">A checked run proves that its inputs give its time under the game's rules, not that "
        "a person played them. Times are whole seconds; dates are those the runs arrived on (UTC). "
        "<a href=\"./\">Play</a></p>\n</main>\n</body>\n</html>\n";
    return page;
}

}  // namespace server
