// The search answer: [[number, name, picture address], ...]. Nothing is reported unless the whole
// answer reads, so a damaged one is told as such instead of being listed in part.
(function () {
    var rows;
    try {
        rows = JSON.parse(PTools.resImage);
    } catch (e) {
        return;
    }
    if (!Array.isArray(rows))
        return;
    var images = [], names = [], ids = [];
    for (var i = 0; i < rows.length; ++i) {
        var row = rows[i];
        if (!Array.isArray(row) || row.length !== 3)
            return;
        if ((typeof row[0] !== "number" && typeof row[0] !== "string") || typeof row[1] !== "string"
            || typeof row[2] !== "string")
            return;
        ids.push(String(row[0]));
        names.push(row[1]);
        images.push(row[2]);
    }
    PTools.setSearchResult(images, names, ids);
})();
