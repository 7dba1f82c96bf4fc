// Play by touch: buttons for the keys the game's screens need, two hold
// zones for the SHIFT keys (korvalinx), a drag across the picture for the
// mouse, and the phone's own keyboard for a name (a focused text field the
// player does not see, whose text goes to the game as typed keys). They show
// once the screen is touched and hide while a keyboard or mouse is used.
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
    },
    'korvalinx-classic': {
      left: {buttons: [['Escape', 'Esc', 'Esc', 'steer'], ['keyboard', '⌨', 'Keyboard for a name']]},
      right: {buttons: [['Enter', 'Enter', 'Enter, start'], [' ', '❚❚', 'Space, pause', 'steer']]},
    },
  };

  var touch = window.klTouch = {active: false};
  var game = null, body = document.body, typing = null;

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

  function show(on) {
    if (touch.active === on) return;
    touch.active = on;
    body.classList.toggle('touch', on);
    relayout();
  }

  // ---- The phone's keyboard -------------------------------------------------
  function openKeyboard() {
    typing.value = '';
    typing.focus();
  }
  function closeKeyboard() {
    typing.blur();
    game.stage.focus({preventScroll: true});
  }
  function typed(text) {
    Array.from(text).forEach(function(character) {
      if (character === '\n' || character === '\r') game.key('Enter');
      else game.key(character);
    });
  }
  function setUpTyping() {
    typing = document.createElement('input');
    typing.id = 'typing';
    typing.type = 'text';
    typing.setAttribute('autocomplete', 'off');
    typing.setAttribute('autocorrect', 'off');
    typing.setAttribute('autocapitalize', 'off');
    typing.setAttribute('spellcheck', 'false');
    typing.setAttribute('enterkeyhint', 'done');
    typing.setAttribute('aria-label', 'Name');
    typing.lang = 'de';
    body.appendChild(typing);
    // Keys that type nothing come as keys; text as it is put in (a phone's
    // keyboard sends no key for a letter).
    // (On the window: the page keeps its fields' keys from going further.)
    window.addEventListener('keydown', function(event) {
      if (event.target !== typing) return;
      if (event.key === 'Enter' || event.key === 'Backspace' || event.key === 'Escape') {
        event.preventDefault();
        game.key(event.key);
        if (event.key !== 'Backspace') closeKeyboard();
      }
    }, true);
    typing.addEventListener('beforeinput', function(event) {
      if (event.inputType === 'insertText' && event.data) {
        event.preventDefault();
        typed(event.data);
      } else if (event.inputType === 'deleteContentBackward') {
        event.preventDefault();
        game.key('Backspace');
      } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
        event.preventDefault();
        game.key('Enter');
        closeKeyboard();
      }
    });
    // What could not be held back (a word the keyboard composed).
    typing.addEventListener('input', function() {
      if (!typing.value) return;
      typed(typing.value);
      typing.value = '';
    });
    typing.addEventListener('blur', function() { body.classList.remove('typing'); });
    typing.addEventListener('focus', function() { body.classList.add('typing'); });
  }

  // ---- Buttons and hold zones ----------------------------------------------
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
      var target = event.target.closest('[data-key], [data-shift]');
      if (!target) return;
      if (target.dataset.shift) {
        target.setPointerCapture(event.pointerId);
        target.classList.add('held');
        game.shift(Number(target.dataset.shift), true);
      } else if (target.dataset.key === 'keyboard') {
        // The keyboard opens at the click below: phones open it only then.
      } else {
        target.classList.add('held');
        game.key(target.dataset.key);
      }
    });
    var lift = function(event) {
      var target = event.target.closest('[data-key], [data-shift]');
      if (!target) return;
      target.classList.remove('held');
      if (target.dataset.shift) game.shift(Number(target.dataset.shift), false);
    };
    controls.addEventListener('pointerup', lift);
    controls.addEventListener('pointercancel', lift);
    controls.addEventListener('lostpointercapture', lift);
    controls.addEventListener('click', function(event) {
      var target = event.target.closest('[data-key]');
      if (target && target.dataset.key === 'keyboard') openKeyboard();
    });
    return controls;
  }

  // ---- A drag steers as the mouse ------------------------------------------
  // On the picture, or on the controls' free room beside or below it, so
  // that the thumb need not hide the picture; a touch that begins on a
  // button or a hold zone is theirs (a touchstart held back would take a
  // button on the picture its click: "Try again", "Start again").
  function setUpDrag(surfaces) {
    var finger = null, lastX = 0, rest = 0;
    var start = function(event) {
      show(true);
      if (event.target.closest('[data-key], [data-shift], button, a[href]')) return;
      if (finger === null) {
        var t = event.changedTouches[0];
        finger = t.identifier;
        lastX = t.clientX;
      }
      event.preventDefault();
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

  // setup(program, {stage, key(name), shift(bit, held), mouseMoved(dx)}).
  touch.setup = function(program, hooks) {
    var layout = LAYOUTS[program];
    if (!layout) return;
    game = hooks;
    setUpTyping();
    setUpDrag([game.stage, setUpPads(layout)]);
    window.addEventListener('touchstart', function() { show(true); }, {capture: true, passive: true});
    // A mouse or a keyboard in use puts the controls away (a touch's own
    // pointer events say that they are a touch's).
    window.addEventListener('pointermove', function(event) {
      if (event.pointerType === 'mouse' && (event.movementX || event.movementY)) show(false);
    }, true);
    window.addEventListener('keydown', function(event) {
      if (event.isTrusted && event.target !== typing && event.key !== 'Unidentified' && event.key !== 'Process') show(false);
    }, true);
    if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) show(true);
  };

  // The game steers by the mouse (a run) or not (menus, pauses, prompts,
  // name entry): the controls show what each needs.
  touch.steering = function(steering) { body.classList.toggle('steering', steering); };
})();
