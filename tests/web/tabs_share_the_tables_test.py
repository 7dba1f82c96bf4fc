# SPDX-License-Identifier: GPL-3.0-or-later
"""Two tabs of the classic game in one profile share the top-ten list in
IndexedDB: saves one after the other and saves at the same moment keep both
names, and a tab that was open before another tab's save has that name in
its folder (its next list) once it is shown again. A save that cannot take
the tabs' lock within its deadline fails as a failed save does; odd records
in the store are passed over and told once; and after the site's storage is
cleared the next save is stored again. The page never says "Nothing was
lost" when a name was.

    tabs_share_the_tables_test.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import base64
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support  # noqa: E402

STORED_LIST = """
var done = arguments[arguments.length - 1];
var request = indexedDB.open('korvalinx', 1);
request.onupgradeneeded = function() { request.result.createObjectStore('files'); };
request.onsuccess = function() {
  var db = request.result;
  var get = db.transaction('files').objectStore('files').get('korva.bst');
  get.onsuccess = function() {
    var bytes = get.result ? new Uint8Array(get.result) : new Uint8Array(0);
    db.close();
    done(btoa(String.fromCharCode.apply(null, bytes)));
  };
  get.onerror = function() { db.close(); done(null); };
};
request.onerror = function() { done(null); };
"""

ODD_RECORDS = """
var done = arguments[arguments.length - 1];
var request = indexedDB.open('korvalinx', 1);
request.onsuccess = function() {
  var db = request.result;
  var transaction = db.transaction('files', 'readwrite');
  var store = transaction.objectStore('files');
  store.put(new Uint8Array([65, 13, 10]), 'sub/korva.bst');
  store.put(new Uint8Array([65, 13, 10]), '..');
  store.put(new Uint8Array([65, 13, 10]), '');
  store.put(42, 'korvalin.bst');
  store.put(new Uint8Array(3 << 20), 'big.bin');
  transaction.oncomplete = function() { db.close(); done(true); };
  transaction.onabort = function() { db.close(); done(false); };
};
request.onerror = function() { done(false); };
"""

# Holds the tabs' lock for ms milliseconds, as a tab frozen halfway through
# its save would; resolves once the lock is held.
HOLD_LOCK = """
var done = arguments[arguments.length - 1];
var ms = arguments[0];
navigator.locks.request('korvalinx-files', function() {
  done(true);
  return new Promise(function(release) { setTimeout(release, ms); });
});
"""


# Holds the tabs' lock until klLetGo() is called; resolves once it is held.
HOLD_LOCK_UNTIL_LET_GO = """
var done = arguments[arguments.length - 1];
navigator.locks.request('korvalinx-files', function() {
  done(true);
  return new Promise(function(release) { window.klLetGo = release; });
});
"""

# How many requests wait for the tabs' lock (of all tabs of the site).
WAITING_FOR_THE_LOCK = """
var done = arguments[arguments.length - 1];
navigator.locks.query().then(function(q) {
  done(q.pending.filter(function(l) { return l.name === 'korvalinx-files'; }).length);
});
"""


def waiting_for_the_lock(browser):
    return browser.driver.execute_async_script(WAITING_FOR_THE_LOCK)


def stored_names(browser):
    value = browser.driver.execute_async_script(STORED_LIST)
    data = base64.b64decode(value) if value else b""
    return data.split(b"\r\n")[0::2][:10]


def folder_names(browser):
    try:
        data = browser.read_file("korva.bst")
    except Exception:  # no list in the folder yet
        return []
    return data.split(b"\r\n")[0::2][:10]


def shows_the_list(player):
    """The list's screen: white outside its ellipse."""
    return player.picture().rgb(2, 2) == (255, 255, 255)


def shows_the_intro(player):
    return player.picture().rgb(2, 2) == (0, 0, 0)


def shows_the_name_entry(player):
    """The list with the white frame of the name's field, whose left edge
    is in column 118 at whichever place."""
    white = player.picture().count(lambda colour: colour == (255, 255, 255), 118, 54, 119, 137)
    return white > 0


def run_to_the_list(player):
    """From the intro: runs that the first circle ends, up to the name entry.
    A run shorter than a second earns no place once the list has names (its
    empty places hold 0 seconds): its list goes by with a key, and the next
    run is played."""
    for attempt in range(20):
        web_support.wait("for the intro", lambda: shows_the_intro(player), 30)
        player.press("Enter")
        web_support.wait("for the list after the run", lambda: shows_the_list(player), 30)
        # The list and the field's frame come in one picture.
        if shows_the_name_entry(player):
            return
        player.type("x")
    raise AssertionError("no run in 20 earned a place in the list")


def messages(browser, since=0):
    return browser.run("return klPage.messages")[since:]


def open_tab(browser, page):
    browser.driver.switch_to.new_window("tab")
    browser.open(page)
    browser.wait_for("klPage.state === 'running'", 30, "the first picture in a new tab")
    return browser.driver.current_window_handle


def main():
    web_build = sys.argv[1]
    if not os.path.exists(os.path.join(web_build, "korvalinx-classic.wasm")):
        web_support.skip("no web build in %s (make web)" % web_build)
    server = web_support.Server(web_build)
    browser = web_support.Browser()
    player = web_support.Player(browser)
    check = web_support.Checks()

    def show(tab):
        browser.driver.switch_to.window(tab)
        browser.run("window.focus()")

    try:
        page = server.url + "korvalinx-classic.html"
        browser.open(page)
        browser.wait_for("klPage.state === 'running'", 30, "the first picture")
        first = browser.driver.current_window_handle
        second = open_tab(browser, page)

        # One after the other: Anna in the first tab, then Bert in the second,
        # which was open all the while.
        show(first)
        run_to_the_list(player)
        player.type("Anna")
        player.press("Enter")
        web_support.wait("for Anna to be stored", lambda: b"Anna" in stored_names(browser), 30)
        player.type("x")
        show(second)
        web_support.wait("for the second tab to read Anna", lambda: b"Anna" in folder_names(browser), 30)
        check("a tab open before another tab's save has that name once shown again", True)
        run_to_the_list(player)
        player.type("Bert")
        player.press("Enter")
        web_support.wait("for Bert to be stored", lambda: b"Bert" in stored_names(browser), 30)
        names = stored_names(browser)
        check("one save after the other keeps both names", b"Anna" in names and b"Bert" in names, repr(names))
        player.type("x")

        # At the same moment: both tabs wait for a lock that the first tab
        # holds, the second hidden since its Enter, and save one after the
        # other once it is let go; the hidden tab's save is stored while it
        # stays hidden.
        show(first)
        run_to_the_list(player)
        player.type("Cleo")
        browser.driver.execute_async_script(HOLD_LOCK_UNTIL_LET_GO)
        show(second)
        run_to_the_list(player)
        player.type("Dora")
        player.press("Enter")
        web_support.wait("for the second tab's save to wait for the lock", lambda: waiting_for_the_lock(browser) == 1, 30)
        show(first)
        player.press("Enter")
        web_support.wait("for both saves to wait for the lock", lambda: waiting_for_the_lock(browser) == 2, 30)
        browser.run("klLetGo()")
        web_support.wait("for Cleo and Dora to be stored",
                         lambda: {b"Cleo", b"Dora"} <= set(stored_names(browser)), 30)
        names = stored_names(browser)
        check("two saves at the same moment keep both names, and the older ones",
              {b"Anna", b"Bert", b"Cleo", b"Dora"} <= set(names), repr(names))
        player.type("x")

        # A lock held past the deadline: the save fails, told on the page
        # and by the game, and nothing claims that nothing was lost.
        told = len(messages(browser))
        run_to_the_list(player)
        player.type("Emil")
        browser.driver.execute_async_script(HOLD_LOCK, 9000)
        player.press("Enter")
        said = web_support.wait("for the failed save to be told",
                                lambda: [m for m in messages(browser, told) if "cannot save" in m], 30)
        check("a save that cannot take the lock in time fails and says why",
              any("holds the lock" in m for m in said), str(said))
        check("and Emil is not stored", b"Emil" not in stored_names(browser))
        check("and no message says that nothing was lost",
              not any("Nothing was lost" in m for m in messages(browser)), str(messages(browser)))
        web_support.wait("for the held lock to be let go",
                         lambda: browser.driver.execute_async_script(
                             "var done = arguments[arguments.length - 1];"
                             "navigator.locks.query().then(function(q) { done(q.held.length === 0); });"), 30)
        player.type("x")

        # The site's storage cleared while the game runs: the next save is
        # stored all the same, into a new list (what was cleared stays gone;
        # no older list comes back from the game's folder).
        told = len(messages(browser))
        browser.cdp("Storage.clearDataForOrigin", origin=server.url.rstrip("/"), storageTypes="all")
        run_to_the_list(player)
        player.type("Finn")
        player.press("Enter")
        web_support.wait("for Finn to be stored after the storage was cleared",
                         lambda: b"Finn" in stored_names(browser), 30)
        names = stored_names(browser)
        check("after the storage is cleared, the next save is stored in a new list",
              [name for name in names if name != b"..."] == [b"Finn"], repr(names))
        check("and the game's folder holds that list", folder_names(browser) == names, repr(folder_names(browser)))
        check("and nothing was told as lost",
              not any("did not store" in m for m in messages(browser, told)), str(messages(browser, told)))
        player.type("x")

        # Odd records: passed over and told once, the list still loaded.
        browser.driver.execute_async_script(ODD_RECORDS)
        browser.driver.refresh()
        browser.wait_for("klPage.state === 'running'", 30, "the first picture with odd records stored")
        said = [m for m in messages(browser) if "no files of the games" in m]
        check("odd records are told of once", len(said) == 1, str(messages(browser)))
        check("and the list is loaded all the same", b"Finn" in folder_names(browser), repr(folder_names(browser)))
        check("the page says nothing of keeping no files",
              not any("keeps no files" in m for m in messages(browser)), str(messages(browser)))
        run_to_the_list(player)
        player.type("Gero")
        player.press("Enter")
        web_support.wait("for Gero to be stored beside the odd records", lambda: b"Gero" in stored_names(browser), 30)
        check("and a save works beside them", True)
    except AssertionError as error:
        check(str(error), False)
    finally:
        browser.close()
        server.close()
    return check.status()


if __name__ == "__main__":
    sys.exit(main())
