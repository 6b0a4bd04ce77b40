// The host's side of the stand-in as the tests play it, run before dom.js:
// the named item `__standin` the DLL gives (here a script object, so also a
// property of the global object) and the page's window.external with the
// launcher's methods. Every call is recorded in order.
var __test = (function () {
  var files = {};
  var calls = [];
  var timers = [];
  var nextTimer = 101;

  function record(method, args) {
    var entry = [method];
    for (var i = 0; i < args.length; i++) entry.push(args[i]);
    calls.push(entry);
  }

  function file(name) {
    var key = String(name).toLowerCase();
    return files.hasOwnProperty(key) ? files[key] : "";
  }

  return {
    // What external.getLocale answers.
    locale: "en",
    addFile: function (name, text) {
      files[String(name).toLowerCase()] = String(text);
    },
    file: file,
    record: record,
    // The arguments of each call of `method`, as JSON.
    calls: function (method) {
      var found = [];
      for (var i = 0; i < calls.length; i++) {
        if (calls[i][0] == method) found.push(calls[i].slice(1));
      }
      return JSON.stringify(found);
    },
    clear: function () {
      calls = [];
    },
    // The host's timers not yet fired or cleared, as JSON [[id, ms], ...].
    timers: function () {
      return JSON.stringify(timers);
    },
    setTimer: function (ms) {
      var id = nextTimer++;
      timers.push([id, ms]);
      return id;
    },
    dropTimer: function (id) {
      for (var i = 0; i < timers.length; i++) {
        if (timers[i][0] == id) timers.splice(i, 1);
      }
    }
  };
})();

var __standin = {
  resource: function (url) {
    __test.record("resource", arguments);
    var text = String(url);
    return __test.file(text.substring(text.lastIndexOf("/") + 1));
  },
  setTimer: function (ms) {
    var id = __test.setTimer(ms);
    __test.record("setTimer", [ms, id]);
    return id;
  },
  clearTimer: function (id) {
    __test.record("clearTimer", arguments);
    __test.dropTimer(id);
  },
  navigate: function (url) {
    __test.record("navigate", arguments);
  },
  journal: function (line) {
    __test.record("journal", [JSON.parse(line)]);
  },
  alert: function (text) {
    __test.record("alert", arguments);
  },
  openWindow: function (url) {
    __test.record("openWindow", arguments);
  },
  external: {
    getLocale: function () {
      __test.record("getLocale", arguments);
      return __test.locale;
    },
    notify: function () {
      __test.record("notify", arguments);
    },
    log: function () {
      __test.record("log", arguments);
    },
    setWindowProp: function () {
      __test.record("setWindowProp", arguments);
    },
    delay: function () {
      __test.record("delay", arguments);
    },
    getTexts: function (fileName) {
      __test.record("getTexts", arguments);
      return __test.file(fileName);
    }
  }
};

