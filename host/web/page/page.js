// SPDX-License-Identifier: GPL-3.0-or-later
// The page around a game: loads the program (loader.js), shows what it
// reports, gives it the keys, the mouse and the touch controls
// (touch_controls.js), and offers to start again once it has ended. With ?script=URL the program runs
// that headless script instead, on its virtual clock, in a folder of its own;
// the files the script writes are then offered for download, and tests read
// them through window.klPage. With ?replay=URL (or a recording file dropped
// on the page) it plays the recording to watch (watching.js). What the first
// start does without comes later, as it is needed: the session's recording,
// its saving and its sending to the world table (recording_keeper.js).
(function() {
  'use strict';
  var program = document.body.dataset.program;
  var query = new URLSearchParams(location.search);
  var scriptUrl = query.get('script');
  var replaying = query.has('replay') || query.has('replay-file');
  var byId = function(id) { return document.getElementById(id); };
  var stage = byId('stage');
  var soundHint = byId('sound');

  var page = window.klPage = {
    program: program,
    mode: scriptUrl ? 'script' : replaying ? 'replay' : 'play',
    state: 'loading',   // then 'running', then 'ended'; or 'failed' (failure says why)
    failure: null,
    exitStatus: null,
    firstFrameMs: 0,    // performance.now() of the first picture drawn
    startedMs: 0,       // of the program's start, and of its end
    endedMs: 0,
    messages: [],       // what the program and the page told the player
    files: function() { return Module.klFolderFiles(); },
    // A file of the program's folder (or an absolute path), base64-encoded.
    readFile: function(name) {
      var bytes = Module.klReadFile(name);
      var text = '';
      for (var i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(text);
    },
  };

  // A line for the player; retry: with a "Try again" button.
  function notice(text, retry) {
    page.messages.push(text);
    var line = document.createElement('div');
    line.textContent = text;
    if (retry) {
      var again = document.createElement('button');
      again.type = 'button';
      again.textContent = 'Try again';
      again.addEventListener('click', function() { location.reload(); });
      line.appendChild(document.createTextNode(' '));
      line.appendChild(again);
    }
    byId('notice').appendChild(line);
  }

  // The programs' own messages begin with their name; the rest of what
  // comes on standard error is the tool chain's, for the console only.
  function programMessage(text) { return /^korvalinx(-classic)?: /.test(text); }

  function offerFiles() {
    var list = byId('ended-files');
    page.files().filter(function(name) { return name !== 'script.txt'; }).forEach(function(name) {
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([Module.klReadFile(name)]));
      link.download = name;
      link.textContent = name;
      list.appendChild(link);
    });
  }

  function ended(status) {
    if (page.state === 'ended') return;
    page.state = 'ended';
    document.body.classList.add('ended');
    page.exitStatus = status;
    page.endedMs = performance.now();
    if (document.fullscreenElement) document.exitFullscreen();
    var text = status === 0 ? 'The game has ended.' : 'The program has ended with status ' + status + '.';
    if (page.mode === 'script') {
      text = 'The script has run to its end (status ' + status + ').';
      offerFiles();
    } else if (page.mode === 'replay') {
      text = status === 0 ? 'The replay has ended.' : 'This recording cannot be watched.';
      byId('again').textContent = 'Watch again';
    }
    byId('ended-text').textContent = text;
    byId('ended').hidden = false;
    byId('again').focus();
  }

  var Module = window.Module = {
    klMode: page.mode,
    klScriptUrl: scriptUrl,
    // ?frame-log: the time of every step goes to /tmp/frames.log (for
    // benchmarks; outside the folder, which is stored).
    arguments: scriptUrl ? ['--headless', 'script.txt'] : replaying ? ['--replay', 'recording.txt'] :
      query.has('frame-log') ? ['--frame-log', '/tmp/frames.log'] : [],
    print: function(text) { console.log(text); },
    printErr: function(text) {
      console.warn(text);
      if (programMessage(text)) notice(text);
    },
    klOnNotice: notice,
    klOnStoreRefused: function(reason) {
      console.warn('Korva Linx: no storage:', reason);
      notice(klLoader.sentence('storage'), true);
    },
    klOnSteering: steeringChanged,
    klOnDeviceSteering: function(steering) {
      klRun.steeringChanged(steering);
      if (klRun.state === 'over') keeper('runOver');
    },
    // The session's recording, and the tables stored (a name confirmed?).
    klOnRecording: function(path, whole) { keeper('recordingKept', path, whole); },
    klOnStored: function() { if (page.mode === 'play') keeper('stored'); },
    klOnTone: function(frequencyHz, durationUnits) { klHits.tone(frequencyHz, durationUnits); },
    klOnFileOpened: function(name) { klRun.fileOpened(name); },
    klOnSound: function(state) {
      soundHint.hidden = page.mode === 'script' || state === 'running';
    },
    klOnFirstFrame: function(ms) {
      page.firstFrameMs = ms;
      klLoader.loaded();
      if (page.state === 'loading') page.state = 'running';
      if (page.mode !== 'play') return;
      klLoader.registerWorker();
      // Runs kept to be sent from an earlier visit go once the game plays.
      setTimeout(function() { keeper('start'); }, 3000);
    },
    klOnEnd: ended,
    onRuntimeInitialized: function() { page.startedMs = performance.now(); },
    onAbort: function(what) {
      console.error('Korva Linx: the program stopped:', what);
      if (page.state === 'ended') return;
      page.state = 'failed';
      klLoader.fail('stopped');
    },
  };
  if (page.mode === 'script') soundHint.hidden = true;
  klLoader.onFailure = function(what) {
    page.state = 'failed';
    document.body.classList.add('failed');
    page.failure = what;
    page.messages.push(klLoader.sentence(what));
  };

  // ---- The mouse ------------------------------------------------------------
  // The mouse driver follows the mouse's motion: across the picture's
  // width is across its whole range. While the mouse steers a run, the
  // pointer is locked to the picture, so that its motion is never stopped
  // by the screen's edge; it is free in menus, pauses, prompts and name
  // entry, after Esc and when the tab is left (until a click on the
  // picture, or the next run).
  var motionRest = 0;
  function mouseMoved(dx) {
    if (!Module.calledRun || page.state !== 'running') return;
    motionRest += dx;
    var whole = Math.trunc(motionRest);
    motionRest -= whole;
    if (!whole) return;
    var width = Math.round(byId('screen').getBoundingClientRect().width);
    Module._kl_mouse_moved(whole, width);
  }
  stage.addEventListener('mousemove', function(event) {
    if (event.movementX) mouseMoved(event.movementX);
  });

  var steering = false, pointerFreed = false, lockWanted = false;
  page.steering = false;
  function lockPointer() {
    if (!steering || pointerFreed || klTouch.active || document.pointerLockElement === stage ||
        !stage.requestPointerLock)
      return;
    lockWanted = true;
    try {
      var asked = stage.requestPointerLock();
      if (asked && asked.catch) asked.catch(function() { lockWanted = false; });
    } catch (e) {
      lockWanted = false;
    }
  }
  function freePointer() {
    lockWanted = false;
    if (document.pointerLockElement === stage) document.exitPointerLock();
  }
  document.addEventListener('pointerlockchange', function() {
    // Lost while wanted: the player pressed Esc or left the tab.
    if (document.pointerLockElement !== stage && lockWanted) {
      lockWanted = false;
      pointerFreed = true;
    }
  });
  stage.addEventListener('click', function() {
    pointerFreed = false;
    lockPointer();
  });
  function steeringChanged(now) {
    steering = page.steering = now;
    klTouch.steering(now);
    if (now) {
      pointerFreed = false;
      lockPointer();
      steerHint();
    } else {
      freePointer();
      // How to steer is no news in a pause, a prompt or a table.
      hints.flash('', 0);
    }
  }

  // ---- Hints ----------------------------------------------------------------
  // The line in the bar: what a touch player is told where the game's own
  // screen does not say it (kept while it holds), and news for a moment
  // (how to steer, how Esc acts), which then gives way to it again.
  var hints = {
    kept: '',
    timer: 0,
    show: function() {
      if (!hints.timer) byId('hint').textContent = klTouch.active ? hints.kept : '';
    },
    keep: function(text) {
      hints.kept = text;
      hints.show();
    },
    flash: function(text, ms) {
      clearTimeout(hints.timer);
      hints.timer = 0;
      if (!ms) return hints.show();
      byId('hint').textContent = text;
      hints.timer = setTimeout(function() {
        hints.timer = 0;
        hints.show();
      }, ms);
    },
  };

  // How the run is steered, said once as the game starts steering.
  var hinted = false;
  function steerHint() {
    if (hinted || page.mode !== 'play') return;
    hinted = true;
    hints.flash(klTouch.active ? 'Drag anywhere but on a button to steer.'
      : program === 'korvalinx' ? 'The mouse steers. T: the SHIFT keys instead.' : 'The mouse steers.', 8000);
  }

  // Fullscreen is the whole page: the picture with the touch controls (with
  // a keyboard or mouse the page's style then leaves only the picture).
  function toggleFullscreen() {
    var whole = document.documentElement;
    if (document.fullscreenElement) document.exitFullscreen();
    else if (whole.requestFullscreen) whole.requestFullscreen().catch(function() {});
    stage.focus();
  }
  byId('fullscreen').addEventListener('click', toggleFullscreen);
  // A line added under the picture (or taken away) resizes the stage.
  if (window.ResizeObserver) new ResizeObserver(function() {
    if (Module.calledRun) Module._kl_stage_changed();
  }).observe(stage);

  // ---- Keys -----------------------------------------------------------------
  // The game takes its keys from the whole page (the program listens on the
  // document). The page's own fields and buttons keep theirs, and a click
  // anywhere else gives the keys back to the game.
  function pageControl(element) {
    return element && element.closest && element.closest('input, textarea, select, button, a[href]');
  }
  window.addEventListener('keydown', function(event) {
    if (event.altKey && !event.ctrlKey && event.key === 'Enter' && !pageControl(event.target)) {
      event.preventDefault();
      event.stopPropagation();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (pageControl(event.target) || page.state !== 'running') event.stopPropagation();
  }, true);
  window.addEventListener('keyup', function(event) {
    if (pageControl(event.target) && event.key !== 'Shift') event.stopPropagation();
  }, true);
  document.addEventListener('pointerdown', function(event) {
    if (!pageControl(event.target)) stage.focus({preventScroll: true});
  });
  document.addEventListener('click', function(event) {
    var control = pageControl(event.target);
    // (The touch controls never take the focus; one of them gives it to the phone's keyboard.)
    if (control && control.tagName === 'BUTTON' && !control.closest('#touch') && page.state === 'running')
      stage.focus({preventScroll: true});
  });
  // No context menu, selection or zoom by a long press on the game.
  document.addEventListener('contextmenu', function(event) {
    if (!pageControl(event.target)) event.preventDefault();
  });
  byId('again').addEventListener('click', function() { location.reload(); });
  stage.focus();

  // ---- Parts loaded later ---------------------------------------------------
  var parts = {};
  page.part = function(file) {
    return parts[file] || (parts[file] = new Promise(function(resolve, reject) {
      var script = document.createElement('script');
      script.src = file;
      script.onload = resolve;
      script.onerror = function() {
        delete parts[file];
        reject(new Error('cannot load ' + file));
      };
      document.body.appendChild(script);
    }));
  };
  page.notice = notice;
  // A call of recording_keeper.js, once it is there.
  function keeper(what) {
    var args = Array.prototype.slice.call(arguments, 1);
    if (page.mode !== 'replay') page.part('recording_keeper.js').then(function() { klKeeper[what].apply(null, args); });
  }
  byId('recording').addEventListener('click', function() {
    if (page.mode === 'replay') page.part('watching.js').then(function() { klWatch.menu(); });
    else keeper('menu');
  });
  // A recording dropped on the page is watched.
  document.addEventListener('dragover', function(event) {
    if (page.mode !== 'script' && event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types, 'Files') >= 0)
      event.preventDefault();
  });
  document.addEventListener('drop', function(event) {
    var file = event.dataTransfer && event.dataTransfer.files[0];
    if (page.mode === 'script' || !file) return;
    event.preventDefault();
    page.part('watching.js').then(function() { klWatch.watchFile(file); });
  });

  // ---- The page's own keys --------------------------------------------------
  // From the touch controls and the phone's keyboard; the page follows what
  // they make of a run.
  function sendKey(name) {
    if (!Module.klPageKey) return;
    Module.klPageKey(name);
    klRun.sent(name);
  }
  // (The phone's keyboard asks about its Enter itself, before it takes what
  // is composed.)
  function pageKey(name) {
    if (name !== 'Enter' || klRun.enterAllowed()) sendKey(name);
  }

  klKeyboard.setup({
    key: sendKey,
    enter: function() { return klRun.enterAllowed(); },
    typed: function(text) { klRun.typed(text); },
    closed: function() { stage.focus({preventScroll: true}); },
    // korvalinx's name has 10 characters; the classic game's line takes 255.
    maxLength: program === 'korvalinx' ? 10 : 255,
  });
  klTouch.setup(program, {
    stage: stage,
    key: pageKey,
    shift: function(bit, held) { Module.klPageShift && Module.klPageShift(bit, held); },
    mouseMoved: mouseMoved,
    mouseRange: function(least, most) {
      if (Module.klMouseRange) Module.klMouseRange(least, most);
      else Module.klMouseRangeAsked = [least, most];
    },
    shown: function() { hints.show(); },
    openKeyboard: klKeyboard.open,
    keyboardOpen: klKeyboard.isOpen,
    isTyping: function(target) { return target === klKeyboard.field(); },
    escapeGuarded: klRun.escapeGuarded,
    escapeHint: klRun.escapeHint,
    say: function(text) { hints.flash(text, 4000); },
  });
  if (page.mode === 'play') {
    klRun.setup(program, {stage: stage, key: pageKey, hint: hints.keep});
    klHits.setup(program, {playing: function() { return klRun.state === 'playing'; }});
  }

  // A page kept for play without network looks for a newer build first.
  if (page.mode === 'play') {
    klLoader.newerBuild(4000).then(function(newer) {
      page.updateCheckedMs = performance.now();
      if (newer) location.reload();
      else klLoader.load(program, Module);
    });
  } else if (page.mode === 'replay') {
    document.body.classList.add('replay');
    page.part('watching.js').then(function() { klLoader.load(program, Module); }, function() { klLoader.fail('offline'); });
  } else {
    klLoader.load(program, Module);
  }
})();
