// The page around a game: loads the program, shows what it reports, and
// offers to start again once it has ended. With ?script=URL the program runs
// that headless script instead, on its virtual clock, in a folder of its own;
// the files the script writes are then offered for download, and tests read
// them through window.klPage.
(function() {
  'use strict';
  var program = document.body.dataset.program;
  var query = new URLSearchParams(location.search);
  var scriptUrl = query.get('script');
  var byId = function(id) { return document.getElementById(id); };
  var stage = byId('stage');
  var soundHint = byId('sound');

  var page = window.klPage = {
    program: program,
    mode: scriptUrl ? 'script' : 'play',
    state: 'loading',   // then 'running', then 'ended'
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

  function notice(text) {
    page.messages.push(text);
    var line = document.createElement('div');
    line.textContent = text;
    byId('notice').appendChild(line);
  }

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
    page.exitStatus = status;
    page.endedMs = performance.now();
    if (document.fullscreenElement) document.exitFullscreen();
    var text = status === 0 ? 'The game has ended.' : 'The program has ended with status ' + status + '.';
    if (page.mode === 'script') {
      text = 'The script has run to its end (status ' + status + ').';
      offerFiles();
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
    arguments: scriptUrl ? ['--headless', 'script.txt'] : query.has('frame-log') ? ['--frame-log', '/tmp/frames.log'] : [],
    print: function(text) { console.log(text); },
    printErr: function(text) {
      console.warn(text);
      notice(text);
    },
    klOnNotice: notice,
    klOnSound: function(state) {
      soundHint.hidden = page.mode === 'script' || state === 'running';
    },
    klOnFirstFrame: function(ms) {
      page.firstFrameMs = ms;
      if (page.state === 'loading') page.state = 'running';
    },
    klOnEnd: ended,
    onRuntimeInitialized: function() { page.startedMs = performance.now(); },
    onAbort: function(what) {
      notice('The program stopped: ' + what);
      ended(1);
    },
  };
  if (page.mode === 'script') soundHint.hidden = true;

  // The mouse driver follows the mouse's motion: across the picture's
  // width is across its whole range.
  stage.addEventListener('mousemove', function(event) {
    if (!Module.calledRun || page.state !== 'running' || !event.movementX) return;
    var width = Math.round(byId('screen').getBoundingClientRect().width);
    Module._kl_mouse_moved(Math.round(event.movementX), width);
  });

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(function() {});
    stage.focus();
  }
  byId('fullscreen').addEventListener('click', toggleFullscreen);
  stage.addEventListener('keydown', function(event) {
    if (event.altKey && !event.ctrlKey && event.key === 'Enter') {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
    }
  }, true);
  stage.addEventListener('pointerdown', function() { stage.focus(); });
  byId('again').addEventListener('click', function() { location.reload(); });
  stage.focus();

  var code = document.createElement('script');
  code.src = program + '.js';
  document.body.appendChild(code);
})();
