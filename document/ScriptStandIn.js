
(function (bridge) {
    'use strict';
    var slice = Function.prototype.call.bind(Array.prototype.slice), defineProperty = Object.defineProperty;
    return function (name, methods, properties, signals) {
        var o = {};
        for (var i = 0; i < methods.length; ++i) {
            (function (m) {
                defineProperty(o, m, { value: function () { return bridge.hostCall(name, m, slice(arguments)); },
                                       writable: false, enumerable: true, configurable: false });
            })(methods[i]);
        }
        for (var j = 0; j < properties.length; ++j) {
            (function (p, flags) {
                var d = { enumerable: true, configurable: false };
                d.get = function () { return bridge.hostCall(name, '\u0001' + p, []); };
                if (flags & 2)
                    d.set = function (v) { bridge.hostCall(name, '\u0002' + p, [v]); };
                defineProperty(o, p, d);
            })(properties[j][0], properties[j][1]);
        }
        for (var k = 0; k < signals.length; ++k)
            defineProperty(o, signals[k], { value: function () {}, writable: false, enumerable: true, configurable: false });
        return o;
    };
})
