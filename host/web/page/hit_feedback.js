// SPDX-License-Identifier: GPL-3.0-or-later
// A short vibration when the ball is hit, on a device that can vibrate. The
// page knows a hit by the tone the game sounds for it (the back end tells the
// page every tone asked for); a button in the bar turns it off, and the page
// remembers that in this browser.
(function() {
  'use strict';

  // Per game: whether a tone (Hz, 1/32 tick) is a hit's, and the vibration's
  // length in milliseconds.
  var HITS = {
    // Every frame of contact costs a unit of energy and sounds 3000 Hz for
    // 0.3 tick (the level's beep is as high, but shorter).
    'korvalinx': {hit: function(hz, units) { return hz === 3000 && units === 10; }, ms: 40},
    // The crash: 51 tones of 0.2 tick of a falling noise (the level's beep
    // is the one of 500 Hz).
    'korvalinx-classic': {hit: function(hz, units) { return units === 6 && hz !== 500; }, ms: 150},
  };
  var SETTING = 'korvalinx-vibration';

  var feedback = window.klHits = {on: true};
  var game = null, button = null, hooks = null, stillUntilMs = -Infinity;

  function remembered() {
    try {
      return localStorage.getItem(SETTING) !== 'off';
    } catch (e) {
      return true;
    }
  }
  function remember(on) {
    try {
      localStorage.setItem(SETTING, on ? 'on' : 'off');
    } catch (e) {
      // A browser that keeps nothing: the setting lasts as long as the page.
    }
  }
  function showSetting() {
    button.setAttribute('aria-pressed', feedback.on ? 'true' : 'false');
    button.title = feedback.on ? 'Vibration on a hit: on' : 'Vibration on a hit: off';
    button.classList.toggle('off', !feedback.on);
  }

  // A tone the game asked for.
  feedback.tone = function(frequencyHz, durationUnits) {
    if (!game || !feedback.on || !hooks.playing() || !navigator.vibrate) return;
    if (!game.hit(frequencyHz, durationUnits)) return;
    // Hits of frames in a row, or a crash's tones: one vibration at a time.
    var now = performance.now();
    if (now < stillUntilMs) return;
    stillUntilMs = now + game.ms + 20;
    navigator.vibrate(game.ms);
  };

  // setup(program, {playing()}).
  feedback.setup = function(program, given) {
    game = HITS[program];
    hooks = given;
    button = document.getElementById('vibration');
    if (!game || !button) return;
    feedback.on = remembered();
    if (!navigator.vibrate) return;
    button.hidden = false;
    showSetting();
    button.addEventListener('click', function() {
      feedback.on = !feedback.on;
      remember(feedback.on);
      showSetting();
      if (feedback.on) navigator.vibrate(30);
    });
  };
})();
