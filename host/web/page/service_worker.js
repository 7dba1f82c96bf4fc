// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps every file of both games, so that they start and play without a
// network after one visit. The build writes the version (a hash of the
// files) and the list; a new version fills a cache of its own and then
// drops the old one. The games' tables are in IndexedDB, which this never
// touches.
'use strict';
var VERSION = '@KL_WORKER_VERSION@';
var FILES = [@KL_WORKER_FILES@];
var CACHE = 'korvalinx-' + VERSION;

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(CACHE).then(function(cache) {
    // Past the browser's own cache: the files of this version, not older copies.
    return cache.addAll(FILES.map(function(file) { return new Request(file, {cache: 'no-cache'}); }));
  }).then(function() { return self.skipWaiting(); }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) {
      return name.indexOf('korvalinx-') === 0 && name !== CACHE;
    }).map(function(name) { return caches.delete(name); }));
  }).then(function() { return self.clients.claim(); }));
});

self.addEventListener('fetch', function(event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // A page's query (?script=...) names no other file.
  event.respondWith(caches.open(CACHE).then(function(cache) {
    return cache.match(request, {ignoreSearch: request.mode === 'navigate'});
  }).then(function(kept) { return kept || fetch(request); }));
});
