// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the back end, inside the program's module (--pre-js):
// waking the program after its sleeps, the picture's canvas, sound, and
// the folder the games keep their files in, stored in the browser's
// IndexedDB. The page (page.js) sets Module.klMode ('play', 'script' or
// 'replay'), Module.klScriptUrl and the Module.klOn... callbacks before the
// program loads.
var KL = {
  // ---- Sleeping -------------------------------------------------------------
  // The program sleeps until a time of the wall clock as it reads it
  // (performance.now() in microseconds, cut to whole ones), and is woken
  // once, when that time has come: one timer, set to fire as close after
  // it as the browser's whole milliseconds allow.
  //
  // A timer fires about this much after its delay has passed (Chromium on
  // Linux: 0.3 ms for the median, rarely less than 0.1 ms); the delay is cut
  // by it, so that the wake comes a little after the time, seldom before (a
  // wake before it sleeps once more, through a message).
  timerLateMs: 0.25,
  // Timers set from a timer's callback are held back to 4 ms after a few
  // rounds (the HTML rule for nested timers), and a wake-up of the program
  // from a timer sets the next timer from a timer's callback: a shorter
  // sleep starts from a message instead (a message's callback is not
  // nested).
  nestedTimerLeastMs: 4,
  inTimer: false,
  channel: null,
  queue: [],
  waiter: null,
  post: function(fn) {
    if (!KL.channel) {
      KL.channel = new MessageChannel();
      KL.channel.port1.onmessage = function() { KL.queue.shift()(); };
    }
    KL.queue.push(fn);
    KL.channel.port2.postMessage(0);
  },
  nowUs: function() { return Math.trunc(performance.now() * 1000); },
  timer: function(ms, fn) {
    var delay = Math.ceil(ms - KL.timerLateMs);
    if (delay <= 0) {
      KL.post(fn);
    } else if (delay < KL.nestedTimerLeastMs && KL.inTimer) {
      KL.post(function() { KL.timer(ms, fn); });
    } else {
      setTimeout(function() {
        KL.inTimer = true;
        try {
          fn();
        } finally {
          KL.inTimer = false;
        }
      }, delay);
    }
  },
  // Calls fn once the wall clock has reached wallUs, not in this task.
  until: function(wallUs, fn) {
    if (KL.onBeat(wallUs, fn)) return;
    KL.whenReached(wallUs, function() {
      KL.startBeat(wallUs);
      fn();
    });
  },
  whenReached: function(wallUs, fn) {
    var check = function() {
      var leftUs = wallUs - KL.nowUs();
      if (leftUs > 0) KL.timer(leftUs / 1000, check);
      else fn();
    };
    if (wallUs <= KL.nowUs()) KL.post(fn);
    else check();
  },

  // Steps of a steady period (the menu's star steps of 10 ms) sleep until
  // times the same whole number of milliseconds apart. A timer set at each
  // wake would fire at whole milliseconds from the moment it was set, and so
  // up to a millisecond later at one step than at the next; an interval
  // timer keeps its own beat without drift. After two such sleeps in a row
  // the beat starts at the wake of the third, and serves each later sleep
  // that is due at its next tick, a fixed fraction of a millisecond after
  // each due time. It stops at the first sleep that is not.
  beat: null,
  lastUntilUs: 0,
  lastSpacingUs: 0,
  sameSpacings: 0,
  onBeat: function(wallUs, fn) {
    var beat = KL.beat;
    if (beat && wallUs === beat.dueUs) {
      if (wallUs > KL.nowUs()) {
        beat.waiter = fn;
      } else {
        // Already due (the page was busy): the tick for it may come late.
        beat.dueUs += beat.periodUs;
        beat.missed = 0;
        KL.lastUntilUs = wallUs;
        KL.post(fn);
      }
      return true;
    }
    if (beat) KL.stopBeat();
    var spacingUs = wallUs - KL.lastUntilUs;
    KL.sameSpacings = spacingUs === KL.lastSpacingUs ? KL.sameSpacings + 1 : 0;
    KL.lastSpacingUs = spacingUs;
    KL.lastUntilUs = wallUs;
    return false;
  },
  startBeat: function(wallUs) {
    var periodUs = KL.lastSpacingUs;
    if (KL.beat || KL.sameSpacings < 1 || wallUs !== KL.lastUntilUs || periodUs % 1000 !== 0 ||
        periodUs < KL.nestedTimerLeastMs * 1000 || periodUs > 100000)
      return;
    var beat = KL.beat = {dueUs: wallUs + periodUs, periodUs: periodUs, waiter: null, missed: 0, id: 0};
    beat.id = setInterval(function() {
      if (KL.beat !== beat) return;
      var waiter = beat.waiter;
      if (!waiter) {
        // The program did not sleep to this tick (it was busy, or waits
        // otherwise now).
        beat.dueUs += periodUs;
        if (++beat.missed >= 2) KL.stopBeat();
        return;
      }
      var dueUs = beat.dueUs;
      beat.waiter = null;
      beat.missed = 0;
      KL.lastUntilUs = dueUs;
      beat.dueUs += periodUs;
      KL.inTimer = true;
      try {
        // A tick a little before its time (the clocks' grains) waits the rest.
        if (KL.nowUs() < dueUs) KL.whenReached(dueUs, waiter);
        else waiter();
      } finally {
        KL.inTimer = false;
      }
    }, periodUs / 1000);
  },
  stopBeat: function() {
    var beat = KL.beat;
    KL.beat = null;
    if (!beat) return;
    clearInterval(beat.id);
    // A sleep it was to serve is woken by a timer instead.
    if (beat.waiter) KL.whenReached(beat.dueUs, beat.waiter);
  },
  // The same, or sooner: when wake() is called (an event has arrived).
  untilEvent: function(wallUs, fn) {
    var done = false;
    var finish = function() {
      if (done) return;
      done = true;
      if (KL.waiter === wake) KL.waiter = null;
      fn();
    };
    // wake() is called from the program (an event's callback runs in it):
    // the program goes on after that callback.
    var wake = function() {
      if (!done) KL.post(finish);
    };
    KL.waiter = wake;
    KL.until(wallUs, finish);
  },
  wake: function() { if (KL.waiter) KL.waiter(); },

  // ---- Steering -------------------------------------------------------------
  steering: false,
  mouseSteering: function(steering) {
    KL.steering = !!steering;
    if (Module.klOnSteering) Module.klOnSteering(KL.steering);
  },
  // By any device (the SHIFT keys, the stick, the mouse): a run in play.
  deviceSteering: function(steering) {
    if (Module.klOnDeviceSteering) Module.klOnDeviceSteering(!!steering);
  },

  // ---- The end --------------------------------------------------------------
  programFinished: function(status) {
    KL.exitStatus = status;
    if (Module.klOnEnd) Module.klOnEnd(status);
  },

  // ---- The picture ----------------------------------------------------------
  // The program draws the canvas's pixels in its memory as the canvas is to
  // show them, device pixel for device pixel (the browser scales nothing),
  // and lists the rectangles that changed; the page copies each of them
  // into the canvas (putImageData with a dirty rectangle copies only that).
  shown: null, shownContext: null, image: null,
  videoLayout: function(x, y, width, height) {
    var canvas = KL.shown || (KL.shown = document.getElementById('screen'));
    var ratio = Math.max(1, window.devicePixelRatio || 1);
    // The canvas's CSS size is its size in device pixels, and its corner
    // is on a device pixel: a canvas between pixels would be filtered.
    var stage = canvas.offsetParent ? canvas.offsetParent.getBoundingClientRect() : {left: 0, top: 0};
    var snap = function(origin, at) { return Math.round((origin + at) * ratio) / ratio - origin; };
    canvas.style.left = snap(stage.left, x) + 'px';
    canvas.style.top = snap(stage.top, y) + 'px';
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    canvas.width = width;
    canvas.height = height;
    // desynchronized: what is drawn goes to the screen at the display's next
    // frame, without a rendering update of the page.
    KL.shownContext = canvas.getContext('2d', {alpha: false, desynchronized: true});
    KL.image = null;
  },
  imageOf: function(pixels) {
    // The program's memory may have grown (into a new buffer) since.
    var canvas = KL.shown, image = KL.image;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== pixels ||
        image.width !== canvas.width || image.height !== canvas.height) {
      image = KL.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, canvas.width * canvas.height * 4),
                                       canvas.width, canvas.height);
    }
    return image;
  },
  copyRects: function(pixels, copies) {
    var context = KL.shownContext, count = HEAP32[copies >> 2];
    if (!context || !KL.shown.width || !KL.shown.height) return;
    var image = KL.imageOf(pixels);
    for (var i = 0, at = (copies >> 2) + 1; i < count; ++i, at += 4)
      context.putImageData(image, 0, 0, HEAP32[at], HEAP32[at + 1], HEAP32[at + 2], HEAP32[at + 3]);
    HEAP32[copies >> 2] = 0;
    if (!KL.firstFrameMs) {
      KL.firstFrameMs = performance.now();
      if (Module.klOnFirstFrame) Module.klOnFirstFrame(KL.firstFrameMs);
    }
  },
  // The picture reaches the screen once per frame of the display, at the
  // first wake of the program in each frame: steps that come faster (a star
  // step is 10 ms) only add rectangles for the next frame. The copy is made
  // in the program's own wake, not in an animation frame, which would cost
  // the page a rendering update (and the compositor a frame of its own) at
  // every frame of the display. The frames' times come from a pair of
  // animation frames once a second.
  frameMs: 1000 / 60,
  frameOriginMs: 0,
  copiedFrame: -1,
  frameWatchMs: -Infinity,
  watchFrames: function(nowMs) {
    if (nowMs - KL.frameWatchMs < 1000) return;
    KL.frameWatchMs = nowMs;
    requestAnimationFrame(function(first) {
      requestAnimationFrame(function(second) {
        var interval = second - first;
        if (interval >= 4 && interval <= 50) KL.frameMs = interval;
        KL.frameOriginMs = second;
      });
    });
  },
  videoShow: function(pixels, copies, now) {
    if (!HEAP32[copies >> 2]) return;
    var nowMs = performance.now();
    KL.watchFrames(nowMs);
    var frame = Math.floor((nowMs - KL.frameOriginMs) / KL.frameMs);
    if (!now && KL.firstFrameMs && frame === KL.copiedFrame) return;
    KL.copiedFrame = frame;
    KL.copyRects(pixels, copies);
  },

  // ---- Sound ----------------------------------------------------------------
  audio: null,
  still: false,
  // The audio output is opened at the first click, tap or key press:
  // browsers let a page sound only after one (a tap counts when it ends, a
  // click when the button comes up), and an output opened before it runs
  // (and costs) all the same while it waits.
  audioOpen: function() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var gesture = function() {
      if (KL.still) return;
      if (!KL.audio) {
        try {
          KL.audio = new Context({latencyHint: 'interactive'});
        } catch (e) {
          return;
        }
        KL.audio.onstatechange = KL.soundChanged;
      }
      KL.audio.resume().then(KL.soundChanged, KL.soundChanged);
    };
    ['pointerdown', 'pointerup', 'touchend', 'click', 'keydown'].forEach(function(type) { window.addEventListener(type, gesture, true); });
    KL.soundChanged();
    return 1;
  },
  soundChanged: function() {
    if (Module.klOnSound) Module.klOnSound(KL.audio ? KL.audio.state : 'suspended');
  },
  audioRate: function() { return KL.audio ? KL.audio.sampleRate : 0; },
  audioTime: function() {
    return KL.audio && KL.audio.state === 'running' ? KL.audio.currentTime : -1;
  },
  audioPlay: function(samples, frames, startSeconds) {
    var audio = KL.audio;
    var buffer = audio.createBuffer(1, frames, audio.sampleRate);
    buffer.copyToChannel(HEAPF32.subarray(samples >> 2, (samples >> 2) + frames), 0);
    var node = audio.createBufferSource();
    node.buffer = buffer;
    node.connect(audio.destination);
    node.start(startSeconds);
  },
  audioStandStill: function(still) {
    KL.still = !!still;
    if (!KL.audio || KL.audio.state === 'closed') return;
    // (Whether it ran is read before the suspension: the state changes at once.)
    if (still) {
      KL.wasRunning = KL.audio.state === 'running';
      KL.audio.suspend();
    } else if (KL.wasRunning) {
      KL.audio.resume().then(KL.soundChanged, KL.soundChanged);
    }
  },

  // ---- The folder -----------------------------------------------------------
  // The games read and write files in the current folder. In the page it is
  // an in-memory folder whose files are loaded from IndexedDB at the start
  // and stored there again, in one transaction, whenever a game has replaced
  // a file (commitFiles): the transaction is all or nothing, so a storage
  // that refuses keeps the table it had, and the folder is then put back as
  // stored. Every tab of the site shares the store: a save runs under a lock
  // that all of them share (lockFiles, the Web Locks API), and reads the
  // store again under it, so that the game merges its run into the table as
  // the other tabs left it; a tab reads the store again whenever it becomes
  // visible and when another tab has stored a file. A scripted run gets a
  // folder of its own that is not stored.
  folder: '',
  db: null,
  stored: {},  // name: bytes as stored
  storeTrouble: '',
  lockName: 'korvalinx-files',
  // A save waits this long for a lock another tab holds (a tab the browser
  // has frozen in the middle of a save, say).
  lockDeadlineMs: 5000,
  releaseLock: null,  // while this tab holds the lock
  saveCount: 0,       // saves begun, so that a reading between saves that a save overtook is dropped
  // The largest file the games keep (the title picture is some 64 KiB).
  largestFileBytes: 1 << 20,
  oddRecordsTold: false,
  describe: function(error) {
    if (!error) return 'the storage refused';
    return error.name ? error.name + (error.message ? ': ' + error.message : '') : String(error);
  },
  notice: function(text) {
    if (Module.klOnNotice) Module.klOnNotice(text);
  },
  openStore: function() {
    return new Promise(function(resolve, reject) {
      var request;
      try {
        request = indexedDB.open('korvalinx', 1);
      } catch (e) {
        reject(e);
        return;
      }
      request.onupgradeneeded = function() { request.result.createObjectStore('files'); };
      request.onsuccess = function() {
        var db = request.result;
        // Another page of this site asks to change the storage: let it. The
        // browser closes the connection itself when the site's data are
        // cleared: the next use opens it again.
        db.onversionchange = function() { db.close(); if (KL.db === db) KL.db = null; };
        db.onclose = function() { if (KL.db === db) KL.db = null; };
        resolve(db);
      };
      request.onerror = function() { reject(request.error); };
      request.onblocked = function() { reject(new Error('the storage is held by another page')); };
    });
  },
  // The store's connection, opened again when the browser has closed it.
  store: function() {
    if (KL.db) return Promise.resolve(KL.db);
    return KL.openStore().then(function(db) { return (KL.db = db); });
  },
  // Runs use(db) on the store's connection; once more on a fresh connection
  // when the old one turns out to be closing (storage cleared meanwhile).
  withStore: function(use) {
    return KL.store().then(use).catch(function(error) {
      if (!error || error.name !== 'InvalidStateError') throw error;
      KL.db = null;
      return KL.store().then(use);
    });
  },
  // A name the folder can hold as one of the games' files: no path, no
  // control characters, not '.' or '..'.
  plainName: function(key) {
    return typeof key === 'string' && key.length > 0 && key.length <= 255 && key !== '.' && key !== '..' &&
           !/[\/\\\x00-\x1f\x7f]/.test(key);
  },
  bytesOf: function(value) {
    if (value instanceof ArrayBuffer) return value.byteLength <= KL.largestFileBytes ? new Uint8Array(value) : null;
    if (ArrayBuffer.isView(value) && value.byteLength <= KL.largestFileBytes)
      return new Uint8Array(value.buffer, value.byteOffset, value.byteLength).slice();
    return null;
  },
  loadStored: function(db) {
    return new Promise(function(resolve, reject) {
      var files = {};
      var odd = [];
      var transaction = db.transaction('files', 'readonly');
      var cursor = transaction.objectStore('files').openCursor();
      cursor.onsuccess = function() {
        var c = cursor.result;
        if (!c) return;
        var bytes = KL.plainName(c.key) ? KL.bytesOf(c.value) : null;
        if (bytes) files[c.key] = bytes;
        else odd.push(c.key);
        c.continue();
      };
      transaction.oncomplete = function() {
        if (odd.length && !KL.oddRecordsTold) {
          KL.oddRecordsTold = true;
          var shown = odd.slice(0, 3).map(function(key) {
            return JSON.stringify(String(key)).slice(0, 40);
          }).join(', ') + (odd.length > 3 ? ' and ' + (odd.length - 3) + ' more' : '');
          KL.notice('The browser\'s storage for this page holds records that are no files of the games (' + shown +
                    '): they are passed over.');
        }
        resolve(files);
      };
      transaction.onabort = function() { reject(transaction.error); };
    });
  },
  folderFiles: function() {
    return FS.readdir(KL.folder).filter(function(name) {
      return name !== '.' && name !== '..' && FS.isFile(FS.stat(KL.folder + '/' + name).mode);
    });
  },
  same: function(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (var i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  },
  shippedNames: function() {
    try {
      return FS.readdir('/shipped').map(function(name) { return name.toLowerCase(); });
    } catch (e) {
      return [];
    }
  },
  // Files that came with the program (korvalinx's title picture) are there
  // from the first start on.
  copyShipped: function() {
    var shipped;
    try {
      shipped = FS.readdir('/shipped');
    } catch (e) {
      return;
    }
    var present = KL.folderFiles().map(function(name) { return name.toLowerCase(); });
    shipped.forEach(function(name) {
      if (name === '.' || name === '..' || present.indexOf(name.toLowerCase()) >= 0) return;
      var bytes = FS.readFile('/shipped/' + name);
      FS.writeFile(KL.folder + '/' + name, bytes);
      KL.stored[name] = bytes;
    });
  },
  // Removes a file of the folder. The in-memory file system keeps the node
  // of a file that a rename replaced where a name lookup still finds it once
  // the file of that name is unlinked: it is unlinked too, so that no older
  // table comes back in place of the removed one.
  remove: function(path) {
    for (var tries = 0; tries < 100 && FS.analyzePath(path).exists; ++tries) FS.unlink(path);
  },
  // The folder as the store holds it now: what other tabs stored since
  // comes in, what is no longer stored goes (the shipped files stay).
  takeStored: function(files) {
    Object.keys(files).forEach(function(name) {
      var path = KL.folder + '/' + name;
      if (!KL.same(KL.stored[name], files[name]) || !FS.analyzePath(path).exists) FS.writeFile(path, files[name]);
      KL.stored[name] = files[name];
    });
    var shipped = KL.shippedNames();
    Object.keys(KL.stored).forEach(function(name) {
      // The shipped files are never stored, and stay as they are.
      if (name in files || shipped.indexOf(name.toLowerCase()) >= 0) return;
      delete KL.stored[name];
      KL.remove(KL.folder + '/' + name);
    });
    KL.copyShipped();
  },
  refreshFolder: function() {
    return KL.withStore(KL.loadStored).then(KL.takeStored);
  },
  keepsFiles: function() { return Module.klMode === 'play' && !KL.storeTrouble; },
  // Takes the lock of the site's files for a save, then reads the store
  // again. Resolves once both are done; rejects with the reason the save
  // fails for (the lock is let go then).
  lockFiles: function() {
    if (!KL.keepsFiles()) return Promise.resolve();
    ++KL.saveCount;
    var taken;
    if (!navigator.locks) {
      // No Web Locks (a page not served securely): the saves of two tabs may
      // meet, as before.
      taken = Promise.resolve();
    } else {
      taken = new Promise(function(resolve, reject) {
        var controller = new AbortController();
        var deadline = setTimeout(function() { controller.abort(); }, KL.lockDeadlineMs);
        navigator.locks.request(KL.lockName, {signal: controller.signal}, function() {
          clearTimeout(deadline);
          return new Promise(function(release) {
            KL.releaseLock = release;
            resolve();
          });
        }).catch(function(error) {
          clearTimeout(deadline);
          reject(error && error.name === 'AbortError'
                     ? 'another tab of this page has been saving for ' + KL.lockDeadlineMs / 1000 +
                           ' seconds and holds the lock'
                     : KL.describe(error));
        });
      });
    }
    return taken.then(function() {
      return KL.refreshFolder().catch(function(error) {
        KL.unlockFiles();
        throw 'the stored files cannot be read (' + KL.describe(error) + ')';
      });
    });
  },
  unlockFiles: function() {
    var release = KL.releaseLock;
    KL.releaseLock = null;
    if (release) release();
  },
  // Between saves, the files other tabs stored meanwhile.
  refreshIdle: function() {
    if (!KL.keepsFiles() || KL.releaseLock) return;
    var count = KL.saveCount;
    KL.withStore(KL.loadStored).then(function(files) {
      if (!KL.releaseLock && KL.saveCount === count) KL.takeStored(files);
    }).catch(function() {});
  },
  watchOtherTabs: function() {
    document.addEventListener('visibilitychange', function() {
      if (document.visibilityState === 'visible') KL.refreshIdle();
    });
    if (typeof BroadcastChannel === 'function') {
      KL.channelOfTabs = new BroadcastChannel(KL.lockName);
      KL.channelOfTabs.onmessage = KL.refreshIdle;
    }
  },
  prepareFolder: function() {
    if (Module.klMode === 'script') {
      KL.folder = '/run';
      FS.mkdir(KL.folder);
      return fetch(Module.klScriptUrl, {cache: 'no-store'}).then(function(response) {
        if (!response.ok) throw new Error('cannot load the script ' + Module.klScriptUrl + ': ' + response.status);
        return response.arrayBuffer();
      }).then(function(bytes) {
        FS.writeFile(KL.folder + '/script.txt', new Uint8Array(bytes));
        KL.copyShipped();
        FS.chdir(KL.folder);
      });
    }
    // A recording to watch: the page brings it (watching.js); the program
    // plays it on a folder in memory of its own, and no storage is opened.
    if (Module.klMode === 'replay') {
      KL.folder = '/run';
      FS.mkdir(KL.folder);
      FS.chdir(KL.folder);
      return Module.klLoadRecording().then(function(bytes) { FS.writeFile(KL.folder + '/recording.txt', bytes); });
    }
    KL.folder = '/home/web_user/korvalinx';
    FS.mkdirTree(KL.folder);
    FS.chdir(KL.folder);
    return KL.store().then(KL.loadStored).then(function(files) {
      KL.takeStored(files);
      KL.watchOtherTabs();
    }, function(error) {
      KL.db = null;
      KL.storeTrouble = KL.describe(error);
      if (Module.klOnStoreRefused) Module.klOnStoreRefused(KL.storeTrouble);
      else KL.notice('This browser keeps no files for this page (' + KL.storeTrouble +
                     '): high scores last only until the page is closed.');
      KL.copyShipped();
    });
  },
  rollBack: function() {
    KL.folderFiles().forEach(function(name) {
      var path = KL.folder + '/' + name;
      if (!(name in KL.stored)) KL.remove(path);
      else if (!KL.same(KL.stored[name], FS.readFile(path))) FS.writeFile(path, KL.stored[name]);
    });
    Object.keys(KL.stored).forEach(function(name) {
      var path = KL.folder + '/' + name;
      if (!FS.analyzePath(path).exists) FS.writeFile(path, KL.stored[name]);
    });
  },
  commitFiles: function() {
    // A scripted run's folder is its own, and without a storage there is
    // nothing to keep the files in (the page has said so).
    if (!KL.keepsFiles()) return Promise.resolve();
    var changes = [];
    var present = KL.folderFiles().filter(function(name) { return !/\.tmp$/.test(name); });
    present.forEach(function(name) {
      var bytes = FS.readFile(KL.folder + '/' + name);
      if (!KL.same(KL.stored[name], bytes)) changes.push({name: name, bytes: bytes});
    });
    Object.keys(KL.stored).forEach(function(name) {
      if (present.indexOf(name) < 0) changes.push({name: name, bytes: null});
    });
    if (!changes.length) return Promise.resolve();
    var fail = function(error) {
      KL.rollBack();
      var names = changes.map(function(c) { return c.name; }).join(', ');
      var reason = KL.describe(error);
      // What the game was saving is lost; the files stored before are not.
      KL.notice('The browser did not store ' + names + ' (' + reason +
                '), so this save is lost; the files stay as they were stored before.');
      throw reason;
    };
    var write = function(db) {
      return new Promise(function(resolve, reject) {
        var transaction = db.transaction('files', 'readwrite');
        var settled = false;
        try {
          var store = transaction.objectStore('files');
          changes.forEach(function(c) {
            if (c.bytes) store.put(c.bytes, c.name);
            else store.delete(c.name);
          });
        } catch (e) {
          try { transaction.abort(); } catch (ignored) {}
          settled = true;
          reject(e);
          return;
        }
        transaction.oncomplete = function() {
          if (settled) return;
          settled = true;
          resolve();
        };
        transaction.onabort = function() {
          if (settled) return;
          settled = true;
          reject(transaction.error);
        };
      });
    };
    return KL.withStore(write).then(function() {
      changes.forEach(function(c) {
        if (c.bytes) KL.stored[c.name] = c.bytes;
        else delete KL.stored[c.name];
      });
      if (KL.channelOfTabs) KL.channelOfTabs.postMessage('stored');
    }, fail);
  },
};

Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  // The page learns which file the program opens (by its name).
  var open = FS.open;
  FS.open = function(path) {
    var stream = open.apply(FS, arguments);
    if (Module.klOnFileOpened && typeof path === 'string') Module.klOnFileOpened(path.split('/').pop());
    return stream;
  };
  addRunDependency('kl-folder');
  KL.prepareFolder().then(function() { removeRunDependency('kl-folder'); }, function(error) {
    KL.notice(KL.describe(error));
    if (Module.klOnEnd) Module.klOnEnd(2);
  });
});

// For the page and for tests: the files of the folder, and one file's bytes.
Module.klFolderFiles = function() { return KL.folderFiles(); };
Module.klReadFile = function(name) { return FS.readFile(name[0] === '/' ? name : KL.folder + '/' + name); };
Module.klFirstFrameMs = function() { return KL.firstFrameMs || 0; };
// The page's own keys (touch controls, the phone's keyboard): a key named as
// the browser names it, and the SHIFT keys' hold (bit 2 left, 1 right).
Module.klPageKey = function(name) {
  if (!Module.calledRun) return;
  var buffer = Module._kl_page_key_buffer();
  stringToUTF8(String(name), buffer, 64);
  Module._kl_page_key();
};
Module.klPageShift = function(bit, held) {
  if (Module.calledRun) Module._kl_page_shift(bit, held ? 1 : 0);
};
// The mouse driver's position held within least..most (0, 639: all of it),
// from now on; the range the page asked for before the program ran
// (Module.klMouseRangeAsked) holds from its start.
Module.klMouseRange = function(least, most) {
  Module.klMouseRangeAsked = [least, most];
  if (Module.calledRun) Module._kl_mouse_range(least, most);
};
Module.postRun = Module.postRun || [];
Module.postRun.push(function() {
  var asked = Module.klMouseRangeAsked;
  if (asked) Module._kl_mouse_range(asked[0], asked[1]);
});
