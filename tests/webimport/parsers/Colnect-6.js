// The item's page: country, themes, description and watermark, each in an entry of its own.
// All four are reported, empty when the page lacks them, so none is left from an earlier item.
(function () {
    var page = PTools.getHtmlPage();
    function entry(field) {
        var found = new RegExp("<dd data-field=\"" + field + "\">([\\s\\S]*?)</dd>").exec(page);
        return found ? found[1] : "";
    }
    var themes = [];
    var themeLink = /<a class="theme"[^>]*>([\s\S]*?)<\/a>/g;
    var themeEntry = entry("themes");
    var found;
    while ((found = themeLink.exec(themeEntry)) !== null)
        themes.push(found[1]);
    var country = entry("country");
    var description = entry("description");
    var watermark = entry("watermark");
    PTools.setCountry(country);
    PTools.setTheme(themes);
    PTools.setDescription([description]);
    PTools.setWatermark([watermark]);
})();
