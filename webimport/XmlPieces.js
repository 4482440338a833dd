(function (global) {
    // The XML host's side in the script process: "PTools" answered here, from the element path
    // and the text the program hands over with each piece, so that a piece costs no message of
    // its own. What a script stores comes back as the piece's result, a JSON list of
    // [operation, value...] that the program applies through its own "PTools" in turn.
    // Everything used is taken now, from the fresh engine.
    var stringify = JSON.stringify, evaluate = global.eval, FunctionType = Function, ErrorType = Error,
        SyntaxErrorType = SyntaxError, max = Math.max, entryChars = 16;
    var hasOwn = Object.prototype.hasOwnProperty;
    var stack = [], text = '', done = [];
    function asText(value) { return value === undefined || value === null ? '' : '' + value; }
    function element(index) {
        index = index | 0;
        return index >= 0 && index < stack.length ? stack[stack.length - 1 - index] : null;
    }
    var tools = {
        nameXml: function nameXml(index) {
            var e = element(index);
            return e ? e[0] : '';
        },
        attrXmlValue: function attrXmlValue(index, attr) {
            var e = element(index);
            attr = asText(attr);
            return e && hasOwn.call(e[1], attr) ? e[1][attr] : '';
        },
        addData: function addData(key, data) {
            key = asText(key);
            data = asText(data);
            note('addData', key.length + data.length, ['a', key, data]);
        },
        setBlockItem: function setBlockItem(block) {
            block = asText(block);
            note('setBlockItem', block.length, ['b', block]);
        },
        isIsbn: function isIsbn() { return true; },
        setCurrentIsbn: function setCurrentIsbn(isbn) {
            isbn = asText(isbn);
            note('setCurrentIsbn', isbn.length, ['i', isbn]);
        },
        scriptLog: function scriptLog(value) {
            value = value === undefined ? null : value;
            note('scriptLog', typeof value === 'string' ? value.length : 0, ['l', value]);
        }
    };
    // What the calls note may come to, in characters, as the program counts what its "PTools"
    // keeps (ZtXmlRoom, what the user's action has left of it), each call at least as much as an
    // entry of a list: past it the call is refused as the program would refuse it, and so is
    // every later call of the run, which then ends.
    var noted = 0, refusal = null;
    function note(call, chars, what) {
        if (refusal === null) {
            noted += max(chars, entryChars);
            if (noted <= global.ZtXmlRoom) {
                done[done.length] = what;
                return;
            }
            refusal = [call, 'the scripts of this action had the program keep more than ' + global.ZtXmlRoom
                             + ' characters'];
        }
        throw new ErrorType('PTools.' + refusal[0] + ' refused: ' + refusal[1]);
    }
    // Compiling a script costs ten times what running a short one does, and an answer has
    // thousands of pieces: after a script's first run as the global code it is, which declared
    // its variables and functions on the global object, it runs as a function compiled once,
    // whose names all resolve on the global object first, so that what it assigns and reads
    // there is what the global code would (null when it does not compile so, as strict code).
    var compiledFor = null, compiled = null;
    function scopedToGlobal(script) {
        try {
            return new FunctionType('ZtXmlGlobal', 'with (ZtXmlGlobal) {\n' + script + '\n}');
        } catch (e) {
            return null;
        }
    }
    Object.defineProperty(tools, 'currentData', { get: function () { return text; }, enumerable: true });
    global.PTools = tools;
    function runPiece(piece, script) {
        var closed = piece[0], opened = piece[1], i;
        if (closed < 0)
            stack = [];
        else
            stack.length = max(0, stack.length - closed);
        for (i = 0; i < opened.length; ++i)
            stack[stack.length] = opened[i];
        text = asText(piece[2]);
        done = [];
        var first = script !== compiledFor;
        if (first) {
            compiledFor = script;
            compiled = null;
        }
        try {
            if (compiled)
                compiled(global);
            else
                evaluate(script);
        } catch (e) {
            if (e instanceof ErrorType)
                done[done.length] = ['e', '' + e];
            if (e instanceof SyntaxErrorType)
                first = false;
        }
        if (first)
            compiled = scopedToGlobal(script);
        return done;
    }
    // Pieces in a row, from the globals the program sets: ZtXmlPieces lists them, each
    // [elements closed since the piece before (-1: the path starts afresh), the elements opened
    // since, each [name, {attribute: value}], the text]; ZtXmlScript is the parser's script.
    // Gives what each piece stored, in a list of one list per piece ('' when none stored any).
    // A refusal ends the list with ['r', call, why] after what the piece stored before it.
    global.ZtXmlRun = function () {
        var pieces = global.ZtXmlPieces, script = global.ZtXmlScript, stored = [], any = false;
        if (global.ZtXmlFirst) {
            global.ZtXmlFirst = false;
            noted = 0;
            refusal = null;
        }
        for (var p = 0; p < pieces.length && refusal === null; ++p) {
            stored[p] = runPiece(pieces[p], script);
            if (refusal !== null)
                stored[p][stored[p].length] = ['r', refusal[0], refusal[1]];
            any = any || stored[p].length > 0;
        }
        return any ? stringify(stored) : '';
    };
    return true;
})(this)
