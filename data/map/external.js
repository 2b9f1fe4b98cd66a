// window.external for the map page, over the web channel to the workstation.
// Defined before any script of the page runs; calls made before the channel
// is ready wait in a queue. Every argument goes as text (the found flag as a
// Boolean); results (the balloon) come back through a callback.
(function () {
  'use strict';
  var bridge = null;
  var queue = [];

  function text(x) { return x === undefined || x === null ? '' : String(x); }

  function call(name, args, done) {
    if (!bridge) { queue.push([name, args, done]); return; }
    var f = bridge[name];
    if (typeof f !== 'function') return;
    f.apply(bridge, done ? args.concat([done]) : args);
  }

  function answer(cb) {
    return function (result) { if (typeof cb === 'function') cb(text(result)); };
  }

  var external = Object.freeze({
    GetTerminalInfo: function (rid, cb) { call('GetTerminalInfo', [text(rid)], answer(cb)); },
    GetTerminalSignal: function (rid, cb) { call('GetTerminalSignal', [text(rid)], answer(cb)); },
    ObjectGeoPoint: function (lon, lat) { call('ObjectGeoPoint', [text(lon), text(lat)]); },
    ObjectGeoFind: function (rid, lon, lat, address, found) {
      call('ObjectGeoFind', [text(rid), text(lon), text(lat), text(address), found === true || found === 'true']);
    },
    Event: function (method, code, message) { call('Event', [text(method), text(code), text(message)]); }
  });
  Object.defineProperty(window, 'external', {value: external, writable: false, configurable: false});

  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.orventExternal;
    var waiting = queue;
    queue = [];
    waiting.forEach(function (c) { call(c[0], c[1], c[2]); });
  });
})();
