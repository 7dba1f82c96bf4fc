# SPDX-License-Identifier: GPL-3.0-or-later
"""A storage that refuses: the classic game saves its top-ten list in the
page's IndexedDB; when the storage refuses the next save (the transaction
aborts, as a full storage aborts it when it commits; or the write is
refused at once with QuotaExceededError), the save fails, the player is
told in the page and by the game's own message, the stored list and the
game's folder stay as they were, and a reload finds the old list. A browser whose IndexedDB is
blocked altogether still plays, and the page says that nothing is kept.

    storage_failure_test.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support  # noqa: E402

STORED_TABLE = """
var done = arguments[arguments.length - 1];
var name = 'korva.bst';
var request = indexedDB.open('korvalinx', 1);
request.onsuccess = function() {
  var get = request.result.transaction('files').objectStore('files').get(name);
  get.onsuccess = function() {
    var bytes = get.result ? new Uint8Array(get.result) : new Uint8Array(0);
    request.result.close();
    done(btoa(String.fromCharCode.apply(null, bytes)));
  };
  get.onerror = function() { done(null); };
};
request.onerror = function() { done(null); };
"""

# Chromium keeps no quota small enough to fill with a table of 200 bytes,
# so the test makes the page's IndexedDB refuse in the two ways it can.
REFUSALS = {
    "the transaction aborts": """
var put = IDBObjectStore.prototype.put;
IDBObjectStore.prototype.put = function() {
  var request = put.apply(this, arguments);
  this.transaction.abort();
  return request;
};
""",
    "the write is refused": """
IDBObjectStore.prototype.put = function() {
  throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
};
""",
}

BLOCKED = """
indexedDB.open = function() { throw new DOMException('The user denied access to storage.', 'SecurityError'); };
"""


def stored_table(browser):
    import base64
    value = browser.driver.execute_async_script(STORED_TABLE)
    return base64.b64decode(value) if value is not None else None


def folder_table(browser):
    """korva.bst in the game's folder, or b"" while there is none."""
    try:
        return browser.read_file("korva.bst")
    except Exception:  # the page's file system says why; none is there yet
        return b""


def play_a_run_and_save(player, name, saved):
    """From the intro: a run that the first circle ends, then the name;
    waits until saved() says the save is over."""
    player.press("Enter")
    time.sleep(5)
    player.type(name)
    player.press("Enter")
    # A loaded machine may take its time.
    web_support.wait("for the save of " + name, saved, 20)


def main():
    web_build = sys.argv[1]
    if not os.path.exists(os.path.join(web_build, "korvalinx-classic.wasm")):
        web_support.skip("no web build in %s (make web)" % web_build)
    server = web_support.Server(web_build)
    browser = web_support.Browser()
    player = web_support.Player(browser)
    check = web_support.Checks()

    try:
        page = server.url + "korvalinx-classic.html"
        browser.open(page)
        browser.wait_for("klPage.state === 'running'", 30, "the first picture")
        time.sleep(0.5)
        play_a_run_and_save(player, "Anna", lambda: (stored_table(browser) or b"").startswith(b"Anna\r\n"))
        first = stored_table(browser)
        check("a saved list is stored", first is not None and first.startswith(b"Anna\r\n"), repr(first and first[:12]))

        for refusal, script in REFUSALS.items():
            told = len(browser.run("return klPage.messages"))
            browser.run(script)
            player.type("x")
            time.sleep(1)
            def told_both():
                said = browser.run("return klPage.messages")[told:]
                return (any("did not store korva.bst" in m for m in said)
                        and any("cannot save the top-ten list" in m for m in said))
            play_a_run_and_save(player, "Bert", told_both)
            messages = browser.run("return klPage.messages")[told:]
            check(refusal + ": the page tells the player that the list was not stored",
                  any("did not store korva.bst" in m for m in messages), str(messages))
            check(refusal + ": the game's own message says the save failed",
                  any("cannot save the top-ten list" in m for m in messages), str(messages))
            check(refusal + ": the stored list is the old one", stored_table(browser) == first)
            check(refusal + ": the game's folder holds the old list again", browser.read_file("korva.bst") == first)

        browser.driver.refresh()
        browser.wait_for("klPage.state === 'running'", 30, "the first picture after the reload")
        check("after a reload the old list is there", browser.read_file("korva.bst") == first)

        browser.cdp("Page.addScriptToEvaluateOnNewDocument", source=BLOCKED)
        browser.driver.refresh()
        browser.wait_for("klPage.state === 'running'", 30, "the first picture without a storage")
        messages = browser.run("return klPage.messages")
        check("without IndexedDB the page says that nothing is kept",
              any("keeps no files" in m for m in messages), str(messages))
        time.sleep(0.5)
        play_a_run_and_save(player, "Cleo", lambda: folder_table(browser).startswith(b"Cleo\r\n"))
        check("and the game plays and saves for the session",
              browser.read_file("korva.bst").startswith(b"Cleo\r\n"))
    except AssertionError as error:
        check(str(error), False)
    finally:
        browser.close()
        server.close()
    return check.status()


if __name__ == "__main__":
    sys.exit(main())
