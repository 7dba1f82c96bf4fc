// SPDX-License-Identifier: GPL-3.0-or-later
// The phone's own keyboard for a name: a focused text field the player does
// not see. Its text is what the game has been given: whenever the keyboard
// has settled (not while it composes a word), the game gets what differs,
// as Backspaces for what went and keys for what came. So a word composed
// letter by letter, then committed, reaches the game once, in order, and so
// does a word the keyboard corrects or a letter typed alone; a composing
// keyboard may rewrite its text as often as it likes meanwhile.
(function() {
  'use strict';

  var keyboard = window.klKeyboard = {};
  var field = null, hooks = null;
  var given = '';       // what the game has been given from the field since it was emptied
  var composing = false;

  function characters(text) { return Array.from(text); }

  // The game gets the difference between what it has and the field's text.
  function settle() {
    if (composing) return;
    var now = characters(field.value), had = characters(given);
    var same = 0;
    while (same < now.length && same < had.length && now[same] === had[same]) ++same;
    for (var i = had.length; i > same; --i) hooks.key('Backspace');
    for (var j = same; j < now.length; ++j) {
      if (now[j] === '\n' || now[j] === '\r') continue;
      hooks.key(now[j]);
    }
    given = field.value.replace(/[\r\n]/g, '');
    if (given !== field.value) field.value = given;
    if (hooks.typed) hooks.typed(given);
  }

  function empty() {
    field.value = '';
    given = '';
  }

  // Enter and Esc end the name (Esc also what was typed, in both games):
  // what is composed is taken first, the field starts afresh.
  function finish(key) {
    composing = false;
    settle();
    if (key === 'Enter' && hooks.enter && !hooks.enter(given)) return;
    hooks.key(key);
    empty();
    keyboard.close();
  }

  keyboard.open = function() {
    empty();
    composing = false;
    field.focus({preventScroll: true});
  };
  keyboard.close = function() {
    if (document.activeElement === field) field.blur();
    hooks.closed();
  };
  keyboard.isOpen = function() { return document.activeElement === field; };
  keyboard.field = function() { return field; };

  // setup({key(name), closed(), enter(typed) -> false to hold the Enter back,
  // typed(text), maxLength}).
  keyboard.setup = function(given_hooks) {
    hooks = given_hooks;
    field = document.createElement('input');
    field.id = 'typing';
    field.type = 'text';
    if (hooks.maxLength) field.maxLength = hooks.maxLength;
    field.setAttribute('autocomplete', 'off');
    field.setAttribute('autocorrect', 'off');
    field.setAttribute('autocapitalize', 'off');
    field.setAttribute('spellcheck', 'false');
    field.setAttribute('enterkeyhint', 'done');
    field.setAttribute('aria-label', 'Name');
    field.lang = 'de';
    document.body.appendChild(field);
    // (On the window: the page keeps its fields' keys from going further.)
    window.addEventListener('keydown', function(event) {
      if (event.target !== field) return;
      if (event.key === 'Enter' || event.key === 'Escape') {
        event.preventDefault();
        finish(event.key);
      } else if (event.key === 'Backspace' && !field.value && !composing) {
        // Nothing of the field's to delete: the game's name loses a letter.
        event.preventDefault();
        hooks.key('Backspace');
      }
    }, true);
    field.addEventListener('beforeinput', function(event) {
      if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
        event.preventDefault();
        finish('Enter');
      }
    });
    field.addEventListener('compositionstart', function() { composing = true; });
    field.addEventListener('compositionend', function() {
      composing = false;
      settle();
    });
    field.addEventListener('input', function(event) {
      if (event.isComposing) return;
      settle();
    });
    field.addEventListener('blur', function() {
      composing = false;
      settle();
      document.body.classList.remove('typing');
    });
    field.addEventListener('focus', function() { document.body.classList.add('typing'); });
  };
})();
