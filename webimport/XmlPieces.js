(function (global) {
    // The XML host's side in the script process: "PTools" answered here, from the element path
    // and the text the program hands over with each piece, so that a piece costs no message of
    // its own. What a script stores comes back as the result of its run, which the program
    // applies through its own "PTools" in turn: one record a call, each a letter and its texts,
    // every text as its length, ":" and its characters (no quoting, which a long text would pay
    // for character by character), and "/" after each piece:
    //   a key data (addData), b block (setBlockItem), i isbn (setCurrentIsbn), l text or
    //   L JSON (scriptLog), e error (a piece whose script threw an error), r call why (refused).
    // Everything used is taken now, from the fresh engine.
    var stringify = JSON.stringify, evaluate = global.eval, FunctionType = Function, ErrorType = Error,
        SyntaxErrorType = SyntaxError, max = Math.max, apply = Reflect.apply, entryChars = 16;
    var hasOwn = Object.prototype.hasOwnProperty;
    var stack = [], text = '', out = '';
    function asText(value) { return value === undefined || value === null ? '' : '' + value; }
    function field(value) { return value.length + ':' + value; }
    function element(index) {
        index = index | 0;
        return index >= 0 && index < stack.length ? stack[stack.length - 1 - index] : null;
    }
    // What the calls note may come to, in characters, as the program counts what its "PTools"
    // keeps (ZtXmlRoom, what the user's action has left of it), each call at least as much as an
    // entry of a list: past it the call is refused as the program would refuse it, and so is
    // every later call, and the run ends after the piece.
    var noted = 0, refusal = null;
    function note(call, chars, record) {
        if (refusal === null) {
            noted += max(chars, entryChars);
            if (noted <= global.ZtXmlRoom) {
                out += record;
                return;
            }
            refusal = [call, 'the scripts of this action had the program keep more than ' + global.ZtXmlRoom
                             + ' characters'];
        }
        throw new ErrorType('PTools.' + refusal[0] + ' refused: ' + refusal[1]);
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
            note('addData', key.length + data.length, 'a' + field(key) + field(data));
        },
        setBlockItem: function setBlockItem(block) {
            block = asText(block);
            note('setBlockItem', block.length, 'b' + field(block));
        },
        isIsbn: function isIsbn() { return true; },
        setCurrentIsbn: function setCurrentIsbn(isbn) {
            isbn = asText(isbn);
            note('setCurrentIsbn', isbn.length, 'i' + field(isbn));
        },
        scriptLog: function scriptLog(value) {
            if (typeof value === 'string') {
                note('scriptLog', value.length, 'l' + field(value));
                return;
            }
            var json = asText(stringify(value === undefined ? null : value));
            note('scriptLog', json.length, 'L' + field(json));
        }
    };
    Object.defineProperty(tools, 'currentData', { get: function () { return text; }, enumerable: true });
    global.PTools = tools;
    // Compiling a script costs ten times what running a short one does, and an answer has
    // thousands of pieces: after a script's first run as the global code it is, which declared
    // its variables and functions on the global object, it runs as a function compiled once
    // that means what the global code does, called with the global object as `this` (null when
    // there is none: every piece then runs as the global code). Plain code runs inside `with`
    // the global object, so that its names resolve there first and what it assigns and reads is
    // what the global code would; strict code (a "use strict" directive opens it) stays strict,
    // as the function it is, whose names resolve on the global scope as strict global code's
    // do (its own variables and functions are its own each time, an undeclared name is an
    // error). Strict code is told by `with`, which it refuses.
    var compiledFor = null, compiled = null, noArguments = [];
    function compiles(body) {
        try {
            return new FunctionType(body);
        } catch (e) {
            return null;
        }
    }
    function sameAsGlobalCode(script) {
        var itself = compiles(script + '\n;');
        if (!itself)
            return null;
        if (compiles(script + '\n;with (this) {}'))
            return compiles('with (this) {\n' + script + '\n}');
        return itself;
    }
    function runPiece(piece, script) {
        var closed = piece[0], opened = piece[1], i;
        if (closed < 0)
            stack = [];
        else
            stack.length = max(0, stack.length - closed);
        for (i = 0; i < opened.length; ++i)
            stack[stack.length] = opened[i];
        text = asText(piece[2]);
        var first = script !== compiledFor;
        if (first) {
            compiledFor = script;
            compiled = null;
        }
        try {
            if (compiled)
                apply(compiled, global, noArguments);
            else
                evaluate(script);
        } catch (e) {
            if (e instanceof ErrorType)
                out += 'e' + field('' + e);
            if (e instanceof SyntaxErrorType)
                first = false;
        }
        if (first)
            compiled = sameAsGlobalCode(script);
        if (refusal !== null)
            out += 'r' + field(refusal[0]) + field(refusal[1]);
        out += '/';
    }
    // Pieces in a row, from the globals the program sets: ZtXmlPieces lists them, each
    // [elements closed since the piece before (-1: the path starts afresh), the elements opened
    // since, each [name, {attribute: value}], the text]; ZtXmlScript is the parser's script;
    // ZtXmlFirst starts the count of what the calls note afresh (the first run of a batch).
    // Gives the records, or '' when no piece stored anything.
    global.ZtXmlRun = function () {
        var pieces = global.ZtXmlPieces, script = global.ZtXmlScript, p;
        if (global.ZtXmlFirst) {
            global.ZtXmlFirst = false;
            noted = 0;
            refusal = null;
        }
        out = '';
        for (p = 0; p < pieces.length && refusal === null; ++p)
            runPiece(pieces[p], script);
        return out.length === p ? '' : out;
    };
    return true;
})(this)
