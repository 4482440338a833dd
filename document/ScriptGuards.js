
(function (refuse, notePromises, maxMatched, maxConverted, maxBuilt) {
    'use strict';
    var defineProperty = Object.defineProperty, keysOf = Object.keys, isArray = Array.isArray,
        applyFunction = Reflect.apply, toText = String, toNumber = Number, floor = Math.floor,
        minOf = Math.min, isFiniteNumber = isFinite, toObject = Object, ArrayType = Array,
        stringifyText = JSON.stringify, RangeErrorType = RangeError, TypeErrorType = TypeError;
    var bindCall = Function.prototype.bind.bind(Function.prototype.call);
    var charAt = bindCall(String.prototype.charAt), indexOf = bindCall(String.prototype.indexOf),
        slice = bindCall(String.prototype.slice), join = bindCall(Array.prototype.join),
        numberValue = bindCall(Number.prototype.valueOf), stringValue = bindCall(String.prototype.valueOf),
        booleanValue = bindCall(Boolean.prototype.valueOf), hasOwn = bindCall(Object.prototype.hasOwnProperty);

    function put(object, name, replacement, original) {
        if (original) {
            defineProperty(replacement, 'name', { value: original.name, configurable: true });
            defineProperty(replacement, 'length', { value: original.length, configurable: true });
        }
        defineProperty(object, name, { value: replacement, writable: true, enumerable: false, configurable: true });
    }
    function tooLong(what) {
        return new RangeErrorType(what + ': the text is too long');
    }
    function textOf(value, what) {
        if (value === null || value === undefined)
            throw new TypeErrorType(what + ' called on null or undefined');
        return toText(value);
    }
    function integerOf(value) {
        var n = toNumber(value);
        return n !== n ? 0 : (n < 0 ? -floor(-n) : floor(n));
    }
    function isObject(value) {
        return value !== null && (typeof value === 'object' || typeof value === 'function');
    }
    // A pattern whose search visits every match of the text.
    function searchesAll(pattern) {
        return isObject(pattern) && !!pattern.global;
    }

    // Promises: their reactions are queued for later, and the watchdog runs them within the
    // run, but only for an engine whose scripts took the constructor.
    var global = (0, eval)('this'), PromiseType = Promise;
    defineProperty(global, 'Promise', {
        get: function () { notePromises(); return PromiseType; },
        set: function (value) {
            defineProperty(global, 'Promise', { value: value, writable: true, enumerable: false, configurable: true });
        },
        enumerable: false, configurable: true
    });

    // Signals: a connected function would run outside any script's run.
    function refuseConnection() {
        refuse();
        throw new TypeErrorType('A script may not connect to the signals of the program');
    }
    put(Function.prototype, 'connect', refuseConnection);
    put(Function.prototype, 'disconnect', refuseConnection);

    // Sorting: a stable merge sort of the present values, undefined ones after them and holes
    // last, as the built-in orders them. Without a comparison function each value's text is
    // made once, not at every comparison.
    var sortOriginal = Array.prototype.sort;
    put(Array.prototype, 'sort', function (compare) {
        if (compare !== undefined && typeof compare !== 'function')
            throw new TypeErrorType('The comparison function must be either a function or undefined');
        var o = toObject(this);
        var length = minOf(integerOf(o.length), 9007199254740991);
        var values = [], undefinedCount = 0, i;
        for (i = 0; i < length; ++i) {
            if (i in o) {
                var v = o[i];
                if (v === undefined)
                    ++undefinedCount;
                else
                    values[values.length] = v;
            }
        }
        var n = values.length, keys = null;
        if (compare === undefined) {
            keys = new ArrayType(n);
            for (i = 0; i < n; ++i)
                keys[i] = toText(values[i]);
        }
        var order = new ArrayType(n), other = new ArrayType(n);
        for (i = 0; i < n; ++i)
            order[i] = i;
        for (var width = 1; width < n; width *= 2) {
            for (var low = 0; low < n; low += 2 * width) {
                var middle = minOf(low + width, n), high = minOf(low + 2 * width, n);
                var l = low, r = middle, k = low;
                while (l < middle && r < high) {
                    var a = order[l], b = order[r];
                    var later = keys ? keys[b] < keys[a] : toNumber(compare(values[a], values[b])) > 0;
                    other[k++] = later ? order[r++] : order[l++];
                }
                while (l < middle)
                    other[k++] = order[l++];
                while (r < high)
                    other[k++] = order[r++];
            }
            var swap = order;
            order = other;
            other = swap;
        }
        for (i = 0; i < n; ++i)
            o[i] = values[order[i]];
        for (; i < n + undefinedCount; ++i)
            o[i] = undefined;
        for (; i < length; ++i) {
            if (i in o)
                delete o[i];
        }
        return o;
    }, sortOriginal);

    // JSON text of a value: the standard algorithm as script, so that a structure that shares
    // its parts many times over is stopped like any long script. Strings are quoted by the
    // built-in, which takes linear time.
    var stringifyOriginal = JSON.stringify;
    function isNumberObject(v) { try { numberValue(v); return true; } catch (e) { return false; } }
    function isStringObject(v) { try { stringValue(v); return true; } catch (e) { return false; } }
    function isBooleanObject(v) { try { booleanValue(v); return true; } catch (e) { return false; } }
    put(JSON, 'stringify', function (value, replacer, space) {
        var stack = [], indent = '', gap = '', propertyList, replacerFunction;
        if (typeof replacer === 'function') {
            replacerFunction = replacer;
        } else if (isArray(replacer)) {
            propertyList = [];
            var seen = {}, count = replacer.length;
            for (var i = 0; i < count; ++i) {
                var entry = replacer[i], item;
                if (typeof entry === 'string')
                    item = entry;
                else if (typeof entry === 'number' || (isObject(entry) && (isNumberObject(entry) || isStringObject(entry))))
                    item = toText(entry);
                else
                    item = undefined;
                if (item !== undefined && !hasOwn(seen, '$' + item)) {
                    seen['$' + item] = true;
                    propertyList[propertyList.length] = item;
                }
            }
        }
        if (isObject(space)) {
            if (isNumberObject(space))
                space = toNumber(space);
            else if (isStringObject(space))
                space = toText(space);
        }
        if (typeof space === 'number')
            gap = slice('          ', 0, minOf(10, integerOf(space)));
        else if (typeof space === 'string')
            gap = slice(space, 0, 10);

        function serialize(key, holder) {
            var v = holder[key];
            if (isObject(v) && typeof v.toJSON === 'function')
                v = v.toJSON(key);
            if (replacerFunction)
                v = applyFunction(replacerFunction, holder, [key, v]);
            if (isObject(v) && typeof v !== 'function') {
                if (isNumberObject(v))
                    v = toNumber(v);
                else if (isStringObject(v))
                    v = toText(v);
                else if (isBooleanObject(v))
                    v = booleanValue(v);
            }
            if (v === null)
                return 'null';
            if (v === true)
                return 'true';
            if (v === false)
                return 'false';
            if (typeof v === 'string')
                return stringifyText(v);
            if (typeof v === 'number')
                return isFiniteNumber(v) ? toText(v) : 'null';
            if (isObject(v) && typeof v !== 'function')
                return isArray(v) ? serializeArray(v) : serializeObject(v);
            return undefined;
        }
        function enter(v) {
            for (var i = 0; i < stack.length; ++i) {
                if (stack[i] === v)
                    throw new TypeErrorType('JSON.stringify: cannot serialize cyclic structures.');
            }
            stack[stack.length] = v;
        }
        function wrap(open, close, parts, stepback) {
            if (parts.length === 0)
                return open + close;
            if (gap === '')
                return open + join(parts, ',') + close;
            return open + '\n' + indent + join(parts, ',\n' + indent) + '\n' + stepback + close;
        }
        function serializeObject(v) {
            enter(v);
            var stepback = indent;
            indent += gap;
            var names = propertyList !== undefined ? propertyList : keysOf(v), parts = [];
            for (var i = 0; i < names.length; ++i) {
                var text = serialize(names[i], v);
                if (text !== undefined)
                    parts[parts.length] = stringifyText(names[i]) + (gap === '' ? ':' : ': ') + text;
            }
            var out = wrap('{', '}', parts, stepback);
            stack.length = stack.length - 1;
            indent = stepback;
            return out;
        }
        function serializeArray(v) {
            enter(v);
            var stepback = indent;
            indent += gap;
            var parts = [], length = integerOf(v.length);
            for (var i = 0; i < length; ++i) {
                var text = serialize(toText(i), v);
                parts[parts.length] = text === undefined ? 'null' : text;
            }
            var out = wrap('[', ']', parts, stepback);
            stack.length = stack.length - 1;
            indent = stepback;
            return out;
        }
        var holder = {};
        defineProperty(holder, '', { value: value, writable: true, enumerable: true, configurable: true });
        return serialize('', holder);
    }, stringifyOriginal);

    // Splitting by a text, as the built-in does, in script code; a pattern (or any other
    // object) splits through the built-in, within its length.
    var splitOriginal = String.prototype.split;
    put(String.prototype, 'split', function (separator, limit) {
        var s = textOf(this, 'String.prototype.split');
        if (isObject(separator)) {
            if (s.length > maxMatched)
                throw tooLong('String.prototype.split');
            return applyFunction(splitOriginal, this, [separator, limit]);
        }
        var most = limit === undefined ? 4294967295 : limit >>> 0;
        var parts = [];
        if (most === 0)
            return parts;
        if (separator === undefined) {
            parts[0] = s;
            return parts;
        }
        var by = toText(separator), i;
        if (by.length === 0) {
            for (i = 0; i < s.length && parts.length < most; ++i)
                parts[parts.length] = charAt(s, i);
            return parts;
        }
        var from = 0, at;
        while ((at = indexOf(s, by, from)) >= 0) {
            parts[parts.length] = slice(s, from, at);
            if (parts.length === most)
                return parts;
            from = at + by.length;
        }
        parts[parts.length] = slice(s, from);
        return parts;
    }, splitOriginal);

    // The searches over all matches of a text.
    function limitMatching(object, name, what, heavy) {
        var original = object[name];
        put(object, name, function () {
            var text = heavy.subject(this, arguments);
            if (text !== null && text.length > maxMatched && heavy.when(this, arguments))
                throw tooLong(what);
            return applyFunction(original, this, arguments);
        }, original);
    }
    var onThis = function (self) { return textOf(self, 'String.prototype method'); };
    var onFirst = function (self, args) { return toText(args[0]); };
    limitMatching(String.prototype, 'replace', 'String.prototype.replace', {
        subject: onThis,
        when: function (self, args) { return typeof args[1] === 'function' || searchesAll(args[0]); }
    });
    limitMatching(String.prototype, 'match', 'String.prototype.match', {
        subject: onThis,
        when: function (self, args) { return searchesAll(args[0]); }
    });
    limitMatching(RegExp.prototype, Symbol.replace, 'RegExp.prototype[Symbol.replace]', {
        subject: onFirst,
        when: function (self, args) { return typeof args[1] === 'function' || searchesAll(self); }
    });
    limitMatching(RegExp.prototype, Symbol.match, 'RegExp.prototype[Symbol.match]', {
        subject: onFirst,
        when: function (self) { return searchesAll(self); }
    });
    limitMatching(RegExp.prototype, Symbol.split, 'RegExp.prototype[Symbol.split]', {
        subject: onFirst,
        when: function () { return true; }
    });

    // Conversions of a whole text.
    function limitInput(object, name, what) {
        var original = object[name];
        put(object, name, function (text) {
            if (toText(text).length > maxConverted)
                throw tooLong(what);
            return applyFunction(original, this, arguments);
        }, original);
    }
    limitInput(JSON, 'parse', 'JSON.parse');
    ['encodeURI', 'encodeURIComponent', 'decodeURI', 'decodeURIComponent', 'escape', 'unescape'].forEach(
        function (name) { limitInput(global, name, name); });

    // Texts made to a length.
    function limitMade(name, length) {
        var original = String.prototype[name];
        put(String.prototype, name, function () {
            var s = textOf(this, 'String.prototype.' + name);
            if (length(s, arguments) > maxBuilt)
                throw tooLong('String.prototype.' + name);
            return applyFunction(original, this, arguments);
        }, original);
    }
    limitMade('repeat', function (s, args) { return s.length === 0 ? 0 : s.length * integerOf(args[0]); });
    limitMade('padStart', function (s, args) { return integerOf(args[0]); });
    limitMade('padEnd', function (s, args) { return integerOf(args[0]); });
})
