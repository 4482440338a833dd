(function (global) {
    var host = global.ZtStatisticHost;
    delete global.ZtStatisticHost;
    var define = Object.defineProperty, freeze = Object.freeze, create = Object.create;
    var total = 0, caches = [create(null), create(null)];
    function keyText(key) { return key === undefined || key === null ? '' : '' + key; }
    function reader(kind, empty) {
        return function (field, index) {
            if (arguments.length < 2)
                throw new Error('Insufficient arguments');
            field = keyText(field);
            index = index | 0;
            if (index < 0 || index >= total)
                return empty;
            var cache = caches[kind], items = cache[field];
            if (items === null)
                return empty;
            if (items === undefined)
                items = cache[field] = [];
            var value = items[index];
            if (value === undefined) {
                var block = host.block(kind, field, index);
                if (block === null || block === undefined) {
                    cache[field] = null;
                    return empty;
                }
                var from = block[0];
                for (var k = 1; k < block.length; ++k)
                    items[from + k - 1] = block[k];
                value = items[index];
            }
            return value;
        };
    }
    var db = create(freeze(create(Object.prototype, {
        destroy: { value: function destroy() { throw new Error('Invalid attempt to destroy() an indestructible object'); } }
    })));
    function operation(name, run) {
        define(db, name, {
            get: function () { return run; },
            set: function () { throw new TypeError('Cannot assign to read-only property "' + name + '"'); },
            enumerable: true
        });
    }
    operation('outRes', function outRes(output) {
        if (arguments.length < 1)
            throw new Error('Insufficient arguments');
        host.outRes(+output);
    });
    operation('getItemNumber', reader(0, 0));
    operation('getItemString', reader(1, ''));
    freeze(db);
    function joinedText(name) {
        var text, read = false;
        return {
            get: function () {
                if (!read) {
                    text = host.joined(name);
                    read = true;
                }
                return text;
            },
            set: function (value) {
                define(global, name, { value: value, writable: true, enumerable: true, configurable: true });
            },
            enumerable: true,
            configurable: true
        };
    }
    return function (removed, names, values, joined, count) {
        caches = [create(null), create(null)];
        total = count;
        var i;
        for (i = 0; i < removed.length; ++i)
            delete global[removed[i]];
        for (i = 0; i < names.length; ++i) {
            if (!joined[i]) {
                global[names[i]] = values[i];
                continue;
            }
            try {
                define(global, names[i], joinedText(names[i]));
            } catch (e) {
                global[names[i]] = host.joined(names[i]);
            }
        }
        global.db_total = count;
        global.DB = db;
    };
})(this)