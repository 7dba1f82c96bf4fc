// SPDX-License-Identifier: GPL-3.0-or-later
// The world page's style sheet, in the colours and type of the web
// edition's pages.
#include "server/world_page.h"

namespace server {

// A raw string that ends only at its css delimiter, so brackets and quotes in the rules need no
// escapes. The selectors follow the markup that worldPage writes: a class renamed there loses its
// rule here, and the current tab is styled through aria-current rather than a class. For names,
// white-space: pre keeps runs of blanks that a browser would otherwise fold into one.
const char* const kWorldStyleSheet = R"css(html, body { margin: 0; background: #000; color: #bbb; font: 14px/1.4 system-ui, sans-serif; }
a { color: #8cf; }
.world main { max-width: 52em; margin: 0 auto; padding: 1.5em 1em; }
.world h1 { color: #fff; margin: 0 0 0.3em; }
.world header p { margin: 0 0 1.5em; }
.tabs { display: flex; flex-wrap: wrap; gap: 8px; margin: 0 0 12px; }
.tabs a { color: #eee; background: #2a2a2a; border: 1px solid #555; border-radius: 6px; padding: 6px 14px;
          text-decoration: none; }
.tabs a:hover { background: #383838; }
.tabs a[aria-current] { background: #2d6a2d; border-color: #2d6a2d; color: #fff; font-weight: 600; }
.periods a { padding: 3px 12px; }
table { width: 100%; border-collapse: collapse; background: #111; border: 1px solid #333; border-radius: 10px; }
th, td { padding: 6px 10px; text-align: left; border-bottom: 1px solid #222; }
th { color: #fff; font-weight: 600; }
td.place, td.time { font-variant-numeric: tabular-nums; }
td.name { color: #fff; font-family: ui-monospace, monospace; white-space: pre; }
.empty { background: #111; border: 1px solid #333; border-radius: 10px; padding: 12px; }
.small { font-size: 12px; color: #888; margin-top: 2em; }
)css";

}  // namespace server
