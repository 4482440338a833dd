// The search, by name, by catalogue code or by both, in the chosen language. It also names
// where an item's page lies and where its detail is asked for (the item's number follows both).
var lang = PTools.langCodeColnect || "en";
var category = PTools.catName;
if (category !== "") {
    PTools.setRequest(SITE + "/" + lang + "/api/" + category + "/search?name=" + encodeURIComponent(PTools.searchName)
                          + "&code=" + encodeURIComponent(PTools.searchCode),
                      SITE + "/" + lang + "/" + category + "/" + category.slice(0, -1) + "/",
                      SITE + "/" + lang + "/api/" + category + "/item/");
}
