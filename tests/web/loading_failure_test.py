# SPDX-License-Identifier: GPL-3.0-or-later
"""Loading that never leaves a player in the dark: each way the loading of
korvalinx can fail (the connection cut while the program loads, a file
missing, a server error, a browser without WebAssembly, a storage that
refuses) shows one sentence of the page's own and "Try again", and no
tool-chain text; "Try again" starts the game once the fault is gone. A
server that sends the .wasm as another type plays without a word.

    loading_failure_test.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support  # noqa: E402

NO_WASM = "delete window.WebAssembly;"
NO_STORAGE = ("indexedDB.open = function() {"
              " throw new DOMException('The user denied access to storage.', 'SecurityError'); };")

# What goes wrong, how, and a word the sentence for it has.
FAULTS = [
    ("the connection is cut while the program loads", ("korvalinx.wasm", "drop"), None, "connection"),
    ("the program's file is missing", ("korvalinx.wasm", 404), None, "missing"),
    ("the server fails", ("korvalinx.js", 500), None, "server"),
    ("the browser has no WebAssembly", None, NO_WASM, "WebAssembly"),
]

TOOL_CHAIN = ("Aborted", "ASSERTIONS", "wasm streaming", "RuntimeError", "TypeError", "Failed to fetch")

FORGET_WORKER = """
var done = arguments[arguments.length - 1];
navigator.serviceWorker.getRegistrations().then(function(all) {
  return Promise.all(all.map(function(r) { return r.unregister(); }));
}).then(function() { return caches.keys(); }).then(function(names) {
  return Promise.all(names.map(function(n) { return caches.delete(n); }));
}).then(function() { done(true); }, function() { done(false); });
"""


def page_text(browser):
    return browser.run("return document.body.innerText")


def main():
    web_build = sys.argv[1]
    if not os.path.exists(os.path.join(web_build, "korvalinx.wasm")):
        web_support.skip("no web build in %s (make web)" % web_build)
    server = web_support.Server(web_build)
    browser = web_support.Browser()
    check = web_support.Checks()
    page = server.url + "korvalinx.html"
    try:
        for what, fault, script, word in FAULTS:
            injected = None
            if fault:
                server.faults[fault[0]] = fault[1]
            if script:
                injected = browser.cdp("Page.addScriptToEvaluateOnNewDocument", source=script)["identifier"]
            browser.open(page)
            browser.wait_for("klPage.state !== 'loading'", 30, "the page to tell: " + what)
            said = browser.run("return document.getElementById('failure').hidden ? '' :"
                               " document.getElementById('failure-text').textContent")
            retry = browser.run("var b = document.getElementById('retry'); return b.offsetParent ? b.textContent : ''")
            text = page_text(browser)
            check(what + ": one sentence and Try again", word in said and retry == "Try again",
                  "(%r, %r)" % (said, retry))
            clean = not any(t in text for t in TOOL_CHAIN)
            check(what + ": no tool-chain text on the page", clean, "" if clean else repr(text))
            server.faults.clear()
            if injected:
                browser.cdp("Page.removeScriptToEvaluateOnNewDocument", identifier=injected)
            browser.driver.find_element("id", "retry").click()
            browser.wait_for("klPage.state === 'running'", 30, "the game after Try again")
            check(what + ": Try again starts the game once the fault is gone",
                  browser.run("return klPage.state") == "running")
            browser.driver.execute_async_script(FORGET_WORKER)

        injected = browser.cdp("Page.addScriptToEvaluateOnNewDocument", source=NO_STORAGE)["identifier"]
        browser.open(page)
        browser.wait_for("klPage.state === 'running'", 30, "the game without a storage")
        notice = browser.run("return document.getElementById('notice').innerText")
        check("a storage that refuses: the game plays, and the page says that nothing is kept, with Try again",
              "keeps no files" in notice and "Try again" in notice, repr(notice))
        check("a storage that refuses: no browser text on the page", "SecurityError" not in page_text(browser))
        browser.cdp("Page.removeScriptToEvaluateOnNewDocument", identifier=injected)
        browser.driver.find_element("css selector", "#notice button").click()
        browser.wait_for("klPage.state === 'running'", 30, "the game after Try again")
        check("a storage that refuses: Try again, and the storage is there",
              not browser.run("return document.getElementById('notice').innerText"))
        browser.driver.execute_async_script(FORGET_WORKER)

        server.faults["korvalinx.wasm"] = "type"
        browser.open(page)
        browser.wait_for("klPage.state !== 'loading'", 30, "the game from a server that names .wasm otherwise")
        check("a .wasm sent as another type plays without a word",
              browser.run("return klPage.state") == "running" and not browser.run("return klPage.messages"),
              str(browser.run("return [klPage.state, klPage.messages]")))
    except AssertionError as error:
        check(str(error), False)
    finally:
        browser.close()
        server.close()
    return check.status()


if __name__ == "__main__":
    sys.exit(main())
