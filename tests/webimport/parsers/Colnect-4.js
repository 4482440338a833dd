// The field list of the chosen category, in the chosen language.
var lang = PTools.langCodeColnect || "en";
var category = PTools.catName;
if (category !== "")
    PTools.setFieldsRequest(SITE + "/" + lang + "/api/" + category + "/fields");
