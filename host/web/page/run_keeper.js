// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps a run from being lost by what happens around it. The page learns
// that a run is in play when the game steers by a device step after step
// (the back end says so), and what became of it from the keys the page
// itself sent: a pause (Space), the quit prompt (Esc), or, when it stopped
// by itself, the run's end. Then:
// - the tab hidden, the page put into the back-forward cache, the phone's
//   screen turned off: the run gets the game's own pause key, so that it
//   waits for the player after every interruption;
// - the back gesture asks before it leaves a run (an entry of the page's own
//   in the history stands in front while a run is on);
// - the screen stays on while a run is in play (a Wake Lock);
// - a touch player is told what the German screens do not say.
(function() {
  'use strict';

  // Per game: what a touch player is told, and the file the game reads
  // whenever its menu is built again (after a run: the run is over).
  var GAMES = {
    'korvalinx': {
      menu: 'In Steuerung, Tastatur steers with the two SHIFT hold zones, Maus by a drag.',
      over: 'A place in the table? Tap ⌨ to type your name, then Enter.',
      quitPrompt: 'Beenden? (J/N): Enter ends the run (J), Esc plays on (N).',
      escQuits: false,
      menuFile: 'korvalin.ttl',
    },
    'korvalinx-classic': {
      menu: 'Maus unbedingt erforderlich! (a mouse is a must): here a drag is the mouse.',
      over: 'A place in the list? Tap ⌨ to type your name, then Enter.',
      escQuits: true,
      menuFile: null,
    },
  };
  var PAUSED = 'Pause: tap ❚❚ to play on.';
  var NO_NAME = 'No name typed: Enter again goes on without one; ⌨ types a name.';

  var keeper = window.klRun = {
    // 'idle' (menus, no run), 'playing' (steered), 'paused', 'asking' (the
    // quit prompt), 'resumed' (a key has ended a pause or the prompt: the
    // run goes on), 'over' (it ended by itself: name entry, maybe).
    state: 'idle',
    wakeLock: null,
  };
  var game = null, hooks = null;
  var pending = null;      // what the key the page sent in play will make of the run
  var nameTyped = false, enterAsked = false;
  var leaving = null;      // the question before the back gesture leaves

  function runOn() { return keeper.state !== 'idle'; }

  function hintForState() {
    switch (keeper.state) {
    case 'paused': return PAUSED;
    case 'asking': return game.quitPrompt;
    case 'over': return enterAsked ? NO_NAME : game.over;
    case 'idle': return game.menu;
    default: return '';
    }
  }

  function enter(state) {
    if (keeper.state === state) return;
    keeper.state = state;
    if (state === 'over') {
      nameTyped = false;
      enterAsked = false;
    }
    if (state === 'playing' && !(leaving && !leaving.hidden)) keepHistoryEntry();
    holdScreenOn(state === 'playing');
    hooks.hint(hintForState());
  }

  // ---- What the back end and the page report --------------------------------
  keeper.steeringChanged = function(steering) {
    if (!game) return;
    if (steering) {
      pending = null;
      enter('playing');
      return;
    }
    if (keeper.state !== 'playing' && keeper.state !== 'resumed') return;
    var became = pending === 'pause' ? 'paused' : pending === 'quit' ? (game.escQuits ? 'idle' : 'asking') : 'over';
    pending = null;
    enter(became);
  };

  // The page sent the game a key (its buttons, the phone's keyboard).
  keeper.sent = function(key) {
    switch (keeper.state) {
    case 'playing':
      if (key === ' ') pending = 'pause';
      else if (key === 'Escape') pending = 'quit';
      break;
    case 'paused':
      enter('resumed');
      break;
    case 'asking':
      enter(key === 'Enter' ? 'idle' : 'resumed');
      break;
    case 'over':
      if (key === 'Enter' || key === 'Escape') enter('idle');
      break;
    }
  };

  keeper.fileOpened = function(name) {
    if (keeper.state === 'over' && game.menuFile && name.toLowerCase() === game.menuFile) enter('idle');
  };

  // What the phone's keyboard has given the game for a name so far.
  keeper.typed = function(text) { nameTyped = text.length > 0; };

  // Whether an Enter from the page goes to the game: after a run, an Enter
  // with no name typed asks first (the game would drop the run).
  keeper.enterAllowed = function() {
    if (keeper.state !== 'over' || nameTyped || enterAsked) return true;
    enterAsked = true;
    hooks.hint(NO_NAME);
    return false;
  };

  // Esc is harmless in a pause and at the quit prompt; elsewhere it ends
  // a run, a name or the game.
  keeper.escapeGuarded = function() { return keeper.state !== 'paused' && keeper.state !== 'asking'; };
  keeper.escapeHint = function() {
    var what = keeper.state === 'idle' ? 'to end the game' :
      keeper.state === 'over' ? 'for Esc (it drops the name)' :
      game.escQuits ? 'to leave the run' : 'to ask to end the run';
    return 'Tap Esc again, or hold it, ' + what + '.';
  };

  // ---- Interruptions --------------------------------------------------------
  function interrupted() {
    if (keeper.state === 'playing' && pending === null) hooks.key(' ');
  }

  // ---- The back gesture -----------------------------------------------------
  function keepHistoryEntry() {
    if (history.state && history.state.klRun) return;
    history.pushState({klRun: true}, '');
  }

  function askBeforeLeaving() {
    if (leaving) {
      leaving.hidden = false;
      return;
    }
    leaving = document.createElement('div');
    leaving.id = 'leave';
    leaving.className = 'overlay';
    leaving.setAttribute('role', 'alertdialog');
    leaving.setAttribute('aria-labelledby', 'leave-text');
    leaving.lang = 'en';
    var text = document.createElement('p');
    text.id = 'leave-text';
    text.textContent = 'Leave the game? The run is lost.';
    var stay = document.createElement('button');
    stay.type = 'button';
    stay.id = 'leave-stay';
    stay.textContent = 'Play on';
    var go = document.createElement('button');
    go.type = 'button';
    go.id = 'leave-go';
    go.textContent = 'Leave';
    leaving.appendChild(text);
    leaving.appendChild(stay);
    leaving.appendChild(document.createTextNode(' '));
    leaving.appendChild(go);
    hooks.stage.appendChild(leaving);
    stay.addEventListener('click', function() {
      leaving.hidden = true;
      keepHistoryEntry();
      hooks.stage.focus({preventScroll: true});
    });
    go.addEventListener('click', function() {
      leaving.hidden = true;
      keeper.state = 'idle';
      holdScreenOn(false);
      leave();
    });
  }

  // Without a page before this one, the chooser.
  var firstEntry = history.length <= 1;
  function leave() {
    if (firstEntry) location.replace('index.html');
    else history.back();
  }

  function backPressed() {
    if (!runOn()) {
      leave();
      return;
    }
    interrupted();
    askBeforeLeaving();
  }

  // ---- The screen kept on ---------------------------------------------------
  var lockWanted = false;
  function holdScreenOn(on) {
    lockWanted = on;
    if (!navigator.wakeLock) return;
    if (on && !keeper.wakeLock && document.visibilityState === 'visible') {
      var asked = navigator.wakeLock.request('screen');
      keeper.wakeLock = asked;
      asked.then(function(lock) {
        if (keeper.wakeLock !== asked) return lock.release();
        keeper.wakeLock = lock;
        // The browser lets it go when the page is hidden.
        lock.addEventListener('release', function() {
          if (keeper.wakeLock === lock) keeper.wakeLock = null;
        });
        if (!lockWanted) letScreenSleep();
      }, function() {
        if (keeper.wakeLock === asked) keeper.wakeLock = null;
      });
    } else if (!on) {
      letScreenSleep();
    }
  }
  function letScreenSleep() {
    var lock = keeper.wakeLock;
    keeper.wakeLock = null;
    if (lock && lock.release) lock.release().catch(function() {});
  }

  // setup(program, {key(name), hint(text), stage}).
  keeper.setup = function(program, given) {
    game = GAMES[program];
    hooks = given;
    if (!game) return;
    document.addEventListener('visibilitychange', function() {
      if (document.visibilityState === 'hidden') interrupted();
      else if (lockWanted) holdScreenOn(true);
    });
    window.addEventListener('pagehide', interrupted);
    document.addEventListener('freeze', interrupted);
    window.addEventListener('popstate', function() {
      if (!(history.state && history.state.klRun)) backPressed();
    });
    hooks.hint(hintForState());
  };
})();
