// SPDX-License-Identifier: GPL-3.0-or-later
// Watching a recording in the page. ?replay=URL names one (on this site, or
// on one that lets this page read it); a file the player drops on the page
// or picks from the bar's menu is kept in the page's own storage for the
// page that plays it (?replay-file). The program plays it (--replay) at play
// speed on a folder in memory: the player's tables are neither read nor
// written, and nothing of the recording is ever run but by the game's own
// script reader. The bar shows how far the replay is of how long it lasts,
// with buttons for what the keys do: Space pauses and goes on, Tab or Right
// held plays four times as fast, Esc ends. Also what the session's
// recording (recording_keeper.js) shares: the bar's menu, which it adds to,
// saving a file, and the page's own databases.
(function() {
  'use strict';
  // The longest script the programs read.
  var MAX_BYTES = 64 * 1024 * 1024;
  var page = window.klPage;
  var query = new URLSearchParams(location.search);
  var byId = function(id) { return document.getElementById(id); };

  var watch = window.klWatch = {};

  // ---- The page's own databases -------------------------------------------
  // Apart from the games' files: work(store, done) in one transaction of
  // mode on the store of the database name, made where missing (options:
  // its keys); resolves with what done was given.
  watch.inDatabase = function(name, storeName, options, mode, work) {
    return new Promise(function(resolve, reject) {
      var request;
      try {
        request = indexedDB.open(name, 1);
      } catch (e) {
        return reject(e);
      }
      request.onupgradeneeded = function() { request.result.createObjectStore(storeName, options); };
      request.onerror = function() { reject(request.error); };
      request.onsuccess = function() {
        var db = request.result, result;
        var transaction = db.transaction(storeName, mode);
        work(transaction.objectStore(storeName), function(value) { result = value; });
        transaction.oncomplete = function() {
          db.close();
          resolve(result);
        };
        transaction.onabort = function() {
          db.close();
          reject(transaction.error);
        };
      };
    });
  };

  // A dropped recording, kept for the page that plays it.
  function dropped(mode, bytes) {
    return watch.inDatabase('korvalinx-watch', 'recordings', undefined, mode, function(store, done) {
      if (bytes) store.put(bytes, 'dropped');
      else store.get('dropped').onsuccess = function(event) { done(event.target.result); };
    });
  }

  function tooLong(bytes) { return bytes > MAX_BYTES ? 'The recording is longer than the game reads (64 MiB).' : ''; }

  // The file is watched on a page of its own (the game in play here ends).
  watch.watchFile = function(file) {
    if (tooLong(file.size)) return page.notice(tooLong(file.size));
    file.arrayBuffer().then(function(bytes) { return dropped('readwrite', new Uint8Array(bytes)); }).then(function() {
      location.assign(page.program + '.html?replay-file');
    }, function(error) {
      console.warn('Korva Linx: the dropped recording was not kept:', error);
      page.notice('This browser keeps nothing for this page, so a dropped recording cannot be watched here.');
    });
  };

  // ---- Loading the recording to watch --------------------------------------
  // What ?replay= names: an address of the web, nothing else.
  function recordingUrl() {
    try {
      var url = new URL(query.get('replay'), location.href);
      return url.protocol === 'https:' || url.protocol === 'http:' ? url : null;
    } catch (e) {
      return null;
    }
  }

  // The recording's bytes; rejects with the sentence to tell.
  function loadRecording() {
    if (query.has('replay-file')) {
      return dropped('readonly').then(function(bytes) {
        if (!bytes) throw 'The dropped recording is no longer kept: drop it on the page again.';
        return bytes;
      }, function() { throw 'This browser keeps nothing for this page, so the dropped recording is gone.'; });
    }
    var url = recordingUrl();
    if (!url) return Promise.reject('?replay= names no recording: it takes an http or https address.');
    var shown = url.href.length > 120 ? url.href.slice(0, 117) + '…' : url.href;
    // (No cookies go to another site.)
    var sent = fetch(url.href, {credentials: url.origin === location.origin ? 'same-origin' : 'omit', cache: 'no-cache'});
    return sent.then(function(response) {
      if (!response.ok) throw 'The recording ' + shown + ' could not be loaded (HTTP ' + response.status + ').';
      if (tooLong(Number(response.headers.get('Content-Length')) || 0)) throw tooLong(MAX_BYTES + 1);
      return response.arrayBuffer();
    }, function() {
      throw 'The recording ' + shown + ' could not be loaded: the network is down, or its site does not let this page read it.';
    }).then(function(bytes) {
      if (tooLong(bytes.byteLength)) throw tooLong(bytes.byteLength);
      return new Uint8Array(bytes);
    });
  }

  // ---- The bar -------------------------------------------------------------
  function minutes(ms) {
    var seconds = Math.floor(Math.max(0, ms) / 1000);
    return Math.floor(seconds / 60) + ':' + ('0' + seconds % 60).slice(-2);
  }

  function button(id, label, text) {
    var b = document.createElement('button');
    b.type = 'button';
    b.id = id;
    b.setAttribute('aria-label', label);
    b.title = label;
    b.textContent = text;
    return b;
  }

  function watchBar() {
    var bar = document.createElement('div');
    bar.id = 'watch';
    bar.lang = 'en';
    var pause = button('watch-pause', 'Pause (Space)', '❚❚');
    var fast = button('watch-fast', 'Four times as fast while held (Tab or Right)', '▶▶ 4×');
    var end = button('watch-end', 'End the replay (Esc)', 'End');
    var progress = document.createElement('progress');
    progress.id = 'watch-progress';
    progress.max = 1;
    progress.value = 0;
    var time = document.createElement('span');
    time.id = 'watch-time';
    time.textContent = '0:00 / 0:00';
    [pause, fast, end, progress, time].forEach(function(part) { bar.appendChild(part); });
    byId('bar').after(bar);

    var call = function(name, value) { if (Module.calledRun && page.state === 'running') Module[name](value); };
    pause.addEventListener('click', function() { call('_kl_replay_pause'); });
    end.addEventListener('click', function() { call('_kl_replay_end'); });
    // Held by a finger or the mouse button; let go anywhere.
    var held = false;
    var hold = function(now) {
      if (held === now) return;
      held = now;
      fast.classList.toggle('held', now);
      call('_kl_replay_fast', now ? 1 : 0);
    };
    fast.addEventListener('pointerdown', function(event) {
      if (fast.setPointerCapture) fast.setPointerCapture(event.pointerId);
      hold(true);
    });
    ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function(type) {
      fast.addEventListener(type, function() { hold(false); });
    });
    fast.addEventListener('contextmenu', function(event) { event.preventDefault(); });

    // (Told at every look at the page's events: the page changes only what changed.)
    var shown = {};
    var show = function(what, value, set) {
      if (shown[what] !== value) set(shown[what] = value);
    };
    page.replayReports = 0;
    Module.klOnReplay = function(state) {
      page.replay = state;
      page.replayReports++;
      var at = state.ended ? state.lengthMs : Math.min(state.atMs, state.lengthMs);
      show('progress', state.lengthMs > 0 ? Math.round(at / state.lengthMs * 1000) / 1000 : 1,
           function(v) { progress.value = v; });
      show('time', minutes(at) + ' / ' + minutes(state.lengthMs), function(v) { time.textContent = v; });
      show('paused', state.paused, function(paused) {
        pause.textContent = paused ? '▶' : '❚❚';
        pause.setAttribute('aria-label', paused ? 'Go on (Space)' : 'Pause (Space)');
      });
      show('ended', state.ended, function(ended) {
        pause.disabled = fast.disabled = ended;
        if (ended) byId('hint').textContent = 'The replay has ended on its last picture; Esc or End closes it.';
      });
    };
    document.querySelector('#keys .keys-text').textContent = 'Watching a recording: Space pauses and goes on, Tab or Right held plays four ' +
      'times as fast, Esc ends. No key reaches the game.';
  }

  // ---- The bar's menu and saving a file ------------------------------------
  var picker = null;
  function pick() {
    if (!picker) {
      picker = document.createElement('input');
      picker.type = 'file';
      picker.accept = '.txt,text/plain';
      picker.hidden = true;
      picker.addEventListener('change', function() { if (picker.files[0]) watch.watchFile(picker.files[0]); });
      document.body.appendChild(picker);
    }
    picker.value = '';
    picker.click();
  }

  // The menu under the bar's Recording button: items are [label, action]
  // (while watching, saving the recording watched); "Watch a recording…"
  // comes last. A second press closes it.
  watch.menu = function(items) {
    var open = byId('menu');
    if (open) return open.remove();
    if (!items && page.mode === 'replay')
      items = [['Save this recording', function() { watch.saveFile('recording.txt', Module.klReadFile('recording.txt')); }]];
    var menu = document.createElement('div');
    menu.id = 'menu';
    menu.lang = 'en';
    menu.setAttribute('role', 'menu');
    menu.style.top = byId('recording').getBoundingClientRect().bottom + 4 + 'px';
    (items || []).concat([['Watch a recording…', pick]]).forEach(function(item) {
      var b = document.createElement('button');
      b.type = 'button';
      b.setAttribute('role', 'menuitem');
      b.textContent = item[0];
      b.addEventListener('click', function() {
        menu.remove();
        item[1]();
      });
      menu.appendChild(b);
    });
    document.body.appendChild(menu);
    setTimeout(function() {
      document.addEventListener('pointerdown', function away(event) {
        if (menu.contains(event.target) || event.target.closest('#recording')) return;
        menu.remove();
        document.removeEventListener('pointerdown', away, true);
      }, true);
    });
  };

  // Saves bytes as a file: on a touch screen through the share sheet where
  // the browser has one for files, else (or when it fails) as a download.
  watch.saveFile = function(name, bytes) {
    var file = new File([bytes], name, {type: 'text/plain'});
    var download = function() {
      var link = document.createElement('a');
      link.href = URL.createObjectURL(file);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
    };
    if (window.klTouch && klTouch.active && navigator.canShare && navigator.canShare({files: [file]})) {
      navigator.share({files: [file], title: name}).catch(function(error) {
        if (!error || error.name !== 'AbortError') download();
      });
    } else {
      download();
    }
  };

  if (page.mode === 'replay') {
    Module.klLoadRecording = loadRecording;
    watchBar();
  }
})();
