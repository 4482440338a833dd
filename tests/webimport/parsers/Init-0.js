// Set-up of the whole set, run once when the host takes it.
// The catalogue's address, and the only place it is named: tests put their local site's here.
var SITE = "http://catalogue.invalid";
// The languages the site answers in, English first, and the category codes of its paths.
PTools.setParserLangColnect({"English": "en"}, {"Deutsch": "de", "Français": "fr"});
PTools.setParserListColnect({"Stamps": "stamps"});
