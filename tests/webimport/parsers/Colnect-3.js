// The item's detail, cut into rows by the host: one value for each name of the field list, in
// its order, an empty row, then the addresses of the two pictures. The rows are still in their
// JSON spelling. Nothing is reported unless every row reads.
(function () {
    var rows = PTools.rowsData;
    var names = PTools.listFields;
    if (names.length === 0 || rows.length !== names.length + 3 || rows[names.length] !== "")
        return;
    var texts = [];
    for (var i = 0; i < rows.length; ++i) {
        try {
            texts.push(JSON.parse("\"" + rows[i] + "\""));
        } catch (e) {
            return;
        }
    }
    var first = texts[names.length + 1];
    var second = texts[names.length + 2];
    if (!/^https?:\/\//.test(first) || !/^https?:\/\//.test(second))
        return;
    var values = {};
    for (var k = 0; k < names.length; ++k)
        values[names[k]] = texts[k];
    // The item's page has these: empty entries ask the host to read it.
    values["Description"] = "";
    values["Watermark"] = "";
    PTools.setFields(values, first, second);
})();
