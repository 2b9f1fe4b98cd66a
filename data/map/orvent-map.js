// The map page's own script over Leaflet: the map object the workstation's
// scripts drive (geocoding, markers with balloons, bounds, clear, zoom).
// The geocoder is a Nominatim-compatible search service; it is asked at most
// once a second, and answers the workstation already knows are drawn at once.
(function () {
  'use strict';

  var cache = {};
  var queue = [];
  var lastAsk = 0;
  var timer = null;
  var GAP_MS = 1000;

  function later(f) { setTimeout(f, 0); }

  function ask(map, job) {
    var url = map.orvent.geocoder;
    url += (url.indexOf('?') < 0 ? '?' : '&') + 'q=' + encodeURIComponent(job.query) +
      '&format=json&limit=1';
    if (job.types.length === 1 && job.types[0] === 'city')
      url += '&featuretype=settlement';
    fetch(url, {headers: {'Accept': 'application/json'}})
      .then(function (r) {
        if (!r.ok) throw {code: r.status, message: 'HTTP ' + r.status};
        return r.json();
      })
      .then(function (list) {
        if (!Array.isArray(list) || list.length === 0)
          return job.failure(404, 'Адрес не найден:');
        var p = list[0];
        var found = {lat: Number(p.lat), lon: Number(p.lon), name: String(p.display_name || '')};
        if (!isFinite(found.lat) || !isFinite(found.lon))
          return job.failure(500, 'Ответ геокодера не читается:');
        cache[job.query] = found;
        job.success(found);
      })
      .catch(function (e) {
        job.failure(e && e.code !== undefined ? e.code : 0,
                    e && e.message ? String(e.message) : 'Геокодер недоступен:');
      });
  }

  function pump(map) {
    timer = null;
    if (queue.length === 0) return;
    var wait = lastAsk + GAP_MS - Date.now();
    if (wait > 0) {
      timer = setTimeout(function () { pump(map); }, wait);
      return;
    }
    var job = queue.shift();
    var known = cache[job.query];
    if (known) {
      job.success(known);
    } else {
      lastAsk = Date.now();
      ask(map, job);
    }
    if (queue.length && !timer)
      timer = setTimeout(function () { pump(map); }, known ? 0 : GAP_MS);
  }

  var OrventMap = {
    autoload: function (f) {
      if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', f);
      else
        later(f);
    },

    seedCache: function (answers) {
      for (var k in answers) {
        if (!Object.prototype.hasOwnProperty.call(answers, k)) continue;
        var a = answers[k];
        if (a && isFinite(a.lat) && isFinite(a.lon))
          cache[k] = {lat: Number(a.lat), lon: Number(a.lon), name: String(a.name || '')};
      }
    },

    create: function (id, options) {
      var map = L.map(id, {zoomControl: true, doubleClickZoom: false, scrollWheelZoom: true});
      map.orvent = options;
      L.tileLayer(options.tiles, {maxZoom: 19, attribution: options.attribution}).addTo(map);
      map.setView([54.7388, 55.9721], 8);
      var layer = L.featureGroup().addTo(map);

      map.markers = {
        add: function (m) { layer.addLayer(m); },
        removeAll: function () { layer.clearLayers(); },
        getBounds: function () { return layer.getBounds(); },
        count: function () { return layer.getLayers().length; },
        list: function () { return layer.getLayers(); }
      };

      map.setBounds = function (bounds) {
        if (bounds && bounds.isValid()) map.fitBounds(bounds, {padding: [30, 30], maxZoom: 16});
      };

      map.setCenter = function (at, zoom) { map.setView([at.lat, at.lon], zoom); };

      // Answers from the cache come at once; the rest wait their turn.
      map.geocode = function (query, types, success, failure) {
        var known = cache[query];
        if (known) { later(function () { success(known); }); return; }
        queue.push({query: String(query), types: types, success: success, failure: failure});
        if (!timer) pump(map);
      };

      // {at: {lat, lon}, icon, hint (HTML), rid, header (HTML)}: with a rid
      // a click opens the balloon the workstation writes for that terminal.
      map.addMarker = function (o) {
        var m = L.marker([o.at.lat, o.at.lon], {
          icon: L.icon({iconUrl: o.icon, iconSize: [25, 22], iconAnchor: [12, 22], popupAnchor: [0, -20],
                        tooltipAnchor: [12, -11]})
        });
        if (o.hint) m.bindTooltip(o.hint);
        if (o.rid !== undefined) {
          m.orventRid = String(o.rid);
          m.on('click', function () {
            var rid = m.orventRid;
            window.external.GetTerminalInfo(rid, function (html) {
              m.unbindPopup();
              m.bindPopup((o.header || '') + String(html), {maxWidth: 420}).openPopup();
            });
          });
        }
        map.markers.add(m);
        return m;
      };
      return map;
    }
  };

  window.OrventMap = OrventMap;
})();
