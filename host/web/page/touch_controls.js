// SPDX-License-Identifier: GPL-3.0-or-later
// Play by touch: buttons for the keys the game's screens need, two hold
// zones for the SHIFT keys (korvalinx), a drag across the picture for the
// mouse, and a button that opens the phone's own keyboard for a name
// (phone_keyboard.js). They show once the screen is touched and hide while a
// keyboard or mouse is used.
(function() {
  'use strict';
  var LEFT_SHIFT = 2, RIGHT_SHIFT = 1;

  // Per game: the pads beside (landscape) or below (portrait) the picture.
  // A button sends a key as the browser names it; "steer" marks what is
  // also needed while the mouse steers a run.
  var LAYOUTS = {
    'korvalinx': {
      left: {hold: LEFT_SHIFT, buttons: [['ArrowUp', '▲', 'Up'], ['ArrowDown', '▼', 'Down'], ['Escape', 'Esc', 'Esc', 'steer']]},
      right: {hold: RIGHT_SHIFT, buttons: [['Enter', 'Enter', 'Enter'], [' ', '❚❚', 'Space, pause', 'steer'], ['keyboard', '⌨', 'Keyboard for a name']]},
      // The ball follows the driver's position p at p / 4 + 80, within 90..230.
      mouseRange: [40, 600],
    },
    'korvalinx-classic': {
      left: {buttons: [['Escape', 'Esc', 'Esc', 'steer'], ['keyboard', '⌨', 'Keyboard for a name']]},
      right: {buttons: [['Enter', 'Enter', 'Enter, start'], [' ', '❚❚', 'Space, pause', 'steer']]},
      // The yellow circle follows p / 2, within 84..236.
      mouseRange: [168, 472],
    },
  };

  var touch = window.klTouch = {active: false};
  var game = null, body = document.body, mouseRange = null;

  function button(key, label, title, steer) {
    var element = document.createElement('button');
    element.type = 'button';
    element.className = 'key' + (steer ? ' steer' : '');
    element.textContent = label;
    element.title = title;
    element.setAttribute('aria-label', title);
    element.dataset.key = key;
    return element;
  }

  function pad(side, layout) {
    var element = document.createElement('div');
    element.className = 'pad pad-' + side;
    var keys = document.createElement('div');
    keys.className = 'keys';
    layout.buttons.forEach(function(b) { keys.appendChild(button(b[0], b[1], b[2], b[3])); });
    element.appendChild(keys);
    if (layout.hold) {
      var hold = document.createElement('div');
      hold.className = 'hold';
      hold.dataset.shift = layout.hold;
      hold.textContent = side === 'left' ? '◀ SHIFT' : 'SHIFT ▶';
      hold.setAttribute('aria-label', (side === 'left' ? 'Left' : 'Right') + ' SHIFT, held');
      element.appendChild(hold);
    } else {
      // The room below the buttons, for a drag.
      var room = document.createElement('div');
      room.className = 'room';
      element.appendChild(room);
    }
    return element;
  }

  // The picture is laid out again for the room left beside the controls.
  function relayout() { window.dispatchEvent(new Event('resize')); }

  // While a finger steers, the mouse driver is held to the range the game
  // follows: a drag that ran on past the ball's end would otherwise have to
  // come all the way back before the ball moved.
  function show(on) {
    if (touch.active === on) return;
    touch.active = on;
    body.classList.toggle('touch', on);
    if (on) game.mouseRange(mouseRange[0], mouseRange[1]);
    else game.mouseRange(0, 639);
    game.shown(on);
    relayout();
  }

  // ---- Buttons and hold zones ----------------------------------------------
  // Esc ends a run or the whole game: a touch on it acts only when it is
  // held for a moment or tapped twice (a drag that starts on it, or a thumb
  // that brushes it, does nothing), and the first tap says so. Where Esc is
  // harmless (a pause, the quit prompt) one tap is enough.
  var ESC_HOLD_MS = 450, ESC_SECOND_TAP_MS = 500, ESC_SLIP_PX = 16;
  var escape = {pointer: null, x: 0, y: 0, timer: 0, tappedAtMs: -Infinity};

  function escapeNow(target) {
    target.classList.add('held');
    escape.tappedAtMs = -Infinity;
    game.key('Escape');
  }
  function escapeDown(target, event) {
    if (!game.escapeGuarded() || event.timeStamp - escape.tappedAtMs < ESC_SECOND_TAP_MS) {
      escapeNow(target);
      return;
    }
    escape.pointer = event.pointerId;
    escape.x = event.clientX;
    escape.y = event.clientY;
    target.classList.add('held');
    escape.timer = setTimeout(function() {
      escape.timer = 0;
      escape.pointer = null;
      escapeNow(target);
    }, ESC_HOLD_MS);
  }
  function escapeLetGo(event, tapped) {
    if (escape.pointer !== event.pointerId) return;
    escape.pointer = null;
    if (!escape.timer) return;
    clearTimeout(escape.timer);
    escape.timer = 0;
    if (!tapped) return;
    escape.tappedAtMs = event.timeStamp;
    game.say(game.escapeHint());
  }

  // The button or hold zone a touch is for; none on the drag's room, which
  // the hold zones are while the mouse steers.
  function controlOf(target) {
    var control = target.closest('[data-key], [data-shift]');
    if (control && control.dataset.shift && body.classList.contains('steering')) return null;
    return control;
  }

  function setUpPads(layout) {
    var controls = document.createElement('div');
    controls.id = 'touch';
    controls.appendChild(pad('left', layout.left));
    controls.appendChild(pad('right', layout.right));
    game.stage.parentNode.insertBefore(controls, game.stage.nextSibling);
    // A button acts when pressed (a game's key does not wait for the finger
    // to lift) and never takes the focus from the game.
    controls.addEventListener('pointerdown', function(event) {
      event.preventDefault();
      var target = controlOf(event.target);
      if (!target) return;
      if (target.dataset.shift) {
        target.setPointerCapture(event.pointerId);
        target.classList.add('held');
        game.shift(Number(target.dataset.shift), true);
      } else if (target.dataset.key === 'keyboard') {
        // The keyboard opens as the finger lifts (a phone opens it only at
        // the end of a touch).
      } else if (target.dataset.key === 'Escape') {
        escapeDown(target, event);
      } else {
        target.classList.add('held');
        game.key(target.dataset.key);
      }
    });
    controls.addEventListener('pointermove', function(event) {
      if (escape.pointer === event.pointerId &&
          Math.hypot(event.clientX - escape.x, event.clientY - escape.y) > ESC_SLIP_PX)
        escapeLetGo(event, false);
    });
    var lift = function(event) {
      var target = event.target.closest('[data-key], [data-shift]');
      if (target && target.dataset.shift && !target.classList.contains('held')) target = null;
      escapeLetGo(event, event.type === 'pointerup');
      if (!target) return;
      target.classList.remove('held');
      if (target.dataset.shift) game.shift(Number(target.dataset.shift), false);
      if (event.type === 'pointerup' && target.dataset.key === 'keyboard') game.openKeyboard();
    };
    controls.addEventListener('pointerup', lift);
    controls.addEventListener('pointercancel', lift);
    controls.addEventListener('lostpointercapture', lift);
    // A mouse's click on the keyboard button (a touch's is held back).
    controls.addEventListener('click', function(event) {
      var target = event.target.closest('[data-key]');
      if (target && target.dataset.key === 'keyboard' && !game.keyboardOpen()) game.openKeyboard();
    });
    return controls;
  }

  // ---- A drag steers as the mouse ------------------------------------------
  // On the picture, or on the controls' free room beside or below it, so
  // that the thumb need not hide the picture. A touch that begins on a
  // button or a hold zone is theirs; every touch on the controls is held
  // back from the browser, which would otherwise hold the page's timers
  // back while it waits to see whether the touch becomes a scroll or a tap.
  // Only the page's own buttons and links on the picture ("Try again",
  // "Start again") keep their taps as clicks.
  function setUpDrag(surfaces) {
    var finger = null, lastX = 0, rest = 0;
    var start = function(event) {
      show(true);
      var control = event.target.closest('button, a[href]');
      if (control && !control.closest('#touch')) return;
      control = controlOf(event.target);
      event.preventDefault();
      if (control) return;
      if (finger === null) {
        var t = event.changedTouches[0];
        finger = t.identifier;
        lastX = t.clientX;
      }
    };
    var move = function(event) {
      event.preventDefault();
      for (var i = 0; i < event.changedTouches.length; ++i) {
        var t = event.changedTouches[i];
        if (t.identifier !== finger) continue;
        // Fractions of a pixel add up, as the driver's motion would.
        rest += t.clientX - lastX;
        lastX = t.clientX;
        var whole = Math.trunc(rest);
        rest -= whole;
        if (whole) game.mouseMoved(whole);
      }
    };
    var end = function(event) {
      for (var i = 0; i < event.changedTouches.length; ++i)
        if (event.changedTouches[i].identifier === finger) finger = null;
    };
    surfaces.forEach(function(surface) {
      surface.addEventListener('touchstart', start, {passive: false});
      surface.addEventListener('touchmove', move, {passive: false});
      surface.addEventListener('touchend', end);
      surface.addEventListener('touchcancel', end);
    });
  }

  // setup(program, {stage, key(name), shift(bit, held), mouseMoved(dx),
  // mouseRange(least, most), shown(on), openKeyboard(), keyboardOpen(),
  // isTyping(target), escapeGuarded(), escapeHint(), say(text)}).
  touch.setup = function(program, hooks) {
    var layout = LAYOUTS[program];
    if (!layout) return;
    game = hooks;
    mouseRange = layout.mouseRange;
    setUpDrag([game.stage, setUpPads(layout)]);
    window.addEventListener('touchstart', function() { show(true); }, {capture: true, passive: true});
    // A mouse or a keyboard in use puts the controls away (a touch's own
    // pointer events say that they are a touch's).
    window.addEventListener('pointermove', function(event) {
      if (event.pointerType === 'mouse' && (event.movementX || event.movementY)) show(false);
    }, true);
    window.addEventListener('keydown', function(event) {
      if (event.isTrusted && !game.isTyping(event.target) && event.key !== 'Unidentified' && event.key !== 'Process') show(false);
    }, true);
    if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) show(true);
  };

  // The game steers by the mouse (a run) or not (menus, pauses, prompts,
  // name entry): the controls show what each needs.
  touch.steering = function(steering) { body.classList.toggle('steering', steering); };
})();
