// SPDX-License-Identifier: GPL-3.0-or-later
// The session's recording: the program records every session of the page
// as it is played, as a window's --record does, and keeps it in the page's
// memory. The player saves it as a file whenever the bar's menu is used, and
// after a run; after a run that put a name into the table, "Send to the
// world table" sends it to the world table of the site (docs/server.md),
// only when tapped. A run that cannot go now (no network, the table busy)
// waits in the browser, in a database of its own apart from the game's
// files, and goes when the page is online again (or at the next visit).
(function() {
  'use strict';
  var page = window.klPage, program = page.program;
  var TABLE = {'korvalinx': 'korvalin.bst', 'korvalinx-classic': 'korva.bst'}[program];
  // The world table's API, on the page's own site.
  var API = 'api/v1/';
  var byId = function(id) { return document.getElementById(id); };
  var keeper = window.klKeeper = {};
  // For tests and the curious: what became of each run sent, in order, and
  // whether the site has a world table (once known).
  page.sent = [];
  page.world = null;

  // ---- The recording -------------------------------------------------------
  var kept = {path: '', whole: false}, asked = [];

  function keptFile() { return {name: kept.path.split('/').pop(), bytes: Module.klReadFile(kept.path)}; }

  // The recording as a whole file, as of now: {name, bytes}. While the game
  // runs, the program closes a copy of it in its next wait.
  function take() {
    if (kept.whole) return Promise.resolve(keptFile());
    if (page.state !== 'running') return Promise.reject('the game is not running');
    return new Promise(function(resolve, reject) {
      asked.push({resolve: resolve, reject: reject});
      Module._kl_recording_ask();
    });
  }

  keeper.recordingKept = function(path, whole) {
    kept = {path: path, whole: whole && !!path};
    var waiting = asked;
    asked = [];
    waiting.forEach(function(w) {
      if (path) w.resolve(keptFile());
      else w.reject('the recording could not be kept');
    });
    // The session has ended: its recording is offered with the end.
    if (kept.whole) {
      var save = button('Save the recording', saveRecording);
      byId('ended-files').appendChild(save);
    }
  };

  function saveRecording() {
    return take().then(function(file) {
      return page.part('watching.js').then(function() { klWatch.saveFile(file.name, file.bytes); });
    }, function(reason) { page.notice('The recording cannot be saved: ' + reason + '.'); });
  }

  keeper.menu = function() {
    page.part('watching.js').then(function() { klWatch.menu([['Save the recording', saveRecording]]); });
  };

  function button(text, action) {
    var b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.addEventListener('click', action);
    return b;
  }

  // ---- Runs ----------------------------------------------------------------
  // A run that has ended, the table as it was before, and the runs of this
  // session that put a name into it (the world table counts them in order).
  var runOver = false, tableBefore = null, confirmed = 0, offer = null;

  function tableNow() {
    var name = Module.klFolderFiles().filter(function(n) { return n.toLowerCase() === TABLE; })[0];
    return name ? Module.klReadFile(name).slice() : null;
  }
  function same(a, b) {
    if (!a || !b) return a === b;
    return a.length === b.length && a.every(function(byte, i) { return byte === b[i]; });
  }

  // A line under the picture that tells of a run.
  function runLine(text) {
    var line = document.createElement('div');
    line.lang = 'en';
    line.appendChild(document.createTextNode(text));
    var said = document.createElement('span');
    said.className = 'said';
    line.appendChild(said);
    byId('notice').appendChild(line);
    return line;
  }

  // The line for the latest run: what can be done with it, and what became of it.
  function newOffer() {
    if (offer) offer.remove();
    offer = runLine('This run: ');
    offer.id = 'offer';
    offer.insertBefore(button('Save the recording', saveRecording), offer.querySelector('.said'));
    return offer;
  }

  keeper.runOver = function() {
    runOver = true;
    tableBefore = tableNow();
    newOffer();
  };

  // The game has stored its files: after a run, a changed table holds its name.
  keeper.stored = function() {
    if (!runOver || same(tableNow(), tableBefore)) return;
    runOver = false;
    var run = confirmed++;
    var line = offer || newOffer();
    world().then(function(there) {
      if (!there) return;
      var send = button('Send to the world table', function() {
        send.disabled = true;
        sendRun(run, line);
      });
      send.className = 'send';
      line.insertBefore(send, line.querySelector('.said'));
    });
  };

  function say(line, text, link) {
    var said = line.querySelector('.said');
    said.textContent = ' ' + text;
    if (link) {
      var a = document.createElement('a');
      a.href = 'world?game=' + encodeURIComponent(program);
      a.textContent = 'the world table';
      said.appendChild(document.createTextNode(' See '));
      said.appendChild(a);
      said.appendChild(document.createTextNode('.'));
    }
  }

  // ---- The world table -----------------------------------------------------
  // Whether the site has one: asked once a visit; without network, what the
  // last visit found (a page on a plain web server has none).
  var worldAnswer = null;
  function world() {
    if (worldAnswer) return worldAnswer;
    worldAnswer = askWorld().then(function(there) { return page.world = there; });
    return worldAnswer;
  }
  function askWorld() {
    var remembered = function() {
      try {
        return localStorage.getItem('korvalinx-world') === 'yes';
      } catch (e) {
        return false;
      }
    };
    var remember = function(there) {
      try {
        if (there) localStorage.setItem('korvalinx-world', 'yes');
        else localStorage.removeItem('korvalinx-world');
      } catch (e) {}
      return there;
    };
    return fetch(API + 'table?game=' + encodeURIComponent(program) + '&period=day', {cache: 'no-store'})
      .then(function(response) {
        if (!response.ok) return remember(response.status >= 500 && remembered());
        return response.json().then(function(table) { return remember(!!table && Array.isArray(table.runs)); },
                                    function() { return remember(false); });
      }, remembered);
  }

  // The runs waiting to be sent: a database of the page's own; where the
  // browser keeps none, the page's memory until it is closed.
  var memory = [], nextId = 1;
  function outbox(mode, work) {
    return page.part('watching.js').then(function() {
      return klWatch.inDatabase('korvalinx-outbox', 'runs', {keyPath: 'id', autoIncrement: true}, mode, work);
    });
  }
  var waiting = {
    add: function(entry) {
      return outbox('readwrite', function(store, done) {
        store.add(entry).onsuccess = function(event) { done(event.target.result); };
      }).catch(function() {
        entry.id = 'memory-' + nextId++;
        memory.push(entry);
        return entry.id;
      });
    },
    all: function() {
      return outbox('readonly', function(store, done) {
        store.getAll().onsuccess = function(event) { done(event.target.result); };
      }).catch(function() { return []; }).then(function(stored) { return stored.concat(memory); });
    },
    remove: function(id) {
      memory = memory.filter(function(entry) { return entry.id !== id; });
      if (typeof id === 'string') return Promise.resolve();
      return outbox('readwrite', function(store) { store.delete(id); }).catch(function() {});
    },
  };

  // The line that tells of each run sent from this page, by its id.
  var lines = {};

  function sendRun(run, line) {
    say(line, 'Sending…');
    take().then(function(file) {
      return waiting.add({game: program, run: run, recording: new TextDecoder().decode(file.bytes),
                          queued: Date.now()});
    }).then(function(id) {
      lines[id] = line;
      flush();
    }, function(reason) { say(line, 'The run cannot be sent: ' + reason + '.'); });
  }

  // What the world table answered for an entry: true when it is done with
  // (taken, or refused for good), false when it waits to be sent again.
  function answered(entry, status, body, retryAfter) {
    var line = lines[entry.id] || (lines[entry.id] = runLine('A run kept to be sent:'));
    var told = {id: entry.id, status: status, answer: body};
    page.sent.push(told);
    if (status === 200 || status === 201) {
      var run = (body.runs && body.runs[entry.run]) || body.run || {};
      told.place = run.place;
      say(line, 'On the world table: place ' + run.place + ' with ' + run.time +
          (body.new === false ? ' (it was sent before).' : '.'), true);
      return true;
    }
    // An answer that is not the world table's (no reason given: a proxy, a
    // connection cut short) is no verdict on the run: it is sent again.
    var verdict = body && typeof body.error === 'string';
    if (status === 0 || status === 429 || status === 503 || status >= 500 || !verdict) {
      told.waiting = true;
      say(line, status === 0 ? 'No network: the run waits in this browser and is sent once the page is online again.'
        : 'The world table cannot take it just now; the run waits in this browser and is sent again later.');
      // Offline, the online event sends it; the timer as well, since a
      // browser may count itself offline while the world table is at hand
      // (one on this machine or the local network, with no other way out).
      later(status === 0 && !navigator.onLine ? 20 : Math.min(Math.max(retryAfter || 60, 5), 3600));
      return false;
    }
    told.refused = body.error;
    say(line, 'The world table did not take the run: ' + told.refused + '.');
    return true;
  }

  var retry = 0;
  // Sends again after so many seconds, or sooner once back online.
  function later(seconds) {
    clearTimeout(retry);
    retry = setTimeout(flush, seconds * 1000);
  }
  window.addEventListener('online', function() { flush(); });

  function post(entry) {
    return fetch(API + 'runs', {method: 'POST', headers: {'Content-Type': 'application/json'},
                                body: JSON.stringify({recording: entry.recording}), cache: 'no-store'})
      .then(function(response) {
        var retryAfter = Number(response.headers.get('Retry-After')) || 0;
        return response.json().catch(function() { return null; }).then(function(body) {
          return answered(entry, response.status, body, retryAfter);
        });
      }, function() { return answered(entry, 0, null, 0); });
  }

  // Sends the waiting runs in the order they came, until one must wait.
  // One page of the site at a time (the same recording sent twice is one
  // run to the world table, but needs no second replay).
  var flushing = null, flushAgain = false;
  function flush() {
    if (flushing) {
      // (A run added meanwhile goes in the next round.)
      flushAgain = true;
      return flushing;
    }
    // A round sends them now: a send again that waits is set anew by it.
    clearTimeout(retry);
    var work = function() {
      return waiting.all().then(function(entries) {
        entries = entries.filter(function(entry) { return entry.game === program; });
        var next = function(i) {
          if (i >= entries.length) return;
          return post(entries[i]).then(function(done) {
            if (!done) return;
            return waiting.remove(entries[i].id).then(function() { return next(i + 1); });
          });
        };
        return next(0);
      });
    };
    var run = navigator.locks ? navigator.locks.request('korvalinx-outbox', work) : work();
    flushing = run.catch(function(error) { console.warn('Korva Linx: sending runs:', error); }).then(function() {
      flushing = null;
      if (flushAgain) {
        flushAgain = false;
        return flush();
      }
    });
    return flushing;
  }

  // Once the game plays: runs kept from an earlier visit go now.
  keeper.start = function() {
    waiting.all().then(function(entries) {
      if (entries.some(function(entry) { return entry.game === program; })) flush();
    });
  };
})();
