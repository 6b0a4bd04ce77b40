// The program that shows the page, as the page sees it. Pages call `host`,
// never window.external: when the page is shown by the launcher, each method
// forwards its arguments to the method of that name of window.external;
// opened in an ordinary browser, the page still works with the fallbacks
// below.
//
//   host.getLocale()                  the locale code of the page's texts
//   host.notify(event, parameters...) an event for the page's dialog
//   host.log(level, message parts...) one line of the program's log
//   host.setWindowProp(name, values...) title, size or closeButton
//   host.delay(milliseconds)          blocks the page (and the window)
//   host.getTexts(fileName)           the text of a localisation file the
//                                     program carries ("" when none)
//   host.answers(method)              whether the program offers `method`
//
// The page's logger (require("log")) writes through host.log, with the
// channel's name first.
var host = (function (global) {
  var METHODS = ["getLocale", "notify", "log", "setWindowProp", "delay", "getTexts"];

  // Methods of window.external are automation methods: they have no apply,
  // so the arguments are passed one by one, through a caller made once per
  // argument count.
  var callers = [];
  function callPositionally(object, method, args) {
    var n = args.length;
    if (!callers[n]) {
      var list = [];
      for (var i = 0; i < n; i++) list.push("a[" + i + "]");
      callers[n] = new Function("o", "m", "a", "return o[m](" + list.join(",") + ");");
    }
    return callers[n](object, method, args);
  }

  // Whether the program answers `method` ("in" asks the program by name).
  function answers(method) {
    try {
      var external = global.external;
      return external !== undefined && external !== null && (method in external);
    } catch (e) {
      return false;
    }
  }

  var fallbacks = {
    getLocale: function () { return "en"; },
    notify: function () {
      var text = "notify";
      for (var i = 0; i < arguments.length; i++) text += "\narg[" + i + "]=" + arguments[i];
      global.alert(text);
    },
    log: function () {},
    setWindowProp: function () {},
    delay: function () {},
    getTexts: function () { return ""; }
  };

  var host = {answers: answers};
  function forward(method) {
    host[method] = function () {
      if (answers(method)) return callPositionally(global.external, method, arguments);
      return fallbacks[method].apply(host, arguments);
    };
  }
  for (var i = 0; i < METHODS.length; i++) forward(METHODS[i]);

  require("log").setSink(function (channel, message) {
    host.log(channel, channel + ": " + message);
  });
  return host;
})(this);
