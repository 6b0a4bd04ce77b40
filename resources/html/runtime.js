// The pages' module loader and the modules every page uses.
//
//   define(name, [dependencies], factory)   registers a module; the factory
//                                           runs on the first require and
//                                           gets its dependencies' exports
//   require(name)                           a module's exports
//
// Modules: "log" (a logger with the channels TRACE, INFO, WARNING and ERROR
// and a fatal record), "com" (automation objects), "filename" (the parts of
// a page's address) and "utils".
//
// The pages run in the system's web-browser control, whose script engine may
// be an old one: everything here and in the other page scripts is written for
// ECMAScript 3 (no Array.prototype.forEach, no addEventListener guaranteed,
// no trailing commas in literals).
(function (global) {
  var factories = {};
  var modules = {};
  var loading = {};

  function define(name, dependencies, factory) {
    if (factories.hasOwnProperty(name) || modules.hasOwnProperty(name)) {
      throw new Error("module defined twice: " + name);
    }
    factories[name] = {dependencies: dependencies, factory: factory};
  }

  function require(name) {
    if (modules.hasOwnProperty(name)) return modules[name];
    if (!factories.hasOwnProperty(name)) throw new Error("no module " + name);
    if (loading[name]) throw new Error("module requires itself: " + name);
    loading[name] = true;
    var entry = factories[name];
    var args = [];
    for (var i = 0; i < entry.dependencies.length; i++) args.push(require(entry.dependencies[i]));
    modules[name] = entry.factory.apply(global, args);
    delete loading[name];
    return modules[name];
  }

  define("log", [], function () {
    var CHANNELS = ["TRACE", "INFO", "WARNING", "ERROR"];
    // Until a page's host takes the records over (host.js), they go nowhere:
    // an ordinary browser has no place for them.
    var sink = function (channel, message) {};
    var log = {
      CHANNELS: CHANNELS,
      // Every record from now on goes to sink(channel, message).
      setSink: function (newSink) { sink = newSink; },
      // Written at ERROR, then thrown: the caller's work ends there.
      fatal: function (message) {
        sink("ERROR", String(message));
        throw new Error(String(message));
      }
    };
    function channel(name) {
      return function (message) { sink(name, String(message)); };
    }
    for (var i = 0; i < CHANNELS.length; i++) {
      log[CHANNELS[i].toLowerCase()] = channel(CHANNELS[i]);
    }
    return log;
  });

  define("com", [], function () {
    // Internet Explorer 11 hides ActiveXObject from typeof and from the
    // window's own properties, yet still creates objects with it: ask with
    // "in" as well.
    function available() {
      return typeof global.ActiveXObject != "undefined" || "ActiveXObject" in global;
    }
    return {
      available: available,
      // The automation object of `progId`, or null where the browser has no
      // ActiveXObject or refuses to make it.
      create: function (progId) {
        if (!available()) return null;
        try {
          return new global.ActiveXObject(progId);
        } catch (e) {
          return null;
        }
      }
    };
  });

  define("filename", [], function () {
    // Addresses here are URLs ("res://C:%5C...%5Csetup.exe/page.html" in the
    // program, "http://host/page.html" in a test): "/" separates the parts,
    // a query or fragment is not part of the name.
    function strip(url) {
      var end = url.length;
      var query = url.indexOf("?");
      var hash = url.indexOf("#");
      if (query >= 0) end = Math.min(end, query);
      if (hash >= 0) end = Math.min(end, hash);
      return url.substring(0, end);
    }
    return {
      // Everything before the last "/", without it.
      dirname: function (url) {
        var path = strip(url);
        var slash = path.lastIndexOf("/");
        return slash < 0 ? "" : path.substring(0, slash);
      },
      // The last part without its extension: "quorscrub" of ".../quorscrub.html".
      basename: function (url) {
        var path = strip(url);
        var name = path.substring(path.lastIndexOf("/") + 1);
        var dot = name.lastIndexOf(".");
        return dot <= 0 ? name : name.substring(0, dot);
      },
      // The parts joined with "/".
      join: function () {
        var parts = [];
        for (var i = 0; i < arguments.length; i++) parts.push(arguments[i]);
        return parts.join("/");
      }
    };
  });

  define("utils", [], function () {
    return {
      // Calls fn(item, index) for each item of an array or a node list.
      each: function (list, fn) {
        for (var i = 0; i < list.length; i++) fn(list[i], i);
      },
      // The text with the characters that mean markup in HTML escaped.
      escapeHtml: function (text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;")
            .replace(/>/g, "&gt;").replace(/"/g, "&quot;");
      },
      // Listens for `type` ("click", "load") on `target`.
      listen: function (target, type, handler) {
        if (target.addEventListener) {
          target.addEventListener(type, handler, false);
        } else {
          target.attachEvent("on" + type, function () { return handler(global.event); });
        }
      }
    };
  });

  global.define = define;
  global.require = require;
})(this);
