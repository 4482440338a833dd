// The list of a collector's items, their collection or their wish list, in the chosen language:
// the same rows as a search answer. It also names where an item's page lies and where its
// detail is asked for, as the search does: the import runs no search script.
var lang = PTools.langCodeColnect || "en";
var category = PTools.catName;
if (category !== "" && PTools.login !== "") {
    PTools.setRequest(SITE + "/" + lang + "/api/" + category + "/" + PTools.typeCollect + "/"
                          + encodeURIComponent(PTools.login),
                      SITE + "/" + lang + "/" + category + "/" + category.slice(0, -1) + "/",
                      SITE + "/" + lang + "/api/" + category + "/item/");
}
