// SPDX-License-Identifier: GPL-3.0-or-later
// Loads a game's program with a progress bar, and turns every way loading
// can fail into one sentence for the player and a "Try again" button (what
// the browser or the tool chain said goes to the console only). Also the
// service worker, which keeps the games for play without network.
(function() {
  'use strict';
  var byId = function(id) { return document.getElementById(id); };

  // The sentences, by what went wrong.
  var SENTENCES = {
    offline: 'The connection was lost while the game loaded. Check the network, then try again.',
    missing: 'A file of the game is missing on the server.',
    server: 'The server could not send the game just now.',
    nowasm: 'This browser cannot run the game: it lacks WebAssembly. A current Chrome, Firefox, Safari or Edge can.',
    stopped: 'The game stopped because of an error.',
    storage: 'This browser keeps no files for this page, so high scores last only until the page is closed.',
  };

  var loader = window.klLoader = {
    failure: null,  // what went wrong, a key of SENTENCES
    onFailure: null,
    // Shows the sentence for what and offers to try again (a fresh start of
    // the page); the first failure is the one told.
    fail: function(what, detail) {
      if (detail) console.error('Korva Linx: ' + what + ':', detail);
      if (loader.failure) return;
      loader.failure = what;
      var loading = byId('loading');
      if (loading) loading.hidden = true;
      byId('failure-text').textContent = SENTENCES[what];
      byId('failure').hidden = false;
      byId('retry').focus();
      if (loader.onFailure) loader.onFailure(what);
    },
    sentence: function(what) { return SENTENCES[what]; },
    loaded: function() {
      var loading = byId('loading');
      if (loading) loading.hidden = true;
    },
  };

  var progress = {js: [0, 1], wasm: [0, 1]};
  function showProgress(part, received, total) {
    progress[part] = [received, Math.max(total, received, 1)];
    var bar = byId('progress');
    if (!bar) return;
    var done = progress.js[0] + progress.wasm[0], all = progress.js[1] + progress.wasm[1];
    bar.value = Math.min(0.99, done / all);
  }

  function failureOfStatus(status) { return status === 404 || status === 410 ? 'missing' : 'server'; }

  // The bytes of a file of the page, with its progress; rejects with
  // {what, detail}.
  function fetchBytes(url, part) {
    return fetch(url).then(function(response) {
      if (!response.ok) throw {what: failureOfStatus(response.status), detail: url + ': HTTP ' + response.status};
      var length = Number(response.headers.get('Content-Length')) || 0;
      // A compressed answer counts its compressed bytes; what is read is larger.
      var total = response.headers.get('Content-Encoding') ? length * 3 : length;
      if (!response.body || !response.body.getReader) return response.arrayBuffer();
      var reader = response.body.getReader(), chunks = [], received = 0;
      var next = function() {
        return reader.read().then(function(step) {
          if (step.done) return;
          chunks.push(step.value);
          received += step.value.length;
          showProgress(part, received, total);
          return next();
        });
      };
      return next().then(function() {
        var bytes = new Uint8Array(received), at = 0;
        chunks.forEach(function(chunk) { bytes.set(chunk, at); at += chunk.length; });
        return bytes.buffer;
      });
    }).catch(function(error) {
      if (error && error.what) throw error;
      // fetch says no more than TypeError for a connection refused or cut.
      throw {what: 'offline', detail: url + ': ' + error};
    });
  }

  // The program's module, compiled while it loads (from its bytes, so
  // whatever type the server gave them); rejects with {what, detail}.
  function compileWasm(url) {
    return fetch(url).then(function(response) {
      if (!response.ok) throw {what: failureOfStatus(response.status), detail: url + ': HTTP ' + response.status};
      var length = Number(response.headers.get('Content-Length')) || 0;
      var total = response.headers.get('Content-Encoding') ? length * 3 : length;
      if (!response.body || !WebAssembly.compileStreaming || typeof ReadableStream !== 'function') {
        return response.arrayBuffer().then(function(bytes) { return WebAssembly.compile(bytes); });
      }
      var reader = response.body.getReader(), received = 0, cut = null;
      var counted = new ReadableStream({
        pull: function(controller) {
          return reader.read().then(function(step) {
            if (step.done) return controller.close();
            received += step.value.length;
            showProgress('wasm', received, total);
            controller.enqueue(step.value);
          }, function(error) {
            cut = error;
            controller.error(error);
          });
        },
      });
      return WebAssembly.compileStreaming(new Response(counted, {headers: {'Content-Type': 'application/wasm'}}))
        .catch(function(error) {
          if (cut) throw {what: 'offline', detail: url + ': ' + cut};
          throw {what: 'stopped', detail: url + ': ' + error};
        });
    }).catch(function(error) {
      if (error && error.what) throw error;
      throw {what: 'offline', detail: url + ': ' + error};
    });
  }

  // Loads program.js and program.wasm into Module and starts it.
  loader.load = function(program, Module) {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      loader.fail('nowasm');
      return;
    }
    var wasm = compileWasm(program + '.wasm');
    var code = fetchBytes(program + '.js', 'js');
    Module.instantiateWasm = function(imports, receive) {
      wasm.then(function(module) {
        return WebAssembly.instantiate(module, imports).then(function(instance) { receive(instance, module); });
      }).catch(function(error) {
        loader.fail(error && error.what ? error.what : 'stopped', error && error.detail ? error.detail : error);
      });
      return {};
    };
    // The program's JavaScript runs once both are in: a missing or cut
    // .wasm is told before anything of the program starts.
    Promise.all([code, wasm]).then(function(parts) {
      var script = document.createElement('script');
      script.textContent = new TextDecoder().decode(parts[0]) + '\n//# sourceURL=' + program + '.js';
      document.body.appendChild(script);
    }, function(error) {
      loader.fail(error.what, error.detail);
    });
  };

  // ---- Offline --------------------------------------------------------------
  // The worker is registered once the game shows (it then fetches every file
  // of both games, which should not slow the first start).
  loader.registerWorker = function() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('service_worker.js').catch(function(error) {
      console.warn('Korva Linx: no offline copy:', error);
    });
  };

  // A page kept by the worker asks, before the game loads, whether the site
  // has a newer build: the worker's script names its version, and a version
  // without a cache of its own is new. Then that build's worker fills its
  // cache, and the page starts again from it. Without network the kept
  // build plays at once; on a line too slow, after timeoutMs.
  loader.newerBuild = function(timeoutMs) {
    var worker = navigator.serviceWorker;
    if (!worker || !worker.controller || !window.caches) return Promise.resolve(false);
    var check = fetch('service_worker.js', {cache: 'no-store'}).then(function(response) {
      return response.ok ? response.text() : '';
    }).then(function(script) {
      var version = /var VERSION = '([0-9a-f]+)'/.exec(script);
      if (!version) return false;
      return caches.has('korvalinx-' + version[1]).then(function(kept) {
        return kept ? false : worker.getRegistration().then(function(registration) {
          return registration ? registration.update().then(function() { return activated(registration); }) : false;
        });
      });
    }).catch(function() { return false; });
    var patience = new Promise(function(resolve) { setTimeout(function() { resolve(false); }, timeoutMs); });
    return Promise.race([check, patience]);
  };

  // Whether the registration's new worker (if any) comes to control the site.
  function activated(registration) {
    var incoming = registration.installing || registration.waiting || registration.active;
    return new Promise(function(resolve) {
      var follow = function() {
        if (incoming.state === 'activated') resolve(true);
        else if (incoming.state === 'redundant') resolve(false);
      };
      incoming.addEventListener('statechange', follow);
      follow();
    });
  }

  if (document.body.classList.contains('chooser')) window.addEventListener('load', loader.registerWorker);
  byId('retry') && byId('retry').addEventListener('click', function() { location.reload(); });
})();
