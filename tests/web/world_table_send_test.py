# SPDX-License-Identifier: GPL-3.0-or-later
"""Sending a run from the page to the world table: korvalinx-server, started
here with its table in an SQLite file of a scratch folder, serves the web
edition and its API on one site. After a run of korvalinx-classic that put
a name into the list, the page offers "Send to the world table" beside
saving the recording, and sends nothing until it is tapped; then it shows
the verified place and time. A second run of the session sent is shown
with its own place, and the first is on the table once. Without network the run waits in the browser
and goes once the page is online again; when the world table cannot take it
now (too many runs from this address) it waits, a visit later too, and goes
when the table takes it; a run the table refuses (here: a session longer
than it takes) is dropped with the reason shown. On a site without the
world table (a plain web server) the page offers only to save.

    world_table_send_test.py WEB_BUILD KORVALINX CLASSIC TITLE_PICTURE CASES_DIR
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support  # noqa: E402

OFFER = "Array.prototype.map.call(document.querySelectorAll('#offer button'), function(b) { return b.textContent; })"


def list_seconds(table, name=None):
    """The time of place 1 of korva.bst (or of the name given), as the game saved it."""
    places = re.findall(rb"([^\r\n]*)\r\n *(-?\d+) *\r\n", table)
    return int(places[0][1] if name is None else dict(places)[name.encode()])


def run_with_offer(browser, url, name):
    """A fresh session of the page with one run put into the list; returns the list."""
    browser.open(url + "korvalinx-classic.html")
    table = web_support.play_classic_run(browser, web_support.Player(browser), name)
    browser.wait_for("klPage.world !== null && document.getElementById('offer') !== null", 20,
                     "the page's offer after the run")
    return table


def sent(browser, count, what):
    """What became of the count-th run the page has sent."""
    browser.wait_for("window.klPage && klPage.sent && klPage.sent.length >= %d" % count, 60, what)
    return browser.run("return klPage.sent[%d]" % (count - 1))


def offer_said(browser):
    return browser.run("return document.querySelector('#offer .said').textContent")


def outbox(browser):
    return browser.driver.execute_async_script(web_support.OUTBOX)


def send_flow(web_build, check):
    world = web_support.WorldServer(web_build, "--submissions-per-minute", "0")
    browser = web_support.Browser(1024, 800)
    try:
        browser.cdp("Page.addScriptToEvaluateOnNewDocument", source=web_support.TONE_COUNTER)
        table = run_with_offer(browser, world.url, "Anna")
        check("after a run that put a name into the list, the page offers to save and to send it",
              browser.run("return " + OFFER) == ["Save the recording", "Send to the world table"])
        reports = sent_before = browser.run("return klPage.sent.length")
        check("nothing is sent before the button is tapped", reports == 0 and world.table("korvalinx-classic") == [])

        browser.click("#offer .send")
        told = sent(browser, sent_before + 1, "the answer of the world table")
        runs = world.table("korvalinx-classic")
        seconds = list_seconds(table)
        check("sent: the world table takes the run with the name and time the game saved",
              told["status"] == 201 and told["place"] == 1 and len(runs) == 1 and runs[0]["name"] == "Anna" and
              runs[0]["seconds"] == seconds, str((told, runs)))
        check("the page shows the verified place and time, with a link to the world table",
              offer_said(browser).strip() == "On the world table: place 1 with %d:%02d. See the world table." %
              (seconds // 60, seconds % 60) and browser.run("return document.querySelector('#offer .said a')"
                                                           ".getAttribute('href')") == "world?game=korvalinx-classic",
              offer_said(browser))
        check("the button takes one tap", browser.run("return document.querySelector('#offer .send').disabled"))
        check("nothing waits in the browser once it is sent", outbox(browser) == 0)

        # A second run of the same session: its recording holds the first
        # again, which the world table keeps once.
        table = web_support.play_classic_run(browser, web_support.Player(browser), "Axel")
        browser.wait_for("document.querySelector('#offer .send') !== null", 20, "the offer after the second run")
        browser.click("#offer .send")
        told = sent(browser, 2, "the answer for the second run")
        runs = world.table("korvalinx-classic")
        seconds = list_seconds(table, "Axel")
        axel = [r for r in runs if r["name"] == "Axel"]
        check("a second run of the session sent: the world table takes it, and the first once",
              told["status"] == 201 and sorted(r["name"] for r in runs) == ["Anna", "Axel"] and len(axel) == 1 and
              axel[0]["seconds"] == seconds and told["place"] == axel[0]["place"] and
              "place %d with %d:%02d." % (axel[0]["place"], seconds // 60, seconds % 60) in offer_said(browser),
              str((told, runs, offer_said(browser))))

        # Without network: the run waits, and goes once the page is online.
        run_with_offer(browser, world.url, "Bert")
        browser.cdp("Network.enable")
        browser.cdp("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                    uploadThroughput=-1)
        browser.wait_for("!navigator.onLine", 10, "the page to be offline")
        browser.click("#offer .send")
        told = sent(browser, 1, "the send without network")
        check("without network the run waits in the browser, and the page says so",
              told["status"] == 0 and told.get("waiting") and outbox(browser) == 1 and
              "No network" in offer_said(browser), str(told))
        browser.cdp("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                    uploadThroughput=-1)
        # (A try that the browser made before it took the network back in
        # use may fail once more: what counts is the answer that ends it.)
        browser.wait_for("klPage.sent.slice(1).some(function(t) { return !t.waiting; })", 60,
                         "the run sent once online")
        told = browser.run("return klPage.sent.slice(1).filter(function(t) { return !t.waiting; })[0]")
        runs = world.table("korvalinx-classic")
        check("online again, the waiting run is sent and taken",
              told["status"] == 201 and sorted(r["name"] for r in runs) == ["Anna", "Axel", "Bert"] and
              outbox(browser) == 0,
              str((told, runs)))

        # Too many runs from this address: the run waits, a visit later too.
        world.restart("--submissions-per-minute", "1")
        run_with_offer(browser, world.url, "Cora")
        browser.click("#offer .send")
        told = sent(browser, 1, "the first run within the limit")
        run_with_offer(browser, world.url, "Dora")
        browser.click("#offer .send")
        told = sent(browser, 1, "the run over the limit")
        kept, said = outbox(browser), offer_said(browser)
        check("a run the world table cannot take now (429) waits in the browser",
              told["status"] == 429 and told.get("waiting") and kept == 1 and "waits in this browser" in said,
              str((told, kept, said)))
        world.restart("--submissions-per-minute", "0")
        browser.open(world.url + "korvalinx-classic.html")
        told = sent(browser, 1, "the kept run sent at the next visit")
        check("at the next visit the kept run goes, and is told",
              told["status"] == 201 and "Dora" in [r["name"] for r in world.table("korvalinx-classic")] and
              outbox(browser) == 0 and "A run kept to be sent: On the world table: place" in
              browser.run("return document.getElementById('notice').textContent"), str(told))

        # Refused for good: the reason is shown and the run dropped.
        world.restart("--max-session-seconds", "1")
        run_with_offer(browser, world.url, "Emil")
        browser.click("#offer .send")
        told = sent(browser, 1, "the refusal")
        check("a run the world table refuses is dropped, with its reason shown",
              400 <= told["status"] < 500 and told["status"] != 429 and told.get("refused") and
              outbox(browser) == 0 and offer_said(browser).strip() ==
              "The world table did not take the run: %s." % told["refused"], str(told))
        check("what it refused is not on the table", "Emil" not in [r["name"] for r in world.table("korvalinx-classic")])
    finally:
        browser.close()
        world.close()


def no_world_table(server, check):
    browser = web_support.Browser(1024, 800)
    try:
        browser.cdp("Page.addScriptToEvaluateOnNewDocument", source=web_support.TONE_COUNTER)
        run_with_offer(browser, server.url, "Anna")
        check("on a site without the world table the page offers only to save the recording",
              browser.run("return [klPage.world, %s]" % OFFER) == [False, ["Save the recording"]])
    finally:
        browser.close()


if __name__ == "__main__":
    sys.exit(web_support.run_parts(sys.argv, lambda server, check: send_flow(sys.argv[1], check), no_world_table))
